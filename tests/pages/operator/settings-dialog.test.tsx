import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { SettingsDialog } from '../../../pages/operator/components/SettingsDialog';
import { defaultSettings } from '../../../pages/shared/constants';
import type { Settings } from '../../../pages/shared/types';
import { ConsoleHost, twoDisplays } from '../support/console-host';
import { consoleHost, projections, quietConsole, settle, show, startConsole } from './console-fixture';

quietConsole();

const confirmText = 'Clear all settings and restore defaults? This cannot be undone.';

/** The dialog alone, with every action a spy. */
function renderDialog(settings: Partial<Settings> = {}, host = new ConsoleHost()) {
  const actions = {
    onClose: vi.fn(),
    onRemoveFolder: vi.fn(),
    onAddFolder: vi.fn(),
    onClearAll: vi.fn(),
    onSelectDisplay: vi.fn(),
    onTransitionChange: vi.fn(),
    onScaleChange: vi.fn(),
    onRefreshDisplays: vi.fn(),
    onReposition: vi.fn(),
  };
  render(
    <SettingsDialog
      host={host}
      settings={{ ...defaultSettings, folders: ['/media/show', 'C:\\'], ...settings }}
      displays={twoDisplays}
      placeInfo={null}
      {...actions}
    />,
  );
  return { actions, host };
}

describe('SettingsDialog', () => {
  it('draws the folders, the display options and the sections with their classes', () => {
    const { actions } = renderDialog({ outputDisplayName: 'DUMMY1' });
    expect(document.querySelector('.fixed.inset-0')!.className).toBe(
      'fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4',
    );
    const options = Array.from(document.querySelectorAll('option')).map((o) => [o.value, o.textContent]);
    expect(options.slice(0, 3)).toEqual([
      ['', 'Auto (non-primary)'],
      ['DUMMY0', 'DUMMY0 (primary) — 1920×1080'],
      ['DUMMY1', 'DUMMY1 — 1280×1024'],
    ]);
    expect(screen.getByDisplayValue('DUMMY1 — 1280×1024')).toBeTruthy();
    for (const heading of ['Folders', 'Output display', 'Transition']) {
      expect(screen.getByText(heading).className).toBe('mb-2 text-sm font-semibold text-zinc-300');
    }
    expect(screen.getByText('Clear all settings data').className).toBe('mb-1 text-sm font-semibold text-red-300');
    // A drive root's base name is the whole path.
    expect(screen.getAllByText('C:\\')).toHaveLength(2);
    fireEvent.click(screen.getAllByText('Remove')[1]);
    fireEvent.click(screen.getByText('Add folder'));
    fireEvent.change(screen.getByDisplayValue('DUMMY1 — 1280×1024'), { target: { value: '' } });
    fireEvent.change(screen.getByDisplayValue('Fit (letterbox)'), { target: { value: 'fill' } });
    fireEvent.click(document.querySelector('.rounded.p-1.hover\\:bg-zinc-800')!);
    expect(actions.onRemoveFolder).toHaveBeenCalledWith('C:\\');
    expect(actions.onAddFolder).toHaveBeenCalledTimes(1);
    expect(actions.onSelectDisplay).toHaveBeenCalledWith(null);
    expect(actions.onScaleChange).toHaveBeenCalledWith('fill');
    expect(actions.onClose).toHaveBeenCalledTimes(1);
  });

  it('shows "No folders added." without folders, and a backdrop click closes nothing', () => {
    const { actions } = renderDialog({ folders: [] });
    expect(screen.getByText('No folders added.').className).toBe('text-sm text-zinc-500');
    fireEvent.click(document.querySelector('.fixed.inset-0')!);
    expect(actions.onClose).not.toHaveBeenCalled();
  });

  it.each([
    ['', 0],
    ['2500', 2500],
    ['-50', -50],
    ['abc', 0],
  ])('reads duration content %j as %d', (text, value) => {
    const { actions } = renderDialog();
    fireEvent.input(screen.getByDisplayValue('400'), { target: { value: text } });
    expect(actions.onTransitionChange).toHaveBeenCalledWith(value);
  });

  it.each([
    ['no', [false], 0],
    ['a closed dialog', [], 0],
    ['yes', [true], 1],
  ])('clears only on a yes: %s', async (_case, answers, clears) => {
    const host = new ConsoleHost();
    host.messageAnswers.push(...answers);
    const { actions } = renderDialog({}, host);
    fireEvent.click(screen.getByText('Clear all settings'));
    await settle();
    expect(host.callsOf('dialog.message')).toEqual([{ message: confirmText, buttons: 'YesNo' }]);
    expect(actions.onClearAll).toHaveBeenCalledTimes(clears);
  });

  it('counts a question that cannot be asked as a no', async () => {
    const host = new ConsoleHost().fail('dialog.message', 'dialog failed');
    const { actions } = renderDialog({}, host);
    fireEvent.click(screen.getByText('Clear all settings'));
    await settle();
    expect(actions.onClearAll).not.toHaveBeenCalled();
  });
});

describe('settings dialog in the console', () => {
  const saved = (host: ConsoleHost) => host.savedSettings() as Settings;

  // The engine draws a selector in the light system look unless it asks for the dark scheme,
  // and the console's light text is then unreadable on it.
  it('asks for the dark scheme on every selector, the folder view’s and the dialog’s alike', async () => {
    await startConsole(consoleHost());
    fireEvent.click(screen.getByText('Settings'));
    const selectors = Array.from(document.querySelectorAll('select'));
    expect(selectors).toHaveLength(4);
    for (const selector of selectors) expect(selector.classList.contains('scheme-dark')).toBe(true);
  });

  it('saves every change of the duration at once: 1, 10, 100, 1000, then 0 for an empty field', async () => {
    const host = consoleHost();
    await startConsole(host);
    fireEvent.click(screen.getByText('Settings'));
    const field = screen.getByDisplayValue('400') as HTMLInputElement;
    const savedValues: number[] = [];
    for (const text of ['1', '10', '100', '1000']) {
      fireEvent.input(field, { target: { value: text } });
      await waitFor(() => expect(saved(host).transitionMs).toBe(Number(text)));
      savedValues.push(saved(host).transitionMs as number);
    }
    expect(savedValues).toEqual([1, 10, 100, 1000]);
    fireEvent.input(field, { target: { value: '' } });
    await waitFor(() => expect(saved(host).transitionMs).toBe(0));
    expect(field.value).toBe('0');
  });

  it('clears on a yes: one default record, its first folder listed, automatic placement, dialog closed', async () => {
    const host = consoleHost(['a.png'], {
      outputDisplayName: 'DUMMY0',
      transitionMs: 0,
      playlist: [`${show}/a.png`],
    });
    await startConsole(host);
    fireEvent.dblClick(screen.getByText('a.png'));
    fireEvent.click(screen.getByText(/^Playlist \(/));
    fireEvent.click(screen.getByText('Settings'));
    host.messageAnswers.push(true);
    fireEvent.click(screen.getByText('Clear all settings'));
    await waitFor(() => expect(screen.queryByText('Clear all settings data')).toBeNull());
    expect(host.disk.get('settings.json')).toEqual({
      settings: { ...defaultSettings, folders: [...defaultSettings.folders], playlist: [] },
    });
    expect(host.callsOf('place_output_window').at(-1)).toEqual({ displayName: null });
    expect(host.callsOf('fs.read_dir').at(-1)).toEqual({ path: defaultSettings.folders[0] });
    // The playlist view stays on show and is empty now; nothing went to the output window.
    expect(screen.getByText('Select a file and click “Add to playlist”.')).toBeTruthy();
    expect(screen.getByText('Playlist (0)')).toBeTruthy();
    expect(projections(host)).toHaveLength(1);
    // The next projection uses the defaults.
    fireEvent.keyDown(document.body, { key: 'Enter' });
    await settle();
    expect(projections(host)[1]).toMatchObject({ path: `${show}/a.png`, transitionMs: 400, scaleMode: 'fit' });
  });

  it('stays open with the page unchanged when the clearing fails', async () => {
    const host = consoleHost(['a.png'], { transitionMs: 0 });
    await startConsole(host);
    fireEvent.click(screen.getByText('Settings'));
    host.fail('store.clear');
    host.messageAnswers.push(true);
    fireEvent.click(screen.getByText('Clear all settings'));
    await settle();
    await settle();
    expect(screen.getByText('Clear all settings data')).toBeTruthy();
    expect(screen.getByDisplayValue('0')).toBeTruthy();
    expect(host.callsOf('place_output_window')).toHaveLength(1);
  });
});
