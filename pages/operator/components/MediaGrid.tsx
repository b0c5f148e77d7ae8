import type { MediaItem } from '../../shared/types';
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

/** The scrolling body of the folder view: subfolders first, then the media files. */
export function MediaGrid(props: MediaGridProps) {
  return (
    <div class="flex-1 overflow-y-auto p-3">
      {props.loading ? (
        <p class="text-sm text-zinc-500">Loading…</p>
      ) : (
        <div class="grid grid-cols-[repeat(auto-fill,minmax(140px,1fr))] gap-3">
          {props.subfolders.map((name) => (
            <SubfolderTile key={`dir:${name}`} name={name} onOpen={() => props.onOpenSubfolder(name)} />
          ))}
          {props.items.map((item) => (
            <MediaTile
              key={`file:${item.path}`}
              item={item}
              url={props.urlOf(item.path)}
              selected={item.path === props.selectedPath}
              onSelect={() => props.onSelect(item.path)}
              onProject={() => props.onProject(item.path)}
            />
          ))}
          {props.subfolders.length === 0 && props.items.length === 0 && (
            <p class="col-span-full text-sm text-zinc-500">No media in this folder.</p>
          )}
        </div>
      )}
    </div>
  );
}
