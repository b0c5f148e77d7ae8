import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { OperatorWindow } from '../../../pages/operator/OperatorWindow';
import { ConsoleHost } from '../support/console-host';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function storedRecord(overrides: Record<string, unknown> = {}) {
  return {
    settings: {
      folders: ['/media/show'],
      outputDisplayName: null,
      transitionMs: 400,
      scaleMode: 'fit',
      playlist: [],
      ...overrides,
    },
  };
}

describe('OperatorWindow', () => {
  it('shows "Loading…" until the settings are there, then the whole layout', async () => {
    const host = new ConsoleHost().seedStore(storedRecord()).addFile('/media/show/a.jpg', 1);
    render(<OperatorWindow host={host} />);
    expect(screen.getByText('Loading…')).toBeTruthy();
    await screen.findByText('a.jpg');
    expect(screen.getByText('Lumacast')).toBeTruthy();
    expect(screen.getByText('Now showing')).toBeTruthy();
    expect(screen.getByText('Playlist (0)')).toBeTruthy();
  });
});
