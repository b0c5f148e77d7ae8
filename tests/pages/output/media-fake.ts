// happy-dom's media elements do not play. This fake gives every media element a playback
// state of its own that tests set directly, and records the calls of play, pause and load;
// media events are dispatched by the tests themselves.
import { vi } from 'vitest';

export interface MediaFake {
  paused: boolean;
  ended: boolean;
  duration: number;
  currentTime: number;
}

const fakes = new WeakMap<HTMLMediaElement, MediaFake>();

export function media(element: HTMLMediaElement): MediaFake {
  let fake = fakes.get(element);
  if (!fake) {
    // An autoplaying element has started by the time a test looks at it; its length is unknown.
    fake = { paused: !element.autoplay, ended: false, duration: NaN, currentTime: 0 };
    fakes.set(element, fake);
  }
  return fake;
}

export function installMediaFake() {
  const proto = HTMLMediaElement.prototype;
  const calls = {
    play: vi.spyOn(proto, 'play').mockImplementation(function (this: HTMLMediaElement) {
      const fake = media(this);
      if (fake.ended) fake.currentTime = 0;
      fake.paused = false;
      fake.ended = false;
      return Promise.resolve();
    }),
    pause: vi.spyOn(proto, 'pause').mockImplementation(function (this: HTMLMediaElement) {
      media(this).paused = true;
    }),
    load: vi.spyOn(proto, 'load').mockImplementation(() => {}),
  };
  vi.spyOn(proto, 'paused', 'get').mockImplementation(function (this: HTMLMediaElement) {
    return media(this).paused;
  });
  vi.spyOn(proto, 'ended', 'get').mockImplementation(function (this: HTMLMediaElement) {
    return media(this).ended;
  });
  vi.spyOn(proto, 'duration', 'get').mockImplementation(function (this: HTMLMediaElement) {
    return media(this).duration;
  });
  vi.spyOn(proto, 'currentTime', 'get').mockImplementation(function (this: HTMLMediaElement) {
    return media(this).currentTime;
  });
  vi.spyOn(proto, 'currentTime', 'set').mockImplementation(function (this: HTMLMediaElement, value: number) {
    media(this).currentTime = value;
  });
  return calls;
}
