import { describe, expect, it } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { OperatorWindow } from '../../../pages/operator/OperatorWindow';
import { defaultFolders } from '../../../pages/shared/constants';
import { ConsoleHost } from '../support/console-host';
import { lastProjection, previewBox, quietConsole, settle, show, startConsole, storedRecord } from './console-fixture';

const consoleError = quietConsole();

function folderButtons() {
  return Array.from(document.querySelectorAll('aside:first-of-type .overflow-y-auto > button'));
}

describe('OperatorWindow', () => {
  it('shows "Loading…" until the settings are there, then the whole layout', async () => {
    const host = new ConsoleHost().seedStore(storedRecord()).addFile('/media/show/a.jpg', 1);
    const answerLoad = host.hold('store.load');
    render(<OperatorWindow host={host} />);
    expect(document.body.textContent).toBe('Loading…');
    answerLoad();
    await screen.findByText('a.jpg');
    for (const text of ['Lumacast', 'Project', 'Folders', 'Now showing', 'Playlist (0)', 'Black screen', 'BLACK']) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect(screen.getByText('Enter = Project · B / Esc = Black · ← → = Prev/Next · Space = Play/Pause')).toBeTruthy();
  });

  it('saves the defaults on the first start and logs a first folder that cannot be listed', async () => {
    const host = new ConsoleHost();
    render(<OperatorWindow host={host} />);
    await screen.findByText('No media in this folder.');
    expect(host.savedSettings()).toMatchObject({ folders: [...defaultFolders], transitionMs: 400 });
    expect(host.callsOf('fs.read_dir')).toEqual([{ path: defaultFolders[0] }]);
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('Failed to read folder', expect.anything()));
    // The view stays empty of crumbs, and the operator sees no message.
    expect(screen.getAllByRole('button').some((b) => b.className.includes('hover:text-amber-300'))).toBe(false);
  });

  it('starts without a folder when the stored list is empty', async () => {
    const host = new ConsoleHost().seedStore(storedRecord({ folders: [] }));
    render(<OperatorWindow host={host} />);
    await screen.findByText('No media in this folder.');
    expect(host.callsOf('fs.read_dir')).toEqual([]);
    expect((screen.getByText('Up') as HTMLButtonElement).disabled).toBe(true);
    expect(folderButtons()).toEqual([]);
  });

  it('projects nothing at start-up: the preview shows the outline icon under the BLACK overlay', async () => {
    const host = new ConsoleHost().seedStore(storedRecord()).addFile('/media/show/a.jpg');
    render(<OperatorWindow host={host} />);
    await screen.findByText('a.jpg');
    const preview = previewBox();
    expect(preview.querySelector('svg')).not.toBeNull();
    expect(preview.querySelector('img, video')).toBeNull();
    expect(screen.getByText('BLACK').className).toBe(
      'absolute inset-0 flex items-center justify-center bg-black/80 text-xs text-zinc-400',
    );
    expect(host.bus.emitted).toEqual([]);
  });

  it('lists the folders by name, a drive root by its whole path, and opens the one clicked', async () => {
    const host = new ConsoleHost()
      .seedStore(storedRecord({ folders: ['C:\\Shows\\Spring', 'C:\\'] }))
      .addFile('C:\\Shows\\Spring\\a.jpg')
      .addFile('C:\\b.png');
    render(<OperatorWindow host={host} />);
    await screen.findByText('a.jpg');
    expect(folderButtons().map((button) => button.textContent)).toEqual(['Spring', 'C:\\']);
    expect(folderButtons()[0].className).toContain('bg-amber-500/15 text-amber-300');

    fireEvent.click(screen.getByText(/^Playlist \(/));
    fireEvent.click(folderButtons()[1]);
    await screen.findByText('b.png');
    expect(folderButtons()[1].className).toContain('bg-amber-500/15 text-amber-300');
    expect(folderButtons()[0].className).toContain('text-zinc-300 hover:bg-zinc-800');
    expect(screen.getByText(/^Playlist \(/).className).toContain('text-zinc-300 hover:bg-zinc-800');
  });

  it('counts every stored playlist entry, also those without a media kind', async () => {
    const host = new ConsoleHost().seedStore(storedRecord({ playlist: ['/m/a.jpg', '/m/notes.txt', '/m/a.jpg'] }));
    host.addDir('/media/show');
    render(<OperatorWindow host={host} />);
    const button = await screen.findByText('Playlist (3)');
    fireEvent.click(button);
    await waitFor(() => expect(button.className).toContain('bg-amber-500/15 text-amber-300'));
    expect(screen.queryByText('Up')).toBeNull();
  });

  it('lists the folder on show again on Refresh and on a click of its crumb', async () => {
    const host = new ConsoleHost().seedStore(storedRecord()).addFile('/media/show/a.jpg');
    render(<OperatorWindow host={host} />);
    await screen.findByText('a.jpg');
    host.addFile('/media/show/b.jpg');
    fireEvent.click(screen.getByTitle('Refresh'));
    await screen.findByText('b.jpg');
    const crumb = screen.getAllByText('show').find((element) => element.className.includes('hover:text-amber-300'));
    fireEvent.click(crumb!);
    await waitFor(() => expect(host.callsOf('fs.read_dir')).toHaveLength(3));
  });

  // One console per case: a loop of them in one test would go on mounting consoles after a
  // time-out, into the tests that follow it.
  it.each([2, null, true, { path: show }, [show]])(
    'starts and stays usable with stored entries such as %j that are not text, and leaves them in the file',
    async (odd) => {
      const file = storedRecord({ folders: [odd, show], playlist: [odd, `${show}/a.png`, odd] });
      const host = new ConsoleHost().seedStore(file).addFile(`${show}/a.png`, 1).addFile(`${show}/b.png`, 2);
      render(<OperatorWindow host={host} />);
      await screen.findByText('b.png');
      expect(folderButtons().map((button) => button.textContent)).toEqual(['show']);
      expect(folderButtons()[0].className).toContain('bg-amber-500/15 text-amber-300');
      expect(host.callsOf('fs.read_dir')).toEqual([{ path: show }]);

      fireEvent.click(screen.getByText('Settings'));
      const listed = screen.getAllByText('Remove').map((button) => button.previousElementSibling?.textContent);
      expect(listed).toEqual([`show${show}`]);
      expect(screen.getByText('Clear all settings')).toBeTruthy();
      fireEvent.click(document.querySelector('.fixed button')!);

      // The playlist counts every stored entry but shows and walks only the file.
      fireEvent.click(screen.getByText('Playlist (3)'));
      expect(screen.getAllByText('image')).toHaveLength(1);
      fireEvent.click(screen.getByTitle('Next'));
      fireEvent.click(screen.getByTitle('Next'));
      await settle();
      expect(lastProjection(host)).toMatchObject({ path: `${show}/a.png`, requestId: 2 });
      expect(host.disk.get('settings.json')).toEqual(file);
    },
  );

  it('reads stored values of the wrong type as the defaults, leaving them in the file', async () => {
    const file = storedRecord({ transitionMs: '900', scaleMode: 3, outputDisplayName: { name: 'DUMMY0' } });
    const host = new ConsoleHost().seedStore(file).addFile(`${show}/a.png`);
    await startConsole(host);
    expect(host.callsOf('place_output_window')).toEqual([{ displayName: null }]);
    fireEvent.dblClick(screen.getByText('a.png'));
    await settle();
    expect(lastProjection(host)).toMatchObject({ transitionMs: 400, scaleMode: 'fit' });
    fireEvent.click(screen.getByText('Settings'));
    expect(screen.getByDisplayValue('400')).toBeTruthy();
    expect(screen.getByDisplayValue('Fit (letterbox)')).toBeTruthy();
    expect(host.disk.get('settings.json')).toEqual(file);
  });

  it('leaves a projection made while the start-up still waits on the host as it is', async () => {
    const host = new ConsoleHost().seedStore(storedRecord({ transitionMs: 0 })).addFile(`${show}/a.png`);
    const answerPlacement = host.hold('place_output_window');
    render(<OperatorWindow host={host} />);
    fireEvent.dblClick(await screen.findByText('a.png'));
    await settle();
    answerPlacement();
    await waitFor(() => expect(host.callsOf('place_output_window')).toHaveLength(1));
    await settle();
    expect(lastProjection(host)).toMatchObject({ path: `${show}/a.png`, black: false, transitionMs: 0 });
    expect(screen.queryByText('Black screen')).toBeNull();
    expect(screen.queryByText('BLACK')).toBeNull();
    expect(document.querySelector('aside:last-of-type .text-sm')!.textContent).toBe('a.png');
  });
});

describe('the notice of a failed save', () => {
  const failure =
    'the settings could not be saved to /home/u/.local/share/com.olvarn.lumacast/settings.json: Not a directory';
  const noticeText = 'Settings could not be saved: Not a directory';
  const notice = () => screen.queryByText(noticeText);
  const badgeClass = 'rounded bg-amber-500/20 px-2 py-1 text-xs text-amber-300';

  it('shows while the last save has failed, with the system’s reason, and goes once one succeeds', async () => {
    const host = new ConsoleHost().seedStore(storedRecord());
    await startConsole(host);
    expect(notice()).toBeNull();
    fireEvent.click(screen.getByText('Settings'));
    const field = screen.getByDisplayValue('400') as HTMLInputElement;

    host.fail('store.save', failure);
    for (const value of ['900', '950']) {
      fireEvent.input(field, { target: { value } });
      await waitFor(() => expect(notice()).not.toBeNull());
      // The change is made and shown all the same; only the web view's console hears the failure.
      expect(field.value).toBe(value);
      expect(consoleError).toHaveBeenLastCalledWith(failure);
    }
    expect(screen.getAllByText(noticeText)).toHaveLength(1);
    expect(notice()!.className).toBe(badgeClass);
    expect(notice()!.title).toBe(failure);
    expect(host.savedSettings()).toMatchObject({ transitionMs: 400 });

    host.heal('store.save');
    fireEvent.input(field, { target: { value: '1000' } });
    await waitFor(() => expect(notice()).toBeNull());
    expect(host.savedSettings()).toMatchObject({ transitionMs: 1000 });
  });

  it('shows from the start when the first run cannot save the defaults, after the single-display badge', async () => {
    const host = new ConsoleHost().fail('store.save', failure);
    host.displays = [{ name: 'DUMMY0', isPrimary: true, x: 0, y: 0, width: 1920, height: 1080 }];
    await startConsole(host);
    const header = document.querySelector('header .ml-auto')!;
    expect(Array.from(header.children).map((child) => child.textContent?.trim())).toEqual([
      'No second screen — using a window on this PC',
      noticeText,
      'Settings',
    ]);
    expect(host.disk.has('settings.json')).toBe(false);
  });
});
