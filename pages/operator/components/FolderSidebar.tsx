import { FolderOpen, FolderPlus, ListPlus } from 'lucide-preact';
import { baseName } from '../../shared/paths';
import type { View } from '../state';

interface FolderSidebarProps {
  folders: readonly string[];
  rootFolder: string | null;
  view: View;
  /** Every stored playlist entry, also those that the playlist view leaves out. */
  playlistCount: number;
  onAddFolder: () => void;
  onChooseFolder: (folder: string) => void;
  onShowPlaylist: () => void;
}

/** The left sidebar: the media folders of the settings and the playlist button. */
export function FolderSidebar(props: FolderSidebarProps) {
  return (
    <aside class="flex w-56 shrink-0 flex-col border-r border-zinc-800 bg-zinc-900/80">
      <div class="flex items-center justify-between border-b border-zinc-800 px-3 py-2">
        <span class="text-xs font-semibold uppercase tracking-wider text-zinc-500">Folders</span>
        <button
          type="button"
          class="rounded p-1 text-zinc-400 hover:bg-zinc-800 hover:text-amber-400"
          title="Add folder"
          onClick={props.onAddFolder}
        >
          <FolderPlus size={16} />
        </button>
      </div>
      <div class="flex-1 overflow-y-auto p-1">
        {props.folders.map((folder, index) => (
          <button
            type="button"
            key={`${index}:${folder}`}
            class={`mb-0.5 flex w-full items-start gap-2 rounded px-2 py-2 text-left text-sm ${
              folder === props.rootFolder ? 'bg-amber-500/15 text-amber-300' : 'text-zinc-300 hover:bg-zinc-800'
            }`}
            onClick={() => props.onChooseFolder(folder)}
          >
            <FolderOpen size={16} class="mt-0.5 shrink-0" />
            <span class="break-all leading-snug">{baseName(folder) || folder}</span>
          </button>
        ))}
      </div>
      <div class="border-t border-zinc-800 p-2">
        <button
          type="button"
          class={`flex w-full items-center gap-2 rounded px-2 py-2 text-sm ${
            props.view === 'playlist' ? 'bg-amber-500/15 text-amber-300' : 'text-zinc-300 hover:bg-zinc-800'
          }`}
          onClick={props.onShowPlaylist}
        >
          <ListPlus size={16} />
          Playlist ({props.playlistCount})
        </button>
      </div>
    </aside>
  );
}
