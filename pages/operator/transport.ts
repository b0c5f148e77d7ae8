// The console's side of video playback: commands go out on "playback-command", and the
// output window's reports on "playback-state" replace `playback` whole.
import { eventNames } from '../shared/constants';
import { listenUntilStopped } from '../shared/listening';
import type { PlaybackCommand, PlaybackState } from '../shared/types';
import type { ConsoleContext } from './state';

export async function sendPlayback(ctx: ConsoleContext, command: PlaybackCommand): Promise<void> {
  await ctx.host.emit(eventNames.playbackCommand, command);
}

/** Subscribes to the output window's reports for as long as the returned function is not called. */
export function listenPlaybackState(ctx: ConsoleContext): () => void {
  return listenUntilStopped<PlaybackState>(ctx.host, eventNames.playbackState, (report) =>
    ctx.set({ playback: report }),
  );
}
