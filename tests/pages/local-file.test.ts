import { describe, expect, it } from 'vitest';
import { nativeHost } from '../../pages/shared/bridge';
import { localFileUrl } from '../../pages/shared/local-file';
import { FakeHost } from './support/fake-host';

const prefix = 'http://127.0.0.1:40123/00112233445566778899aabbccddeeff/';

describe('localFileUrl', () => {
  const host = new FakeHost(undefined, prefix);

  it.each([
    ['/home/ana/Pictures/a.jpg', '%2Fhome%2Fana%2FPictures%2Fa.jpg'],
    ['/m/with space.png', '%2Fm%2Fwith%20space.png'],
    ['/m/take #2.mp4', '%2Fm%2Ftake%20%232.mp4'],
    ['/m/100%.webm', '%2Fm%2F100%25.webm'],
    ['/m/%41.gif', '%2Fm%2F%2541.gif'],
    ['/m/a?b&c=d+e.png', '%2Fm%2Fa%3Fb%26c%3Dd%2Be.png'],
    ['C:\\Media\\Clip.MOV', 'C%3A%5CMedia%5CClip.MOV'],
    ['/m/café 日本.jpg', '%2Fm%2Fcaf%C3%A9%20%E6%97%A5%E6%9C%AC.jpg'],
    ['/m/😀.png', '%2Fm%2F%F0%9F%98%80.png'],
    ["/m/-_.!~*'().bmp", "%2Fm%2F-_.!~*'().bmp"],
    ['/m/a..b/../c.png', '%2Fm%2Fa..b%2F..%2Fc.png'],
  ])('encodes %s as one URL component', (path, encoded) => {
    expect(localFileUrl(host, path)).toBe(prefix + encoded);
  });

  it("leaves only ASCII letters, digits and - _ . ! ~ * ' ( ) unencoded", () => {
    const every = Array.from({ length: 128 }, (_, code) => String.fromCharCode(code)).join('');
    const tail = localFileUrl(host, every).slice(prefix.length);
    const plain = tail.replace(/%[0-9A-F]{2}/g, '');
    expect(plain).toBe("!'()*-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~");
    expect(decodeURIComponent(tail)).toBe(every);
  });

  it('makes a URL whose path holds the file path after the prefix', () => {
    const url = new URL(localFileUrl(host, '/m/x #1.png'));
    expect(url.hash).toBe('');
    expect(url.search).toBe('');
    expect(decodeURIComponent(url.pathname.split('/')[2])).toBe('/m/x #1.png');
  });

  it('reads the prefix that the host injects into the page', () => {
    window.__LUMACAST__ = { ...window.__LUMACAST__, localFilePrefix: prefix };
    expect(localFileUrl(nativeHost, '/m/a b.png')).toBe(`${prefix}%2Fm%2Fa%20b.png`);
  });
});
