import { describe, expect, it } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { OperatorWindow } from '../../../pages/operator/OperatorWindow';
import {
  consoleHost,
  lastProjection,
  previewBox,
  projections,
  quietConsole,
  settle,
  show,
  startConsole,
} from './console-fixture';

quietConsole();

const click = (title: string) => fireEvent.click(screen.getByTitle(title));
const black = () => fireEvent.click(screen.getByText('Black'));
const tileOf = (name: string) => screen.getByTitle(name).closest('button')!;

/** Double-clicks a file's tile, which projects it, and lets the console settle. */
async function project(name: string) {
  fireEvent.dblClick(tileOf(name));
  await settle();
}

describe('project and blackout', () => {
  it('sends a black projection of nothing before anything was shown, and a new id each time', async () => {
    const host = consoleHost();
    await startConsole(host);
    black();
    black();
    await settle();
    expect(projections(host)).toEqual([
      { path: null, kind: null, black: true, transitionMs: 400, scaleMode: 'fit', requestId: 1 },
      { path: null, kind: null, black: true, transitionMs: 400, scaleMode: 'fit', requestId: 2 },
    ]);
  });

  it('projects the selection with the settings of the moment, and black keeps the projected path', async () => {
    const host = consoleHost(['a.png', 'b.png'], { transitionMs: 0, scaleMode: 'fill' });
    await startConsole(host);
    const project = screen.getByText('Project') as HTMLButtonElement;
    expect(project.disabled).toBe(true);
    fireEvent.click(screen.getByText('a.png'));
    fireEvent.click(project);
    // Selecting another file does not change what black keeps.
    fireEvent.click(screen.getByText('b.png'));
    black();
    await settle();
    expect(projections(host)).toEqual([
      { path: `${show}/a.png`, kind: 'image', black: false, transitionMs: 0, scaleMode: 'fill', requestId: 1 },
      { path: `${show}/a.png`, kind: 'image', black: true, transitionMs: 0, scaleMode: 'fill', requestId: 2 },
    ]);
    expect(screen.getByText('Black screen')).toBeTruthy();
  });

  it('projects on a double-click on a tile and shows the item under "Now showing"', async () => {
    const host = consoleHost();
    await startConsole(host);
    await project('c.mp4');
    expect(lastProjection(host)).toMatchObject({ path: `${show}/c.mp4`, kind: 'video', black: false });
    expect(previewBox().querySelector('video')).not.toBeNull();
  });

  it('keeps one preview video across videos and drops its source when the preview leaves it', async () => {
    const host = consoleHost(['a.png', 'c.mp4', 'd.mp4']);
    await startConsole(host);
    const previewVideo = () => previewBox().querySelector('video');
    await project('c.mp4');
    const first = previewVideo()!;
    // One projection hard on another shows in the preview once it has rested.
    await project('d.mp4');
    await waitFor(() => expect(first.getAttribute('src')).toContain(encodeURIComponent(`${show}/d.mp4`)));
    expect(previewVideo()).toBe(first);
    // An element left out of the page with its source would keep its media pipeline.
    await project('a.png');
    await waitFor(() => expect(previewVideo()).toBeNull());
    expect(first.hasAttribute('src')).toBe(false);
    await project('c.mp4');
    await waitFor(() => expect(previewVideo()).not.toBeNull());
    const second = previewVideo()!;
    black();
    await settle();
    expect(previewVideo()).toBeNull();
    expect(second.hasAttribute('src')).toBe(false);
  });

  it('does nothing while the settings are loading', async () => {
    const host = consoleHost();
    const answerLoad = host.hold('store.load');
    render(<OperatorWindow host={host} />);
    for (const key of ['Enter', 'b', 'Escape', 'ArrowLeft', 'ArrowRight', ' '])
      fireEvent.keyDown(document.body, { key });
    await settle();
    expect(projections(host)).toEqual([]);
    answerLoad();
    await screen.findByText('a.png');
  });
});

// A file that the engine cannot decode, such as a text file named notes.png, fails to load.
describe('a picture that cannot be loaded', () => {
  it('shows a plain placeholder in its tile, with its name once', async () => {
    const host = consoleHost(['notes.png', 'b.png']);
    await startConsole(host);
    fireEvent.error(tileOf('notes.png').querySelector('img')!);
    await waitFor(() => expect(tileOf('notes.png').querySelector('img')).toBeNull());
    const tile = tileOf('notes.png');
    expect(tile.querySelector('svg')).not.toBeNull();
    expect(tile.textContent).toBe('notes.png');
    expect(screen.queryByAltText('notes.png')).toBeNull();
    expect(tileOf('b.png').querySelector('img')).not.toBeNull();
  });

  it('shows a plain placeholder in the preview, and the next picture is tried afresh', async () => {
    const host = consoleHost(['notes.png', 'b.png']);
    await startConsole(host);
    await project('notes.png');
    fireEvent.error(previewBox().querySelector('img')!);
    await waitFor(() => expect(previewBox().querySelector('img')).toBeNull());
    expect(previewBox().querySelector('svg')).not.toBeNull();
    expect(screen.getAllByText('notes.png')).toHaveLength(2); // its tile's caption and the preview's
    // A projection hard on another shows in the preview once it has rested.
    const previewShows = (name: string) =>
      waitFor(() =>
        expect(previewBox().querySelector('img')?.getAttribute('src')).toContain(encodeURIComponent(`${show}/${name}`)),
      );
    await project('b.png');
    await previewShows('b.png');
    await project('notes.png');
    await previewShows('notes.png');
  });
});

describe('step', () => {
  it('walks the folder view with wrap-round at both ends', async () => {
    const host = consoleHost(['a.png', 'b.png', 'c.mp4']);
    await startConsole(host);
    const walk: [string, string][] = [
      ['Next', 'a.png'],
      ['Next', 'b.png'],
      ['Previous', 'a.png'],
      ['Previous', 'c.mp4'],
      ['Next', 'a.png'],
    ];
    for (const [button] of walk) click(button);
    await settle();
    expect(projections(host).map((p) => p.path)).toEqual(walk.map(([, name]) => `${show}/${name}`));
    expect(projections(host).map((p) => p.requestId)).toEqual([1, 2, 3, 4, 5]);
    // The stepped-to item is selected, so Project now projects it.
    expect((screen.getByText('Project') as HTMLButtonElement).disabled).toBe(false);
  });

  it('projects the single entry again on Previous and on Next', async () => {
    const host = consoleHost(['only.png']);
    await startConsole(host);
    click('Previous');
    click('Next');
    click('Next');
    await settle();
    expect(projections(host).map((p) => [p.path, p.requestId])).toEqual([
      [`${show}/only.png`, 1],
      [`${show}/only.png`, 2],
      [`${show}/only.png`, 3],
    ]);
  });

  it('treats a selection outside the list as no position, even when the projected item is in it', async () => {
    const host = consoleHost(['a.png', 'b.png', 'c.mp4']);
    await startConsole(host);
    fireEvent.dblClick(screen.getByText('b.png'));
    fireEvent.click(screen.getByText('c.mp4'));
    // Only images on show: the selected video is not in the list.
    fireEvent.change(screen.getByDisplayValue('All'), { target: { value: 'images' } });
    await settle();
    click('Next');
    await settle();
    expect(lastProjection(host)?.path).toBe(`${show}/a.png`);
    fireEvent.change(screen.getByDisplayValue('Images'), { target: { value: 'videos' } });
    await settle();
    click('Previous');
    await settle();
    expect(lastProjection(host)?.path).toBe(`${show}/c.mp4`);
  });

  it('does nothing over an empty list', async () => {
    const host = consoleHost([]);
    await startConsole(host);
    click('Next');
    click('Previous');
    await settle();
    expect(projections(host)).toEqual([]);
  });

  it('walks the playlist in the playlist view, past entries without a media kind', async () => {
    const host = consoleHost(['a.png', 'b.png', 'c.mp4'], {
      playlist: [`${show}/b.png`, '/elsewhere/notes.txt', `${show}/a.png`],
    });
    await startConsole(host);
    fireEvent.click(screen.getByText('b.png'));
    fireEvent.click(screen.getByText(/^Playlist \(/));
    click('Next');
    click('Next');
    await settle();
    expect(projections(host).map((p) => p.path)).toEqual([`${show}/a.png`, `${show}/b.png`]);
  });

  it('takes a folder selection that is not in the playlist as no position', async () => {
    const host = consoleHost(['a.png', 'b.png', 'c.mp4'], { playlist: [`${show}/b.png`, `${show}/a.png`] });
    await startConsole(host);
    fireEvent.click(screen.getByText('c.mp4'));
    fireEvent.click(screen.getByText(/^Playlist \(/));
    click('Previous');
    await settle();
    expect(lastProjection(host)?.path).toBe(`${show}/a.png`);
  });
});

describe('scale mode and transition time', () => {
  async function openSettings() {
    fireEvent.click(screen.getByText('Settings'));
    return screen.findByDisplayValue('Fit (letterbox)');
  }

  it('re-sends an item on show at once with the new mode; while black it only saves', async () => {
    const host = consoleHost();
    await startConsole(host);
    fireEvent.click(screen.getByText('a.png'));
    fireEvent.click(screen.getByText('b.png'));
    fireEvent.dblClick(screen.getByText('a.png'));
    fireEvent.click(screen.getByText('b.png'));
    const scale = await openSettings();
    fireEvent.change(scale, { target: { value: 'fill' } });
    await waitFor(() => expect(projections(host)).toHaveLength(2));
    expect(lastProjection(host)).toEqual({
      path: `${show}/a.png`,
      kind: 'image',
      black: false,
      transitionMs: 400,
      scaleMode: 'fill',
      requestId: 2,
    });
    expect(host.savedSettings()).toMatchObject({ scaleMode: 'fill' });
    fireEvent.keyDown(document.body, { key: 'b' });
    fireEvent.change(scale, { target: { value: 'fit' } });
    await waitFor(() => expect(host.savedSettings()).toMatchObject({ scaleMode: 'fit' }));
    await settle();
    expect(projections(host)).toHaveLength(3);
  });

  it('never sends on a change of the transition time; the next projection and re-send use it', async () => {
    const host = consoleHost();
    await startConsole(host);
    fireEvent.dblClick(screen.getByText('a.png'));
    await openSettings();
    fireEvent.input(screen.getByDisplayValue('400'), { target: { value: '0' } });
    await waitFor(() => expect(host.savedSettings()).toMatchObject({ transitionMs: 0 }));
    expect(projections(host)).toHaveLength(1);
    fireEvent.change(screen.getByDisplayValue('Fit (letterbox)'), { target: { value: 'fill' } });
    await waitFor(() => expect(projections(host)).toHaveLength(2));
    expect(lastProjection(host)).toMatchObject({ transitionMs: 0, scaleMode: 'fill' });
  });

  it('sends nothing when the save of a new mode fails', async () => {
    const host = consoleHost();
    await startConsole(host);
    fireEvent.dblClick(screen.getByText('a.png'));
    const scale = await openSettings();
    host.fail('store.save');
    fireEvent.change(scale, { target: { value: 'fill' } });
    await settle();
    await settle();
    expect(projections(host)).toHaveLength(1);
  });
});
