import { describe, expect, it } from 'vitest';
import { baseName, fileExtension, formatTime, joinPath, mediaKind, parentDir } from '../../../pages/shared/paths';

const helpers = { fileExtension, mediaKind, baseName, parentDir, joinPath, formatTime } as const;

type Case = {
  [K in keyof typeof helpers]: [K, Parameters<(typeof helpers)[K]>, ReturnType<(typeof helpers)[K]>];
}[keyof typeof helpers];

const cases: Case[] = [
  ['fileExtension', ['C:\\Media\\Song.MP4'], '.mp4'],
  ['fileExtension', ['clip.tar.gz'], '.gz'],
  ['fileExtension', ['README'], ''],
  ['fileExtension', ['photo.'], '.'],
  ['fileExtension', ['.png'], '.png'],
  // The last dot of the whole text counts, even in a folder name.
  ['fileExtension', ['/home/u/v1.2/notes'], '.2/notes'],
  // Plain Unicode lower-casing, not a locale's: "İ" lower-cases to "i̇" everywhere.
  ['fileExtension', ['A.JPİ'], '.jpi̇'],
  ['mediaKind', ['C:\\Media\\A.JPEG'], 'image'],
  ['mediaKind', ['C:\\Media\\talk.MOV'], 'video'],
  ['mediaKind', ['C:\\Media\\talk.mkv'], null],
  ['mediaKind', ['photo.'], null],
  ['mediaKind', ['.png'], 'image'],
  ['mediaKind', ['/home/u/v1.2/notes'], null],
  ['baseName', ['C:\\Media\\a.jpg'], 'a.jpg'],
  ['baseName', ['C:/Media/sub\\b.png'], 'b.png'],
  ['baseName', ['C:\\Media\\'], 'C:\\Media\\'],
  ['baseName', [''], ''],
  ['baseName', ['a.jpg'], 'a.jpg'],
  ['parentDir', ['C:\\Media\\Sub'], 'C:\\Media'],
  ['parentDir', ['C:\\Media\\Sub\\'], 'C:\\Media'],
  ['parentDir', ['C:\\Media'], null],
  ['parentDir', ['C:\\'], null],
  ['parentDir', ['/home/user/pics'], '/home/user'],
  ['parentDir', ['/home/user/pics//'], '/home/user'],
  ['parentDir', ['/home'], null],
  ['parentDir', ['/'], null],
  ['parentDir', ['C:/Media'], 'C:'],
  ['parentDir', ['Media'], null],
  // A backslash anywhere makes it the backslash form, forward slashes and all.
  ['parentDir', ['C:/Media/Sub\\x'], 'C:/Media/Sub'],
  ['joinPath', ['C:\\Media', 'a.jpg'], 'C:\\Media\\a.jpg'],
  ['joinPath', ['C:\\', 'Media'], 'C:\\Media'],
  ['joinPath', ['/home/u', 'x'], '/home/u/x'],
  ['joinPath', ['/home/u/', 'x'], '/home/u/x'],
  ['joinPath', ['', 'x'], '/x'],
  ['joinPath', ['C:/Media\\Sub', '..'], 'C:/Media\\Sub\\..'],
  ['formatTime', [0], '0:00'],
  ['formatTime', [5.9], '0:05'],
  ['formatTime', [65], '1:05'],
  ['formatTime', [7200], '120:00'],
  ['formatTime', [NaN], '0:00'],
  ['formatTime', [Infinity], '0:00'],
  ['formatTime', [-1], '0:00'],
];

describe('path and time helpers', () => {
  it.each(cases)('%s(%j) gives %j', (helper, args, expected) => {
    const call = helpers[helper] as (...values: unknown[]) => unknown;
    expect(call(...args)).toBe(expected);
  });
});
