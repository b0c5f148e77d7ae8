// The session playlist: the `playlist` of the settings, so it lasts from one run to the next.
// Every change builds a new record and saves it at once.
import { baseName, mediaKind } from '../shared/paths';
import type { MediaItem, Settings } from '../shared/types';
import { textEntries } from './settings';
import type { ConsoleContext } from './state';

/** The stored text entries that have a media kind, in playlist order; others stay in the file. */
export function playlistItems(settings: Settings | null): MediaItem[] {
  if (settings === null) return [];
  const items: MediaItem[] = [];
  for (const path of textEntries(settings.playlist)) {
    const kind = mediaKind(path);
    if (kind !== null) items.push({ path, name: baseName(path), kind, modifiedMs: 0 });
  }
  return items;
}

/** Appends the selection unless it already stands in the playlist. */
export async function addToPlaylist(ctx: ConsoleContext): Promise<void> {
  const { settings, selectedPath } = ctx.state();
  if (settings === null || selectedPath === null || settings.playlist.includes(selectedPath)) return;
  await ctx.updateSettings({ ...settings, playlist: [...settings.playlist, selectedPath] });
}

/** Removes every entry equal to `path`, hand-edited duplicates included. */
export async function removeFromPlaylist(ctx: ConsoleContext, path: string): Promise<void> {
  const { settings } = ctx.state();
  if (settings === null) return;
  await ctx.updateSettings({ ...settings, playlist: settings.playlist.filter((entry) => entry !== path) });
}

/**
 * Swaps the first entry equal to `path` with its neighbour in the stored list, entries that
 * the view leaves out included; the list does not wrap.
 */
export async function movePlaylistItem(ctx: ConsoleContext, path: string, direction: -1 | 1): Promise<void> {
  const { settings } = ctx.state();
  if (settings === null) return;
  const i = settings.playlist.indexOf(path);
  if (i < 0) return;
  const j = i + direction;
  if (j < 0 || j >= settings.playlist.length) return;
  const playlist = [...settings.playlist];
  [playlist[i], playlist[j]] = [playlist[j], playlist[i]];
  await ctx.updateSettings({ ...settings, playlist });
}
