import { describe, expect, it } from 'vitest';
import { dialog, fs, Store } from '../../../pages/shared/services';
import { FakeHost } from '../support/fake-host';

describe('service bindings', () => {
  it('send the wire arguments the host services read', async () => {
    const host = new FakeHost()
      .handle('fs.read_file', () => [0, 255])
      .handle('fs.next_lines', () => ({ lines: ['a'], done: true }))
      .handle('fs.mkdir', () => null)
      .handle('dialog.message', () => true)
      .handle('dialog.open', () => '/picked');

    expect(await fs.readFile(host, '/f')).toEqual(Uint8Array.from([0, 255]));
    expect(await fs.nextLines(host, 3)).toEqual({ lines: ['a'], done: true });
    await fs.nextLines(host, 3, 10);
    await fs.mkdir(host, '/d', { recursive: true });
    expect(await dialog.ask(host, 'Sure?', { buttons: 'Ok' } as never)).toBe(true);
    expect(await dialog.open(host, { title: 'Pick', directory: true, multiple: false })).toBe('/picked');

    expect(host.calls).toEqual([
      { command: 'fs.read_file', args: { path: '/f' } },
      { command: 'fs.next_lines', args: { rid: 3 } },
      { command: 'fs.next_lines', args: { rid: 3, count: 10 } },
      { command: 'fs.mkdir', args: { path: '/d', recursive: true } },
      // A question always asks yes or no, whatever else the caller passed.
      { command: 'dialog.message', args: { message: 'Sure?', buttons: 'YesNo' } },
      { command: 'dialog.open', args: { title: 'Pick', directory: true, multiple: false } },
    ]);
  });

  it('read a store answer of value and presence', async () => {
    const data = new Map<string, unknown>([['nothing', null]]);
    const host = new FakeHost()
      .handle('store.load', () => 4)
      .handle('store.get_store', ({ path }) => (path === 'settings.json' ? 4 : null))
      .handle('store.get', ({ key }) => [data.get(String(key)) ?? null, data.has(String(key))])
      .handle('store.set', ({ key, value }) => void data.set(String(key), value))
      .handle('store.entries', () => [...data.entries()]);

    const store = await Store.load(host, 'settings.json', { a: 1 });
    expect(host.callsOf('store.load')).toEqual([{ path: 'settings.json', defaults: { a: 1 } }]);
    expect(await store.get('nothing')).toBeNull(); // a stored null is there
    expect(await store.get('absent')).toBeUndefined();
    await store.set('gone', undefined); // undefined has no JSON form: it goes as null
    expect(host.callsOf('store.set')).toEqual([{ rid: 4, key: 'gone', value: null }]);
    expect(await store.entries()).toEqual([
      ['nothing', null],
      ['gone', null],
    ]);
    expect((await Store.find(host, 'settings.json'))?.rid).toBe(4);
    expect(await Store.find(host, 'other.json')).toBeNull();
  });
});
