// The page of the output window: cross-fading image and video layers under a black overlay,
// driven by the console's projections and playback commands, reporting the playback state.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { eventNames } from '../shared/constants';
import type { Host, Unlisten } from '../shared/host';
import { localFileUrl } from '../shared/local-file';
import { defaultPlaybackState } from '../shared/playback';
import type { PlaybackCommand, PlaybackState, ProjectionState } from '../shared/types';
import { Layer, type VideoEvents } from './Layer';
import { appendLayer, keepOnlyLayer, opacityTransition, raiseLayer, type OutputLayer } from './layers';

/** Delay before a new layer or the overlay starts to fade in, so that it is first drawn at 0. */
const fadeInDelayMs = 16;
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
  const [transitionMs, setTransitionMs] = useState(400);
  const [scaleMode, setScaleMode] = useState('fit');
  const [layers, setLayers] = useState<OutputLayer[]>([]);
  const [loop, setLoop] = useState(false);
  const [muted, setMuted] = useState(false);

  // Values that live beside the drawn state: the handlers, registered once, read them.
  const live = useRef({
    muted: false,
    loop: false,
    currentVideoId: null as number | null,
    pendingTimers: [] as ReturnType<typeof setTimeout>[],
    nextLayerId: 1,
  }).current;
  const videoElements = useMemo(() => new Map<number, HTMLVideoElement>(), []);

  // The handlers are made once and read only `live`, the registry and the setters.
  const page = useMemo(() => {
    const currentVideo = () =>
      live.currentVideoId === null ? undefined : videoElements.get(live.currentVideoId);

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

    const onProjectionUpdate = (projection: ProjectionState) => {
      clearPendingTimers();
      setTransitionMs(projection.transitionMs);
      setScaleMode(projection.scaleMode);

      if (projection.black) {
        setBlackVisible(true);
        setBlackOpacity(0);
        later(fadeInDelayMs, () => setBlackOpacity(1));
        currentVideo()?.pause();
        reportState({ playing: false });
        return;
      }

      setBlackVisible(false);
      setBlackOpacity(0);
      if (!projection.path || !projection.kind) {
        setLayers([]);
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
      };
      setLayers((current) => appendLayer(current, layer));
      later(fadeInDelayMs, () => setLayers((current) => raiseLayer(current, id)));
      later(Math.max(projection.transitionMs, 50) + 50, () => setLayers((current) => keepOnlyLayer(current, id)));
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

    return { reportState, clearPendingTimers, onProjectionUpdate, onPlaybackCommand, videoEvents };
  }, [host]);

  useEffect(() => {
    let active = true;
    const stops: Unlisten[] = [];
    // A listener stops as soon as its registration completes when the component went first.
    const keep = (registration: Promise<Unlisten>) =>
      registration.then(
        (stop) => (active ? stops.push(stop) : stop()),
        (error) => console.error('cannot listen for an event', error),
      );
    keep(host.listen<ProjectionState>(eventNames.projection, page.onProjectionUpdate));
    keep(host.listen<PlaybackCommand>(eventNames.playbackCommand, page.onPlaybackCommand));
    const reportInterval = setInterval(() => {
      if (live.currentVideoId !== null) page.reportState();
    }, reportIntervalMs);
    return () => {
      active = false;
      for (const stop of stops) stop();
      page.clearPendingTimers();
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
        />
      ))}
      <div
        class="pointer-events-none absolute inset-0 bg-black"
        style={{ opacity: blackVisible ? blackOpacity : 0, transition }}
      />
    </div>
  );
}
