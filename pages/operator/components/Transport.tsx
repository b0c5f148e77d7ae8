import { Pause, Play, Volume2, VolumeX } from 'lucide-preact';
import { formatTime } from '../../shared/paths';
import type { PlaybackCommand, PlaybackState } from '../../shared/types';

interface TransportProps {
  /** The output window's latest report; every control shows it and nothing else. */
  playback: PlaybackState;
  onCommand: (command: PlaybackCommand) => void;
}

/**
 * The video transport. The slider and the checkbox are set back to the reported state right
 * after each change, so they move only when the output window's next report says so.
 */
export function Transport({ playback, onCommand }: TransportProps) {
  const duration = playback.duration > 0 ? playback.duration : 0;
  return (
    <div class="ml-2 flex items-center gap-2 rounded-lg bg-zinc-800 px-2 py-1">
      <button
        type="button"
        class="rounded p-1 hover:bg-zinc-700"
        onClick={() => onCommand({ type: playback.playing ? 'pause' : 'play' })}
      >
        {playback.playing ? <Pause size={16} /> : <Play size={16} />}
      </button>
      <button
        type="button"
        class="rounded px-2 py-0.5 text-xs hover:bg-zinc-700"
        onClick={() => onCommand({ type: 'replay' })}
      >
        Replay
      </button>
      <input
        type="range"
        class="w-32 accent-amber-400"
        min={0}
        max={duration}
        step={0.1}
        value={playback.currentTime}
        onInput={(event) => {
          const slider = event.currentTarget;
          onCommand({ type: 'seek', seconds: Number(slider.value) });
          slider.value = String(playback.currentTime);
        }}
      />
      <span class="w-20 text-xs tabular-nums text-zinc-400">
        {formatTime(playback.currentTime)} / {formatTime(playback.duration)}
      </span>
      <button
        type="button"
        class="rounded p-1 hover:bg-zinc-700"
        onClick={() => onCommand({ type: 'mute', muted: !playback.muted })}
      >
        {playback.muted ? <VolumeX size={16} /> : <Volume2 size={16} />}
      </button>
      <label class="flex items-center gap-1 text-xs text-zinc-400">
        <input
          type="checkbox"
          checked={playback.loop}
          onChange={(event) => {
            const box = event.currentTarget;
            onCommand({ type: 'loop', loop: box.checked });
            box.checked = playback.loop;
          }}
        />
        Loop
      </label>
    </div>
  );
}
