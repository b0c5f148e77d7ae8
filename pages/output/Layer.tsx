// One layer of the output window: an image or a video filling the window.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { releaseMedia } from '../shared/media';
import type { OutputLayer } from './layers';
import { fitClass, isCut, opacityTransition } from './layers';

export interface VideoEvents {
  onPlay(): void;
  onPause(): void;
  onEnded(): void;
}

interface LayerProps {
  layer: OutputLayer;
  url: string;
  transitionMs: number;
  scaleMode: string;
  muted: boolean;
  loop: boolean;
  videoElements: Map<number, HTMLVideoElement>;
  videoEvents: VideoEvents;
  /** Called once the layer's picture can be drawn without waiting, or has failed to load. */
  onReady(id: number): void;
}

export function Layer({
  layer,
  url,
  transitionMs,
  scaleMode,
  muted,
  loop,
  videoElements,
  videoEvents,
  onReady,
}: LayerProps) {
  const ref = useRef<HTMLDivElement>(null);
  // A transition runs only from a style that the engine has computed. On a busy page the time
  // until the layer rises may pass without a style update, and the layer would then appear
  // at once instead of fading in; resolving its style now fixes the fade's starting point.
  useLayoutEffect(() => {
    void getComputedStyle(ref.current!).opacity;
  }, []);
  // A cut's picture loads and decodes out of the page's drawing. Drawn at opacity 0, its layer
  // would still cost a repaint of the whole window, which holds back the load and the decoding
  // of the very picture it waits for. A fade needs that drawing at 0 as its starting point, so
  // only a cut waits so, and only for a picture.
  const undrawn = layer.kind === 'image' && !layer.shown && isCut(transitionMs);
  // Layers lie on one another whole and opaque, black where the picture leaves bars: a new
  // layer rising over one that stays whole then fades the old picture's edges out with it.
  const media = `h-full w-full ${fitClass(scaleMode)}`;
  return (
    <div
      ref={ref}
      class="absolute inset-0 bg-black"
      data-layer-id={layer.id}
      style={{
        opacity: layer.opacity,
        transition: opacityTransition(transitionMs),
        display: undrawn ? 'none' : undefined,
      }}
    >
      {layer.kind === 'image' ? (
        <LayerImage id={layer.id} url={url} className={media} onReady={onReady} />
      ) : (
        <LayerVideo
          id={layer.id}
          url={url}
          className={media}
          muted={muted}
          loop={loop}
          videoElements={videoElements}
          videoEvents={videoEvents}
          onReady={onReady}
        />
      )}
    </div>
  );
}

interface LayerImageProps {
  id: number;
  url: string;
  className: string;
  onReady(id: number): void;
}

/** Draws nothing at all: no picture, and none of the engine's marks for a broken one. */
const drawnAsNothing = { visibility: 'hidden' } as const;

function LayerImage({ id, url, className, onReady }: LayerImageProps) {
  const ref = useRef<HTMLImageElement>(null);
  // A file that cannot be loaded would show the engine's broken-image icon and a border round
  // the whole window; the audience sees black instead.
  const [failed, setFailed] = useState(false);
  // The engine decodes a picture when it first paints it, which for a large one takes long
  // after the layer has risen; decoding it first lets the layer rise on a picture ready to draw.
  // A picture that cannot be decoded is ready too: its layer shows nothing.
  useLayoutEffect(() => {
    const element = ref.current!;
    const ready = () => onReady(id);
    element.decode().then(ready, ready);
    return () => {
      // The element lets go of its picture at once, so the engine's cache may drop it.
      element.removeAttribute('src');
    };
  }, [id]);
  return (
    <img
      ref={ref}
      src={url}
      alt=""
      draggable={false}
      class={className}
      style={failed ? drawnAsNothing : undefined}
      onError={() => setFailed(true)}
    />
  );
}

interface LayerVideoProps {
  id: number;
  url: string;
  className: string;
  muted: boolean;
  loop: boolean;
  videoElements: Map<number, HTMLVideoElement>;
  videoEvents: VideoEvents;
  onReady(id: number): void;
}

/** A video element has its first frame from this ready state on. */
const haveCurrentData = 2;

function LayerVideo({ id, url, className, muted, loop, videoElements, videoEvents, onReady }: LayerVideoProps) {
  const ref = useRef<HTMLVideoElement>(null);

  const gone = useRef(false);

  // The element enters the registry under its layer's id for as long as it exists, so that
  // playback commands and reports find the current video. When its layer goes, the video stops
  // and lets go of its file and its decoder at once instead of whenever the element is
  // collected; the pause that this causes is no news to the console.
  useLayoutEffect(() => {
    const element = ref.current!;
    videoElements.set(id, element);
    if (element.readyState >= haveCurrentData) onReady(id);
    return () => {
      gone.current = true;
      if (videoElements.get(id) === element) videoElements.delete(id);
      element.pause();
      releaseMedia(element);
    };
  }, [id, videoElements]);

  return (
    <video
      ref={ref}
      src={url}
      class={className}
      autoplay
      playsInline
      muted={muted}
      loop={loop}
      onLoadedData={() => gone.current || onReady(id)}
      onError={() => gone.current || onReady(id)}
      onPlay={() => gone.current || videoEvents.onPlay()}
      onPause={() => gone.current || videoEvents.onPause()}
      onEnded={() => gone.current || videoEvents.onEnded()}
    />
  );
}
