// The operator window's keyboard: Enter projects, B and Escape black out, the arrows step
// and Space toggles a shown video. Fields and selectors keep their own keys.
import { eventNames } from '../shared/constants';
import { blackout, projectSelected, step } from './projection';
import { logRejection } from './log-rejection';
import type { ConsoleContext } from './state';

// Buttons are not among these: with a button focused the console still takes its keys.
const keyKeepingTags = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

/** Acts on one key press; answers whether it acted (and so prevented the default). */
export function handleKey(ctx: ConsoleContext, event: KeyboardEvent): boolean {
  const focused = document.activeElement;
  if (focused && keyKeepingTags.has(focused.tagName)) return false;
  // A held key repeats faster than the console can draw each press: every press acts and
  // sends at once, in order, and what it changes on screen is drawn with the next frame.
  const framed = ctx.inFrame;
  // Modifier keys are not considered, and every auto-repeated press acts again.
  switch (event.key) {
    case 'Enter':
      logRejection(projectSelected(framed));
      break;
    case 'b':
    case 'B':
    case 'Escape':
      logRejection(blackout(framed));
      break;
    case 'ArrowLeft':
      logRejection(step(framed, -1));
      break;
    case 'ArrowRight':
      logRejection(step(framed, 1));
      break;
    case ' ': {
      const shown = ctx.state().currentProjection;
      if (shown.kind !== 'video' || shown.black) return false;
      logRejection(ctx.host.emit(eventNames.playbackCommand, { type: 'toggle' }));
      break;
    }
    default:
      return false;
  }
  event.preventDefault();
  return true;
}

/** Installs the key handler on the window; answers the function that removes it. */
export function installKeyHandler(ctx: ConsoleContext, target: Window = window): () => void {
  const listener = (event: KeyboardEvent) => {
    handleKey(ctx, event);
  };
  target.addEventListener('keydown', listener);
  return () => target.removeEventListener('keydown', listener);
}
