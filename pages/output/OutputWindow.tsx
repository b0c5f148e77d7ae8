// The page of the output window: cross-fading image and video layers under a black overlay,
// driven by the console's projections and playback commands, reporting the playback state.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { defaultSettings, eventNames } from '../shared/constants';
import type { Host } from '../shared/host';
import { listenUntilStopped } from '../shared/listening';
import { localFileUrl } from '../shared/local-file';
import { defaultPlaybackState } from '../shared/playback';
import type { PlaybackCommand, PlaybackState, ProjectionState } from '../shared/types';
import { Layer, type VideoEvents } from './Layer';
import {
  appendLayer,
  cleanUpDelay,
  coveredBy,
  dropLayers,
  fadeOutOthers,
  isCut,
  opacityTransition,
  raiseLayer,
  type OutputLayer,
} from './layers';

/** Delay before a new layer or the overlay starts to fade in, so that it is first drawn at 0. */
const fadeInDelayMs = 16;
/**
 * The longest that a new layer's picture may take to become ready to draw (a file that never
 * loads, a stalled read); after this the layer rises as it is, so the old picture never stays
 * for good.
 */
export const readyLimitMs = 5_000;
const commandReportDelayMs = 50;
const reportIntervalMs = 250;

function playIgnoringRefusal(video: HTMLVideoElement) {
  // A start that the element refuses shows in the reports through the element's own state.
  try {
    void video.play()?.catch(() => {});
  } catch {
    // Same as above.
  }
}

export function OutputWindow({ host }: { host: Host }) {
  const [blackVisible, setBlackVisible] = useState(true);
  const [blackOpacity, setBlackOpacity] = useState(1);
  const [transitionMs, setTransitionMs] = useState<number>(defaultSettings.transitionMs);
  const [scaleMode, setScaleMode] = useState<string>(defaultSettings.scaleMode);
  const [layers, setLayers] = useState<OutputLayer[]>([]);
  const [loop, setLoop] = useState(false);
  const [muted, setMuted] = useState(false);

  // Values that live beside the drawn state: the handlers, registered once, read them.
  const live = useRef({
    muted: false,
    loop: false,
    currentVideoId: null as number | null,
    pendingTimers: [] as ReturnType<typeof setTimeout>[],
    /** The clean-ups of layers that are fading out; only the page's end cancels them. */
    cleanUps: new Set<ReturnType<typeof setTimeout>>(),
    nextLayerId: 1,
    /** Whether the black overlay is in force: a black projection came after the last picture rose. */
    black: true,
    /** The drawn layers as the handlers last set them. */
    layers: [] as OutputLayer[],
    /** The newest layer while it waits to rise, with the fade time of its projection. */
    incoming: null as { id: number; transitionMs: number; ready: boolean } | null,
  }).current;
  const videoElements = useMemo(() => new Map<number, HTMLVideoElement>(), []);

  // The handlers are made once and read only `live`, the registry and the setters.
  const page = useMemo(() => {
    const currentVideo = () => (live.currentVideoId === null ? undefined : videoElements.get(live.currentVideoId));

    const reportState = (overrides: Partial<PlaybackState> = {}) => {
      const state = defaultPlaybackState();
      state.muted = live.muted;
      state.loop = live.loop;
      const video = currentVideo();
      if (video) {
        state.playing = !video.paused && !video.ended;
        state.currentTime = video.currentTime;
        state.duration = Number.isFinite(video.duration) && video.duration !== 0 ? video.duration : 0;
        state.ended = video.ended;
      }
      host.emit(eventNames.playbackState, { ...state, ...overrides }).catch(() => {});
    };

    const clearPendingTimers = () => {
      for (const timer of live.pendingTimers) clearTimeout(timer);
      live.pendingTimers = [];
    };

    const later = (delayMs: number, action: () => void) => {
      live.pendingTimers.push(setTimeout(action, delayMs));
    };

    const draw = (layers: OutputLayer[]) => {
      live.layers = layers;
      setLayers(layers);
    };

    // A layer that has been covered or has faded out goes, whatever comes after it: a later
    // projection or a black one does not keep it, so neither a burst nor a black screen lets
    // layers pile up.
    const removeLater = (ids: number[], delayMs: number) => {
      if (ids.length === 0) return;
      const timer = setTimeout(() => {
        live.cleanUps.delete(timer);
        draw(dropLayers(live.layers, ids));
      }, delayMs);
      live.cleanUps.add(timer);
    };

    const clearCleanUps = () => {
      for (const timer of live.cleanUps) clearTimeout(timer);
      live.cleanUps.clear();
    };

    // The fade starts only once the new picture can be drawn, so the old picture stays until
    // then and the fade the operator set runs in full on a real picture.
    const onLayerReady = (id: number) => {
      const incoming = live.incoming;
      if (incoming?.id !== id || incoming.ready) return;
      incoming.ready = true;
      clearPendingTimers();
      const rise = (waitedMs: number) => {
        live.incoming = null;
        const covered = coveredBy(live.layers, id);
        live.black = false;
        setBlackVisible(false);
        setBlackOpacity(0);
        draw(raiseLayer(live.layers, id));
        removeLater(covered, cleanUpDelay(incoming.transitionMs) - waitedMs);
      };
      // A fade runs from the opacity 0 drawn first. A cut has no fade to start, and waiting
      // would only hold the new picture back from the screen.
      if (isCut(incoming.transitionMs)) rise(0);
      else later(fadeInDelayMs, () => rise(fadeInDelayMs));
    };

    const onProjectionUpdate = (projection: ProjectionState) => {
      clearPendingTimers();
      setTransitionMs(projection.transitionMs);
      setScaleMode(projection.scaleMode);

      if (projection.black) {
        // Out of black the overlay is at 0 and fades in from there. Already black, it stays as
        // it is: lowered even for a moment, it would show again what the first black hid.
        live.black = true;
        setBlackVisible(true);
        later(fadeInDelayMs, () => setBlackOpacity(1));
        // A layer still on its way does not rise under the overlay; the pictures it was to
        // replace fade out under it and go, as they would have with it.
        const incoming = live.incoming;
        if (incoming) {
          live.incoming = null;
          const fading = coveredBy(live.layers, incoming.id);
          draw(fadeOutOthers(live.layers, incoming.id));
          removeLater(fading, cleanUpDelay(projection.transitionMs) - fadeInDelayMs);
        }
        currentVideo()?.pause();
        reportState({ playing: false });
        return;
      }

      if (!projection.path || !projection.kind) {
        live.black = false;
        setBlackVisible(false);
        setBlackOpacity(0);
        clearCleanUps();
        live.incoming = null;
        draw([]);
        live.currentVideoId = null;
        return;
      }

      // The layer's id is the window's own: a console that starts again counts from 1 again,
      // and a layer of an earlier count must still give way to the new one.
      const id = live.nextLayerId++;
      const layer: OutputLayer = {
        id,
        requestId: projection.requestId,
        path: projection.path,
        kind: projection.kind,
        opacity: 0,
        shown: false,
      };
      live.incoming = { id, transitionMs: projection.transitionMs, ready: false };
      // What lies under the black overlay was hidden by the operator and is never drawn again:
      // it goes at once, so the overlay fades out over black and the new picture alone, and
      // pictures that black had only begun to cover get no brighter than they were.
      draw(appendLayer(live.black ? [] : live.layers, layer));
      later(readyLimitMs, () => onLayerReady(id));
      live.currentVideoId = projection.kind === 'video' ? id : null;
    };

    const onPlaybackCommand = (command: PlaybackCommand) => {
      const video = currentVideo();
      if (!video && command.type !== 'mute' && command.type !== 'loop') return;
      switch (command.type) {
        case 'play':
          playIgnoringRefusal(video!);
          break;
        case 'pause':
          video!.pause();
          break;
        case 'toggle':
          if (video!.paused || video!.ended) playIgnoringRefusal(video!);
          else video!.pause();
          break;
        case 'seek':
          video!.currentTime = command.seconds;
          break;
        case 'mute':
          live.muted = command.muted;
          setMuted(command.muted);
          break;
        case 'loop':
          live.loop = command.loop;
          setLoop(command.loop);
          break;
        case 'replay':
          video!.currentTime = 0;
          playIgnoringRefusal(video!);
          break;
      }
      setTimeout(() => reportState(), commandReportDelayMs);
    };

    const videoEvents: VideoEvents = {
      onPlay: () => reportState({ playing: true, ended: false }),
      onPause: () => reportState({ playing: false }),
      onEnded: () => {
        if (!live.loop) reportState({ playing: false, ended: true });
      },
    };

    return {
      reportState,
      clearPendingTimers,
      clearCleanUps,
      onProjectionUpdate,
      onPlaybackCommand,
      onLayerReady,
      videoEvents,
    };
  }, [host]);

  useEffect(() => {
    const stops = [
      listenUntilStopped<ProjectionState>(host, eventNames.projection, page.onProjectionUpdate),
      listenUntilStopped<PlaybackCommand>(host, eventNames.playbackCommand, page.onPlaybackCommand),
    ];
    const reportInterval = setInterval(() => {
      if (live.currentVideoId !== null) page.reportState();
    }, reportIntervalMs);
    return () => {
      for (const stop of stops) stop();
      page.clearPendingTimers();
      page.clearCleanUps();
      clearInterval(reportInterval);
    };
  }, [host, page]);

  const transition = opacityTransition(transitionMs);
  return (
    <div class="relative h-screen w-screen overflow-hidden bg-black">
      {layers.map((layer) => (
        <Layer
          key={layer.id}
          layer={layer}
          url={localFileUrl(host, layer.path)}
          transitionMs={transitionMs}
          scaleMode={scaleMode}
          muted={muted}
          loop={loop}
          videoElements={videoElements}
          videoEvents={page.videoEvents}
          onReady={page.onLayerReady}
        />
      ))}
      <div
        class="pointer-events-none absolute inset-0 bg-black"
        style={{ opacity: blackVisible ? blackOpacity : 0, transition }}
      />
    </div>
  );
}
