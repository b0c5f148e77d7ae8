// The records that cross between the two pages and the host, with their JSON keys.

export type MediaKind = 'image' | 'video';
export type ScaleMode = 'fit' | 'fill';

/** Payload of "projection-update": everything the output window is to show. */
export interface ProjectionState {
  path: string | null;
  kind: MediaKind | null;
  black: boolean;
  transitionMs: number;
  /** The output window treats every value but "fill" as "fit". */
  scaleMode: ScaleMode | string;
  /** The console's projection counter; the output window's id of the new layer. */
  requestId: number;
}

/** Payload of "playback-command"; `seconds`, `muted` and `loop` go only with their own type. */
export type PlaybackCommand =
  | { type: 'play' }
  | { type: 'pause' }
  | { type: 'toggle' }
  | { type: 'seek'; seconds: number }
  | { type: 'mute'; muted: boolean }
  | { type: 'loop'; loop: boolean }
  | { type: 'replay' };

/** Payload of "playback-state": the output window's report on its current video. */
export interface PlaybackState {
  playing: boolean;
  muted: boolean;
  loop: boolean;
  /** Seconds. */
  currentTime: number;
  /** Seconds; 0 while the length is unknown. */
  duration: number;
  ended: boolean;
}

/**
 * The operator's persisted record, stored whole under the key "settings". A file edited by
 * hand may hold values of any type here, and they stay as they are until the operator
 * changes them: the console reads them through the readers of pages/operator/settings.ts.
 */
export interface Settings {
  folders: unknown[];
  outputDisplayName: unknown;
  transitionMs: unknown;
  scaleMode: unknown;
  playlist: unknown[];
}

/** One media file as the console lists it. */
export interface MediaItem {
  path: string;
  name: string;
  kind: MediaKind;
  /** Modification time in milliseconds since the epoch; 0 when the system gives none. */
  modifiedMs: number;
}

/** One display as `list_displays` reports it, in physical pixels. */
export interface DisplayInfo {
  name: string;
  isPrimary: boolean;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The answer of `place_output_window`: the target display's position and size. */
export interface PlaceInfo {
  displayName: string;
  isFullscreen: boolean;
  singleDisplayFallback: boolean;
  x: number;
  y: number;
  width: number;
  height: number;
}
