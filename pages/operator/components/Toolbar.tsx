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

const filterOptions: [Filter, string][] = [
  ['all', 'All'],
  ['images', 'Images'],
  ['videos', 'Videos'],
];
const sortOptions: [Sort, string][] = [
  ['name', 'Name'],
  ['date', 'Date'],
];

interface ChoiceProps<T extends string> {
  value: T;
  /** Each option's value and its text, in the order shown. */
  options: [T, string][];
  onChoose: (value: T) => void;
}

function Choice<T extends string>({ value, options, onChoose }: ChoiceProps<T>) {
  return (
    <select class={selectClass} value={value} onChange={(event) => onChoose(event.currentTarget.value as T)}>
      {options.map(([optionValue, text]) => (
        <option key={optionValue} value={optionValue}>
          {text}
        </option>
      ))}
    </select>
  );
}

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
            <button
              type="button"
              class="truncate hover:text-amber-300"
              // The last crumb names the folder on show and, like Refresh, lists it again.
              onClick={() => (index === props.crumbs.length - 1 ? props.onRefresh() : props.onOpenCrumb(crumb.path))}
            >
              {crumb.label}
            </button>
          </span>
        ))}
      </div>
      <Choice value={props.filter} options={filterOptions} onChoose={props.onFilter} />
      <Choice value={props.sort} options={sortOptions} onChoose={props.onSort} />
      <button
        type="button"
        class="rounded bg-zinc-800 p-1.5 hover:bg-zinc-700"
        title="Refresh"
        onClick={props.onRefresh}
      >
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
