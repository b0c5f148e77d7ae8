// The output display choice. The host picks and places; a failed query or placement is
// written to the console unchanged and the last good answer stays.
import type { DisplayInfo, PlaceInfo } from '../shared/types';
import type { ConsoleContext } from './state';

export async function refreshDisplays(ctx: ConsoleContext): Promise<void> {
  try {
    const displays = await ctx.host.invoke<DisplayInfo[]>('list_displays');
    ctx.set({ displays });
  } catch (error) {
    console.error(error);
  }
}

/** Places the output window on the named display, or by the automatic choice for null. */
export async function placeOutput(ctx: ConsoleContext, displayName: string | null): Promise<void> {
  try {
    const placeInfo = await ctx.host.invoke<PlaceInfo>('place_output_window', { displayName });
    ctx.set({ placeInfo });
  } catch (error) {
    console.error(error);
  }
}

/** Saves the choice first, so that a placement that fails is tried again at the next start. */
export async function selectDisplay(ctx: ConsoleContext, displayName: string | null): Promise<void> {
  const { settings } = ctx.state();
  if (settings === null) return;
  await ctx.updateSettings({ ...settings, outputDisplayName: displayName });
  await placeOutput(ctx, displayName);
}
