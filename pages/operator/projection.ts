// Projection control: every "projection-update" that the console sends is built here, and
// the console keeps its own copy of it in `currentProjection`.
import { eventNames } from '../shared/constants';
import { mediaKind } from '../shared/paths';
import type { MediaItem, ProjectionState, ScaleMode, Settings } from '../shared/types';
import { visibleMedia } from './browsing';
import { playlistItems } from './playlist';
import { scaleModeOf, transitionMsOf } from './settings';
import type { ConsoleContext, ConsoleState, Filter, Sort } from './state';

// The lists on show, each kept while what it is made of stands: the view draws the very list
// that a held arrow key steps through, and neither is made again at every press.
const folderLists = new WeakMap<readonly MediaItem[], { filter: Filter; sort: Sort; list: MediaItem[] }>();
const playlists = new WeakMap<Settings, MediaItem[]>();

/** The folder's media under the filter, in the order on show. */
export function folderMedia(items: readonly MediaItem[], filter: Filter, sort: Sort): MediaItem[] {
  const kept = folderLists.get(items);
  if (kept?.filter === filter && kept.sort === sort) return kept.list;
  const list = visibleMedia(items, filter, sort);
  folderLists.set(items, { filter, sort, list });
  return list;
}

/** The playlist's media, in its order. */
export function playlistMedia(settings: Settings | null): MediaItem[] {
  if (settings === null) return [];
  let list = playlists.get(settings);
  if (list === undefined) {
    list = playlistItems(settings);
    playlists.set(settings, list);
  }
  return list;
}

/** The list that Previous and Next walk: the playlist on show, else the folder's media. */
export function navigationList(state: ConsoleState): MediaItem[] {
  if (state.view === 'playlist') return playlistMedia(state.settings);
  return folderMedia(state.mediaItems, state.filter, state.sort);
}

/** Sends one projection of `path` (null: nothing projected yet) and selects the path. */
export async function project(ctx: ConsoleContext, path: string | null, black = false): Promise<void> {
  const { settings } = ctx.state();
  if (settings === null) return;
  // The counter is raised before the wait on the host, so overlapping sends still carry
  // increasing numbers in the order of the operator's actions.
  const requestId = ctx.nextRequestId();
  const payload: ProjectionState = {
    path,
    kind: path === null ? null : mediaKind(path),
    black,
    transitionMs: transitionMsOf(settings),
    scaleMode: scaleModeOf(settings),
    requestId,
  };
  ctx.set(path === null ? { currentProjection: payload } : { currentProjection: payload, selectedPath: path });
  await ctx.host.emit(eventNames.projection, payload);
}

export async function projectSelected(ctx: ConsoleContext): Promise<void> {
  const { selectedPath } = ctx.state();
  if (selectedPath === null) return;
  await project(ctx, selectedPath, false);
}

/** Fades to black, keeping the projected item's path (not the selection's). */
export async function blackout(ctx: ConsoleContext): Promise<void> {
  await project(ctx, ctx.state().currentProjection.path, true);
}

/** Selects and projects the neighbour of the selection in `navigationList`, wrapping round. */
export async function step(ctx: ConsoleContext, direction: -1 | 1): Promise<void> {
  const state = ctx.state();
  const list = navigationList(state);
  if (list.length === 0) return;
  let index = state.selectedPath === null ? -1 : list.findIndex((item) => item.path === state.selectedPath);
  // A selection outside the list counts as no position: Next gives the first, Previous the last.
  if (index < 0) index = direction > 0 ? -1 : 0;
  const next = list[(index + direction + list.length) % list.length];
  ctx.set({ selectedPath: next.path });
  await project(ctx, next.path, false);
}

/** Saves the scale mode and applies it at once to an item on show. */
export async function setScaleMode(ctx: ConsoleContext, mode: ScaleMode): Promise<void> {
  const settings = ctx.state().settings;
  if (settings === null) return;
  const saved = { ...settings, scaleMode: mode };
  await ctx.updateSettings(saved);
  const shown = ctx.state().currentProjection;
  if (shown.path === null || shown.black) return;
  const payload: ProjectionState = {
    ...shown,
    transitionMs: transitionMsOf(saved),
    scaleMode: mode,
    requestId: ctx.nextRequestId(),
  };
  ctx.set({ currentProjection: payload });
  await ctx.host.emit(eventNames.projection, payload);
}

/** Saves the transition time; it takes effect with the next projection. */
export async function setTransitionMs(ctx: ConsoleContext, ms: number): Promise<void> {
  const settings = ctx.state().settings;
  if (settings === null) return;
  await ctx.updateSettings({ ...settings, transitionMs: ms });
}
