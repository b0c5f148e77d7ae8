// An in-memory host for the operator console's tests: the settings store with its files,
// a small file-system tree, the folder picker and the yes/no dialog, and the host's own
// commands, all answered over `FakeHost` so every call lands in its call log.
import type { DisplayInfo, PlaceInfo } from '../../../pages/shared/types';
import { FakeBus, FakeHost } from './fake-host';

/** Picks the calls of a command that a failure or a hold applies to, by their arguments. */
type ArgsTest = (args: Record<string, unknown>) => boolean;

/** One node of the fake file system. "other" is neither a folder nor a file (a socket, say). */
type Node =
  | { kind: 'dir'; children: string[] }
  | { kind: 'file'; mtime: number | null }
  | { kind: 'other' }
  | { kind: 'unreadable' };

export const twoDisplays: DisplayInfo[] = [
  { name: 'DUMMY0', isPrimary: true, x: 0, y: 0, width: 1920, height: 1080 },
  { name: 'DUMMY1', isPrimary: false, x: 1920, y: 0, width: 1280, height: 1024 },
];

function splitParent(path: string): [string, string] {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut < 0) return ['', path];
  const parent = path.slice(0, cut);
  // A drive root or the file-system root keeps its separator ("C:\", "/").
  const isRoot = parent === '' || /^[A-Za-z]:$/.test(parent);
  return [isRoot ? path.slice(0, cut + 1) : parent, path.slice(cut + 1)];
}

export class ConsoleHost extends FakeHost {
  /** The store files as they stand on disk: name to JSON object. */
  readonly disk = new Map<string, Record<string, unknown>>();
  /** Open store files by resource id: their name and in-memory contents. */
  private stores = new Map<number, { path: string; data: Record<string, unknown> }>();
  private nextRid = 1;
  private nodes = new Map<string, Node>();
  /** Answers of the folder picker, taken in turn; null when none is left (cancelled). */
  readonly pickerAnswers: unknown[] = [];
  /** Answers of the yes/no dialog, taken in turn; false when none is left. */
  readonly messageAnswers: boolean[] = [];
  displays: DisplayInfo[] = twoDisplays;
  /** Held calls: those of the command whose arguments pass `when` wait until `released` settles. */
  private holds = new Set<{ command: string; when: ArgsTest; released: Promise<void> }>();
  /** Failures by command: the error text that the next calls of it reject with. */
  private failures = new Map<string, { error: string; when: ArgsTest }>();

  constructor(bus = new FakeBus()) {
    super(bus);
    this.handle('store.load', ({ path }) => {
      const name = String(path);
      const rid = this.nextRid++;
      this.stores.set(rid, { path: name, data: structuredClone(this.disk.get(name) ?? {}) });
      return rid;
    });
    this.handle('store.get', ({ rid, key }) => {
      const data = this.store(rid).data;
      return Object.hasOwn(data, String(key)) ? [data[String(key)], true] : [null, false];
    });
    this.handle('store.set', ({ rid, key, value }) => {
      this.store(rid).data[String(key)] = value;
      return null;
    });
    this.handle('store.clear', ({ rid }) => {
      this.store(rid).data = {};
      return null;
    });
    this.handle('store.save', ({ rid }) => {
      const store = this.store(rid);
      this.disk.set(store.path, structuredClone(store.data));
      return null;
    });
    this.handle('fs.read_dir', ({ path }) => {
      const node = this.nodes.get(String(path));
      if (node?.kind !== 'dir') throw `cannot read folder ${String(path)}: No such file or directory`;
      return node.children.map((name) => {
        const child = this.nodes.get(this.childPath(String(path), name));
        return { name, isDirectory: child?.kind === 'dir', isFile: child?.kind === 'file', isSymlink: false };
      });
    });
    this.handle('fs.stat', ({ path }) => {
      const node = this.nodes.get(String(path));
      if (!node) throw `cannot read the details of ${String(path)}: No such file or directory`;
      if (node.kind === 'unreadable') throw `cannot read the details of ${String(path)}: Permission denied`;
      return {
        isDirectory: node.kind === 'dir',
        isFile: node.kind === 'file',
        isSymlink: false,
        size: 0,
        mtime: node.kind === 'file' ? node.mtime : null,
      };
    });
    this.handle('fs.exists', ({ path }) => this.nodes.has(String(path)));
    this.handle('path_exists', ({ path }) => this.nodes.has(String(path)));
    this.handle('dialog.open', () => (this.pickerAnswers.length ? this.pickerAnswers.shift() : null));
    this.handle('dialog.message', () => this.messageAnswers.shift() ?? false);
    this.handle('list_displays', () => this.displays);
    this.handle('place_output_window', ({ displayName }) => {
      const target =
        displayName == null
          ? (this.displays.find((d) => !d.isPrimary) ?? this.displays[0])
          : this.displays.find((d) => d.name === displayName);
      if (!target) throw 'Target monitor not found';
      const single = this.displays.length === 1;
      const place: PlaceInfo = {
        displayName: target.name,
        isFullscreen: !single && !target.isPrimary,
        singleDisplayFallback: single,
        x: target.x,
        y: target.y,
        width: target.width,
        height: target.height,
      };
      return place;
    });
  }

  /** Makes calls of `command` reject with `error` (only those whose arguments pass `when`). */
  fail(command: string, error = `${command} failed`, when: ArgsTest = () => true) {
    this.failures.set(command, { error, when });
    return this;
  }

  /**
   * Makes calls of `command` (only those whose arguments pass `when`) wait until the returned
   * function is called.
   */
  hold(command: string, when: ArgsTest = () => true): () => void {
    let release!: () => void;
    const hold = { command, when, released: new Promise<void>((resolve) => (release = resolve)) };
    this.holds.add(hold);
    return () => {
      this.holds.delete(hold);
      release();
    };
  }

  /** Lets `command` answer again after `fail`. */
  heal(command: string) {
    this.failures.delete(command);
    return this;
  }

  override async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    for (const hold of [...this.holds]) {
      if (hold.command === command && hold.when(args)) await hold.released;
    }
    const failure = this.failures.get(command);
    if (failure && failure.when(args)) {
      this.calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
      throw failure.error;
    }
    return super.invoke<T>(command, args);
  }

  /** Adds a folder (and its missing parents) to the tree. */
  addDir(path: string) {
    this.add(path, { kind: 'dir', children: [] });
    return this;
  }

  /** Adds a file with its modification time in milliseconds (null: the system gives none). */
  addFile(path: string, mtime: number | null = 0) {
    this.add(path, { kind: 'file', mtime });
    return this;
  }

  /** Adds an entry that is neither a folder nor a file. */
  addOther(path: string) {
    this.add(path, { kind: 'other' });
    return this;
  }

  /** Adds an entry that the listing names but whose details cannot be read. */
  addUnreadable(path: string) {
    this.add(path, { kind: 'unreadable' });
    return this;
  }

  /** Adds a listing entry without a name to a folder. */
  addNameless(dir: string) {
    this.folder(dir).children.push('');
    return this;
  }

  /** The "settings" record of settings.json as it stands on disk. */
  savedSettings(): unknown {
    return this.disk.get('settings.json')?.settings;
  }

  /** Seeds settings.json on disk with a whole file object. */
  seedStore(contents: Record<string, unknown>, name = 'settings.json') {
    this.disk.set(name, structuredClone(contents));
    return this;
  }

  private add(path: string, node: Node) {
    const [parent, name] = splitParent(path);
    if (parent !== '' && parent !== path) {
      if (!this.nodes.has(parent)) this.addDir(parent);
      const folder = this.folder(parent);
      if (!folder.children.includes(name)) folder.children.push(name);
    }
    if (node.kind !== 'dir' || this.nodes.get(path)?.kind !== 'dir') this.nodes.set(path, node);
  }

  private folder(path: string) {
    const node = this.nodes.get(path);
    if (node?.kind !== 'dir') throw new Error(`no folder ${path} in the fake tree`);
    return node;
  }

  private childPath(folder: string, name: string) {
    if (folder.endsWith('/') || folder.endsWith('\\')) return folder + name;
    return folder + (folder.includes('\\') ? '\\' : '/') + name;
  }

  private store(rid: unknown) {
    const store = this.stores.get(Number(rid));
    if (!store) throw `no store is loaded under ${String(rid)}`;
    return store;
  }
}
