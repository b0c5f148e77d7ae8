import { RefreshCw } from 'lucide-preact';
import type { Crumb } from '../browsing';
import type { Filter, Sort } from '../state';
import { darkSelect } from './select-look';

interface ToolbarProps {
  upDisabled: boolean;
  crumbs: readonly Crumb[];
  filter: Filter;
  sort: Sort;
  addToPlaylistDisabled: boolean;
  onUp: () => void;
  onOpenCrumb: (path: string) => void;
  onFilter: (filter: Filter) => void;
  onSort: (sort: Sort) => void;
  onRefresh: () => void;
  onAddToPlaylist: () => void;
}

const selectClass = `rounded border border-zinc-700 bg-zinc-900 px-2 py-1 text-xs ${darkSelect}`;
const smallButtonClass = 'rounded bg-zinc-800 px-2 py-1 text-xs disabled:opacity-40';

/** The folder view's toolbar: Up, the breadcrumbs, filter and sort, refresh, add to playlist. */
export function Toolbar(props: ToolbarProps) {
  return (
    <div class="flex flex-wrap items-center gap-2 border-b border-zinc-800 px-3 py-2">
      <button type="button" class={smallButtonClass} disabled={props.upDisabled} onClick={props.onUp}>
        Up
      </button>
      <div class="flex min-w-0 flex-1 flex-wrap items-center gap-1 text-xs text-zinc-400">
        {props.crumbs.map((crumb, index) => (
          <span key={index} class="flex items-center gap-1">
            {index > 0 && '/'}
            <button type="button" class="truncate hover:text-amber-300" onClick={() => props.onOpenCrumb(crumb.path)}>
              {crumb.label}
            </button>
          </span>
        ))}
      </div>
      <select
        class={selectClass}
        value={props.filter}
        onChange={(event) => props.onFilter(event.currentTarget.value as Filter)}
      >
        <option value="all">All</option>
        <option value="images">Images</option>
        <option value="videos">Videos</option>
      </select>
      <select
        class={selectClass}
        value={props.sort}
        onChange={(event) => props.onSort(event.currentTarget.value as Sort)}
      >
        <option value="name">Name</option>
        <option value="date">Date</option>
      </select>
      <button type="button" class="rounded bg-zinc-800 p-1.5 hover:bg-zinc-700" title="Refresh" onClick={props.onRefresh}>
        <RefreshCw size={14} />
      </button>
      <button
        type="button"
        class={smallButtonClass}
        disabled={props.addToPlaylistDisabled}
        onClick={props.onAddToPlaylist}
      >
        Add to playlist
      </button>
    </div>
  );
}
