// Typed page-side bindings of the host services. The wire names are "service.operation";
// the host checks every one against the permission set before the service sees it.
import type { Host } from './host';

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export interface FileInfo {
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
  size: number;
  /** Modification time in milliseconds since the epoch, or null when the system gives none. */
  mtime: number | null;
}

/** One batch of a line reader: the lines read, and whether the file has ended (the reader is then gone). */
export interface LineBatch {
  lines: string[];
  done: boolean;
}

export const fs = {
  readDir: (host: Host, path: string) => host.invoke<DirEntry[]>('fs.read_dir', { path }),
  stat: (host: Host, path: string) => host.invoke<FileInfo>('fs.stat', { path }),
  exists: (host: Host, path: string) => host.invoke<boolean>('fs.exists', { path }),
  /** The file's bytes. */
  readFile: async (host: Host, path: string) => Uint8Array.from(await host.invoke<number[]>('fs.read_file', { path })),
  readTextFile: (host: Host, path: string) => host.invoke<string>('fs.read_text_file', { path }),
  /** Opens a text file for reading line by line; resolves with the reader's number. */
  openLines: (host: Host, path: string) => host.invoke<number>('fs.open_lines', { path }),
  nextLines: (host: Host, rid: number, count?: number) =>
    host.invoke<LineBatch>('fs.next_lines', count === undefined ? { rid } : { rid, count }),
  mkdir: (host: Host, path: string, options: { recursive?: boolean } = {}) =>
    host.invoke<null>('fs.mkdir', { path, ...options }),
};

export type MessageKind = 'info' | 'warning' | 'error';
export type MessageButtons = 'Ok' | 'OkCancel' | 'YesNo';

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  buttons?: MessageButtons;
}

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
}

export const dialog = {
  /** Shows a message; answers true for Ok or Yes, false for Cancel, No or a closed dialog. */
  message: (host: Host, message: string, options: MessageOptions = {}) =>
    host.invoke<boolean>('dialog.message', { message, ...options }),
  /** Asks a yes/no question. */
  ask: (host: Host, message: string, options: Omit<MessageOptions, 'buttons'> = {}) =>
    host.invoke<boolean>('dialog.message', { message, ...options, buttons: 'YesNo' }),
  /** The chosen path, or null when the picker was cancelled. */
  open: (host: Host, options: OpenDialogOptions = {}) => host.invoke<string | null>('dialog.open', { ...options }),
  save: (host: Host, options: { title?: string; defaultPath?: string } = {}) =>
    host.invoke<string | null>('dialog.save', { ...options }),
};

/** A named JSON store of the settings-store service, resolved in the program's data folder. */
export class Store {
  private constructor(
    private readonly host: Host,
    readonly rid: number,
  ) {}

  /** Opens the store of that name; a store not yet on disk starts from `defaults` (or empty). */
  static async load(host: Host, path: string, defaults?: Record<string, unknown>): Promise<Store> {
    const rid = await host.invoke<number>('store.load', defaults === undefined ? { path } : { path, defaults });
    return new Store(host, rid);
  }

  /** The store of that name when it is already loaded, else null. */
  static async find(host: Host, path: string): Promise<Store | null> {
    const rid = await host.invoke<number | null>('store.get_store', { path });
    return rid === null ? null : new Store(host, rid);
  }

  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await this.host.invoke<[T, boolean]>('store.get', { rid: this.rid, key });
    return exists ? value : undefined;
  }
  set(key: string, value: unknown) {
    return this.host.invoke<null>('store.set', { rid: this.rid, key, value: value ?? null });
  }
  has(key: string) {
    return this.host.invoke<boolean>('store.has', { rid: this.rid, key });
  }
  delete(key: string) {
    return this.host.invoke<boolean>('store.delete', { rid: this.rid, key });
  }
  keys() {
    return this.host.invoke<string[]>('store.keys', { rid: this.rid });
  }
  values<T = unknown>() {
    return this.host.invoke<T[]>('store.values', { rid: this.rid });
  }
  entries<T = unknown>() {
    return this.host.invoke<[string, T][]>('store.entries', { rid: this.rid });
  }
  length() {
    return this.host.invoke<number>('store.length', { rid: this.rid });
  }
  clear() {
    return this.host.invoke<null>('store.clear', { rid: this.rid });
  }
  /** Back to the defaults the store was loaded with. */
  reset() {
    return this.host.invoke<null>('store.reset', { rid: this.rid });
  }
  /** Reads the file again; fails, keeping what the store holds, when it cannot be parsed. */
  reload() {
    return this.host.invoke<null>('store.reload', { rid: this.rid });
  }
  save() {
    return this.host.invoke<null>('store.save', { rid: this.rid });
  }
}
