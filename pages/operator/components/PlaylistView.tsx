import type { MediaItem } from '../../shared/types';

interface PlaylistViewProps {
  items: readonly MediaItem[];
  selectedPath: string | null;
  onSelect: (path: string) => void;
  onProject: (path: string) => void;
  onMove: (path: string, direction: -1 | 1) => void;
  onRemove: (path: string) => void;
}

/** The session playlist in the centre: numbered rows with their move and remove buttons. */
export function PlaylistView({ items, selectedPath, onSelect, onProject, onMove, onRemove }: PlaylistViewProps) {
  return (
    <div class="flex-1 overflow-y-auto p-3">
      <h2 class="mb-3 text-sm font-semibold text-zinc-300">Session playlist</h2>
      {items.length === 0 ? (
        <p class="text-sm text-zinc-500">Select a file and click “Add to playlist”.</p>
      ) : (
        <ol class="space-y-1">
          {items.map((item, index) => (
            <li
              key={`${index}:${item.path}`}
              class={`flex items-center gap-2 rounded border px-2 py-2 ${
                item.path === selectedPath ? 'border-amber-400 bg-amber-500/10' : 'border-zinc-800 bg-zinc-900/40'
              }`}
            >
              <span class="w-6 text-xs text-zinc-500">{index + 1}</span>
              <button
                type="button"
                class="min-w-0 flex-1 truncate text-left text-sm"
                onClick={() => onSelect(item.path)}
                onDblClick={() => onProject(item.path)}
              >
                {item.name}
                <span class="ml-2 text-xs text-zinc-500">{item.kind}</span>
              </button>
              <button
                type="button"
                class="text-xs text-zinc-400 hover:text-white"
                onClick={() => onMove(item.path, -1)}
              >
                ↑
              </button>
              <button type="button" class="text-xs text-zinc-400 hover:text-white" onClick={() => onMove(item.path, 1)}>
                ↓
              </button>
              <button type="button" class="text-xs text-red-400 hover:text-red-300" onClick={() => onRemove(item.path)}>
                Remove
              </button>
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}
