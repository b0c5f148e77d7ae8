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
}

/** Every existing layer fades out while the new one is added, at opacity 0, on top. */
export function appendLayer(layers: OutputLayer[], layer: OutputLayer): OutputLayer[] {
  return [...layers.map((old) => (old.opacity === 0 ? old : { ...old, opacity: 0 as const })), layer];
}

export function raiseLayer(layers: OutputLayer[], id: number): OutputLayer[] {
  return layers.map((layer) => (layer.id === id ? { ...layer, opacity: 1 as const } : layer));
}

export function keepOnlyLayer(layers: OutputLayer[], id: number): OutputLayer[] {
  return layers.filter((layer) => layer.id === id);
}

/** The opacity transition of layers and overlay; a negative or unreadable time fades at once. */
export function opacityTransition(transitionMs: number): string {
  const ms = Number.isFinite(transitionMs) && transitionMs > 0 ? transitionMs : 0;
  return `opacity ${ms}ms ease`;
}

/** Every scale mode but "fill" shows the whole picture. */
export function fitClass(scaleMode: string): string {
  return scaleMode === 'fill' ? 'object-cover' : 'object-contain';
}
