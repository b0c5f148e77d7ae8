// Media folder browsing: listing a folder into subfolders and media items, the derived lists
// of the folder view, and the media folders of the settings.
import { dialog, fs } from '../shared/services';
import { baseName, joinPath, mediaKind, parentDir } from '../shared/paths';
import type { MediaItem } from '../shared/types';
import { firstFolder } from './settings';
import type { ConsoleContext, Filter, Sort } from './state';

export interface Crumb {
  label: string;
  path: string;
}

// The web view's locale-aware comparison in its default locale and options.
const collator = new Intl.Collator();

// The latest open of each console. An operator who opens one folder and at once another
// (a breadcrumb, Up, Refresh, a subfolder, the sidebar) expects the one asked for last, however
// long the first one takes to list: an open that a later one has overtaken stops asking for
// details, drops what it has found and leaves `loading` to the later one.
interface LatestOpen {
  ticket: number;
  /** The folder that it asks for while it is under way; null once it has ended. */
  opening: string | null;
}
const latestOpen = new WeakMap<ConsoleContext, LatestOpen>();

/** Makes a new open of `folder` the latest of `ctx`; answers whether it still is. */
function startOpen(ctx: ConsoleContext, folder: string | null): () => boolean {
  const ticket = (latestOpen.get(ctx)?.ticket ?? 0) + 1;
  latestOpen.set(ctx, { ticket, opening: folder });
  return () => latestOpen.get(ctx)?.ticket === ticket;
}

/**
 * Lists the folder on show again; while an open is under way, the folder that it asks for
 * instead, which the view is about to show and the sidebar may already name.
 */
export async function refresh(ctx: ConsoleContext): Promise<void> {
  const folder = latestOpen.get(ctx)?.opening ?? ctx.state().currentDir;
  if (folder !== null) await openDir(ctx, folder);
}

/** Lists `folder` and shows it; a folder that cannot be listed shows as empty. */
export async function openDir(ctx: ConsoleContext, folder: string): Promise<void> {
  const isLatest = startOpen(ctx, folder);
  ctx.set({ loading: true });
  try {
    const entries = await fs.readDir(ctx.host, folder);
    const subfolders: string[] = [];
    const mediaItems: MediaItem[] = [];
    // One details request per entry, each after the previous one has answered, so that a
    // large folder never floods the host with parallel requests.
    for (const entry of entries) {
      if (!isLatest()) return;
      if (!entry.name) continue;
      const path = joinPath(folder, entry.name);
      try {
        const info = await fs.stat(ctx.host, path);
        if (info.isDirectory) {
          subfolders.push(entry.name);
          continue;
        }
        if (!info.isFile) continue;
        const kind = mediaKind(entry.name);
        if (!kind) continue;
        mediaItems.push({ path, name: entry.name, kind, modifiedMs: info.mtime ?? 0 });
      } catch {
        // An entry whose details cannot be read is left out.
      }
    }
    if (!isLatest()) return;
    subfolders.sort(collator.compare);
    ctx.set({ subfolders, mediaItems, currentDir: folder });
  } catch (error) {
    console.error('Failed to read folder', error);
    if (isLatest()) ctx.set({ subfolders: [], mediaItems: [] });
  } finally {
    if (isLatest()) {
      latestOpen.get(ctx)!.opening = null;
      ctx.set({ loading: false });
    }
  }
}

/** Shows no folder at all, also over an open that is still listing: no media folder is left. */
export function showNoFolder(ctx: ConsoleContext): void {
  startOpen(ctx, null);
  ctx.set({ rootFolder: null, currentDir: null, subfolders: [], mediaItems: [], loading: false });
}

/** The media items under the kind filter, in a stable sort by name or by newest date. */
export function visibleMedia(items: readonly MediaItem[], filter: Filter, sort: Sort): MediaItem[] {
  const kept =
    filter === 'images'
      ? items.filter((item) => item.kind === 'image')
      : filter === 'videos'
        ? items.filter((item) => item.kind === 'video')
        : [...items];
  // Array.prototype.sort is stable, so equal keys keep the listing order.
  return sort === 'date'
    ? kept.sort((a, b) => b.modifiedMs - a.modifiedMs)
    : kept.sort((a, b) => collator.compare(a.name, b.name));
}

/** Whether `dir` is `root` or lies below it, compared by whole path components. */
function isWithin(dir: string, root: string): boolean {
  if (!dir.startsWith(root)) return false;
  // "/m/show2" begins with the text of "/m/show" but is beside it, not below it.
  return dir.length === root.length || /[\\/]$/.test(root) || /[\\/]/.test(dir[root.length]);
}

export function breadcrumbs(currentDir: string | null, rootFolder: string | null): Crumb[] {
  if (currentDir === null || rootFolder === null) return [];
  if (!isWithin(currentDir, rootFolder)) return [{ label: currentDir, path: currentDir }];
  const rest = currentDir.slice(rootFolder.length).replace(/^[\\/]/, '');
  const segments = rest === '' ? [] : rest.split(/[\\/]/);
  const crumbs: Crumb[] = [{ label: baseName(rootFolder) || rootFolder, path: rootFolder }];
  let path = rootFolder;
  for (const segment of segments) {
    path = joinPath(path, segment);
    crumbs.push({ label: segment, path });
  }
  return crumbs;
}

/** Opens the parent of the folder on show; the root folder itself has no way up. */
export async function goUp(ctx: ConsoleContext): Promise<void> {
  const { currentDir, rootFolder } = ctx.state();
  if (currentDir === null || rootFolder === null || currentDir === rootFolder) return;
  const parent = parentDir(currentDir);
  if (parent !== null) await openDir(ctx, parent);
}

/** Makes `folder` the root folder, shows the folder view and opens it (again). */
export async function chooseFolder(ctx: ConsoleContext, folder: string): Promise<void> {
  ctx.set({ rootFolder: folder, view: 'folder' });
  await openDir(ctx, folder);
}

/** Asks for a folder with the system's picker, appends it to the settings and opens it. */
export async function addFolder(ctx: ConsoleContext): Promise<void> {
  if (ctx.state().settings === null) return;
  const picked = await dialog.open(ctx.host, { title: 'Add media folder', directory: true, multiple: false });
  if (typeof picked !== 'string') return;
  const settings = ctx.state().settings;
  if (settings === null || settings.folders.includes(picked)) return;
  await ctx.updateSettings({ ...settings, folders: [...settings.folders, picked] });
  // The view is left alone: with the playlist on show, the new folder opens behind it.
  ctx.set({ rootFolder: picked });
  await openDir(ctx, picked);
}

/** Removes `folder` from the settings; the first remaining folder replaces a removed root. */
export async function removeFolder(ctx: ConsoleContext, folder: string): Promise<void> {
  const settings = ctx.state().settings;
  if (settings === null) return;
  await ctx.updateSettings({ ...settings, folders: settings.folders.filter((entry) => entry !== folder) });
  if (ctx.state().rootFolder !== folder) return;
  const remaining = ctx.state().settings;
  const next = remaining === null ? null : firstFolder(remaining);
  if (next === null) {
    showNoFolder(ctx);
    return;
  }
  ctx.set({ rootFolder: next });
  await openDir(ctx, next);
}
