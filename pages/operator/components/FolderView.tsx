import type { Crumb } from '../browsing';
import type { MediaItem } from '../../shared/types';
import type { Filter, Sort } from '../state';
import { MediaGrid } from './MediaGrid';
import { Toolbar } from './Toolbar';

interface FolderViewProps {
  currentDir: string | null;
  rootFolder: string | null;
  crumbs: readonly Crumb[];
  subfolders: readonly string[];
  items: readonly MediaItem[];
  selectedPath: string | null;
  filter: Filter;
  sort: Sort;
  loading: boolean;
  urlOf: (path: string) => string;
  onUp: () => void;
  onOpen: (path: string) => void;
  onOpenSubfolder: (name: string) => void;
  onFilter: (filter: Filter) => void;
  onSort: (sort: Sort) => void;
  onRefresh: () => void;
  onAddToPlaylist: () => void;
  onSelect: (path: string) => void;
  onProject: (path: string) => void;
}

/** The centre's folder view: the toolbar over the grid of the folder on show. */
export function FolderView(props: FolderViewProps) {
  return (
    <>
      <Toolbar
        upDisabled={props.currentDir === null || props.currentDir === props.rootFolder}
        crumbs={props.crumbs}
        filter={props.filter}
        sort={props.sort}
        addToPlaylistDisabled={props.selectedPath === null}
        onUp={props.onUp}
        onOpenCrumb={props.onOpen}
        onFilter={props.onFilter}
        onSort={props.onSort}
        onRefresh={props.onRefresh}
        onAddToPlaylist={props.onAddToPlaylist}
      />
      <MediaGrid
        loading={props.loading}
        subfolders={props.subfolders}
        items={props.items}
        selectedPath={props.selectedPath}
        urlOf={props.urlOf}
        onOpenSubfolder={props.onOpenSubfolder}
        onSelect={props.onSelect}
        onProject={props.onProject}
      />
    </>
  );
}
