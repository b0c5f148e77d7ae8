import { Monitor } from 'lucide-preact';
import type { MediaItem } from '../../shared/types';
import { scaleToBox } from './picture-scaling';

interface MediaTileProps {
  item: MediaItem;
  /** The item's local-file URL, used only for images. */
  url: string;
  selected: boolean;
  onSelect: () => void;
  onProject: () => void;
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
      onClick={onSelect}
      onDblClick={onProject}
    >
      <div class="relative aspect-video bg-black" style={pictureBox}>
        {item.kind === 'image' ? (
          // The loading mode goes before the source: an image whose source is set first has
          // already started loading by the time it learns that it may wait.
          // Decoding off the page's thread: a large photo no longer holds up the drawing of the
          // rest of the console (a selection border, the preview, the transport's time).
          <img
            loading="lazy"
            decoding="async"
            class="h-full w-full object-contain"
            src={url}
            alt={item.name}
            onLoad={(event) => scaleToBox(event.currentTarget)}
          />
        ) : (
          <div class="flex h-full flex-col items-center justify-center gap-1 text-zinc-400">
            <Monitor size={28} />
            <span class="text-[10px] uppercase">Video</span>
          </div>
        )}
      </div>
      <span class="truncate px-2 py-1.5 text-xs" title={item.name}>
        {item.name}
      </span>
    </button>
  );
}
