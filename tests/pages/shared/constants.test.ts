import { describe, expect, it } from 'vitest';
import {
  defaultFolders,
  defaultSettings,
  eventNames,
  imageExtensions,
  videoExtensions,
} from '../../../pages/shared/constants';

describe('page constants', () => {
  it('knows exactly the image and video extensions, in lower case and apart', () => {
    expect([...imageExtensions]).toEqual(['.jpg', '.jpeg', '.png', '.webp', '.gif', '.bmp']);
    expect([...videoExtensions]).toEqual(['.mp4', '.webm', '.mov']);
    for (const extension of imageExtensions) expect(videoExtensions.has(extension)).toBe(false);
    for (const other of ['.jpe', '.tif', '.svg', '.mkv', '.avi', '.m4v']) {
      expect(imageExtensions.has(other) || videoExtensions.has(other)).toBe(false);
    }
  });

  it('fixes two absolute default folders at build time', () => {
    expect(defaultFolders).toHaveLength(2);
    for (const folder of defaultFolders) expect(folder.startsWith('/')).toBe(true);
    expect(() => (defaultFolders as string[]).push('/x')).toThrow();
  });

  it('gives default settings whose folders are a copy of every default folder', () => {
    expect(defaultSettings).toEqual({
      folders: [...defaultFolders],
      outputDisplayName: null,
      transitionMs: 400,
      scaleMode: 'fit',
      playlist: [],
    });
    expect(defaultSettings.folders).not.toBe(defaultFolders);
    expect(Object.keys(defaultSettings)).toEqual([
      'folders',
      'outputDisplayName',
      'transitionMs',
      'scaleMode',
      'playlist',
    ]);
    expect(() => {
      (defaultSettings as { transitionMs: number }).transitionMs = 0;
    }).toThrow();
  });

  it('names the three window events', () => {
    expect(eventNames).toEqual({
      projection: 'projection-update',
      playbackCommand: 'playback-command',
      playbackState: 'playback-state',
    });
  });
});
