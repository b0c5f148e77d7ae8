// A folder may hold thousands of media files. The grid puts into the page only the rows of
// media tiles in and near the scrolled view, and stands in for the rows above and below with
// one empty block each of their height: opening the folder then builds, styles and lays out
// a few dozen tiles instead of all of them, and the pictures of tiles scrolled far away leave
// the page, so that the engine may drop their decoded images.
import { useLayoutEffect, useState } from 'preact/hooks';
import type { RefObject } from 'preact';

/** Where the windowed rows are, as the last layout of the grid measured them. */
export interface GridGeometry {
  columns: number;
  /** Height of one row of media tiles, without the gap. */
  rowHeight: number;
  gap: number;
  /** Top of the first windowed row relative to the top of the scrolled view (negative once scrolled past). */
  top: number;
  viewHeight: number;
}

/** The media items put into the page, [start, end), and the heights standing in for the rest. */
export interface GridWindow {
  start: number;
  end: number;
  before: number;
  after: number;
}

/** Rows kept in the page beyond each edge of the view, so that scrolling rarely shows a gap. */
export const overscanRows = 3;

/** The height of `rows` skipped rows in a grid whose block takes one row and its gap. */
function skipped(rows: number, geometry: GridGeometry): number {
  return rows > 0 ? rows * geometry.rowHeight + (rows - 1) * geometry.gap : 0;
}

/** The part of `count` windowed items that is in or near the view; all of them without a measurement. */
export function gridWindow(count: number, geometry: GridGeometry | null): GridWindow {
  if (geometry === null || geometry.columns < 1 || geometry.rowHeight <= 0 || geometry.viewHeight <= 0) {
    return { start: 0, end: count, before: 0, after: 0 };
  }
  const pitch = geometry.rowHeight + geometry.gap;
  const rows = Math.ceil(count / geometry.columns);
  const firstInView = Math.floor(Math.max(0, -geometry.top) / pitch);
  const lastInView = Math.ceil((geometry.viewHeight - geometry.top) / pitch);
  const firstRow = Math.min(rows, Math.max(0, firstInView - overscanRows));
  const endRow = Math.max(firstRow, Math.min(rows, lastInView + overscanRows));
  return {
    start: firstRow * geometry.columns,
    end: Math.min(count, endRow * geometry.columns),
    before: skipped(firstRow, geometry),
    after: skipped(rows - endRow, geometry),
  };
}

/** The media items of a grid in the page: [0, head) and [start, end), with blocks between. */
export interface MediaWindow extends GridWindow {
  /** Media tiles that share the last row of the subfolder tiles, always in the page. */
  head: number;
}

/** Tiles put into the page before the grid has been measured: a screenful and more. */
const firstChunk = 120;

/** The media tiles in the page for `subfolders` subfolder tiles and `media` media tiles. */
export function mediaWindow(subfolders: number, media: number, geometry: GridGeometry | null): MediaWindow {
  if (geometry === null) return { head: 0, start: 0, end: media, before: 0, after: 0 };
  const head = Math.min(media, (geometry.columns - (subfolders % geometry.columns)) % geometry.columns);
  const rest = gridWindow(media - head, geometry);
  return { head, start: head + rest.start, end: head + rest.end, before: rest.before, after: rest.after };
}

function sameWindow(a: MediaWindow, b: MediaWindow): boolean {
  return a.head === b.head && a.start === b.start && a.end === b.end && a.before === b.before && a.after === b.after;
}

/**
 * Keeps the window of the media tiles up to date with the scrolled view `scroller`. The grid
 * `grid` marks its first windowed element (the block above, else the first windowed tile)
 * with `data-window-start` and the windowed tiles with `data-window-tile`. `list` is the
 * media list on show: a new one is drawn from a first screenful until it is measured.
 */
export function useGridWindow(
  scroller: RefObject<HTMLElement>,
  grid: RefObject<HTMLElement>,
  subfolders: number,
  media: number,
  list: unknown,
): MediaWindow {
  const [state, setState] = useState<{ list: unknown; window: MediaWindow } | null>(null);
  const known = state !== null && state.list === list;
  const window = known ? state.window : { head: 0, start: 0, end: Math.min(media, firstChunk), before: 0, after: 0 };

  useLayoutEffect(() => {
    const measure = (): GridGeometry | null => {
      const view = scroller.current;
      const body = grid.current;
      if (!view || !body || view.clientHeight <= 0 || body.clientWidth <= 0) return null;
      const style = getComputedStyle(body);
      const columns = style.gridTemplateColumns.split(' ').filter(Boolean).length;
      const start = body.querySelector('[data-window-start]');
      const tile = body.querySelector('[data-window-tile]');
      if (!start || !tile || columns < 1) return null;
      return {
        columns,
        rowHeight: tile.getBoundingClientRect().height,
        gap: parseFloat(style.rowGap) || 0,
        top: start.getBoundingClientRect().top - view.getBoundingClientRect().top,
        viewHeight: view.clientHeight,
      };
    };
    let frame = 0;
    const update = () => {
      frame = 0;
      const next = mediaWindow(subfolders, media, measure());
      setState((current) =>
        current !== null && current.list === list && sameWindow(current.window, next)
          ? current
          : { list, window: next },
      );
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(update);
    };
    update();
    const view = scroller.current;
    view?.addEventListener('scroll', schedule, { passive: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    if (view) resize?.observe(view);
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      view?.removeEventListener('scroll', schedule);
      resize?.disconnect();
    };
  }, [scroller, grid, subfolders, media, list, known]);

  return window;
}
