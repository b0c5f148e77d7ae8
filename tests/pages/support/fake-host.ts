// An in-memory host for page tests: command handlers by name, a call log, and an event
// bus that several fake windows can share. It answers as the real host does through the
// bridge: arguments and answers cross as JSON, and a failure is the error text itself.
import type { Host, Unlisten } from '../../../pages/shared/host';

type Handler = (args: Record<string, unknown>) => unknown | Promise<unknown>;

/** A copy of `value` as it comes out of JSON, or the bridge's text when it cannot go in. */
function throughJson<T>(cmd: string, value: T): T {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    throw `the arguments of ${cmd} cannot be sent as JSON`;
  }
  return text === undefined ? (null as T) : JSON.parse(text);
}

/** The host answers a failure with text only; a handler's `Error` reaches the page as its message. */
function asText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class FakeBus {
  private listeners = new Map<string, Set<(payload: unknown) => void>>();
  readonly emitted: { event: string; payload: unknown }[] = [];

  listen(event: string, handler: (payload: unknown) => void): Unlisten {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(handler);
    return () => set!.delete(handler);
  }

  emit(event: string, payload: unknown) {
    this.emitted.push({ event, payload });
    // Payloads cross a JSON boundary in the real program: hand each listener its own copy.
    const text = JSON.stringify(payload ?? null);
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(JSON.parse(text));
  }

  listenerCount(event: string) {
    return this.listeners.get(event)?.size ?? 0;
  }
}

export class FakeHost implements Host {
  readonly calls: { command: string; args: Record<string, unknown> }[] = [];
  private handlers = new Map<string, Handler>();

  constructor(
    readonly bus = new FakeBus(),
    private prefix = 'http://127.0.0.1:1/t/',
  ) {}

  /** Answers `command` with `handler`; an unhandled command rejects like the real router. */
  handle(command: string, handler: Handler): this {
    this.handlers.set(command, handler);
    return this;
  }

  callsOf(command: string) {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    const sent = throughJson(command, args);
    this.calls.push({ command, args: structuredClone(sent) });
    const handler = this.handlers.get(command);
    if (!handler) throw `command ${command} not found`;
    let answer: unknown;
    try {
      answer = await handler(sent);
    } catch (error) {
      throw asText(error);
    }
    return throughJson(command, answer ?? null) as T;
  }

  async emit(event: string, payload: unknown) {
    const args = throughJson('event.emit', { event, payload: payload ?? null });
    this.calls.push({ command: 'event.emit', args: { event, payload } });
    this.bus.emit(event, args.payload);
  }

  async listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    return this.bus.listen(event, handler as (payload: unknown) => void);
  }

  localFilePrefix() {
    return this.prefix;
  }
}
