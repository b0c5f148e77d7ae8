// The output window's layers and the pure steps that a projection applies to them.
import type { MediaKind } from '../shared/types';

export interface OutputLayer {
  /** The window's own number for the layer, unique for the page's life. */
  id: number;
  /** The `requestId` of the projection that made the layer. */
  requestId: number;
  path: string;
  kind: MediaKind;
  /** The value towards which the layer's opacity moves. */
  opacity: 0 | 1;
  /** Whether the layer has risen: a layer that never did was never seen. */
  shown: boolean;
}

/**
 * The new layer goes on top at opacity 0, while the pictures on screen stay as they are until
 * it can be drawn; a layer that was still waiting to rise was never seen and goes at once.
 */
export function appendLayer(layers: OutputLayer[], layer: OutputLayer): OutputLayer[] {
  return [...layers.filter((old) => old.shown), layer];
}

/** Every layer but `id` that is still at 1 fades out. */
export function fadeOutOthers(layers: OutputLayer[], id: number): OutputLayer[] {
  return layers.map((layer) => (layer.id === id || layer.opacity === 0 ? layer : { ...layer, opacity: 0 as const }));
}

/**
 * The layer rises to 1 over the ones below it, which stay as they are: were they to fade out
 * at the same time, both would be partly transparent in the middle of the fade and the black
 * behind them would darken the picture. Covered, they go once the new layer is whole.
 */
export function raiseLayer(layers: OutputLayer[], id: number): OutputLayer[] {
  return layers.map((layer) => (layer.id === id ? { ...layer, opacity: 1 as const, shown: true } : layer));
}

/** The ids of the layers that the layer `id` covers once it has risen, and that then go. */
export function coveredBy(layers: OutputLayer[], id: number): number[] {
  return layers.filter((layer) => layer.id !== id && layer.opacity === 1).map((layer) => layer.id);
}

export function dropLayers(layers: OutputLayer[], ids: number[]): OutputLayer[] {
  return layers.filter((layer) => !ids.includes(layer.id));
}

/** How long a layer that faded out stays before it goes: the fade and a little more. */
export function cleanUpDelay(transitionMs: number): number {
  return Math.max(Number.isFinite(transitionMs) ? transitionMs : 0, 50) + 50;
}

/** The length of a fade as it is drawn: a negative or unreadable time fades at once. */
function fadeMs(transitionMs: number): number {
  return Number.isFinite(transitionMs) && transitionMs > 0 ? transitionMs : 0;
}

/** Whether a projection with this time replaces the picture at once, without a fade. */
export function isCut(transitionMs: number): boolean {
  return fadeMs(transitionMs) === 0;
}

/** The opacity transition of layers and overlay. */
export function opacityTransition(transitionMs: number): string {
  return `opacity ${fadeMs(transitionMs)}ms ease`;
}

/** Every scale mode but "fill" shows the whole picture. */
export function fitClass(scaleMode: string): string {
  return scaleMode === 'fill' ? 'object-cover' : 'object-contain';
}
