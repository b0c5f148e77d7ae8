import { releaseMedia } from '../shared/media';

// The first media element that a page loads makes the web engine start its media framework
// and build its first player, video output included: well over half a second during which
// the console neither runs nor draws. Done once while the console is idle after its first
// drawing, so that the first video the operator projects shows in the preview like any later
// one: a hidden, muted video element is given a few bytes that no demuxer takes, which builds
// the player and fails at once, and then lets go of it.
export function buildFirstVideoPlayer(): void {
  const video = document.createElement('video');
  video.muted = true;
  const url = URL.createObjectURL(new Blob([new Uint8Array(64)], { type: 'video/mp4' }));
  let released = false;
  const release = () => {
    if (released) return;
    released = true;
    releaseMedia(video);
    URL.revokeObjectURL(url);
  };
  video.addEventListener('loadeddata', release, { once: true });
  video.addEventListener('error', release, { once: true });
  setTimeout(release, 5_000);
  video.src = url;
  video.load();
}
