// An in-memory host for page tests: command handlers by name, a call log, and an event
// bus that several fake windows can share.
import type { Host, Unlisten } from '../../../pages/shared/host';

type Handler = (args: Record<string, unknown>) => unknown | Promise<unknown>;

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
    this.calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
    const handler = this.handlers.get(command);
    if (!handler) throw `command ${command} not found`;
    const answer = await handler(JSON.parse(JSON.stringify(args)));
    return (answer === undefined ? null : JSON.parse(JSON.stringify(answer))) as T;
  }

  async emit(event: string, payload: unknown) {
    this.calls.push({ command: 'event.emit', args: { event, payload } });
    this.bus.emit(event, payload);
  }

  async listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    return this.bus.listen(event, handler as (payload: unknown) => void);
  }

  localFilePrefix() {
    return this.prefix;
  }
}
