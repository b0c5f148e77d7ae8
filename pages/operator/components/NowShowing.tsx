import type { ComponentChildren } from 'preact';
import { ImageOff, Square } from 'lucide-preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { baseName } from '../../shared/paths';
import { releaseMedia } from '../../shared/media';
import { buildFirstVideoPlayer } from '../media-warm-up';
import type { ProjectionState } from '../../shared/types';
import { HelpLine } from './HelpLine';
import { Picture } from './Picture';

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

/** The preview's icon for nothing on show, or for a picture that cannot be loaded. */
function PreviewIcon({ children }: { children: ComponentChildren }) {
  return <div class="flex h-full items-center justify-center text-zinc-600">{children}</div>;
}

/**
 * How long a projection stays before the sidebar shows it, when it follows another one
 * closely. A held arrow key projects 30 or 40 items a second: loading and decoding each of
 * them (or building a video's player), and drawing the sidebar in the same frames as the
 * grid's selection, would keep the console from taking the next keys.
 */
const previewRestMs = 150;

/** What the sidebar shows of a projection; projections that look the same share it. */
function shownAs(projection: ProjectionState): string {
  return projection.black ? 'black' : `show:${projection.path}`;
}

/**
 * The projection that the sidebar shows for `projection`. Black shows at once, and so does a
 * projection that follows a rest; one that comes hard on another shows once it has stayed
 * for `previewRestMs`, and the sidebar keeps what it shows until then.
 */
function useRestedProjection(projection: ProjectionState): ProjectionState {
  const look = shownAs(projection);
  const entry = useRef({ look, changedAt: -Infinity, shown: projection }).current;
  const [, wake] = useState(0);
  if (entry.look !== look) {
    const now = performance.now();
    if (projection.black || now - entry.changedAt >= previewRestMs) entry.shown = projection;
    entry.look = look;
    entry.changedAt = now;
  } else if (shownAs(entry.shown) === look) {
    entry.shown = projection;
  }
  useEffect(() => {
    if (shownAs(entry.shown) === look) return;
    const timer = setTimeout(() => {
      entry.shown = projection;
      wake((n) => n + 1);
    }, previewRestMs);
    return () => clearTimeout(timer);
  }, [look]);
  return entry.shown;
}

// The sidebar is laid out on its own: a new caption then makes the engine lay out and draw
// again only the sidebar, not the whole window with the grid beside it.
const ownLayout = { contain: 'strict' };

/** The right sidebar: a preview of what the output shows, its caption and the key help. */
export function NowShowing(props: NowShowingProps) {
  const projection = useRestedProjection(props.projection);
  // A black projection keeps its path, but the preview shows nothing of it.
  const url = projection.path !== null && !projection.black ? props.urlOf(projection.path) : null;
  // After the console's first drawing, so that nothing on screen waits for it.
  useEffect(() => {
    requestAnimationFrame(() => setTimeout(buildFirstVideoPlayer, 0));
  }, []);
  return (
    <aside class="flex w-72 shrink-0 flex-col border-l border-zinc-800 bg-zinc-900/60" style={ownLayout}>
      <div class="border-b border-zinc-800 px-3 py-2 text-xs font-semibold uppercase tracking-wider text-zinc-500">
        Now showing
      </div>
      <div class="flex flex-1 flex-col gap-3 p-3">
        <div class="relative aspect-video overflow-hidden rounded-lg bg-black">
          {url === null ? (
            <PreviewIcon>
              <Square size={32} />
            </PreviewIcon>
          ) : projection.kind === 'image' ? (
            <Picture
              url={url}
              alt=""
              fallback={
                <PreviewIcon>
                  <ImageOff size={32} />
                </PreviewIcon>
              }
            />
          ) : (
            <PreviewVideo url={url} />
          )}
          {projection.black && (
            <div class="absolute inset-0 flex items-center justify-center bg-black/80 text-xs text-zinc-400">BLACK</div>
          )}
        </div>
        <div class="text-sm text-zinc-300">{projection.black ? 'Black screen' : baseName(projection.path ?? '')}</div>
        <HelpLine />
      </div>
    </aside>
  );
}
