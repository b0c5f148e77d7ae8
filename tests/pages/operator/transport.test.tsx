import { describe, expect, it } from 'vitest';
import { act, fireEvent, screen } from '@testing-library/preact';
import { eventNames } from '../../../pages/shared/constants';
import { consoleHost, playbackCommands, quietConsole, report, settle, startConsole } from './console-fixture';

quietConsole();

const transport = () => document.querySelector('.ml-2.flex.items-center.gap-2.rounded-lg.bg-zinc-800');
const slider = () => transport()!.querySelector<HTMLInputElement>('input[type="range"]')!;
const loopBox = () => transport()!.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
const buttons = () => Array.from(transport()!.querySelectorAll('button'));
const timeText = () => transport()!.querySelector('.tabular-nums')!.textContent;

async function consoleWithVideo() {
  const host = consoleHost(['a.png', 'v.mp4']);
  await startConsole(host);
  fireEvent.dblClick(screen.getByText('v.mp4'));
  await settle();
  return host;
}

describe('video transport', () => {
  it('shows only while a video is projected and not black', async () => {
    const host = consoleHost(['a.png', 'v.mp4']);
    await startConsole(host);
    expect(transport()).toBeNull();
    fireEvent.dblClick(screen.getByText('v.mp4'));
    await settle();
    expect(transport()).not.toBeNull();
    fireEvent.click(screen.getByText('Black'));
    await settle();
    expect(transport()).toBeNull();
    fireEvent.dblClick(screen.getByText('v.mp4'));
    await settle();
    expect(transport()).not.toBeNull();
    fireEvent.dblClick(screen.getByText('a.png'));
    await settle();
    expect(transport()).toBeNull();
  });

  it('draws the default state before any report: a slider from 0 to 0 and "0:00 / 0:00"', async () => {
    await consoleWithVideo();
    expect(slider().max).toBe('0');
    expect(slider().step).toBe('0.1');
    expect(Number(slider().value)).toBe(0);
    expect(timeText()).toBe('0:00 / 0:00');
    expect(loopBox().checked).toBe(false);
  });

  it('sends play or pause by the last report, and replay', async () => {
    const host = await consoleWithVideo();
    const [playPause, replay] = buttons();
    fireEvent.click(playPause);
    act(() => report(host, { playing: true, currentTime: 65.4, duration: 125 }));
    expect(timeText()).toBe('1:05 / 2:05');
    fireEvent.click(playPause);
    fireEvent.click(replay);
    // An ended video reports not playing, so the button offers play again.
    act(() => report(host, { playing: false, ended: true, currentTime: 125, duration: 125 }));
    fireEvent.click(playPause);
    await settle();
    expect(playbackCommands(host)).toEqual([{ type: 'play' }, { type: 'pause' }, { type: 'replay' }, { type: 'play' }]);
  });

  it('seeks on every change and goes back to the reported position at once', async () => {
    const host = await consoleWithVideo();
    act(() => report(host, { currentTime: 10, duration: 60 }));
    fireEvent.input(slider(), { target: { value: '20.5' } });
    expect(Number(slider().value)).toBe(10);
    fireEvent.input(slider(), { target: { value: '30' } });
    expect(Number(slider().value)).toBe(10);
    act(() => report(host, { currentTime: 30, duration: 60 }));
    expect(Number(slider().value)).toBe(30);
    await settle();
    expect(playbackCommands(host)).toEqual([
      { type: 'seek', seconds: 20.5 },
      { type: 'seek', seconds: 30 },
    ]);
  });

  it('sends the opposite of the reported mute each time, and the box shows the reported loop', async () => {
    const host = await consoleWithVideo();
    const mute = buttons()[2];
    fireEvent.click(mute);
    fireEvent.click(mute);
    fireEvent.click(loopBox());
    expect(loopBox().checked).toBe(false);
    act(() => report(host, { muted: true, loop: true }));
    expect(loopBox().checked).toBe(true);
    fireEvent.click(mute);
    fireEvent.click(screen.getByText('Loop'));
    expect(loopBox().checked).toBe(true);
    await settle();
    expect(playbackCommands(host)).toEqual([
      { type: 'mute', muted: true },
      { type: 'mute', muted: true },
      { type: 'loop', loop: true },
      { type: 'mute', muted: false },
      { type: 'loop', loop: false },
    ]);
  });

  it('replaces the state whole on each report and keeps it across projections', async () => {
    const host = await consoleWithVideo();
    act(() => report(host, { loop: true, currentTime: 5, duration: 9 }));
    fireEvent.click(screen.getByText('Black'));
    await settle();
    fireEvent.dblClick(screen.getByText('v.mp4'));
    await settle();
    expect(loopBox().checked).toBe(true);
    expect(timeText()).toBe('0:05 / 0:09');
    act(() => report(host, { currentTime: -3, duration: Number.NaN }));
    expect(loopBox().checked).toBe(false);
    expect(timeText()).toBe('0:00 / 0:00');
  });

  it('subscribes once for the page and stops when the console is removed', async () => {
    const host = consoleHost();
    const view = await startConsole(host);
    expect(host.bus.listenerCount(eventNames.playbackState)).toBe(1);
    view.unmount();
    expect(host.bus.listenerCount(eventNames.playbackState)).toBe(0);
  });
});
