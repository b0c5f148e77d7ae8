import { Square } from 'lucide-preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { baseName } from '../../shared/paths';
import { releaseMedia } from '../../shared/media';
import { warmUpMedia } from '../media-warm-up';
import type { ProjectionState } from '../../shared/types';
import { HelpLine } from './HelpLine';
import { scaleToBox } from './picture-scaling';

interface NowShowingProps {
  projection: ProjectionState;
  urlOf: (path: string) => string;
}

/** The preview's video. Never started: it only stands for the projected video. */
function PreviewVideo({ url }: { url: string }) {
  const video = useRef<HTMLVideoElement>(null);
  // A video element taken out of the page keeps its media pipeline, decoders and frames
  // until it is collected; dropping its source at once bounds the console's memory by the
  // one preview on show, however many videos are projected. Registered as the element goes
  // in, so that it is let go of also when it leaves before the next frame.
  useLayoutEffect(() => {
    const element = video.current;
    return () => {
      if (element) releaseMedia(element);
    };
  }, []);
  return <video ref={video} class="h-full w-full object-contain" src={url} muted playsInline />;
}

/**
 * How long a projection stays before the preview loads it, when it follows another one
 * closely. A held arrow key projects 30 or 40 items a second; loading and decoding each of
 * them (or building a video's player) would keep the console from taking the next keys.
 */
export const previewRestMs = 150;

interface PreviewMedia {
  url: string;
  kind: ProjectionState['kind'];
}

/**
 * The media that the preview box shows for `wanted`. Nothing (a black projection) shows at
 * once, and so does media that follows a rest; media that comes hard on another change shows
 * once it has stayed for `previewRestMs`, and the box keeps what it shows until then.
 */
function useRestedMedia(wanted: PreviewMedia | null): PreviewMedia | null {
  const seen = useRef({ url: wanted?.url ?? null, changedAt: -Infinity, shown: wanted });
  const [, wake] = useState(0);
  const entry = seen.current;
  const url = wanted?.url ?? null;
  if (entry.url !== url) {
    const now = performance.now();
    if (url === null || now - entry.changedAt >= previewRestMs) entry.shown = wanted;
    entry.url = url;
    entry.changedAt = now;
  }
  useEffect(() => {
    if ((entry.shown?.url ?? null) === url) return;
    const timer = setTimeout(() => {
      entry.shown = wanted;
      wake((n) => n + 1);
    }, previewRestMs);
    return () => clearTimeout(timer);
  }, [entry, url]);
  return entry.shown;
}

// The sidebar is laid out on its own: a new caption then makes the engine lay out and draw
// again only the sidebar, not the whole window with the grid beside it.
const ownLayout = { contain: 'strict' };

/** The right sidebar: a preview of what the output shows, its caption and the key help. */
export function NowShowing({ projection, urlOf }: NowShowingProps) {
  // A black projection keeps its path, but the preview shows nothing of it.
  const wanted =
    projection.path !== null && !projection.black ? { url: urlOf(projection.path), kind: projection.kind } : null;
  const media = useRestedMedia(wanted);
  // After the console's first drawing, so that nothing on screen waits for it.
  useEffect(() => {
    requestAnimationFrame(() => setTimeout(warmUpMedia, 0));
  }, []);
  return (
    <aside class="flex w-72 shrink-0 flex-col border-l border-zinc-800 bg-zinc-900/60" style={ownLayout}>
      <div class="border-b border-zinc-800 px-3 py-2 text-xs font-semibold uppercase tracking-wider text-zinc-500">
        Now showing
      </div>
      <div class="flex flex-1 flex-col gap-3 p-3">
        <div class="relative aspect-video overflow-hidden rounded-lg bg-black">
          {media === null ? (
            <div class="flex h-full items-center justify-center text-zinc-600">
              <Square size={32} />
            </div>
          ) : media.kind === 'image' ? (
            // Decoded off the page's thread, so that a large photo holds up nothing else.
            <img
              decoding="async"
              class="h-full w-full object-contain"
              src={media.url}
              alt=""
              onLoad={(event) => scaleToBox(event.currentTarget)}
            />
          ) : (
            <PreviewVideo url={media.url} />
          )}
          {projection.black && (
            <div class="absolute inset-0 flex items-center justify-center bg-black/80 text-xs text-zinc-400">BLACK</div>
          )}
        </div>
        <div class="text-sm text-zinc-300">
          {projection.black ? 'Black screen' : baseName(projection.path ?? '')}
        </div>
        <HelpLine />
      </div>
    </aside>
  );
}
