import { describe, expect, it, vi } from 'vitest';
import { defaultFolders } from '../../../pages/shared/constants';
import {
  buildDefaultSettings,
  clearAllSettings,
  failureReason,
  loadSettings,
  openSettingsStore,
  saveSettings,
  watchSaves,
} from '../../../pages/operator/settings';
import { ConsoleHost } from '../support/console-host';

const [downloads, cloudPictures] = defaultFolders;

function defaultsWith(folders: string[]) {
  return { folders, outputDisplayName: null, transitionMs: 400, scaleMode: 'fit', playlist: [] };
}

describe('buildDefaultSettings', () => {
  it.each([
    ['both default folders exist', [downloads, cloudPictures], [downloads, cloudPictures]],
    ['only the second one exists', [cloudPictures], [cloudPictures]],
    ['neither exists', [], [downloads, cloudPictures]],
  ])('keeps the present folders when %s', async (_case, present, expected) => {
    const host = new ConsoleHost();
    for (const folder of present) host.addDir(folder);
    expect(await buildDefaultSettings(host)).toEqual(defaultsWith(expected));
    expect(host.callsOf('path_exists')).toEqual([{ path: downloads }, { path: cloudPictures }]);
  });

  it('counts a failed existence check as absent', async () => {
    const host = new ConsoleHost().addDir(downloads).addDir(cloudPictures);
    host.fail('path_exists', 'refused', ({ path }) => path === downloads);
    expect((await buildDefaultSettings(host)).folders).toEqual([cloudPictures]);
  });

  it('asks about one folder only after the previous answer', async () => {
    const host = new ConsoleHost();
    let pending = 0;
    let most = 0;
    host.handle('path_exists', async () => {
      most = Math.max(most, ++pending);
      await new Promise((resolve) => setTimeout(resolve, 1));
      pending--;
      return true;
    });
    await buildDefaultSettings(host);
    expect(most).toBe(1);
  });
});

describe('loadSettings', () => {
  it('saves the built defaults on the first run', async () => {
    const host = new ConsoleHost().addDir(cloudPictures);
    const settings = await loadSettings(host);
    expect(settings).toEqual(defaultsWith([cloudPictures]));
    expect(host.savedSettings()).toEqual(defaultsWith([cloudPictures]));
  });

  it.each([null, false, 0, ''])('treats a stored %j as nothing stored', async (stored) => {
    const host = new ConsoleHost().seedStore({ settings: stored, other: 1 }).addDir(downloads);
    expect(await loadSettings(host)).toEqual(defaultsWith([downloads]));
    expect(host.disk.get('settings.json')).toEqual({ settings: defaultsWith([downloads]), other: 1 });
  });

  it.each([
    ['a missing transitionMs', {}, { transitionMs: 400 }],
    ['a stored null transitionMs', { transitionMs: null }, { transitionMs: null }],
    ['a folders value that is not an array', { folders: 'C:\\Media' }, { folders: [downloads, cloudPictures] }],
    ['an empty folders array', { folders: [] }, { folders: [] }],
    ['a playlist that is not an array', { playlist: { 0: 'a.jpg' } }, { playlist: [] }],
    [
      'entries that are not checked',
      { folders: [7, 'X'], playlist: ['a.txt'] },
      { folders: [7, 'X'], playlist: ['a.txt'] },
    ],
    ['a key the console does not know', { theme: 'dark' }, { theme: 'dark' }],
  ])('merges %s over the defaults', async (_case, stored, expected) => {
    // No default folder exists, so a merge that checked them would drop both.
    const host = new ConsoleHost().seedStore({ settings: { scaleMode: 'fill', ...stored } });
    const settings = await loadSettings(host);
    expect(settings).toEqual({ ...defaultsWith([downloads, cloudPictures]), scaleMode: 'fill', ...expected });
    expect(host.callsOf('path_exists')).toEqual([]);
  });

  it('does not save what it merged', async () => {
    const file = { settings: { folders: ['/m'], transitionMs: 0 } };
    const host = new ConsoleHost().seedStore(file);
    await loadSettings(host);
    expect(host.callsOf('store.set')).toEqual([]);
    expect(host.callsOf('store.save')).toEqual([]);
    expect(host.disk.get('settings.json')).toEqual(file);
  });

  it('keeps unknown keys through every later save', async () => {
    const host = new ConsoleHost().seedStore({ settings: { folders: ['/m'], theme: { dark: true } } });
    const loaded = await loadSettings(host);
    await saveSettings(host, { ...loaded, transitionMs: 900 });
    await saveSettings(host, { ...loaded, folders: [] });
    expect(host.savedSettings()).toMatchObject({ theme: { dark: true }, folders: [] });
  });

  it('gives the defaults unsaved when the key cannot be read', async () => {
    const host = new ConsoleHost().seedStore({ settings: { folders: ['/m'] } }).addDir(downloads);
    host.fail('store.get');
    expect(await loadSettings(host)).toEqual(defaultsWith([downloads]));
    expect(host.callsOf('store.save')).toEqual([]);
  });

  it('builds the defaults a second time, unsaved, when their first save fails', async () => {
    const host = new ConsoleHost().addDir(downloads);
    host.fail('store.save');
    expect(await loadSettings(host)).toEqual(defaultsWith([downloads]));
    expect(host.callsOf('path_exists')).toHaveLength(4);
    expect(host.disk.has('settings.json')).toBe(false);
  });

  it('holds a failed open for the page: defaults, and every later save fails at once', async () => {
    const host = new ConsoleHost().seedStore({ settings: { folders: ['/m'] } });
    host.fail('store.load', 'permission denied');
    expect((await loadSettings(host)).folders).toEqual([downloads, cloudPictures]);
    host.heal('store.load');
    await expect(saveSettings(host, defaultsWith([]))).rejects.toBe('permission denied');
    await expect(clearAllSettings(host)).rejects.toBe('permission denied');
    expect(host.callsOf('store.load')).toHaveLength(1);
    expect(host.disk.get('settings.json')).toEqual({ settings: { folders: ['/m'] } });
  });
});

describe('openSettingsStore', () => {
  it('shares one open of settings.json among concurrent first callers', async () => {
    const host = new ConsoleHost();
    const [a, b] = await Promise.all([openSettingsStore(host), openSettingsStore(host)]);
    expect(a).toBe(b);
    expect(host.callsOf('store.load')).toEqual([{ path: 'settings.json' }]);
  });
});

describe('saveSettings', () => {
  it('writes the whole record under "settings", then the file', async () => {
    const host = new ConsoleHost();
    await saveSettings(host, defaultsWith(['/m']));
    const order = host.calls.map((call) => call.command).filter((command) => command.startsWith('store.'));
    expect(order).toEqual(['store.load', 'store.set', 'store.save']);
    expect(host.callsOf('store.set')[0]).toMatchObject({ key: 'settings', value: defaultsWith(['/m']) });
    expect(host.savedSettings()).toEqual(defaultsWith(['/m']));
  });
});

describe('clearAllSettings', () => {
  it('leaves only the fresh defaults in the file and opens it anew afterwards', async () => {
    const host = new ConsoleHost().seedStore({ settings: { folders: ['/m'] }, other: 1 }).addDir(downloads);
    await loadSettings(host);
    expect(await clearAllSettings(host)).toEqual(defaultsWith([downloads]));
    expect(host.disk.get('settings.json')).toEqual({ settings: defaultsWith([downloads]) });
    expect(host.callsOf('store.load')).toHaveLength(2);
  });

  it('stops at the failing step and leaves an emptied file empty', async () => {
    const host = new ConsoleHost().seedStore({ settings: { folders: ['/m'] } });
    await loadSettings(host);
    host.fail('store.set');
    await expect(clearAllSettings(host)).rejects.toBe('store.set failed');
    expect(host.disk.get('settings.json')).toEqual({});
  });
});

describe('watchSaves', () => {
  const notADirectory = 'the settings could not be saved to /home/u/.local/share/x: y/settings.json: Not a directory';

  it.each([
    ['the earlier fails, the later succeeds', ['fail', 'ok'], null],
    ['the earlier succeeds, the later fails', ['ok', 'fail'], notADirectory],
  ])('tells the outcome of the write begun last when %s, whichever ends first', async (_case, outcomes, told) => {
    for (const endOrder of [
      [0, 1],
      [1, 0],
    ]) {
      const host = new ConsoleHost();
      const answers: { settle: () => void }[] = [];
      host.handle('store.save', () => {
        const outcome = outcomes[answers.length];
        return new Promise((resolve, reject) =>
          answers.push({ settle: () => (outcome === 'ok' ? resolve(null) : reject(notADirectory)) }),
        );
      });
      const watcher = vi.fn();
      watchSaves(host, watcher);
      const saves = [saveSettings(host, defaultsWith(['/a'])), saveSettings(host, defaultsWith(['/b']))];
      saves.forEach((save) => save.catch(() => {}));
      await vi.waitFor(() => expect(answers).toHaveLength(2));
      for (const index of endOrder) {
        answers[index].settle();
        await saves[index].catch(() => {});
      }
      expect(watcher.mock.calls.at(-1)).toEqual([told]);
    }
  });

  it('counts every way a write can fail, and stops telling once it is stopped', async () => {
    const host = new ConsoleHost().seedStore({ settings: { folders: ['/m'] } });
    const watcher = vi.fn();
    const stop = watchSaves(host, watcher);
    await saveSettings(host, defaultsWith(['/m']));
    expect(watcher).toHaveBeenLastCalledWith(null);
    for (const command of ['store.set', 'store.save', 'store.clear']) {
      host.fail(command, `${command}: Read-only file system`);
      const write = command === 'store.clear' ? clearAllSettings(host) : saveSettings(host, defaultsWith([]));
      await expect(write).rejects.toBe(`${command}: Read-only file system`);
      expect(watcher).toHaveBeenLastCalledWith(`${command}: Read-only file system`);
      host.heal(command);
    }
    stop();
    host.fail('store.save');
    await expect(saveSettings(host, defaultsWith([]))).rejects.toBe('store.save failed');
    expect(watcher).toHaveBeenCalledTimes(4);
  });
});

describe('failureReason', () => {
  it.each([
    ['the settings could not be saved to /data/settings.json: No space left on device', 'No space left on device'],
    ['the settings could not be saved to /odd: name/settings.json: Not a directory', 'Not a directory'],
    ['the host is not reachable from this page', 'the host is not reachable from this page'],
  ])('reads %j as %j', (failure, reason) => {
    expect(failureReason(failure)).toBe(reason);
  });
});
