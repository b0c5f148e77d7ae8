import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { nativeHost } from '../../../pages/shared/bridge';
import type { Host } from '../../../pages/shared/host';
import { FakeHost } from '../support/fake-host';

// WebKit's side of the bridge as the host's answers reach a page: the JSON text of the value,
// or a rejection with an `Error` whose message is the host's error text.
function fakeChannel(answer: (message: string) => string) {
  const posted: string[] = [];
  window.webkit = {
    messageHandlers: {
      lumacast: {
        postMessage(message: string) {
          posted.push(message);
          try {
            return Promise.resolve(answer(message));
          } catch (error) {
            return Promise.reject(error);
          }
        },
      },
    },
  };
  return posted;
}

describe('nativeHost', () => {
  beforeEach(() => {
    delete window.webkit;
  });
  afterEach(() => {
    delete window.webkit;
  });

  it('rejects a failed call with the error text itself', async () => {
    fakeChannel(() => {
      throw new Error('Target monitor not found');
    });
    await expect(nativeHost.invoke('place_output_window', { displayName: 'X' })).rejects.toBe(
      'Target monitor not found',
    );
    await expect(nativeHost.emit('e', 1)).rejects.toBe('Target monitor not found');
    await expect(nativeHost.listen('e', () => {})).rejects.toBe('Target monitor not found');
  });

  it('rejects with text when the call cannot go out', async () => {
    await expect(nativeHost.invoke('list_displays')).rejects.toBe('the host is not reachable from this page');
    const posted = fakeChannel(() => 'null');
    const cycle: Record<string, unknown> = {};
    cycle.self = cycle;
    await expect(nativeHost.invoke('fs.stat', cycle)).rejects.toBe('the arguments of fs.stat cannot be sent as JSON');
    expect(posted).toEqual([]);
  });

  it('sends each call as JSON text, so objects keep the order of their members', async () => {
    const posted = fakeChannel(() => 'null');
    const payload = { path: '/m/a.png', kind: 'image', black: false, nested: { z: 1, a: [{ y: 2, b: 3 }] } };
    await nativeHost.emit('projection-update', payload);
    expect(await nativeHost.invoke('path_exists', { path: '/m' })).toBeNull();
    expect(posted).toEqual([
      '{"cmd":"event.emit","args":{"event":"projection-update","payload":' +
        '{"path":"/m/a.png","kind":"image","black":false,"nested":{"z":1,"a":[{"y":2,"b":3}]}}}}',
      '{"cmd":"path_exists","args":{"path":"/m"}}',
    ]);
  });

  it("resolves with the value that the host's JSON text describes, members in their order", async () => {
    const answers: [string, unknown][] = [
      ['null', null],
      ['true', true],
      ['"a \\"quoted\\" name"', 'a "quoted" name'],
      ['[{"name":"b.png"},{"name":"a.png"}]', [{ name: 'b.png' }, { name: 'a.png' }]],
      ['{"size":3,"mtime":null,"isFile":true}', { size: 3, mtime: null, isFile: true }],
    ];
    for (const [text, value] of answers) {
      fakeChannel(() => text);
      const answer = await nativeHost.invoke('fs.stat', { path: '/m/a.png' });
      expect(answer).toEqual(value);
      if (value && typeof value === 'object' && !Array.isArray(value))
        expect(Object.keys(answer as object)).toEqual(['size', 'mtime', 'isFile']);
    }
  });

  it("fails as the page tests' fake host does", async () => {
    const cycle: Record<string, unknown> = {};
    cycle.self = cycle;
    const outcomes = async (host: Host) =>
      Promise.all([
        host.invoke('list_displays').catch((reason: unknown) => reason),
        host.invoke('fs.stat', cycle).catch((reason: unknown) => reason),
        host.emit('e', { self: cycle }).catch((reason: unknown) => reason),
      ]);
    fakeChannel(() => {
      throw new Error('No monitors found');
    });
    const fake = new FakeHost().handle('list_displays', () => {
      throw new Error('No monitors found');
    });
    const real = await outcomes(nativeHost);
    expect(real).toEqual([
      'No monitors found',
      'the arguments of fs.stat cannot be sent as JSON',
      'the arguments of event.emit cannot be sent as JSON',
    ]);
    expect(await outcomes(fake)).toEqual(real);
  });
});
