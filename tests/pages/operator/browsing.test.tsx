import { describe, expect, it } from 'vitest';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import {
  addFolder,
  breadcrumbs,
  goUp,
  openDir,
  refresh,
  removeFolder,
  visibleMedia,
} from '../../../pages/operator/browsing';
import { saveSettings } from '../../../pages/operator/settings';
import { initialConsoleState, type ConsoleContext, type ConsoleState } from '../../../pages/operator/state';
import { OperatorWindow } from '../../../pages/operator/OperatorWindow';
import type { MediaItem, Settings } from '../../../pages/shared/types';
import { ConsoleHost } from '../support/console-host';
import { quietConsole, settle } from './console-fixture';

const consoleError = quietConsole();

function settingsWith(folders: string[], extra: Partial<Settings> = {}): Settings {
  return { folders, outputDisplayName: null, transitionMs: 400, scaleMode: 'fit', playlist: [], ...extra };
}

/** A console context over a plain record, with the real save behind `updateSettings`. */
function contextOver(host: ConsoleHost, patch: Partial<ConsoleState> = {}) {
  let state: ConsoleState = { ...initialConsoleState(), ...patch };
  const changes: Partial<ConsoleState>[] = [];
  const ctx: ConsoleContext = {
    host,
    state: () => state,
    set: (next) => {
      changes.push(next);
      state = { ...state, ...next };
    },
    async updateSettings(settings) {
      state = { ...state, settings };
      await saveSettings(host, settings);
    },
    nextRequestId: () => 0,
    get inFrame() {
      return ctx;
    },
  };
  return { ctx, changes };
}

function item(name: string, kind: 'image' | 'video', modifiedMs = 0): MediaItem {
  return { path: `/m/${name}`, name, kind, modifiedMs };
}

describe('openDir', () => {
  it('keeps folders and media files and skips every other entry', async () => {
    const host = new ConsoleHost()
      .addFile('/media/show/b.png', 2000)
      .addDir('/media/show/zeta')
      .addFile('/media/show/notes.txt', 1)
      .addOther('/media/show/pipe.jpg')
      .addUnreadable('/media/show/locked.jpg')
      .addFile('/media/show/A.JPG', null)
      .addDir('/media/show/Sub')
      .addFile('/media/show/clip.MOV', 5)
      .addDir('/media/show/alpha')
      .addFile('/media/show/raw.tif', 1);
    host.addNameless('/media/show');
    const { ctx } = contextOver(host);

    await openDir(ctx, '/media/show');

    const state = ctx.state();
    expect(state.subfolders).toEqual(['alpha', 'Sub', 'zeta']);
    expect(state.mediaItems).toEqual([
      { path: '/media/show/b.png', name: 'b.png', kind: 'image', modifiedMs: 2000 },
      { path: '/media/show/A.JPG', name: 'A.JPG', kind: 'image', modifiedMs: 0 },
      { path: '/media/show/clip.MOV', name: 'clip.MOV', kind: 'video', modifiedMs: 5 },
    ]);
    expect(state.currentDir).toBe('/media/show');
    expect(state.loading).toBe(false);
    expect(host.callsOf('fs.read_dir')).toEqual([{ path: '/media/show' }]);
    // One details request per named entry, the unreadable one included.
    expect(host.callsOf('fs.stat')).toHaveLength(10);
  });

  it('asks for the details of one entry only after the previous answer', async () => {
    const host = new ConsoleHost();
    for (let i = 0; i < 20; i++) host.addFile(`/m/${i}.jpg`, i);
    let pending = 0;
    let most = 0;
    host.handle('fs.stat', async ({ path }) => {
      most = Math.max(most, ++pending);
      await new Promise((resolve) => setTimeout(resolve, 0));
      pending--;
      return { isDirectory: false, isFile: true, isSymlink: false, size: 1, mtime: Number(String(path).slice(3, -4)) };
    });
    const { ctx } = contextOver(host);
    await openDir(ctx, '/m');
    expect(most).toBe(1);
    expect(ctx.state().mediaItems).toHaveLength(20);
  });

  it('joins names in the folder own separator style', async () => {
    const host = new ConsoleHost().addFile('C:\\Media\\a.jpg').addFile('C:\\b.webp');
    const { ctx } = contextOver(host);
    await openDir(ctx, 'C:\\Media');
    expect(ctx.state().mediaItems.map((media) => media.path)).toEqual(['C:\\Media\\a.jpg']);
    await openDir(ctx, 'C:\\');
    expect(ctx.state().mediaItems.map((media) => media.path)).toEqual(['C:\\b.webp']);
    expect(ctx.state().subfolders).toEqual(['Media']);
  });

  it('sets the lists and the folder in one change, with loading around the whole listing', async () => {
    const host = new ConsoleHost().addFile('/m/a.jpg').addDir('/m/s');
    const { ctx, changes } = contextOver(host);
    await openDir(ctx, '/m');
    expect(changes).toEqual([
      { loading: true },
      { subfolders: ['s'], mediaItems: [item('a.jpg', 'image')], currentDir: '/m' },
      { loading: false },
    ]);
  });

  // The operator opens a folder that lists slowly and at once another one that lists fast.
  it.each([
    ['the later listing finishes first', '/fast', false, { currentDir: '/fast', loading: false }],
    ['the earlier listing finishes first', '/slow', false, { currentDir: null, loading: true }],
    ['the earlier listing fails after the later one', '/fast', true, { currentDir: '/fast', loading: false }],
  ] as const)('shows the folder opened last when %s', async (_case, first, earlierFails, afterFirst) => {
    const host = new ConsoleHost().addFile('/slow/s.jpg').addDir('/slow/sub').addFile('/fast/f.jpg');
    const release = {
      '/slow': host.hold('fs.read_dir', ({ path }) => path === '/slow'),
      '/fast': host.hold('fs.read_dir', ({ path }) => path === '/fast'),
    };
    if (earlierFails) host.fail('fs.read_dir', 'gone', ({ path }) => path === '/slow');
    const { ctx } = contextOver(host);
    const opens = { '/slow': openDir(ctx, '/slow'), '/fast': openDir(ctx, '/fast') };
    const second = first === '/slow' ? '/fast' : '/slow';

    release[first]();
    await opens[first];
    expect(ctx.state()).toMatchObject(afterFirst);
    release[second]();
    await opens[second];

    expect(ctx.state()).toMatchObject({ currentDir: '/fast', subfolders: [], loading: false });
    expect(ctx.state().mediaItems.map((media) => media.name)).toEqual(['f.jpg']);
    // The overtaken listing asks for no details of its entries.
    expect(host.callsOf('fs.stat')).toEqual([{ path: '/fast/f.jpg' }]);
  });

  it('stops asking for details as soon as a later open has started', async () => {
    const host = new ConsoleHost().addFile('/slow/a.jpg').addFile('/slow/b.jpg').addFile('/slow/c.jpg');
    host.addFile('/fast/f.jpg');
    const answerB = host.hold('fs.stat', ({ path }) => path === '/slow/b.jpg');
    const { ctx } = contextOver(host);
    const slow = openDir(ctx, '/slow');
    // Everything but the held request has answered by then.
    await settle();
    await openDir(ctx, '/fast');
    answerB();
    await slow;
    const asked = host.callsOf('fs.stat').map((call) => call.path);
    expect(asked.sort()).toEqual(['/fast/f.jpg', '/slow/a.jpg', '/slow/b.jpg']);
    expect(ctx.state().currentDir).toBe('/fast');
  });

  it('lets an emptied view stand over a listing still under way', async () => {
    const host = new ConsoleHost().addFile('/a/x.jpg');
    const answer = host.hold('fs.read_dir');
    const { ctx } = contextOver(host, { settings: settingsWith(['/a']), rootFolder: '/a' });
    const opening = openDir(ctx, '/a');
    await removeFolder(ctx, '/a');
    answer();
    await opening;
    expect(ctx.state()).toMatchObject({ rootFolder: null, currentDir: null, mediaItems: [], loading: false });
  });

  it('logs a folder that cannot be listed and shows it empty, keeping the folder on show', async () => {
    const host = new ConsoleHost().addDir('/gone');
    const { ctx } = contextOver(host, {
      currentDir: '/before',
      subfolders: ['x'],
      mediaItems: [item('a.jpg', 'image')],
      selectedPath: '/m/a.jpg',
    });
    host.fail('fs.read_dir', 'access denied');
    await openDir(ctx, '/gone');
    expect(consoleError).toHaveBeenCalledWith('Failed to read folder', 'access denied');
    expect(ctx.state()).toMatchObject({
      currentDir: '/before',
      subfolders: [],
      mediaItems: [],
      loading: false,
      selectedPath: '/m/a.jpg',
    });
  });
});

describe('visibleMedia', () => {
  const listed = [
    item('b.jpg', 'image', 300),
    item('clip.mp4', 'video', 0),
    item('A.png', 'image', 300),
    item('c.webm', 'video', 900),
    item('a.gif', 'image', 0),
  ];

  it.each([
    ['all', 'name', ['a.gif', 'A.png', 'b.jpg', 'c.webm', 'clip.mp4']],
    ['images', 'name', ['a.gif', 'A.png', 'b.jpg']],
    ['videos', 'name', ['c.webm', 'clip.mp4']],
    // Newest first, equal times in listing order, files without a time (0) last.
    ['all', 'date', ['c.webm', 'b.jpg', 'A.png', 'clip.mp4', 'a.gif']],
    ['videos', 'date', ['c.webm', 'clip.mp4']],
  ] as const)('filter %s, sort %s', (filter, sort, names) => {
    expect(visibleMedia(listed, filter, sort).map((media) => media.name)).toEqual(names);
  });

  it('leaves the listed items as they are', () => {
    const before = listed.map((media) => media.name);
    visibleMedia(listed, 'all', 'date');
    expect(listed.map((media) => media.name)).toEqual(before);
  });
});

describe('breadcrumbs', () => {
  it.each([
    ['nothing on show', null, '/m', []],
    ['no root folder', '/m', null, []],
    ['the root itself', '/media/show', '/media/show', [['show', '/media/show']]],
    [
      'below the root',
      '/media/show/a/b',
      '/media/show',
      [
        ['show', '/media/show'],
        ['a', '/media/show/a'],
        ['b', '/media/show/a/b'],
      ],
    ],
    ['outside the root', '/elsewhere/x', '/media/show', [['/elsewhere/x', '/elsewhere/x']]],
    [
      'beside the root, with the root name as its prefix',
      '/media/show2',
      '/media/show',
      [['/media/show2', '/media/show2']],
    ],
    [
      'below a root that ends in a separator',
      '/media/show/a',
      '/media/show/',
      [
        ['/media/show/', '/media/show/'],
        ['a', '/media/show/a'],
      ],
    ],
    [
      'below the file-system root',
      '/media',
      '/',
      [
        ['/', '/'],
        ['media', '/media'],
      ],
    ],
    [
      'below a drive root',
      'C:\\Media\\Sub',
      'C:\\',
      [
        ['C:\\', 'C:\\'],
        ['Media', 'C:\\Media'],
        ['Sub', 'C:\\Media\\Sub'],
      ],
    ],
    [
      'a Windows folder',
      'C:\\Shows\\Spring',
      'C:\\Shows',
      [
        ['Shows', 'C:\\Shows'],
        ['Spring', 'C:\\Shows\\Spring'],
      ],
    ],
  ])('%s', (_case, currentDir, rootFolder, expected) => {
    expect(breadcrumbs(currentDir, rootFolder).map((crumb) => [crumb.label, crumb.path])).toEqual(expected);
  });
});

describe('refresh', () => {
  // What has happened before Refresh, and every folder listed, before it and by it.
  it.each([
    ['nothing under way', async () => {}, ['/shown']],
    ['an open under way', async (ctx: ConsoleContext) => void openDir(ctx, '/slow'), ['/slow', '/slow']],
    ['an open that has failed', async (ctx: ConsoleContext) => openDir(ctx, '/gone'), ['/gone', '/shown']],
    ['an open that has shown its folder', async (ctx: ConsoleContext) => openDir(ctx, '/other'), ['/other', '/other']],
    [
      'the view emptied over an open under way',
      async (ctx: ConsoleContext) => {
        void openDir(ctx, '/slow');
        await removeFolder(ctx, '/shown');
      },
      ['/slow'],
    ],
  ])('with %s', async (_case, before, listed) => {
    const host = new ConsoleHost().addDir('/shown').addDir('/slow').addDir('/other');
    const answerSlow = host.hold('fs.read_dir', ({ path }) => path === '/slow');
    const { ctx } = contextOver(host, {
      settings: settingsWith(['/shown']),
      rootFolder: '/shown',
      currentDir: '/shown',
    });
    await before(ctx);
    const refreshing = refresh(ctx);
    answerSlow();
    await refreshing;
    await settle();
    // A held listing is logged once it is let through.
    expect(host.callsOf('fs.read_dir')).toEqual(listed.map((path) => ({ path })));
  });
});

describe('goUp', () => {
  it.each([
    ['at the root folder', '/media/show', '/media/show', null],
    ['below the root folder', '/media/show/a', '/media/show', '/media/show'],
    ['directly below a drive root', 'C:\\Media', 'C:\\', null],
    ['outside the root folder, without the root limit', '/old/root', '/media/show', '/old'],
  ])('%s', async (_case, currentDir, rootFolder, opened) => {
    const host = new ConsoleHost().addDir('/media/show/a').addDir('/old/root').addDir('C:\\Media');
    const { ctx } = contextOver(host, { currentDir, rootFolder });
    await goUp(ctx);
    expect(host.callsOf('fs.read_dir')).toEqual(opened === null ? [] : [{ path: opened }]);
  });
});

describe('addFolder', () => {
  it('appends the picked folder, saves it and opens it as the root folder', async () => {
    const host = new ConsoleHost().addFile('/new/a.jpg');
    host.pickerAnswers.push('/new');
    const { ctx } = contextOver(host, { settings: settingsWith(['/old']), rootFolder: '/old' });
    await addFolder(ctx);
    expect(host.callsOf('dialog.open')).toEqual([{ title: 'Add media folder', directory: true, multiple: false }]);
    expect(ctx.state()).toMatchObject({ rootFolder: '/new', currentDir: '/new', view: 'folder' });
    expect(host.savedSettings()).toEqual(settingsWith(['/old', '/new']));
  });

  it.each([
    ['the picker is cancelled', null],
    ['the picker answers a list', ['/a', '/b']],
    ['the folder is already there', '/old'],
  ])('changes nothing when %s', async (_case, answer) => {
    const host = new ConsoleHost().addDir('/old');
    host.pickerAnswers.push(answer);
    const { ctx } = contextOver(host, { settings: settingsWith(['/old', '/other']), rootFolder: '/other' });
    await addFolder(ctx);
    expect(ctx.state()).toMatchObject({ settings: settingsWith(['/old', '/other']), rootFolder: '/other' });
    expect(host.callsOf('store.save')).toEqual([]);
    expect(host.callsOf('fs.read_dir')).toEqual([]);
  });

  it('does not ask while the settings are loading', async () => {
    const host = new ConsoleHost();
    await addFolder(contextOver(host).ctx);
    expect(host.callsOf('dialog.open')).toEqual([]);
  });

  it('keeps the new folder listed but neither roots nor opens it when the save fails', async () => {
    const host = new ConsoleHost().addDir('/new');
    host.pickerAnswers.push('/new');
    host.fail('store.save');
    const { ctx } = contextOver(host, { settings: settingsWith(['/old']), rootFolder: '/old' });
    await expect(addFolder(ctx)).rejects.toBe('store.save failed');
    expect(ctx.state().settings?.folders).toEqual(['/old', '/new']);
    expect(ctx.state().rootFolder).toBe('/old');
    expect(host.callsOf('fs.read_dir')).toEqual([]);
  });
});

describe('removeFolder', () => {
  it('makes the first remaining folder the root and opens it when the root goes', async () => {
    const host = new ConsoleHost().addFile('/b/x.png');
    const { ctx } = contextOver(host, {
      settings: settingsWith(['/a', '/b', '/a']),
      rootFolder: '/a',
      currentDir: '/a',
    });
    await removeFolder(ctx, '/a');
    expect(host.savedSettings()).toEqual(settingsWith(['/b']));
    expect(ctx.state()).toMatchObject({ rootFolder: '/b', currentDir: '/b' });
    expect(ctx.state().mediaItems.map((media) => media.name)).toEqual(['x.png']);
  });

  it('leaves the folder view alone when another folder goes', async () => {
    const host = new ConsoleHost();
    const shown = { rootFolder: '/a', currentDir: '/a/sub', subfolders: ['s'], mediaItems: [item('a.jpg', 'image')] };
    const { ctx } = contextOver(host, { settings: settingsWith(['/a', '/b']), ...shown });
    await removeFolder(ctx, '/b');
    expect(ctx.state()).toMatchObject({ ...shown, settings: settingsWith(['/a']) });
    expect(host.callsOf('fs.read_dir')).toEqual([]);
  });

  it('empties the view when the last folder goes', async () => {
    const host = new ConsoleHost();
    const { ctx } = contextOver(host, {
      settings: settingsWith(['/a']),
      rootFolder: '/a',
      currentDir: '/a',
      subfolders: ['s'],
      mediaItems: [item('a.jpg', 'image')],
    });
    await removeFolder(ctx, '/a');
    expect(ctx.state()).toMatchObject({ rootFolder: null, currentDir: null, subfolders: [], mediaItems: [] });
    expect(breadcrumbs(ctx.state().currentDir, ctx.state().rootFolder)).toEqual([]);
  });

  it('chooses no new root when the save fails', async () => {
    const host = new ConsoleHost().addDir('/b');
    host.fail('store.save');
    const { ctx } = contextOver(host, { settings: settingsWith(['/a', '/b']), rootFolder: '/a', currentDir: '/a' });
    await expect(removeFolder(ctx, '/a')).rejects.toBe('store.save failed');
    expect(ctx.state()).toMatchObject({ settings: settingsWith(['/b']), rootFolder: '/a', currentDir: '/a' });
  });
});

describe('the folder view', () => {
  const crumbButtons = () =>
    screen.getAllByRole('button').filter((button) => button.className.includes('hover:text-amber-300'));

  function showFolder(build: (host: ConsoleHost) => void, extra: Partial<Settings> = {}) {
    const host = new ConsoleHost().seedStore({ settings: settingsWith(['/media/show'], extra) });
    host.addDir('/media/show');
    build(host);
    render(<OperatorWindow host={host} />);
    return host;
  }

  it('shows "No media in this folder." for a folder of other kinds only', async () => {
    showFolder((host) => host.addFile('/media/show/notes.txt').addFile('/media/show/song.mkv'));
    await screen.findByText('No media in this folder.');
  });

  it('keeps subfolders on show, in name order, under every filter and sort', async () => {
    showFolder((host) =>
      host
        .addFile('/media/show/new.jpg', 50)
        .addDir('/media/show/beta')
        .addFile('/media/show/old.jpg', 10)
        .addDir('/media/show/Alpha'),
    );
    await screen.findByText('new.jpg');
    const [filter, sort] = screen.getAllByRole('combobox') as HTMLSelectElement[];
    const tileNames = () =>
      Array.from(document.querySelectorAll('main .grid > button')).map((tile) => tile.textContent);

    fireEvent.change(sort, { target: { value: 'date' } });
    await waitFor(() => expect(tileNames()).toEqual(['Alpha', 'beta', 'new.jpg', 'old.jpg']));
    fireEvent.change(filter, { target: { value: 'videos' } });
    await waitFor(() => expect(tileNames()).toEqual(['Alpha', 'beta']));
    expect(screen.queryByText('No media in this folder.')).toBeNull();
  });

  it('shows "No media in this folder." for a folder of images under the filter "videos"', async () => {
    showFolder((host) => host.addFile('/media/show/a.jpg'));
    await screen.findByText('a.jpg');
    fireEvent.change(screen.getAllByRole('combobox')[0], { target: { value: 'videos' } });
    await screen.findByText('No media in this folder.');
  });

  it('draws image tiles with lazily loaded local-file sources and video tiles with an icon', async () => {
    showFolder((host) => host.addFile('/media/show/my photo.JPG').addFile('/media/show/talk.webm'));
    const image = (await screen.findByAltText('my photo.JPG')) as HTMLImageElement;
    expect(image.getAttribute('src')).toBe('http://127.0.0.1:1/t/' + encodeURIComponent('/media/show/my photo.JPG'));
    expect(image.getAttribute('loading')).toBe('lazy');
    // An image given its source before its loading mode starts loading at once.
    const attributes = image.getAttributeNames();
    expect(attributes.indexOf('loading')).toBeLessThan(attributes.indexOf('src'));
    const videoTile = screen.getByTitle('talk.webm').closest('button')!;
    expect(within(videoTile).getByText('Video')).toBeTruthy();
    expect(document.querySelector('main video')).toBeNull();
  });

  it('selects a file tile on a click and opens a subfolder tile on a click', async () => {
    const host = showFolder((host) => host.addFile('/media/show/a.jpg').addFile('/media/show/sub/inner.png'));
    const tile = (await screen.findByTitle('a.jpg')).closest('button')!;
    expect(tile.className).toContain('border-zinc-800 hover:border-zinc-600');
    fireEvent.click(tile);
    await waitFor(() => expect(tile.className).toContain('border-amber-400 ring-1 ring-amber-400/40'));
    expect((screen.getByText('Add to playlist') as HTMLButtonElement).disabled).toBe(false);
    expect((screen.getByText('Project') as HTMLButtonElement).disabled).toBe(false);

    fireEvent.click(screen.getByText('sub').closest('button')!);
    await screen.findByText('inner.png');
    expect(host.callsOf('fs.read_dir').at(-1)).toEqual({ path: '/media/show/sub' });
  });

  // A double-click is click (detail 1), click (detail 2), dblclick, each on whatever lies
  // under the pointer at the time: the listing that the first click asked for may have
  // replaced the tiles in between.
  it.each([
    ['a file tile', ['inner.png', 'other.png']],
    ['a folder tile', ['deeper/', 'inner.png']],
  ])('opens a double-clicked subfolder once when %s of its listing comes under the pointer', async (_c, inside) => {
    const host = showFolder((host) => {
      host.addFile('/media/show/top.png');
      for (const name of inside) {
        if (name.endsWith('/')) host.addDir(`/media/show/sub/${name.slice(0, -1)}`);
        else host.addFile(`/media/show/sub/${name}`);
      }
    });
    await screen.findByText('top.png');
    // The first tile's place; while a listing loads, the body's text stands there.
    const underPointer = () => document.querySelector('main .grid > button') ?? document.querySelector('main .p-3')!;
    const firstTileName = () => underPointer().textContent;
    fireEvent.click(underPointer(), { detail: 1 });
    await waitFor(() => expect(firstTileName()).toBe(inside[0].replace('/', '')));
    fireEvent.click(underPointer(), { detail: 2 });
    fireEvent.dblClick(underPointer(), { detail: 2 });
    await settle();

    expect(host.callsOf('fs.read_dir').slice(1)).toEqual([{ path: '/media/show/sub' }]);
    expect(host.bus.emitted).toEqual([]);
    expect((screen.getByText('Project') as HTMLButtonElement).disabled).toBe(true);
  });

  it('selects on the clicks of a double-click on a file tile and projects on its dblclick', async () => {
    const host = showFolder((host) => host.addDir('/media/show/sub').addFile('/media/show/a.png'));
    const tile = (await screen.findByTitle('a.png')).closest('button')!;
    fireEvent.click(tile, { detail: 1 });
    fireEvent.click(tile, { detail: 2 });
    fireEvent.dblClick(tile, { detail: 2 });
    await settle();
    const projected = host.bus.emitted.map((sent) => (sent.payload as { path: string }).path);
    expect(projected).toEqual(['/media/show/a.png']);
    expect(tile.className).toContain('border-amber-400');
  });

  it('disables Up at the root folder and climbs back from a subfolder', async () => {
    showFolder((host) => host.addFile('/media/show/sub/inner.png').addFile('/media/show/top.png'));
    const up = (await screen.findByText('Up')) as HTMLButtonElement;
    await screen.findByText('top.png');
    expect(up.disabled).toBe(true);
    fireEvent.click(screen.getByText('sub').closest('button')!);
    await screen.findByText('inner.png');
    expect(up.disabled).toBe(false);
    expect(crumbButtons().map((crumb) => crumb.textContent)).toEqual(['show', 'sub']);
    fireEvent.click(up);
    await screen.findByText('top.png');
    expect(up.disabled).toBe(true);
  });

  // Shows /media/show/sub, then opens its subfolder "deep", whose listing waits for the
  // function this answers.
  async function openDeepSlowly() {
    const host = showFolder((host) =>
      host.addFile('/media/show/top.png').addFile('/media/show/sub/inner.png').addFile('/media/show/sub/deep/d.png'),
    );
    fireEvent.click((await screen.findByText('sub')).closest('button')!);
    await screen.findByText('inner.png');
    const answerDeep = host.hold('fs.read_dir', ({ path }) => path === '/media/show/sub/deep');
    fireEvent.click(screen.getByText('deep').closest('button')!);
    await screen.findByText('Loading…');
    return { host, answerDeep };
  }

  // The operator opens a subfolder that lists slowly and at once goes elsewhere.
  it.each([
    ['the root crumb', () => crumbButtons().find((crumb) => crumb.textContent === 'show')!, 'top.png'],
    ['Up', () => screen.getByText('Up'), 'top.png'],
  ])('shows the folder that %s opens over a slower listing opened before it', async (_case, control, shown) => {
    const { answerDeep } = await openDeepSlowly();
    fireEvent.click(control());
    await screen.findByText(shown);
    answerDeep();
    await settle();
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.queryByText('d.png')).toBeNull();
    expect(screen.queryByText('Loading…')).toBeNull();
  });

  // The operator chooses a big folder in the sidebar, and before its listing is in, acts
  // again: what the grid, the sidebar and the crumbs then name once everything has answered.
  describe('during a slow open of a folder chosen in the sidebar', () => {
    const folderNames = () => ({
      grid: Array.from(document.querySelectorAll('main .grid > button')).map((tile) => tile.textContent),
      sidebar: Array.from(document.querySelectorAll('aside .overflow-y-auto > button'))
        .filter((button) => button.className.includes('text-amber-300'))
        .map((button) => button.textContent),
      crumbs: crumbButtons().map((crumb) => crumb.textContent),
      upDisabled: (screen.getByText('Up') as HTMLButtonElement).disabled,
    });

    it.each([
      ['Refresh', () => screen.getByTitle('Refresh'), 'big'],
      ['the last crumb', () => crumbButtons().at(-1)!, 'big'],
      ['a click on another folder', () => screen.getByText('other').closest('button')!, 'other'],
    ])('%s leaves all three naming the folder asked for last', async (_case, control, named) => {
      const host = showFolder(
        (host) => host.addFile('/media/show/top.png').addFile('/media/big/b1.png').addFile('/media/other/o1.png'),
        { folders: ['/media/show', '/media/big', '/media/other'] },
      );
      await screen.findByText('top.png');
      const answerBig = host.hold('fs.read_dir', ({ path }) => path === '/media/big');
      fireEvent.click(screen.getByText('big').closest('button')!);
      await screen.findByText('Loading…');
      fireEvent.click(control());
      answerBig();
      await waitFor(() => expect(screen.queryByText('Loading…')).toBeNull());
      await settle();

      expect(folderNames()).toEqual({
        grid: [`${named[0]}1.png`],
        sidebar: [named],
        crumbs: [named],
        upDisabled: true,
      });
    });
  });

  // The operator opens a subfolder that lists slowly and at once lists again what is on
  // show: that is the subfolder by then, not the folder it was opened from.
  it.each([
    ['Refresh', () => screen.getByTitle('Refresh')],
    ['the last crumb', () => crumbButtons().at(-1)!],
  ])('goes on to the slowly listing subfolder on %s', async (_case, control) => {
    const { host, answerDeep } = await openDeepSlowly();
    fireEvent.click(control());
    answerDeep();
    await waitFor(() => expect(screen.queryByText('Loading…')).toBeNull());
    await settle();
    const tiles = Array.from(document.querySelectorAll('main .grid > button')).map((tile) => tile.textContent);
    expect({ grid: tiles, crumbs: crumbButtons().map((crumb) => crumb.textContent) }).toEqual({
      grid: ['d.png'],
      crumbs: ['show', 'sub', 'deep'],
    });
    expect(host.callsOf('fs.read_dir').slice(-2)).toEqual([
      { path: '/media/show/sub/deep' },
      { path: '/media/show/sub/deep' },
    ]);
  });

  it('lists the folder on show again on Refresh with no open under way', async () => {
    const host = showFolder((host) => host.addFile('/media/show/sub/inner.png'));
    fireEvent.click((await screen.findByText('sub')).closest('button')!);
    await screen.findByText('inner.png');
    host.addFile('/media/show/sub/later.png');
    fireEvent.click(screen.getByTitle('Refresh'));
    await screen.findByText('later.png');
    expect(host.callsOf('fs.read_dir').at(-1)).toEqual({ path: '/media/show/sub' });
    expect(crumbButtons().map((crumb) => crumb.textContent)).toEqual(['show', 'sub']);
  });

  it('keeps the playlist on show when a folder is added, and highlights the new root folder', async () => {
    const host = showFolder((host) => host.addFile('/media/show/a.jpg').addFile('/more/b.jpg'));
    await screen.findByText('a.jpg');
    host.pickerAnswers.push('/more');
    fireEvent.click(screen.getByText(/^Playlist \(/));
    fireEvent.click(screen.getByTitle('Add folder'));
    const added = await screen.findByText('more');
    await waitFor(() => expect(host.callsOf('fs.read_dir').at(-1)).toEqual({ path: '/more' }));
    expect(added.closest('button')!.className).toContain('bg-amber-500/15 text-amber-300');
    expect(screen.queryByText('Up')).toBeNull();
    expect(host.savedSettings()).toMatchObject({ folders: ['/media/show', '/more'] });
  });
});
