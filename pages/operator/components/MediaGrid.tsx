import { memo } from 'preact/compat';
import { useMemo, useRef } from 'preact/hooks';
import type { MediaItem } from '../../shared/types';
import { useGridWindow } from './grid-window';
import { MediaTile } from './MediaTile';
import { SubfolderTile } from './SubfolderTile';

interface MediaGridProps {
  loading: boolean;
  subfolders: readonly string[];
  items: readonly MediaItem[];
  selectedPath: string | null;
  urlOf: (path: string) => string;
  onOpenSubfolder: (name: string) => void;
  onSelect: (path: string) => void;
  onProject: (path: string) => void;
}

// A tile is drawn again only when what it shows changes: a new selection redraws the tile
// that loses it and the one that gains it, not every tile of the folder.
const Tile = memo(MediaTile);

/** Stands in for rows of media tiles that are not in the page. */
function Rows({ height, start }: { height: number; start?: boolean }) {
  if (height <= 0) return null;
  return <div aria-hidden="true" data-window-start={start ? '' : undefined} style={{ gridColumn: '1 / -1', height }} />;
}

/** The scrolling body of the folder view: subfolders first, then the media files. */
export function MediaGrid(props: MediaGridProps) {
  // A double-click is two clicks and a dblclick, each landing on whatever lies under the
  // pointer by then. When its first click opens a subfolder, the new listing may be drawn
  // before the rest comes, and the rest would select, project or open one of the new tiles:
  // the rest of that sequence is passed over.
  const sequenceOpenedFolder = useRef(false);
  const passOverAfterOpen = (event: MouseEvent) => {
    if (event.type === 'click' && event.detail <= 1) sequenceOpenedFolder.current = false;
    else if (sequenceOpenedFolder.current) event.stopPropagation();
  };
  const openSubfolder = (name: string, event: MouseEvent) => {
    // A click without a count (the keyboard's) starts no sequence.
    sequenceOpenedFolder.current = event.detail > 0 || event.type === 'dblclick';
    props.onOpenSubfolder(name);
  };
  const scroller = useRef<HTMLDivElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  const shown = useGridWindow(scroller, grid, props.subfolders.length, props.items.length, props.items);
  // The tiles share two handlers for the grid's life, which call the latest ones given.
  const latest = useRef(props);
  latest.current = props;
  const handlers = useMemo(
    () => ({
      select: (path: string) => latest.current.onSelect(path),
      project: (path: string) => latest.current.onProject(path),
    }),
    [],
  );
  const tile = (item: MediaItem, index: number) => (
    <Tile
      key={`file:${item.path}`}
      item={item}
      url={props.urlOf(item.path)}
      selected={item.path === props.selectedPath}
      onSelect={handlers.select}
      onProject={handlers.project}
      windowStart={index === shown.head && shown.before <= 0}
      windowed={index >= shown.head}
    />
  );
  return (
    <div
      ref={scroller}
      class="flex-1 overflow-y-auto p-3"
      onClickCapture={passOverAfterOpen}
      onDblClickCapture={passOverAfterOpen}
    >
      {props.loading ? (
        <p class="text-sm text-zinc-500">Loading…</p>
      ) : (
        <div ref={grid} class="grid grid-cols-[repeat(auto-fill,minmax(140px,1fr))] gap-3">
          {props.subfolders.map((name) => (
            <SubfolderTile key={`dir:${name}`} name={name} onOpen={(event) => openSubfolder(name, event)} />
          ))}
          {props.items.slice(0, shown.head).map((item, index) => tile(item, index))}
          <Rows height={shown.before} start />
          {props.items.slice(shown.start, shown.end).map((item, index) => tile(item, shown.start + index))}
          <Rows height={shown.after} />
          {props.subfolders.length === 0 && props.items.length === 0 && (
            <p class="col-span-full text-sm text-zinc-500">No media in this folder.</p>
          )}
        </div>
      )}
    </div>
  );
}
