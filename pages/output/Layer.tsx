// One layer of the output window: an image or a video filling the window.
import { useLayoutEffect, useRef } from 'preact/hooks';
import type { OutputLayer } from './layers';
import { fitClass, opacityTransition } from './layers';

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
}

export function Layer({ layer, url, transitionMs, scaleMode, muted, loop, videoElements, videoEvents }: LayerProps) {
  const ref = useRef<HTMLDivElement>(null);
  // A transition runs only from a style that the engine has computed. On a busy page the 16 ms
  // until the layer is raised may pass without a style update, and the layer would then appear
  // at once instead of fading in; resolving its style now fixes the fade's starting point.
  useLayoutEffect(() => {
    void getComputedStyle(ref.current!).opacity;
  }, []);
  const media = `h-full w-full ${fitClass(scaleMode)}`;
  return (
    <div
      ref={ref}
      class="absolute inset-0"
      data-layer-id={layer.id}
      style={{ opacity: layer.opacity, transition: opacityTransition(transitionMs) }}
    >
      {layer.kind === 'image' ? (
        <img src={url} alt="" draggable={false} class={media} />
      ) : (
        <LayerVideo
          id={layer.id}
          url={url}
          className={media}
          muted={muted}
          loop={loop}
          videoElements={videoElements}
          videoEvents={videoEvents}
        />
      )}
    </div>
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
}

function LayerVideo({ id, url, className, muted, loop, videoElements, videoEvents }: LayerVideoProps) {
  const ref = useRef<HTMLVideoElement>(null);

  const gone = useRef(false);

  // The element enters the registry under its layer's id for as long as it exists, so that
  // playback commands and reports find the current video. When its layer goes, the video stops
  // and lets go of its file at once instead of whenever the element is collected; the pause
  // that this causes is no news to the console.
  useLayoutEffect(() => {
    const element = ref.current!;
    videoElements.set(id, element);
    return () => {
      gone.current = true;
      if (videoElements.get(id) === element) videoElements.delete(id);
      element.pause();
      element.removeAttribute('src');
      element.load();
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
      onPlay={() => gone.current || videoEvents.onPlay()}
      onPause={() => gone.current || videoEvents.onPause()}
      onEnded={() => gone.current || videoEvents.onEnded()}
    />
  );
}
