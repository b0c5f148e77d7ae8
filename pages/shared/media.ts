/**
 * Lets a media element go of its source at once. An element that only leaves the page keeps
 * its media pipeline, decoders and frames until it is collected; without a source and after a
 * new load it holds none, so memory stays bounded by the media on show.
 */
export function releaseMedia(element: HTMLMediaElement): void {
  element.removeAttribute('src');
  element.load();
}
