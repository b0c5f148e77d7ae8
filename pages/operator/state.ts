// The operator console's state: one record held by `OperatorWindow`, and the handle through
// which the console's actions read and change it.
import { defaultSettings } from '../shared/constants';
import type { Host } from '../shared/host';
import { defaultPlaybackState } from '../shared/playback';
import type { DisplayInfo, MediaItem, PlaceInfo, PlaybackState, ProjectionState, Settings } from '../shared/types';

export type Filter = 'all' | 'images' | 'videos';
export type Sort = 'name' | 'date';
export type View = 'folder' | 'playlist';

export interface ConsoleState {
  /** The operator's record; null while it is loading. */
  settings: Settings | null;
  rootFolder: string | null;
  currentDir: string | null;
  subfolders: string[];
  mediaItems: MediaItem[];
  /** Once set it is only ever replaced, never cleared. */
  selectedPath: string | null;
  filter: Filter;
  sort: Sort;
  loading: boolean;
  settingsOpen: boolean;
  displays: DisplayInfo[];
  placeInfo: PlaceInfo | null;
  /** The failure of the latest write of the settings file; null once one has succeeded. */
  saveFailure: string | null;
  currentProjection: ProjectionState;
  playback: PlaybackState;
  view: View;
}

export function initialConsoleState(): ConsoleState {
  return {
    settings: null,
    rootFolder: null,
    currentDir: null,
    subfolders: [],
    mediaItems: [],
    selectedPath: null,
    filter: 'all',
    sort: 'name',
    loading: false,
    settingsOpen: false,
    displays: [],
    placeInfo: null,
    saveFailure: null,
    currentProjection: {
      path: null,
      kind: null,
      black: true,
      transitionMs: defaultSettings.transitionMs,
      scaleMode: defaultSettings.scaleMode,
      requestId: 0,
    },
    playback: defaultPlaybackState(),
    view: 'folder',
  };
}

/**
 * What an action of the console works with. Actions run until their first wait on the host
 * and others may run in between, so they read the state through `state()` each time they
 * need it rather than holding on to a copy.
 */
export interface ConsoleContext {
  readonly host: Host;
  /** The latest state, including changes that are not drawn yet. */
  state(): ConsoleState;
  /** Changes the given fields together in one step. */
  set(patch: Partial<ConsoleState>): void;
  /**
   * The same context, but what its `set` changes is drawn at the next animation frame, with
   * every other change made before it: the state itself changes at once.
   */
  readonly inFrame: ConsoleContext;
  /** Makes `settings` the current record at once, then saves it whole; fails when the save does. */
  updateSettings(settings: Settings): Promise<void>;
  /** Raises the projection counter by one and answers its new value; redraws nothing. */
  nextRequestId(): number;
}
