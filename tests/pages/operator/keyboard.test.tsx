import { describe, expect, it, vi } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/preact';
import {
  consoleHost,
  lastProjection,
  playbackCommands,
  previewBox,
  projections,
  quietConsole,
  settle,
  show,
  startConsole,
} from './console-fixture';

quietConsole();

const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

/** Presses a key on the focused element (the body when none); answers whether it was prevented. */
function press(key: string, init: KeyboardEventInit = {}) {
  const target = document.activeElement ?? document.body;
  return !fireEvent.keyDown(target, { key, ...init });
}

describe('key handler', () => {
  it.each([
    ['Enter', { path: `${show}/b.png`, black: false }],
    ['b', { path: `${show}/a.png`, black: true }],
    ['B', { path: `${show}/a.png`, black: true }],
    ['Escape', { path: `${show}/a.png`, black: true }],
    ['ArrowLeft', { path: `${show}/a.png`, black: false }],
    ['ArrowRight', { path: `${show}/c.png`, black: false }],
  ])('%s acts on the console, with a button focused, and is prevented', async (key, expected) => {
    const host = consoleHost(['a.png', 'b.png', 'c.png']);
    await startConsole(host);
    fireEvent.dblClick(screen.getByText('a.png'));
    fireEvent.click(screen.getByText('b.png'));
    screen.getByText('Project').focus();
    expect(press(key)).toBe(true);
    await settle();
    expect(projections(host)).toHaveLength(2);
    expect(lastProjection(host)).toMatchObject(expected);
  });

  it('leaves every key to a focused field or selector', async () => {
    const host = consoleHost(['a.png', 'b.mp4']);
    await startConsole(host);
    fireEvent.dblClick(screen.getByText('b.mp4'));
    fireEvent.click(screen.getByText('a.png'));
    await settle();
    const before = host.bus.emitted.length;
    fireEvent.click(screen.getByText('Settings'));
    const fields = [
      screen.getByDisplayValue('All'), // the folder view's filter
      screen.getByDisplayValue('400'), // the dialog's duration field
      screen.getByDisplayValue('Fit (letterbox)'),
      document.querySelector<HTMLInputElement>('input[type="range"]')!,
      document.querySelector<HTMLInputElement>('input[type="checkbox"]')!,
    ];
    for (const field of fields) {
      field.focus();
      for (const key of ['Enter', 'b', 'Escape', 'ArrowLeft', 'ArrowRight', ' ']) expect(press(key)).toBe(false);
    }
    await settle();
    expect(host.bus.emitted.length).toBe(before);
  });

  it('toggles a shown video with Space, and leaves Space alone for an image, black or nothing', async () => {
    const host = consoleHost(['a.png', 'v.mp4']);
    await startConsole(host);
    expect(press(' ')).toBe(false);
    fireEvent.dblClick(screen.getByText('a.png'));
    expect(press(' ')).toBe(false);
    fireEvent.dblClick(screen.getByText('v.mp4'));
    expect(press(' ')).toBe(true);
    press('b');
    expect(press(' ')).toBe(false);
    await settle();
    expect(playbackCommands(host)).toEqual([{ type: 'toggle' }]);
  });

  it('ignores modifiers and acts again on every auto-repeated press', async () => {
    const host = consoleHost(['a.png', 'b.png', 'c.png']);
    await startConsole(host);
    expect(press('B', { shiftKey: true })).toBe(true);
    expect(press('b', { ctrlKey: true })).toBe(true);
    press('ArrowRight');
    press('ArrowRight', { repeat: true });
    press('ArrowRight', { repeat: true });
    await settle();
    expect(projections(host).map((p) => [p.path, p.black])).toEqual([
      [null, true],
      [null, true],
      [`${show}/a.png`, false],
      [`${show}/b.png`, false],
      [`${show}/c.png`, false],
    ]);
  });

  it('acts on every press of a held key at once and in order, and draws the last one with the frame', async () => {
    const names = ['a.png', 'b.png', 'c.png', 'd.mp4', 'e.png'];
    const host = consoleHost(names);
    await startConsole(host);
    const box = previewBox();
    const sources: (string | null)[] = [];
    new MutationObserver(() => sources.push(box.querySelector('img, video')?.getAttribute('src') ?? null)).observe(
      box,
      { subtree: true, childList: true, attributes: true },
    );
    // Seven presses before the page gets to draw: a.png … e.png, then round to a.png and b.png.
    for (let n = 0; n < 7; n++) press('ArrowRight', { repeat: n > 0 });
    expect(projections(host).map((p) => [p.path, p.requestId])).toEqual(
      [...names, 'a.png', 'b.png'].map((name, index) => [`${show}/${name}`, index + 1]),
    );
    await frame();
    const selected = () =>
      [...document.querySelectorAll('main .border-amber-400 [title]')].map((name) => name.getAttribute('title'));
    expect(selected()).toEqual(['b.png']);
    expect(screen.getAllByText('b.png')).toHaveLength(2); // the tile and the caption
    // Three more, a frame apart: the grid follows each one, the sidebar only the last, once
    // the presses have rested. The clock stands still, so that a slow frame is no rest.
    vi.spyOn(performance, 'now').mockReturnValue(performance.now());
    for (let n = 0; n < 3; n++) {
      press('ArrowRight', { repeat: true });
      await frame();
      expect(selected()).toEqual([names[2 + n]]);
    }
    await waitFor(() => expect(screen.getAllByText('e.png')).toHaveLength(2));
    expect(sources.at(-1)).toContain(encodeURIComponent(`${show}/e.png`));
    const distinct = sources.filter((src, index) => src !== sources[index - 1]);
    expect(
      distinct.map((src) =>
        decodeURIComponent(src ?? '')
          .split('/')
          .pop(),
      ),
    ).toEqual(['b.png', 'e.png']);
  });

  it('shows Black in the preview with the next frame, even hard on other presses', async () => {
    const host = consoleHost(['a.png', 'b.png']);
    await startConsole(host);
    press('ArrowRight');
    await frame();
    press('ArrowRight');
    press('b');
    await frame();
    expect(screen.getByText('BLACK')).toBeTruthy();
    expect(screen.getByText('Black screen')).toBeTruthy();
    expect(previewBox().querySelector('img')).toBeNull();
    expect(lastProjection(host)).toMatchObject({ path: `${show}/b.png`, black: true, requestId: 3 });
  });

  it('leaves other keys alone, and Enter without a selection does nothing', async () => {
    const host = consoleHost();
    await startConsole(host);
    expect(press('x')).toBe(false);
    expect(press('ArrowUp')).toBe(false);
    press('Enter');
    await settle();
    expect(projections(host)).toEqual([]);
  });

  it('blacks out on Escape with the settings dialog open, and the dialog stays', async () => {
    const host = consoleHost();
    await startConsole(host);
    fireEvent.dblClick(screen.getByText('a.png'));
    fireEvent.click(screen.getByText('Settings'));
    screen.getByText('Refresh displays').focus();
    expect(press('Escape')).toBe(true);
    await settle();
    expect(lastProjection(host)).toMatchObject({ path: `${show}/a.png`, black: true });
    expect(screen.getByText('Clear all settings data')).toBeTruthy();
  });

  it('stops acting once the console is removed', async () => {
    const host = consoleHost();
    const view = await startConsole(host);
    view.unmount();
    press('b');
    await settle();
    expect(projections(host)).toEqual([]);
  });
});
