import type { ComponentChildren } from 'preact';
import { ImageOff, Monitor } from 'lucide-preact';
import type { MediaItem } from '../../shared/types';
import { Picture } from './Picture';

interface MediaTileProps {
  item: MediaItem;
  /** The item's local-file URL, used only for images. */
  url: string;
  selected: boolean;
  onSelect: (path: string) => void;
  onProject: (path: string) => void;
  /** Marks for the grid's window: the first tile of its windowed rows, and any windowed tile. */
  windowStart?: boolean;
  windowed?: boolean;
}

// The picture's box keeps its size from its width and aspect ratio alone, so the engine may
// skip drawing what it holds while it is out of view: the picture of a tile scrolled past or
// below the visible rows is then neither decoded nor kept decoded on its account. The console
// is drawn without the compositor, so every redraw of a tile draws its picture again; how a
// large one is scaled is chosen once it has loaded (picture-scaling.ts).
const pictureBox = { contentVisibility: 'auto' };

/** What a tile shows in place of a picture: a video's, or an image's that cannot be loaded. */
function TilePlaceholder({ icon, label }: { icon: ComponentChildren; label?: string }) {
  return (
    <div class="flex h-full flex-col items-center justify-center gap-1 text-zinc-400">
      {icon}
      {label && <span class="text-[10px] uppercase">{label}</span>}
    </div>
  );
}

/** One media file: the image itself, loaded lazily, or a video icon; never a video element. */
export function MediaTile(props: MediaTileProps) {
  const { item, url, selected, onSelect, onProject, windowStart, windowed } = props;
  return (
    <button
      type="button"
      data-window-start={windowStart ? '' : undefined}
      data-window-tile={windowed ? '' : undefined}
      class={`flex flex-col overflow-hidden rounded-lg border bg-zinc-900/50 text-left ${
        selected ? 'border-amber-400 ring-1 ring-amber-400/40' : 'border-zinc-800 hover:border-zinc-600'
      }`}
      onClick={() => onSelect(item.path)}
      onDblClick={() => onProject(item.path)}
    >
      <div class="relative aspect-video bg-black" style={pictureBox}>
        {item.kind === 'image' ? (
          <Picture url={url} alt={item.name} lazy fallback={<TilePlaceholder icon={<ImageOff size={28} />} />} />
        ) : (
          <TilePlaceholder icon={<Monitor size={28} />} label="Video" />
        )}
      </div>
      <span class="truncate px-2 py-1.5 text-xs" title={item.name}>
        {item.name}
      </span>
    </button>
  );
}
