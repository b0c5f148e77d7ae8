// The operator's `Settings` record in the settings store: one shared open of settings.json,
// loading with the merge rules, the defaults, saving and clearing.
import type { Host } from '../shared/host';
import { Store } from '../shared/services';
import { defaultFolders, defaultSettings } from '../shared/constants';
import type { Settings } from '../shared/types';

const storeFile = 'settings.json';
const settingsKey = 'settings';

// The open is shared by every caller and held, failure included, until the settings are
// cleared: a store that cannot be opened is not retried before then, or before the page loads
// again.
const heldOpens = new WeakMap<Host, Promise<Store>>();

export function openSettingsStore(host: Host): Promise<Store> {
  let open = heldOpens.get(host);
  if (!open) {
    open = Store.load(host, storeFile);
    // The held promise may be nobody's to await for a while; keep its failure off the console.
    open.catch(() => {});
    heldOpens.set(host, open);
  }
  return open;
}

// A file edited by hand may hold values of any type. The readers below give the console what
// it can use of them; what they pass over stays in the record, and so in the file, until the
// operator changes that value.

/** The text entries of a stored list, in order. */
export function textEntries(list: readonly unknown[]): string[] {
  return list.filter((entry): entry is string => typeof entry === 'string');
}

/** The first media folder that is text, or null. */
export function firstFolder(settings: Settings): string | null {
  return textEntries(settings.folders)[0] ?? null;
}

/** A stored transition time that is no number gives the default time. */
export function transitionMsOf(settings: Settings): number {
  const ms = settings.transitionMs;
  return typeof ms === 'number' && Number.isFinite(ms) ? ms : defaultSettings.transitionMs;
}

/** A stored scale mode that is no text gives the default mode. */
export function scaleModeOf(settings: Settings): string {
  return typeof settings.scaleMode === 'string' ? settings.scaleMode : defaultSettings.scaleMode;
}

/** A stored display name that is no text asks for the automatic choice. */
export function displayNameOf(settings: Settings): string | null {
  return typeof settings.outputDisplayName === 'string' ? settings.outputDisplayName : null;
}

export async function buildDefaultSettings(host: Host): Promise<Settings> {
  const present: string[] = [];
  for (const folder of defaultFolders) {
    try {
      if ((await host.invoke<boolean>('path_exists', { path: folder })) === true) present.push(folder);
    } catch {
      // A failed existence check counts as absent.
    }
  }
  return { ...defaultSettings, folders: present.length ? present : [...defaultFolders], playlist: [] };
}

/** Told after each write of settings.json: null when it reached the file, else the failure's text. */
export type SaveWatcher = (failure: string | null) => void;

interface SaveWatch {
  watcher: SaveWatcher;
  /** How many writes have begun, and the number of the latest one that has told its outcome. */
  begun: number;
  told: number;
}

const saveWatches = new WeakMap<Host, SaveWatch>();

/** Tells `watcher` whether the latest write of the file succeeded; answers the function that stops it. */
export function watchSaves(host: Host, watcher: SaveWatcher): () => void {
  const watch: SaveWatch = { watcher, begun: 0, told: 0 };
  saveWatches.set(host, watch);
  return () => {
    if (saveWatches.get(host) === watch) saveWatches.delete(host);
  };
}

/** The system's reason at the end of a host's failure text ("…: Not a directory"), else the whole text. */
export function failureReason(failure: string): string {
  const cut = failure.lastIndexOf(': ');
  return cut < 0 ? failure : failure.slice(cut + 2);
}

// Every write of the file goes through here. Writes may overlap and end in any order; the
// one begun last decides, since its record is the one the file is meant to hold.
async function writeStore(host: Host, write: (store: Store) => Promise<unknown>): Promise<void> {
  const watch = saveWatches.get(host);
  const number = watch ? ++watch.begun : 0;
  const tell = (failure: string | null) => {
    if (!watch || number <= watch.told) return;
    watch.told = number;
    watch.watcher(failure);
  };
  try {
    await write(await openSettingsStore(host));
  } catch (error) {
    tell(error instanceof Error ? error.message : String(error));
    throw error;
  }
  tell(null);
}

export function saveSettings(host: Host, settings: Settings): Promise<void> {
  return writeStore(host, async (store) => {
    await store.set(settingsKey, settings);
    await store.save();
  });
}

export async function loadSettings(host: Host): Promise<Settings> {
  try {
    const store = await openSettingsStore(host);
    const stored = await store.get<unknown>(settingsKey);
    if (!stored) {
      const defaults = await buildDefaultSettings(host);
      await saveSettings(host, defaults);
      return defaults;
    }
    // Only an object is a record; any other stored value lends it no keys.
    const record = (typeof stored === 'object' && !Array.isArray(stored) ? stored : {}) as Record<string, unknown>;
    return {
      ...defaultSettings,
      ...record,
      folders: Array.isArray(record.folders) ? record.folders : [...defaultFolders],
      playlist: Array.isArray(record.playlist) ? record.playlist : [],
    } as Settings;
  } catch (error) {
    console.error('Failed to load settings', error);
    return buildDefaultSettings(host);
  }
}

export async function clearAllSettings(host: Host): Promise<Settings> {
  await writeStore(host, async (store) => {
    await store.clear();
    await store.save();
  });
  heldOpens.delete(host);
  const defaults = await buildDefaultSettings(host);
  await saveSettings(host, defaults);
  return defaults;
}
