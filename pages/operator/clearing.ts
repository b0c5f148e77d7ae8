// Clearing every setting back to the defaults, from the settings dialog.
import { openDir, showNoFolder } from './browsing';
import { placeOutput } from './displays';
import { clearAllSettings, firstFolder } from './settings';
import type { ConsoleContext } from './state';

/**
 * Empties the store, shows the default record, lists its first folder, places the output by
 * the automatic choice and closes the dialog. The selection, the view, the projection and
 * playback stay, and nothing is sent to the output window. When the clearing itself fails
 * the dialog stays open and nothing on the page changes.
 */
export async function clearAll(ctx: ConsoleContext): Promise<void> {
  const settings = await clearAllSettings(ctx.host);
  const root = firstFolder(settings);
  ctx.set({ settings, rootFolder: root });
  if (root !== null) await openDir(ctx, root);
  else showNoFolder(ctx);
  await placeOutput(ctx, null);
  ctx.set({ settingsOpen: false });
}
