import { X } from 'lucide-preact';
import type { Host } from '../../shared/host';
import { baseName } from '../../shared/paths';
import { dialog } from '../../shared/services';
import type { DisplayInfo, PlaceInfo, ScaleMode, Settings } from '../../shared/types';
import { displayNameOf, scaleModeOf, textEntries, transitionMsOf } from '../settings';
import { darkSelect } from './select-look';

interface SettingsDialogProps {
  /** Asks the clearing's yes/no question through the host's dialog service. */
  host: Host;
  settings: Settings;
  displays: readonly DisplayInfo[];
  placeInfo: PlaceInfo | null;
  onClose: () => void;
  onRemoveFolder: (folder: string) => void;
  onAddFolder: () => void;
  onClearAll: () => void;
  onSelectDisplay: (name: string | null) => void;
  onTransitionChange: (ms: number) => void;
  onScaleChange: (mode: ScaleMode) => void;
  onRefreshDisplays: () => void;
  onReposition: () => void;
}

const confirmText = 'Clear all settings and restore defaults? This cannot be undone.';
const sectionHeading = 'mb-2 text-sm font-semibold text-zinc-300';
const plainButton = 'rounded bg-zinc-800 px-3 py-1.5 text-sm hover:bg-zinc-700';

export function displayLabel(display: DisplayInfo): string {
  return `${display.name}${display.isPrimary ? ' (primary)' : ''} — ${display.width}×${display.height}`;
}

/** An empty field, or content that does not read as a number, counts as 0. */
function readDuration(text: string): number {
  const value = Number(text);
  return Number.isFinite(value) ? value : 0;
}

/**
 * The settings panel over the whole window. It keeps no state: every control hands its change
 * to the console at once, and only its close button (or the end of a clearing) closes it.
 */
export function SettingsDialog(props: SettingsDialogProps) {
  const { settings, displays, placeInfo } = props;
  const folders = textEntries(settings.folders);
  // A saved display that is not in the list shows as the automatic choice, and stays saved.
  const savedDisplay = displayNameOf(settings);
  const displayValue = savedDisplay !== null && displays.some((d) => d.name === savedDisplay) ? savedDisplay : '';

  const confirmClear = async () => {
    let yes = false;
    try {
      yes = await dialog.ask(props.host, confirmText);
    } catch (error) {
      // A question that cannot be asked counts as a no.
      console.error(error);
    }
    if (yes === true) props.onClearAll();
  };

  return (
    <div class="fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4">
      <div class="max-h-[90vh] w-full max-w-lg overflow-y-auto rounded-xl border border-zinc-700 bg-zinc-900 shadow-2xl">
        <div class="flex items-center justify-between border-b border-zinc-800 px-4 py-3">
          <h2 class="text-lg font-semibold">Settings</h2>
          <button type="button" class="rounded p-1 hover:bg-zinc-800" onClick={props.onClose}>
            <X size={18} />
          </button>
        </div>
        <div class="space-y-6 p-4">
          <section>
            <h3 class={sectionHeading}>Folders</h3>
            <ul class="mb-2 space-y-1">
              {folders.length === 0 ? (
                <li class="text-sm text-zinc-500">No folders added.</li>
              ) : (
                folders.map((folder, index) => (
                  <li
                    key={`${index}:${folder}`}
                    class="flex items-start gap-2 rounded border border-zinc-800 bg-zinc-950/50 px-2 py-2"
                  >
                    <div class="min-w-0 flex-1">
                      <div class="truncate text-sm">{baseName(folder)}</div>
                      <div class="truncate text-xs text-zinc-500">{folder}</div>
                    </div>
                    <button
                      type="button"
                      class="shrink-0 text-xs text-red-400 hover:text-red-300"
                      onClick={() => props.onRemoveFolder(folder)}
                    >
                      Remove
                    </button>
                  </li>
                ))
              )}
            </ul>
            <button type="button" class={plainButton} onClick={props.onAddFolder}>
              Add folder
            </button>
          </section>

          <section>
            <h3 class={sectionHeading}>Output display</h3>
            <select
              class={`mb-2 w-full rounded border border-zinc-700 bg-zinc-950 px-2 py-2 text-sm ${darkSelect}`}
              value={displayValue}
              onChange={(event) => {
                const value = event.currentTarget.value;
                props.onSelectDisplay(value === '' ? null : value);
              }}
            >
              <option value="">Auto (non-primary)</option>
              {displays.map((display, index) => (
                <option key={`${index}:${display.name}`} value={display.name}>
                  {displayLabel(display)}
                </option>
              ))}
            </select>
            <div class="flex gap-2">
              <button type="button" class={plainButton} onClick={props.onRefreshDisplays}>
                Refresh displays
              </button>
              <button type="button" class={plainButton} onClick={props.onReposition}>
                Reposition output
              </button>
            </div>
            {placeInfo?.singleDisplayFallback ? (
              <p class="mt-2 text-xs text-amber-300">
                Only one display detected. Output is a preview window on this PC.
              </p>
            ) : null}
          </section>

          <section>
            <h3 class={sectionHeading}>Transition</h3>
            <label class="flex items-center gap-3 text-sm">
              <span class="w-28 text-zinc-400">Duration (ms)</span>
              <input
                type="number"
                class="w-28 rounded border border-zinc-700 bg-zinc-950 px-2 py-1"
                min={0}
                max={2000}
                step={50}
                value={transitionMsOf(settings)}
                onInput={(event) => props.onTransitionChange(readDuration(event.currentTarget.value))}
              />
            </label>
            <label class="mt-2 flex items-center gap-3 text-sm">
              <span class="w-28 text-zinc-400">Scale</span>
              <select
                class={`rounded border border-zinc-700 bg-zinc-950 px-2 py-1 ${darkSelect}`}
                value={scaleModeOf(settings)}
                onChange={(event) => props.onScaleChange(event.currentTarget.value as ScaleMode)}
              >
                <option value="fit">Fit (letterbox)</option>
                <option value="fill">Fill (crop)</option>
              </select>
            </label>
          </section>

          <section class="rounded-lg border border-red-900/50 bg-red-950/20 p-3">
            <h3 class="mb-1 text-sm font-semibold text-red-300">Clear all settings data</h3>
            <p class="mb-2 text-xs text-zinc-400">
              Removes folders, playlist, display choice, and transition prefs. Restores default folders if they still
              exist.
            </p>
            <button
              type="button"
              class="rounded bg-red-700 px-3 py-1.5 text-sm hover:bg-red-600"
              onClick={() => void confirmClear()}
            >
              Clear all settings
            </button>
          </section>
        </div>
      </div>
    </div>
  );
}
