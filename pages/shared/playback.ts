// The playback report that stands for "no video": the output window builds every report on
// it, and the console shows it until the first report arrives.
import type { PlaybackState } from './types';

/** A new default report: every flag false and both times 0. */
export function defaultPlaybackState(): PlaybackState {
  return { playing: false, muted: false, loop: false, currentTime: 0, duration: 0, ended: false };
}
