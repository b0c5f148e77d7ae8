// The only module that talks to the native side. The host injects `window.__LUMACAST__` at
// document start and answers `window.webkit.messageHandlers.lumacast.postMessage`.
import type { Host, Unlisten } from './host';

interface NativeGlobals {
  localFilePrefix: string;
  /** Set by this module; the host calls it to hand an event to this window. */
  deliver?: (event: string, payload: unknown) => void;
}

declare global {
  interface Window {
    __LUMACAST__?: NativeGlobals;
    webkit?: { messageHandlers: { lumacast: { postMessage(message: string): Promise<string> } } };
  }
}

// A failed call rejects with the host's error text itself. WebKit rejects with an `Error`
// whose message is that text; anything else that goes wrong on the way is given as text too.
function reason(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

async function post(cmd: string, args: Record<string, unknown>): Promise<unknown> {
  const channel = window.webkit?.messageHandlers?.lumacast;
  if (!channel) throw 'the host is not reachable from this page';
  // As text, the call keeps its objects' members in order; WebKit would carry an object
  // across in an order of its own.
  let message: string;
  try {
    message = JSON.stringify({ cmd, args });
  } catch {
    throw `the arguments of ${cmd} cannot be sent as JSON`;
  }
  try {
    // The host answers with the JSON text of the value.
    return JSON.parse(await channel.postMessage(message));
  } catch (error) {
    throw reason(error);
  }
}

// Every listener of this window, by event name; the host sends an event once per window.
const listeners = new Map<string, Map<number, (payload: unknown) => void>>();
let nextHandlerId = 1;

function globals(): NativeGlobals {
  window.__LUMACAST__ ??= { localFilePrefix: '' };
  return window.__LUMACAST__;
}

globals().deliver = (event, payload) => {
  for (const handler of [...(listeners.get(event)?.values() ?? [])]) {
    try {
      handler(payload);
    } catch (error) {
      console.error(`listener of "${event}" failed`, error);
    }
  }
};

export const nativeHost: Host = {
  invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return post(command, args) as Promise<T>;
  },
  async emit(event, payload) {
    await post('event.emit', { event, payload: payload ?? null });
  },
  async listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    const id = nextHandlerId++;
    let handlers = listeners.get(event);
    if (!handlers) listeners.set(event, (handlers = new Map()));
    handlers.set(id, handler as (payload: unknown) => void);
    try {
      await post('event.listen', { event, handler: id });
    } catch (error) {
      handlers.delete(id);
      throw error;
    }
    return () => {
      if (!handlers!.delete(id)) return;
      post('event.unlisten', { event, handler: id }).catch((error) => console.error(error));
    };
  },
  localFilePrefix() {
    return globals().localFilePrefix;
  },
};
