import { describe, expect, it } from 'vitest';
import { dialog, fs, Store } from '../../../pages/shared/services';
import { FakeHost } from '../support/fake-host';

describe('service bindings', () => {
  it('send the wire arguments the host services read', async () => {
    const host = new FakeHost()
      .handle('fs.read_dir', () => [{ name: 'a.png', isDirectory: false, isFile: true, isSymlink: false }])
      .handle('fs.stat', () => ({ isDirectory: true, isFile: false, isSymlink: false, size: 0, mtime: null }))
      .handle('dialog.message', () => true)
      .handle('dialog.open', () => '/picked');

    expect(await fs.readDir(host, '/m')).toEqual([
      { name: 'a.png', isDirectory: false, isFile: true, isSymlink: false },
    ]);
    expect((await fs.stat(host, '/m/sub')).isDirectory).toBe(true);
    expect(await dialog.ask(host, 'Sure?', { buttons: 'Ok' } as never)).toBe(true);
    expect(await dialog.open(host, { title: 'Pick', directory: true, multiple: false })).toBe('/picked');

    expect(host.calls).toEqual([
      { command: 'fs.read_dir', args: { path: '/m' } },
      { command: 'fs.stat', args: { path: '/m/sub' } },
      // A question always asks yes or no, whatever else the caller passed.
      { command: 'dialog.message', args: { message: 'Sure?', buttons: 'YesNo' } },
      { command: 'dialog.open', args: { title: 'Pick', directory: true, multiple: false } },
    ]);
  });

  it('read a store answer of value and presence', async () => {
    const data = new Map<string, unknown>([['nothing', null]]);
    const host = new FakeHost()
      .handle('store.load', () => 4)
      .handle('store.get', ({ key }) => [data.get(String(key)) ?? null, data.has(String(key))])
      .handle('store.set', ({ key, value }) => void data.set(String(key), value))
      .handle('store.clear', () => void data.clear())
      .handle('store.save', () => null);

    const store = await Store.load(host, 'settings.json', { a: 1 });
    expect(host.callsOf('store.load')).toEqual([{ path: 'settings.json', defaults: { a: 1 } }]);
    expect(await store.get('nothing')).toBeNull(); // a stored null is there
    expect(await store.get('absent')).toBeUndefined();
    await store.set('gone', undefined); // undefined has no JSON form: it goes as null
    expect(host.callsOf('store.set')).toEqual([{ rid: 4, key: 'gone', value: null }]);
    expect(await store.get('gone')).toBeNull();
    await store.clear();
    await store.save();
    expect(await store.get('gone')).toBeUndefined();
    expect(host.callsOf('store.clear')).toEqual([{ rid: 4 }]);
    expect(host.callsOf('store.save')).toEqual([{ rid: 4 }]);
  });
});
