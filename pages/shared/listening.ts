// Listening for an event for as long as a page or a component wants it.
import type { Host, Unlisten } from './host';

/**
 * Listens for `event` until the returned function is called. The registration completes
 * later: one that completes after the stop is stopped at once, so that no handler outlives
 * its component, and one that fails is written to the console.
 */
export function listenUntilStopped<T>(host: Host, event: string, handler: (payload: T) => void): Unlisten {
  let stopped = false;
  let unlisten: Unlisten | null = null;
  host.listen<T>(event, handler).then(
    (stop) => {
      if (stopped) stop();
      else unlisten = stop;
    },
    (error) => console.error('cannot listen for an event', error),
  );
  return () => {
    stopped = true;
    unlisten?.();
    unlisten = null;
  };
}
