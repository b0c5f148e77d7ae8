import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { consoleHost, quietConsole, settle, startConsole } from './console-fixture';

const consoleError = quietConsole();

const badgeText = 'No second screen — using a window on this PC';
const noteText = 'Only one display detected. Output is a preview window on this PC.';
const savedName = (host: ReturnType<typeof consoleHost>) =>
  (host.savedSettings() as { outputDisplayName: string | null }).outputDisplayName;
const displaySelector = () => screen.getByDisplayValue(/^Auto|^DUMMY/) as HTMLSelectElement;

describe('output display choice', () => {
  it('lists the displays and places the output by the saved choice at start-up', async () => {
    const host = consoleHost([], { outputDisplayName: 'DUMMY1' });
    await startConsole(host);
    expect(host.callsOf('list_displays')).toEqual([{}]);
    expect(host.callsOf('place_output_window')).toEqual([{ displayName: 'DUMMY1' }]);
    expect(screen.queryByText(badgeText)).toBeNull();
  });

  it('shows the badge and the note with a single display', async () => {
    const host = consoleHost([]);
    host.displays = [{ name: 'DUMMY0', isPrimary: true, x: 0, y: 0, width: 1920, height: 1080 }];
    await startConsole(host);
    expect(screen.getByText(badgeText).className).toBe('rounded bg-amber-500/20 px-2 py-1 text-xs text-amber-300');
    fireEvent.click(screen.getByText('Settings'));
    expect(screen.getByText(noteText).className).toBe('mt-2 text-xs text-amber-300');
  });

  it('only logs a saved display that is absent at start-up: no notice, and the name stays saved', async () => {
    const host = consoleHost([], { outputDisplayName: 'HDMI-9' });
    host.displays = [{ name: 'DUMMY0', isPrimary: true, x: 0, y: 0, width: 1920, height: 1080 }];
    await startConsole(host);
    expect(consoleError).toHaveBeenCalledWith('Target monitor not found');
    expect(screen.queryByText(badgeText)).toBeNull();
    fireEvent.click(screen.getByText('Settings'));
    expect(screen.queryByText(noteText)).toBeNull();
    // The selector shows the automatic choice while the saved name is not in the list.
    expect(displaySelector().value).toBe('');
    expect(savedName(host)).toBe('HDMI-9');
  });

  it('saves a chosen display before placing, and keeps it when the placement fails', async () => {
    const host = consoleHost([]);
    await startConsole(host);
    fireEvent.click(screen.getByText('Settings'));
    host.fail('place_output_window', 'Output window not found');
    fireEvent.change(displaySelector(), { target: { value: 'DUMMY0' } });
    await waitFor(() => expect(host.callsOf('place_output_window')).toHaveLength(2));
    expect(savedName(host)).toBe('DUMMY0');
    expect(consoleError).toHaveBeenCalledWith('Output window not found');
    host.heal('place_output_window');
    fireEvent.change(displaySelector(), { target: { value: '' } });
    await waitFor(() => expect(host.callsOf('place_output_window')).toHaveLength(3));
    expect(host.callsOf('place_output_window')[2]).toEqual({ displayName: null });
    expect(savedName(host)).toBeNull();
  });

  it('places nothing when the save of the choice fails', async () => {
    const host = consoleHost([]);
    await startConsole(host);
    fireEvent.click(screen.getByText('Settings'));
    host.fail('store.save');
    fireEvent.change(displaySelector(), { target: { value: 'DUMMY1' } });
    await settle();
    await settle();
    expect(host.callsOf('place_output_window')).toHaveLength(1);
  });

  it('keeps the last good list and placement when later calls fail', async () => {
    const host = consoleHost([]);
    host.displays = [{ name: 'DUMMY0', isPrimary: true, x: 0, y: 0, width: 1920, height: 1080 }];
    await startConsole(host);
    fireEvent.click(screen.getByText('Settings'));
    host.fail('list_displays', 'No monitors found').fail('place_output_window', 'Output window not found');
    fireEvent.click(screen.getByText('Refresh displays'));
    fireEvent.click(screen.getByText('Reposition output'));
    await settle();
    await settle();
    expect(consoleError).toHaveBeenCalledWith('No monitors found');
    expect(screen.getByText('DUMMY0 (primary) — 1920×1080')).toBeTruthy();
    expect(screen.getByText(badgeText)).toBeTruthy();
    expect(screen.getByText(noteText)).toBeTruthy();
  });

  it('repositions on the saved choice without saving, and refreshes the list on request only', async () => {
    const host = consoleHost([], { outputDisplayName: 'DUMMY1' });
    await startConsole(host);
    fireEvent.click(screen.getByText('Settings'));
    const sets = host.callsOf('store.set').length;
    host.displays = [...host.displays, { name: 'Unknown', isPrimary: false, x: 0, y: 1080, width: 800, height: 600 }];
    fireEvent.click(screen.getByText('Reposition output'));
    await waitFor(() => expect(host.callsOf('place_output_window')).toHaveLength(2));
    expect(host.callsOf('place_output_window')[1]).toEqual({ displayName: 'DUMMY1' });
    expect(host.callsOf('store.set')).toHaveLength(sets);
    expect(screen.queryByText('Unknown — 800×600')).toBeNull();
    fireEvent.click(screen.getByText('Refresh displays'));
    expect(await screen.findByText('Unknown — 800×600')).toBeTruthy();
    expect(host.callsOf('list_displays')).toHaveLength(2);
  });
});
