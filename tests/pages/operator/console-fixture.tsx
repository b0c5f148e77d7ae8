// Starting the whole console over the fake host, and reading what it sent, for the tests of
// the console's actions.
import { cleanup, render, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, expect, vi } from 'vitest';
import { OperatorWindow } from '../../../pages/operator/OperatorWindow';
import { eventNames } from '../../../pages/shared/constants';
import { defaultPlaybackState } from '../../../pages/shared/playback';
import type { PlaybackState, ProjectionState } from '../../../pages/shared/types';
import { ConsoleHost } from '../support/console-host';

export const show = '/media/show';

export function storedRecord(overrides: Record<string, unknown> = {}) {
  return {
    settings: {
      folders: [show],
      outputDisplayName: null,
      transitionMs: 400,
      scaleMode: 'fit',
      playlist: [],
      ...overrides,
    },
  };
}

/** A host with `show` holding the named files (in listing order) and the given record. */
export function consoleHost(files: string[] = ['a.png', 'b.png', 'c.mp4'], overrides: Record<string, unknown> = {}) {
  const host = new ConsoleHost().seedStore(storedRecord(overrides)).addDir(show);
  files.forEach((name, index) => host.addFile(`${show}/${name}`, index + 1));
  return host;
}

/**
 * Keeps the failures that the console logs off the test output and answers the record of
 * them, emptied before every test; after each test the page is unmounted and spies restored.
 */
export function quietConsole() {
  const consoleError = vi.fn();
  beforeEach(() => {
    consoleError.mockClear();
    vi.spyOn(console, 'error').mockImplementation(consoleError);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });
  return consoleError;
}

/** The preview box under "Now showing". */
export const previewBox = () => document.querySelector<HTMLElement>('.aspect-video.rounded-lg.bg-black')!;

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Mounts the console and waits for the whole start-up sequence to have run. */
export async function startConsole(host: ConsoleHost) {
  const view = render(<OperatorWindow host={host} />);
  await waitFor(() => expect(host.callsOf('place_output_window').length).toBe(1));
  await settle();
  return view;
}

export function projections(host: ConsoleHost): ProjectionState[] {
  return host.bus.emitted.filter((e) => e.event === eventNames.projection).map((e) => e.payload as ProjectionState);
}

export function playbackCommands(host: ConsoleHost): unknown[] {
  return host.bus.emitted.filter((e) => e.event === eventNames.playbackCommand).map((e) => e.payload);
}

export function lastProjection(host: ConsoleHost): ProjectionState | undefined {
  return projections(host).at(-1);
}

/** Sends a report as the output window would. */
export function report(host: ConsoleHost, state: Partial<PlaybackState>) {
  host.bus.emit(eventNames.playbackState, { ...defaultPlaybackState(), ...state });
}
