// The console's side of video playback: commands go out on "playback-command", and the
// output window's reports on "playback-state" replace `playback` whole.
import { eventNames } from '../shared/constants';
import type { Unlisten } from '../shared/host';
import type { PlaybackCommand, PlaybackState } from '../shared/types';
import type { ConsoleContext } from './state';

export async function sendPlayback(ctx: ConsoleContext, command: PlaybackCommand): Promise<void> {
  await ctx.host.emit(eventNames.playbackCommand, command);
}

/**
 * Subscribes to the output window's reports for as long as the returned function is not
 * called; a subscription that completes after that is stopped at once.
 */
export function listenPlaybackState(ctx: ConsoleContext): () => void {
  let stopped = false;
  let unlisten: Unlisten | null = null;
  ctx.host
    .listen<PlaybackState>(eventNames.playbackState, (report) => ctx.set({ playback: report }))
    .then((stop) => {
      if (stopped) stop();
      else unlisten = stop;
    })
    .catch((error) => console.error(error));
  return () => {
    stopped = true;
    unlisten?.();
  };
}
