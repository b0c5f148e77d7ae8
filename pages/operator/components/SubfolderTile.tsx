import { FolderOpen } from 'lucide-preact';

interface SubfolderTileProps {
  name: string;
  onOpen: (event: MouseEvent) => void;
}

/** A subfolder of the folder on show; a click (or a double-click) opens it. */
export function SubfolderTile({ name, onOpen }: SubfolderTileProps) {
  return (
    <button
      type="button"
      class="flex flex-col items-center gap-2 rounded-lg border border-zinc-800 bg-zinc-900/50 p-3 hover:border-zinc-600"
      onClick={onOpen}
      onDblClick={onOpen}
    >
      <FolderOpen size={40} class="text-amber-400/80" />
      <span class="line-clamp-2 w-full text-center text-xs">{name}</span>
    </button>
  );
}
