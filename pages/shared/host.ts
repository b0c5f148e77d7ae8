// The pages' one view of the native side. Components and helpers take a `Host`; only
// bridge.ts implements it against the web view, and tests use an in-memory fake.

export type Unlisten = () => void;

export interface Host {
  /** Calls a host command or a service operation ("fs.read_dir"); rejects with the error text. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** Sends an event to every listener of that name in every window. */
  emit(event: string, payload: unknown): Promise<void>;
  /** Listens for an event in this window; resolves with the function that stops listening. */
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  /** The URL prefix of the host's local-file scheme ("" where there is none). */
  localFilePrefix(): string;
}
