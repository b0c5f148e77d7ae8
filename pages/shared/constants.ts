// The pages' constants: made once when the shared module loads and never changed.
import type { ScaleMode, Settings } from './types';

// Fixed when the pages are built (see pages/build/default-folders.ts).
declare const __LUMACAST_DEFAULT_FOLDERS__: readonly string[];

export const imageExtensions: ReadonlySet<string> = new Set(['.jpg', '.jpeg', '.png', '.webp', '.gif', '.bmp']);

export const videoExtensions: ReadonlySet<string> = new Set(['.mp4', '.webm', '.mov']);

/** The two folders proposed as media folders: the downloads folder, then the cloud pictures folder. */
export const defaultFolders: readonly string[] = Object.freeze([...__LUMACAST_DEFAULT_FOLDERS__]);

/** The base of every settings record; users copy it and never change it in place. */
export const defaultSettings = Object.freeze({
  folders: [...defaultFolders] as string[],
  outputDisplayName: null as string | null,
  transitionMs: 400,
  scaleMode: 'fit' as ScaleMode,
  playlist: [] as string[],
}) satisfies Readonly<Settings>;

export const eventNames = Object.freeze({
  projection: 'projection-update',
  playbackCommand: 'playback-command',
  playbackState: 'playback-state',
} as const);
