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

export const fs = {
  readDir: (host: Host, path: string) => host.invoke<DirEntry[]>('fs.read_dir', { path }),
  stat: (host: Host, path: string) => host.invoke<FileInfo>('fs.stat', { path }),
};

export type MessageKind = 'info' | 'warning' | 'error';

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
}

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
}

export const dialog = {
  /** Asks a yes/no question; answers true for Yes, false for No or a closed dialog. */
  ask: (host: Host, message: string, options: MessageOptions = {}) =>
    host.invoke<boolean>('dialog.message', { message, ...options, buttons: 'YesNo' }),
  /** The chosen path, or null when the picker was cancelled. */
  open: (host: Host, options: OpenDialogOptions = {}) => host.invoke<string | null>('dialog.open', { ...options }),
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

  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await this.host.invoke<[T, boolean]>('store.get', { rid: this.rid, key });
    return exists ? value : undefined;
  }
  set(key: string, value: unknown) {
    return this.host.invoke<null>('store.set', { rid: this.rid, key, value: value ?? null });
  }
  clear() {
    return this.host.invoke<null>('store.clear', { rid: this.rid });
  }
  save() {
    return this.host.invoke<null>('store.save', { rid: this.rid });
  }
}
