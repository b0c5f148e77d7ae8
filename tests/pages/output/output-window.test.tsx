import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OutputWindow, readyLimitMs } from '../../../pages/output/OutputWindow';
import type { Host, Unlisten } from '../../../pages/shared/host';
import type { PlaybackCommand, PlaybackState, ProjectionState } from '../../../pages/shared/types';
import { FakeHost } from '../support/fake-host';
import { installMediaFake, media } from './media-fake';

const prefix = 'http://127.0.0.1:1/t/';
let host: FakeHost;
let container: HTMLElement;
let calls: ReturnType<typeof installMediaFake>;
let nextRequestId: number;

async function mount(onto: Host = host) {
  const view = render(<OutputWindow host={onto} />);
  container = view.container as HTMLElement;
  await act(async () => {}); // the listeners' registrations complete
  return view;
}

async function project(fields: Partial<ProjectionState>) {
  const projection: ProjectionState = {
    path: null,
    kind: null,
    black: false,
    transitionMs: 400,
    scaleMode: 'fit',
    requestId: nextRequestId++,
    ...fields,
  };
  await act(() => host.bus.emit('projection-update', projection));
}

const image = (path: string, fields: Partial<ProjectionState> = {}) => project({ path, kind: 'image', ...fields });
/** A video whose first frame is at hand at once; `project` with kind "video" waits for it. */
async function video(path: string, fields: Partial<ProjectionState> = {}) {
  await project({ path, kind: 'video', ...fields });
  await dispatch(videos().at(-1)!, 'loadeddata');
}
const black = (fields: Partial<ProjectionState> = {}) => project({ black: true, ...fields });

async function dispatch(element: HTMLElement, type: string) {
  await act(() => {
    element.dispatchEvent(new Event(type));
  });
}

async function command(payload: PlaybackCommand) {
  await act(() => host.bus.emit('playback-command', payload));
}

async function advance(ms: number) {
  await act(() => {
    vi.advanceTimersByTime(ms);
  });
}

function reports(): PlaybackState[] {
  return host.bus.emitted.filter((e) => e.event === 'playback-state').map((e) => e.payload as PlaybackState);
}

function overlay(): HTMLElement {
  return container.querySelector('.pointer-events-none')!;
}

function layers(): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>('[data-layer-id]')];
}

/** Each layer as [its media's URL, its target opacity]. */
function drawn(): [string, string][] {
  return layers().map((layer) => [layer.querySelector('img, video')!.getAttribute('src')!, layer.style.opacity]);
}

function videos(): HTMLVideoElement[] {
  return [...container.querySelectorAll('video')];
}

/** Keeps every image's decode() pending until the test settles it. */
function holdDecodes() {
  const pending: { image: HTMLImageElement; done(ok: boolean): void }[] = [];
  vi.spyOn(HTMLImageElement.prototype, 'decode').mockImplementation(function (this: HTMLImageElement) {
    return new Promise<void>((resolve, reject) =>
      pending.push({
        image: this,
        done: (ok) => (ok ? resolve() : reject(new DOMException('bad', 'EncodingError'))),
      }),
    );
  });
  return pending;
}

const url = (path: string) => prefix + encodeURIComponent(path);

const state = (fields: Partial<PlaybackState> = {}): PlaybackState => ({
  playing: false,
  muted: false,
  loop: false,
  currentTime: 0,
  duration: 0,
  ended: false,
  ...fields,
});

// happy-dom has no `draggable` property; browsers reflect it to the attribute, and Preact
// sets it as a property where the element has one.
beforeEach(() => {
  Object.defineProperty(HTMLElement.prototype, 'draggable', {
    configurable: true,
    get(this: HTMLElement) {
      return this.getAttribute('draggable') === 'true';
    },
    set(this: HTMLElement, value: boolean) {
      this.setAttribute('draggable', String(value));
    },
  });
});

afterEach(() => {
  delete (HTMLElement.prototype as { draggable?: boolean }).draggable;
});

beforeEach(() => {
  vi.useFakeTimers();
  calls = installMediaFake();
  host = new FakeHost(undefined, prefix);
  nextRequestId = 1;
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('OutputWindow', () => {
  it('starts black, listening, with no layer and no report', async () => {
    await mount();
    expect(container.firstElementChild!.className).toBe('relative h-screen w-screen overflow-hidden bg-black');
    expect(overlay().className).toBe('pointer-events-none absolute inset-0 bg-black');
    expect(overlay().style.opacity).toBe('1');
    expect(overlay().style.transition).toBe('opacity 400ms ease');
    expect(layers()).toEqual([]);
    expect(host.bus.listenerCount('projection-update')).toBe(1);
    expect(host.bus.listenerCount('playback-command')).toBe(1);
    await advance(2000);
    expect(reports()).toEqual([]);
  });

  it('fades an image in over the black overlay and keeps only it after the clean-up', async () => {
    await mount();
    await image('C:\\Media\\my photo#1.png', { transitionMs: 800 });
    expect(overlay().style.opacity).toBe('1');
    expect(drawn()).toEqual([[url('C:\\Media\\my photo#1.png'), '0']]);
    const img = container.querySelector('img')!;
    expect(img.className).toBe('h-full w-full object-contain');
    expect(img.getAttribute('alt')).toBe('');
    expect(img.getAttribute('draggable')).toBe('false');
    expect(layers()[0].className).toBe('absolute inset-0 bg-black');
    expect(layers()[0].style.transition).toBe('opacity 800ms ease');

    await advance(15);
    expect(drawn()[0][1]).toBe('0');
    await advance(1);
    // The overlay fades out as the picture fades in.
    expect(drawn()[0][1]).toBe('1');
    expect(overlay().style.opacity).toBe('0');

    // The old picture stays until the new one rises, then stays whole under its fade.
    await image('/b.png', { transitionMs: 800 });
    expect(drawn()).toEqual([
      [url('C:\\Media\\my photo#1.png'), '1'],
      [url('/b.png'), '0'],
    ]);
    await advance(16);
    expect(drawn()).toEqual([
      [url('C:\\Media\\my photo#1.png'), '1'],
      [url('/b.png'), '1'],
    ]);
    await advance(849 - 16);
    expect(layers()).toHaveLength(2);
    await advance(1);
    expect(drawn()).toEqual([[url('/b.png'), '1']]);
    expect(reports()).toEqual([]);
  });

  it('fades the overlay in on a black projection, and keeps it whole while already black', async () => {
    await mount();
    await image('/a.png');
    await advance(500);
    await black({ transitionMs: 1000 });
    expect(overlay().style.opacity).toBe('0');
    expect(overlay().style.transition).toBe('opacity 1000ms ease');
    await advance(15);
    expect(overlay().style.opacity).toBe('0');
    await advance(1);
    expect(overlay().style.opacity).toBe('1');
    // Without a video the report says so, at once and only once.
    expect(reports()).toEqual([state()]);

    // Black again: the overlay does not go down, not even for a moment, so nothing under it shows.
    await black({ transitionMs: 200 });
    expect(overlay().style.opacity).toBe('1');
    expect(overlay().style.transition).toBe('opacity 200ms ease');
    await advance(500);
    expect(overlay().style.opacity).toBe('1');
    expect(reports()).toEqual([state(), state()]);
  });

  it('leaves the layers under the overlay on a black projection and pauses the current video', async () => {
    await mount();
    await command({ type: 'mute', muted: true });
    await video('/clip.webm');
    await advance(500);
    const [clip] = videos();
    Object.assign(media(clip), { currentTime: 3.5, duration: 10 });
    const before = reports().length;

    await black();
    expect(calls.pause).toHaveBeenCalledTimes(1);
    expect(calls.pause.mock.contexts[0]).toBe(clip);
    expect(reports().slice(before)).toEqual([state({ muted: true, currentTime: 3.5, duration: 10 })]);
    expect(drawn()).toEqual([[url('/clip.webm'), '1']]);

    // The paused video is still current: the regular reports go on, under the overlay.
    await advance(250);
    expect(reports().slice(before + 1)).toEqual([state({ muted: true, currentTime: 3.5, duration: 10 })]);
    await command({ type: 'play' });
    expect(calls.play).toHaveBeenCalledTimes(1);
  });

  it('cleans up a burst of projections with the last one', async () => {
    await mount();
    await image('/a.png');
    await advance(100);
    await image('/b.png');
    await advance(5);
    await image('/c.png', { transitionMs: 600 });
    // The second layer's fade-in was cancelled: never seen, it went at once.
    await advance(16);
    expect(drawn()).toEqual([
      [url('/a.png'), '1'],
      [url('/c.png'), '1'],
    ]);
    await advance(633);
    expect(layers()).toHaveLength(2);
    await advance(1);
    expect(layers()).toHaveLength(1);
    expect(drawn()).toEqual([[url('/c.png'), '1']]);
  });

  type Decodes = ReturnType<typeof holdDecodes>;
  const newest = () => videos().at(-1)!;
  it.each([
    ['a picture, once decoded', 'image', (d: Decodes) => act(async () => d[1].done(true))],
    ['a picture that fails to decode', 'image', (d: Decodes) => act(async () => d[1].done(false))],
    ['a video, at its first frame', 'video', () => dispatch(newest(), 'loadeddata')],
    ['a video that fails to load', 'video', () => dispatch(newest(), 'error')],
    ['a file that never loads, once the limit has passed', 'image', () => advance(1)],
  ] as const)('keeps the old picture until %s can be drawn, then runs the whole fade', async (_, kind, settle) => {
    const decodes = holdDecodes();
    await mount();
    await image('/a.png');
    await act(async () => decodes[0].done(true));
    await advance(500);
    await project({ path: kind === 'image' ? '/large.jpg' : '/clip.mp4', kind, transitionMs: 800 });
    await advance(readyLimitMs - 1);
    expect(drawn().map(([, opacity]) => opacity)).toEqual(['1', '0']);
    // Drawn at 0 all the while, the layer gives its fade a starting point.
    expect(layers()[1].style.display).toBe('');
    await settle(decodes);
    await advance(16);
    expect(drawn().map(([, opacity]) => opacity)).toEqual(['1', '1']);
    await advance(833);
    expect(layers()).toHaveLength(2);
    await advance(1);
    expect(layers()).toHaveLength(1);
  });

  // Each step: milliseconds to let pass, or a projection to make.
  type Step = number | (() => Promise<unknown>);
  /**
   * Takes the steps in turn: a number lets that many milliseconds pass one at a time, anything
   * else is given to `perform`. `look` sees the page after every millisecond and every step,
   * with the milliseconds passed so far.
   */
  async function takeSteps<S>(
    steps: (number | S)[],
    perform: (step: S) => Promise<unknown>,
    look: (now: number) => void,
  ) {
    let now = 0;
    for (const step of steps) {
      if (typeof step === 'number') {
        for (let ms = 0; ms < step; ms++) {
          await advance(1);
          now++;
          look(now);
        }
        continue;
      }
      await perform(step);
      look(now);
    }
  }
  /** Finishes the decoding of "/slow.jpg", which the test below holds back. */
  let decodeSlow: () => void = () => {};
  // Every picture decodes at once but "slow.jpg", which waits for `decodeSlow`.
  const holdSlowDecodes = () =>
    vi.spyOn(HTMLImageElement.prototype, 'decode').mockImplementation(function (this: HTMLImageElement) {
      if (!this.src.endsWith('slow.jpg')) return Promise.resolve();
      return new Promise<void>((resolve) => (decodeSlow = resolve));
    });
  it.each([
    ['a cross-fade', [() => image('/a.png'), 500, () => image('/b.png'), 600]],
    ['a cut', [() => image('/a.png'), 500, () => image('/b.png', { transitionMs: 0 }), 200]],
    [
      'a burst, each new picture coming while the one before is still fading in',
      [
        () => image('/a.png'),
        500,
        () => image('/b.png'),
        120,
        () => image('/c.png', { transitionMs: 800 }),
        60,
        () => image('/d.png'),
        1000,
      ],
    ],
    [
      'a video after a picture and back',
      [() => image('/a.png'), 500, () => video('/b.webm'), 200, () => image('/c.png'), 600],
    ],
    [
      'a picture that is slow to decode',
      [() => image('/a.png'), 500, () => image('/slow.jpg'), 300, () => act(async () => decodeSlow()), 600],
    ],
  ] as [string, Step[]][])('keeps a whole picture under every fade in %s', async (_, steps) => {
    // A pixel of a fade lies between the two pictures only while the picture under the new
    // one stays whole until the new one is: nothing then lets the black background through.
    // (A fade to or from black is another matter, and none of these goes through black.)
    holdSlowDecodes();
    await mount();
    /** When each layer rose, and the length of its fade. */
    const risen = new Map<string, { at: number; fadeMs: number }>();
    let before: string[] = [];
    const look = (now: number) => {
      const ids = layers().map((layer) => layer.dataset.layerId!);
      for (const layer of layers()) {
        if (layer.style.opacity === '1' && !risen.has(layer.dataset.layerId!))
          risen.set(layer.dataset.layerId!, { at: now, fadeMs: parseInt(layer.style.transition.split(' ')[1]) });
      }
      if (risen.size > 0) {
        // The bottom layer is whole, and a layer goes only under one that has been whole since.
        expect(layers()[0].style.opacity, `at ${now} ms`).toBe('1');
        if (before.some((id) => !ids.includes(id))) {
          const { at, fadeMs } = risen.get(ids[0])!;
          expect(now - at, `layer ${ids[0]} whole by ${now} ms`).toBeGreaterThanOrEqual(fadeMs);
        }
      }
      before = ids;
    };
    await takeSteps(steps, (step: () => Promise<unknown>) => step(), look);
    expect(layers()).toHaveLength(1);
  });

  // Each step: milliseconds to let pass, a projection to make, or something else to do.
  type BlackStep = number | Partial<ProjectionState> | (() => Promise<unknown>);
  const toBlack: Partial<ProjectionState> = { black: true };
  const white: Partial<ProjectionState> = { path: '/white.png', kind: 'image' };
  const blue: Partial<ProjectionState> = { path: '/blue.png', kind: 'image' };
  const lime: Partial<ProjectionState> = { path: '/lime.png', kind: 'image' };
  it.each([
    ['a picture', [white, 500, toBlack, 500, blue, 600]],
    ['a cut', [white, 500, toBlack, 500, { ...blue, transitionMs: 0 }, 200]],
    ['a video', [white, 500, toBlack, 500, { path: '/blue.webm', kind: 'video' }, 600]],
    [
      'a picture that is slow to decode',
      [white, 500, toBlack, 500, { path: '/slow.jpg', kind: 'image' }, 300, () => act(async () => decodeSlow()), 600],
    ],
    ['a picture while Black is still fading in', [white, 500, { black: true, transitionMs: 2000 }, 300, blue, 600]],
    ['a picture after Black pressed twice', [white, 500, toBlack, 500, toBlack, 500, blue, 600]],
    [
      'a cut after Black pressed twice at 0 ms',
      [
        { ...white, transitionMs: 0 },
        200,
        { black: true, transitionMs: 0 },
        100,
        { black: true, transitionMs: 0 },
        100,
        { ...blue, transitionMs: 0 },
        200,
      ],
    ],
    ['a picture after Black pressed again within 16 ms', [white, 500, toBlack, 5, toBlack, 5, blue, 600]],
    [
      'a picture after Black during the fade out of Black',
      [white, 500, toBlack, 500, blue, 200, toBlack, 500, lime, 600],
    ],
    ['a picture after Black during a cross-fade', [white, 500, blue, 200, toBlack, 500, lime, 600]],
    [
      'a picture after Black before the one before could rise',
      [white, 500, { path: '/slow.jpg', kind: 'image' }, 100, toBlack, 500, lime, 600],
    ],
  ] as [string, BlackStep[]][])('never draws again what Black hid, on %s', async (_, steps) => {
    holdSlowDecodes();
    await mount();
    let blackInForce = true;
    let shown: Partial<ProjectionState> = {};
    /** The layers that lay under the overlay when a projection that is not black came. */
    const hidden = new Set<string>();
    let overlayWhole = false;
    const look = (now: number) => {
      const ids = layers().map((layer) => layer.dataset.layerId!);
      expect(
        ids.filter((id) => hidden.has(id)),
        `hidden layers drawn at ${now} ms`,
      ).toEqual([]);
      // While black is in force, an overlay that once covered everything never goes down.
      if (blackInForce && overlayWhole) expect(overlay().style.opacity, `the overlay at ${now} ms`).toBe('1');
      overlayWhole = blackInForce && overlay().style.opacity === '1';
    };
    const perform = async (step: Partial<ProjectionState> | (() => Promise<unknown>)) => {
      if (typeof step === 'function') {
        await step();
        return;
      }
      if (!step.black && blackInForce) for (const layer of layers()) hidden.add(layer.dataset.layerId!);
      blackInForce = !!step.black;
      if (!step.black) shown = step;
      await project(step);
      if (step.kind === 'video') await dispatch(videos().at(-1)!, 'loadeddata');
    };
    await takeSteps(steps, perform, look);
    expect(hidden.size).toBeGreaterThan(0);
    // The last picture came in whole.
    expect(drawn()).toEqual([[url(shown.path!), '1']]);
    expect(overlay().style.opacity).toBe('0');
  });

  it('puts a cut on screen as soon as its picture is decoded', async () => {
    const decodes = holdDecodes();
    await mount();
    await image('/a.png', { transitionMs: 0 });
    await act(async () => decodes[0].done(true));
    expect(drawn()).toEqual([[url('/a.png'), '1']]);
    await advance(500);
    await image('/b.png', { transitionMs: 0 });
    await advance(30);
    expect(drawn()).toEqual([
      [url('/a.png'), '1'],
      [url('/b.png'), '0'],
    ]);
    // Until then the page does not draw the waiting layer at all.
    expect(layers().map((layer) => layer.style.display)).toEqual(['', 'none']);
    await act(async () => decodes[1].done(true));
    expect(drawn()).toEqual([
      [url('/a.png'), '1'],
      [url('/b.png'), '1'],
    ]);
    expect(layers().map((layer) => layer.style.display)).toEqual(['', '']);
    await advance(99);
    expect(layers()).toHaveLength(2);
    await advance(1);
    expect(drawn()).toEqual([[url('/b.png'), '1']]);
  });

  it('draws nothing for a picture that cannot be loaded, so the output goes black', async () => {
    const decodes = holdDecodes();
    await mount();
    await image('/a.png');
    await act(async () => decodes[0].done(true));
    await advance(500);
    await image('/notes.png');
    const [shown, broken] = container.querySelectorAll('img');
    await dispatch(broken, 'error');
    await act(async () => decodes[1].done(false));
    await advance(500);
    expect(drawn()).toEqual([[url('/notes.png'), '1']]);
    // Hidden, the element shows neither the engine's broken-image icon nor its border.
    expect(broken.style.visibility).toBe('hidden');
    expect(shown.style.visibility).toBe('');
  });

  it('holds only the layers on screen under a stream faster than the clean-up, and none after', async () => {
    await mount();
    const created = new Set<HTMLVideoElement>();
    let most = 0;
    // 48 projections 30 ms apart, every third a video: each rises 16 ms after it is ready,
    // and the one before it fades out over 400 ms. About 15 of them fit in one clean-up, so
    // the stream runs three times as long as the layers that it may hold.
    const count = 48;
    for (let i = 0; i < count; i++) {
      if (i % 3 === 1) await video(`/clip${i}.webm`);
      else await image(`/slide${i}.jpg`);
      videos().forEach((v) => created.add(v));
      await advance(30);
      most = Math.max(most, layers().length);
    }
    expect(most).toBeLessThanOrEqual(Math.ceil(450 / 30) + 1);
    await advance(450);
    expect(drawn()).toEqual([[url(`/slide${count - 1}.jpg`), '1']]);
    // Every video that went was stopped and let go of its file.
    expect(created.size).toBe(count / 3);
    for (const element of created) {
      expect(element.isConnected).toBe(false);
      expect(element.hasAttribute('src')).toBe(false);
    }
    expect(new Set(calls.load.mock.contexts)).toEqual(created);
    expect(vi.getTimerCount()).toBe(1); // the report interval
  });

  it('drops a layer that never rose as soon as the next projection comes', async () => {
    holdDecodes();
    await mount();
    for (let i = 0; i < 20; i++) {
      await project({ path: `/clip${i}.webm`, kind: i % 2 ? 'video' : 'image' });
      await advance(5);
    }
    expect(layers()).toHaveLength(1);
    expect(calls.load).toHaveBeenCalledTimes(9); // every video but the last
  });

  it('removes the layers that fade out under a black pressed mid-fade, and stops their videos', async () => {
    await mount();
    await video('/a.webm');
    await advance(500);
    const [a] = videos();
    // Two projections and black within 60 ms: b rises over a, c is still waiting when black comes.
    await video('/b.webm');
    await advance(20);
    const [, b] = videos();
    await project({ path: '/c.webm', kind: 'video' });
    await advance(10);
    const [, , c] = videos();
    await black();
    await advance(1000);
    expect(videos()).toEqual([c]);
    for (const gone of [a, b]) {
      expect(gone.paused).toBe(true);
      expect(gone.hasAttribute('src')).toBe(false);
    }
    expect(c.paused).toBe(true);
    // Under the overlay nothing rises: c came in too late.
    await dispatch(c, 'loadeddata');
    await advance(100);
    expect(drawn()).toEqual([[url('/c.webm'), '0']]);
    expect(overlay().style.opacity).toBe('1');

    // The next picture replaces the one that never rose, and the overlay fades out with it.
    await image('/d.png');
    await advance(16);
    expect(drawn()).toEqual([[url('/d.png'), '1']]);
    expect(overlay().style.opacity).toBe('0');
  });

  it.each([
    ['no path', { path: null, kind: 'image' as const }],
    ['an empty path', { path: '', kind: 'video' as const }],
    ['no kind', { path: '/notes.txt', kind: null }],
  ])('drops every layer at once on a projection with %s', async (_, fields) => {
    await mount();
    await video('/clip.mp4');
    await advance(16);
    await black();
    await project(fields);
    expect(layers()).toEqual([]);
    expect(overlay().style.opacity).toBe('0');
    // No video is current any more: the reports stop and playback commands are dropped.
    const before = reports().length;
    await command({ type: 'play' });
    await advance(1000);
    expect(reports().length).toBe(before);
  });

  it('answers mute and loop without a video and drops every other command', async () => {
    await mount();
    for (const dropped of [
      { type: 'play' },
      { type: 'pause' },
      { type: 'toggle' },
      { type: 'seek', seconds: 2 },
      { type: 'replay' },
    ] as PlaybackCommand[]) {
      await command(dropped);
    }
    await advance(1000);
    expect(reports()).toEqual([]);

    await command({ type: 'mute', muted: true });
    await advance(49);
    expect(reports()).toEqual([]);
    await advance(1);
    expect(reports()).toEqual([state({ muted: true })]);

    await command({ type: 'loop', loop: true });
    await advance(50);
    expect(reports()).toEqual([state({ muted: true }), state({ muted: true, loop: true })]);
  });

  it.each([
    ['play on a paused video', { paused: true }, { type: 'play' }, { paused: false }],
    [
      'play on an ended video',
      { paused: true, ended: true, currentTime: 9 },
      { type: 'play' },
      { paused: false, currentTime: 0 },
    ],
    ['pause', {}, { type: 'pause' }, { paused: true }],
    ['toggle on a playing video', {}, { type: 'toggle' }, { paused: true }],
    ['toggle on a paused video', { paused: true }, { type: 'toggle' }, { paused: false }],
    ['toggle on an ended video', { paused: false, ended: true }, { type: 'toggle' }, { paused: false, ended: false }],
    ['seek', { currentTime: 1 }, { type: 'seek', seconds: 4.2 }, { currentTime: 4.2, paused: false }],
    ['replay', { paused: true, currentTime: 7 }, { type: 'replay' }, { currentTime: 0, paused: false }],
  ] as const)('applies %s to the current video and reports 50 ms later', async (_, start, payload, end) => {
    await mount();
    await video('/clip.webm');
    const clip = videos()[0];
    Object.assign(media(clip), { duration: 10 }, start);
    await advance(100); // well away from a regular report
    await command(payload as PlaybackCommand);
    expect(media(clip)).toMatchObject(end);
    await advance(50);
    const fake = media(clip);
    expect(reports()).toEqual([
      state({
        playing: !fake.paused && !fake.ended,
        currentTime: fake.currentTime,
        duration: 10,
        ended: fake.ended,
      }),
    ]);
  });

  it('ignores a start that the video refuses', async () => {
    await mount();
    await video('/clip.webm');
    media(videos()[0]).paused = true;
    calls.play.mockImplementation(() => Promise.reject(new DOMException('not allowed', 'NotAllowedError')));
    await command({ type: 'play' });
    await advance(50);
    expect(reports()).toEqual([state()]);
  });

  it('reports play, pause and ended events of every video as the current video with overrides', async () => {
    await mount();
    await video('/old.webm');
    await advance(16);
    await video('/new.webm');
    const [older, current] = videos();
    Object.assign(media(current), { currentTime: 1.5, duration: 20, paused: true });

    await dispatch(older, 'play');
    await dispatch(current, 'pause');
    await dispatch(older, 'ended');
    expect(reports()).toEqual([
      state({ playing: true, currentTime: 1.5, duration: 20 }),
      state({ playing: false, currentTime: 1.5, duration: 20 }),
      state({ playing: false, ended: true, currentTime: 1.5, duration: 20 }),
    ]);
  });

  it('reports an ended video only while loop is off, and plays every video looped after loop', async () => {
    await mount();
    await video('/clip.webm');
    const first = videos()[0];
    Object.assign(media(first), { paused: true, ended: true, currentTime: 10, duration: 10 });
    await dispatch(first, 'ended');
    expect(reports()).toEqual([state({ ended: true, currentTime: 10, duration: 10 })]);
    expect(first.loop).toBe(false);

    await command({ type: 'loop', loop: true });
    expect(first.loop).toBe(true);
    await advance(50);
    const before = reports().length;
    await dispatch(first, 'ended');
    expect(reports().length).toBe(before);

    // Loop and muted last across projections, black ones included.
    await command({ type: 'mute', muted: true });
    expect(first.muted).toBe(true);
    await black();
    await video('/next.webm');
    const next = videos().at(-1)!;
    expect(next).not.toBe(first);
    expect([next.loop, next.muted]).toEqual([true, true]);
  });

  it('switches every fade to immediate with transitionMs 0 and still cleans up after 100 ms', async () => {
    await mount();
    await image('/a.png');
    await advance(500);
    await image('/b.png', { transitionMs: 0 });
    for (const element of [overlay(), ...layers()]) expect(element.style.transition).toBe('opacity 0ms ease');
    await advance(99);
    expect(layers()).toHaveLength(2);
    await advance(1);
    expect(drawn()).toEqual([[url('/b.png'), '1']]);
  });

  it('draws a negative transitionMs as an immediate fade and cleans up after 100 ms', async () => {
    await mount();
    await image('/a.png');
    await advance(500);
    await image('/b.png', { transitionMs: -300 });
    expect(layers()[1].style.transition).toBe('opacity 0ms ease');
    await advance(100);
    expect(layers()).toHaveLength(1);
  });

  it('switches the fit of every layer on a re-send after a scale-mode change, restarting only the new video', async () => {
    await mount();
    await video('/clip.webm');
    await advance(500);
    const original = videos()[0];
    expect(original.className).toBe('h-full w-full object-contain');
    expect([original.autoplay, original.muted, original.loop]).toEqual([true, false, false]);

    await video('/clip.webm', { scaleMode: 'fill' });
    await advance(16);
    const [older, fresh] = videos();
    expect(older).toBe(original); // a redraw keeps the element and so its playback
    expect(fresh).not.toBe(original);
    expect(videos().map((v) => v.className)).toEqual(['h-full w-full object-cover', 'h-full w-full object-cover']);

    await image('/a.png', { scaleMode: 'stretch' });
    expect(container.querySelector('img')!.className).toBe('h-full w-full object-contain');
    expect(videos().map((v) => v.className)).toEqual(['h-full w-full object-contain', 'h-full w-full object-contain']);
  });

  it('keeps a redraw from touching the video elements or the pending fade', async () => {
    await mount();
    await video('/clip.webm');
    const element = videos()[0];
    await command({ type: 'mute', muted: true });
    expect(element.muted).toBe(true);
    await advance(16);
    expect(videos()[0]).toBe(element);
    expect(drawn()[0][1]).toBe('1');
    expect(calls.load).not.toHaveBeenCalled();
  });

  it('sends the regular reports only while a video is current, also under black', async () => {
    await mount();
    await image('/a.png');
    await advance(1000);
    expect(reports()).toEqual([]);

    await video('/clip.webm');
    Object.assign(media(videos()[0]), { currentTime: 2, duration: Infinity });
    await advance(1000);
    expect(reports()).toEqual(Array(4).fill(state({ playing: true, currentTime: 2 })));

    await black();
    media(videos()[0]).paused = true;
    await advance(1000);
    expect(reports()).toHaveLength(4 + 1 + 4);

    // An image makes no video current; the paused video under the overlay goes at once.
    await image('/b.png');
    expect(videos()).toEqual([]);
    await advance(1000);
    expect(reports()).toHaveLength(9);
    expect(videos()).toEqual([]);

    // Without black in between, the older video plays on while it fades out, until its layer goes.
    await video('/clip.webm');
    await advance(500);
    const pauses = calls.pause.mock.calls.length;
    await image('/c.png');
    await advance(16);
    expect(videos()).toHaveLength(1);
    expect(calls.pause.mock.calls.length).toBe(pauses);
    await advance(450);
    expect(videos()).toEqual([]);
  });

  it('stops a removed video and lets its file go without reporting its pause', async () => {
    await mount();
    await video('/a.webm');
    await advance(16);
    await video('/b.webm');
    const [older, current] = videos();
    calls.pause.mockImplementation(function (this: HTMLMediaElement) {
      media(this).paused = true;
      this.dispatchEvent(new Event('pause'));
    });
    Object.assign(media(current), { duration: 5 });
    await advance(450);
    expect(videos()).toEqual([current]);
    expect(calls.pause.mock.contexts).toEqual([older]);
    expect(older.hasAttribute('src')).toBe(false);
    expect(calls.load.mock.contexts).toEqual([older]);
    expect(reports()).toEqual([state({ playing: true, duration: 5 })]); // only the 250 ms tick
  });

  it('replaces a layer whose request id repeats after the console started again', async () => {
    await mount();
    await image('/a.png', { requestId: 1 });
    await advance(500);
    await video('/b.webm', { requestId: 1 });
    await advance(16);
    expect(drawn()).toEqual([
      [url('/a.png'), '1'],
      [url('/b.webm'), '1'],
    ]);
    await advance(500);
    expect(drawn()).toEqual([[url('/b.webm'), '1']]);
    await command({ type: 'pause' });
    expect(calls.pause.mock.contexts).toEqual([videos()[0]]);
  });

  it('stops its listeners, pending timers and reports when it goes', async () => {
    const view = await mount();
    await video('/a.webm');
    await view.unmount();
    expect(host.bus.listenerCount('projection-update')).toBe(0);
    expect(host.bus.listenerCount('playback-command')).toBe(0);
    const before = reports().length;
    await advance(2000);
    expect(reports().length).toBe(before);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stops a listener whose registration completes after the component went', async () => {
    let finish!: () => void;
    const registered = new Promise<void>((resolve) => (finish = resolve));
    const slow: Host = {
      ...host,
      emit: host.emit.bind(host),
      invoke: host.invoke.bind(host),
      localFilePrefix: () => prefix,
      listen: async <T,>(event: string, handler: (payload: T) => void): Promise<Unlisten> => {
        await registered;
        return host.listen(event, handler);
      },
    };
    const view = render(<OutputWindow host={slow} />);
    view.unmount();
    finish();
    for (let hop = 0; hop < 10; hop++) await Promise.resolve();
    expect(host.bus.listenerCount('projection-update')).toBe(0);
    expect(host.bus.listenerCount('playback-command')).toBe(0);
  });
});
