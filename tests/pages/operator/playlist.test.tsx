import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { playlistItems } from '../../../pages/operator/playlist';
import { defaultSettings } from '../../../pages/shared/constants';
import { consoleHost, lastProjection, quietConsole, settle, show, startConsole } from './console-fixture';

quietConsole();

const savedPlaylist = (host: ReturnType<typeof consoleHost>) =>
  (host.savedSettings() as { playlist: string[] }).playlist;
const playlistButton = () => screen.getByText(/^Playlist \(/);
const rows = () => Array.from(document.querySelectorAll('ol.space-y-1 > li'));
const rowTexts = () => rows().map((row) => row.textContent);

describe('playlistItems', () => {
  it('keeps the entries with a media kind, in order, as items of no date', () => {
    const settings = { ...defaultSettings, playlist: ['/m/x.MP4', '/m/notes.txt', 'C:\\m\\y.jpg', '/m/x.MP4'] };
    expect(playlistItems(settings)).toEqual([
      { path: '/m/x.MP4', name: 'x.MP4', kind: 'video', modifiedMs: 0 },
      { path: 'C:\\m\\y.jpg', name: 'y.jpg', kind: 'image', modifiedMs: 0 },
      { path: '/m/x.MP4', name: 'x.MP4', kind: 'video', modifiedMs: 0 },
    ]);
    expect(playlistItems(null)).toEqual([]);
  });
});

describe('session playlist', () => {
  it('shows the empty text and a count of 0, then adds a selection once only', async () => {
    const host = consoleHost();
    await startConsole(host);
    expect(playlistButton().textContent).toBe('Playlist (0)');
    const add = screen.getByText('Add to playlist') as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    fireEvent.click(screen.getByText('b.png'));
    fireEvent.click(add);
    await waitFor(() => expect(savedPlaylist(host)).toEqual([`${show}/b.png`]));
    fireEvent.click(add);
    fireEvent.click(screen.getByText('a.png'));
    fireEvent.click(add);
    await waitFor(() => expect(savedPlaylist(host)).toEqual([`${show}/b.png`, `${show}/a.png`]));
    expect(playlistButton().textContent).toBe('Playlist (2)');
    fireEvent.click(playlistButton());
    expect(rowTexts()).toEqual(['1b.pngimage↑↓Remove', '2a.pngimage↑↓Remove']);
    // The selected row is highlighted.
    expect(rows()[1].className).toBe(
      'flex items-center gap-2 rounded border px-2 py-2 border-amber-400 bg-amber-500/10',
    );
    expect(rows()[0].className).toBe('flex items-center gap-2 rounded border px-2 py-2 border-zinc-800 bg-zinc-900/40');
  });

  it('shows the empty text when no entry has a media kind, yet counts every stored entry', async () => {
    const host = consoleHost(['a.png'], { playlist: ['/m/readme.txt'] });
    await startConsole(host);
    fireEvent.click(playlistButton());
    expect(screen.getByText('Select a file and click “Add to playlist”.').className).toBe('text-sm text-zinc-500');
    expect(playlistButton().textContent).toBe('Playlist (1)');
  });

  it('moves over hidden entries so the rows on show keep their order, and never wraps', async () => {
    const host = consoleHost(['a.png'], { playlist: ['/m/one.png', '/m/notes.txt', '/m/two.mp4'] });
    await startConsole(host);
    fireEvent.click(playlistButton());
    expect(rowTexts().map((t) => t?.slice(0, 8))).toEqual(['1one.png', '2two.mp4']);
    const [first, last] = rows();
    fireEvent.click(first.querySelectorAll('button')[1]); // "↑" on the first row
    fireEvent.click(last.querySelectorAll('button')[2]); // "↓" on the last row
    await settle();
    expect(host.calls.filter((c) => c.command === 'store.set')).toHaveLength(0);
    fireEvent.click(rows()[0].querySelectorAll('button')[2]); // "↓" on one.png
    await waitFor(() => expect(savedPlaylist(host)).toEqual(['/m/notes.txt', '/m/one.png', '/m/two.mp4']));
    expect(rowTexts().map((t) => t?.slice(0, 8))).toEqual(['1one.png', '2two.mp4']);
  });

  it('removes every copy of a duplicate and moves only the first', async () => {
    const host = consoleHost(['a.png'], { playlist: ['/m/x.png', '/m/y.png', '/m/x.png'] });
    await startConsole(host);
    fireEvent.click(playlistButton());
    // "↓" on the last row, the second copy of x, moves the first copy.
    fireEvent.click(rows()[2].querySelectorAll('button')[2]);
    await waitFor(() => expect(savedPlaylist(host)).toEqual(['/m/y.png', '/m/x.png', '/m/x.png']));
    fireEvent.click(screen.getAllByText('Remove')[1]);
    await waitFor(() => expect(savedPlaylist(host)).toEqual(['/m/y.png']));
    expect(playlistButton().textContent).toBe('Playlist (1)');
  });

  it('selects a row on a click and projects it on a double-click', async () => {
    const host = consoleHost(['a.png'], { playlist: ['/m/x.png', '/m/v.webm'] });
    await startConsole(host);
    fireEvent.click(playlistButton());
    fireEvent.click(screen.getByText('x.png'));
    expect(rows()[0].className).toContain('border-amber-400');
    fireEvent.dblClick(screen.getByText('v.webm'));
    await settle();
    expect(lastProjection(host)).toMatchObject({ path: '/m/v.webm', kind: 'video', black: false });
  });

  it('lasts across a restart of the page', async () => {
    const host = consoleHost();
    const first = await startConsole(host);
    fireEvent.click(screen.getByText('a.png'));
    fireEvent.click(screen.getByText('Add to playlist'));
    await waitFor(() => expect(savedPlaylist(host)).toEqual([`${show}/a.png`]));
    first.unmount();
    await startConsole(host);
    fireEvent.click(playlistButton());
    expect(rowTexts()).toEqual(['1a.pngimage↑↓Remove']);
  });
});
