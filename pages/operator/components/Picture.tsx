import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';
import { scaleToBox } from './picture-scaling';

interface PictureProps {
  url: string;
  alt: string;
  /** Loads only when the picture comes near the visible part of its scroller. */
  lazy?: boolean;
  /** Stands in for a picture that cannot be loaded. */
  fallback: ComponentChildren;
}

/**
 * A picture of the console, fitted into its box, or `fallback` once it has failed to load. The
 * engine draws a file that it cannot decode (a text file named notes.png, a truncated photo) as
 * its broken-image icon inside a thin border, with the alternative text beside it, which puts a
 * tile's name on screen twice; the console shows a plain placeholder instead, as for a video.
 */
export function Picture({ url, alt, lazy, fallback }: PictureProps) {
  // Held by URL, and forgotten as soon as the box is given another picture: one that comes
  // back later (the operator projects it again, say once the file has been fixed) is tried
  // afresh. The reset runs before the new picture can report anything.
  const [failedUrl, setFailedUrl] = useState<string | null>(null);
  useLayoutEffect(() => setFailedUrl(null), [url]);
  if (failedUrl === url) return <>{fallback}</>;
  return (
    // The loading mode goes before the source: an image whose source is set first has
    // already started loading by the time it learns that it may wait.
    // Decoding off the page's thread: a large photo no longer holds up the drawing of the
    // rest of the console (a selection border, the preview, the transport's time).
    <img
      loading={lazy ? 'lazy' : undefined}
      decoding="async"
      class="h-full w-full object-contain"
      src={url}
      alt={alt}
      onLoad={(event) => scaleToBox(event.currentTarget)}
      onError={() => setFailedUrl(url)}
    />
  );
}
