// The operator console's root component: it holds the console's whole state, runs the
// start-up sequence once and lays out the window. The actions live in their own modules
// and reach the state through one `ConsoleContext`.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Host } from '../shared/host';
import { localFileUrl } from '../shared/local-file';
import { joinPath } from '../shared/paths';
import type { Settings } from '../shared/types';
import { addFolder, breadcrumbs, chooseFolder, goUp, openDir, refresh, removeFolder } from './browsing';
import { clearAll } from './clearing';
import { placeOutput, refreshDisplays, selectDisplay } from './displays';
import { installKeyHandler } from './keyboard';
import { addToPlaylist as appendSelection, movePlaylistItem, removeFromPlaylist } from './playlist';
import {
  blackout as sendBlack,
  folderMedia,
  playlistMedia,
  project as sendProjection,
  projectSelected as sendSelected,
  setScaleMode,
  setTransitionMs,
  step as stepTo,
} from './projection';
import {
  displayNameOf,
  failureReason,
  firstFolder,
  loadSettings,
  saveSettings,
  scaleModeOf,
  textEntries,
  transitionMsOf,
  watchSaves,
} from './settings';
import { logRejection } from './log-rejection';
import { listenPlaybackState, sendPlayback } from './transport';
import { initialConsoleState, type ConsoleContext, type ConsoleState } from './state';
import { FolderSidebar } from './components/FolderSidebar';
import { FolderView } from './components/FolderView';
import { HeaderBar, HeaderNotice } from './components/HeaderBar';
import { NowShowing } from './components/NowShowing';
import { PlaylistView } from './components/PlaylistView';
import { SettingsDialog } from './components/SettingsDialog';
import { Transport } from './components/Transport';

interface OperatorWindowProps {
  host: Host;
}

/** Holds the state in one record whose latest value the actions can read between draws. */
function useConsole(host: Host): [ConsoleState, ConsoleContext] {
  const [state, setState] = useState(initialConsoleState);
  const latest = useRef(state);
  const requestCounter = useRef(0);
  const frame = useRef(0);
  const ctx = useMemo<ConsoleContext>(() => {
    const apply = (patch: Partial<ConsoleState>) => {
      latest.current = { ...latest.current, ...patch };
    };
    const set = (patch: Partial<ConsoleState>) => {
      apply(patch);
      setState(latest.current);
    };
    // Keys can come faster than the console draws: each press changes the state and sends
    // its projection at once, and the presses of one frame are drawn together.
    const setInFrame = (patch: Partial<ConsoleState>) => {
      apply(patch);
      if (frame.current !== 0) return;
      frame.current = requestAnimationFrame(() => {
        frame.current = 0;
        setState(latest.current);
      });
    };
    const shared = {
      host,
      state: () => latest.current,
      async updateSettings(settings: Settings) {
        set({ settings });
        await saveSettings(host, settings);
      },
      nextRequestId: () => ++requestCounter.current,
    };
    const inFrame: ConsoleContext = {
      ...shared,
      set: setInFrame,
      get inFrame() {
        return inFrame;
      },
    };
    return { ...shared, set, inFrame };
  }, [host]);
  useEffect(
    () => () => {
      cancelAnimationFrame(frame.current);
      frame.current = 0;
    },
    [ctx],
  );
  return [state, ctx];
}

export function OperatorWindow({ host }: OperatorWindowProps) {
  const [state, ctx] = useConsole(host);
  const { settings, rootFolder, currentDir, mediaItems, filter, sort } = state;

  const visible = folderMedia(mediaItems, filter, sort);
  const crumbs = useMemo(() => breadcrumbs(currentDir, rootFolder), [currentDir, rootFolder]);
  const urlOf = (path: string) => localFileUrl(host, path);

  const playlist = playlistMedia(settings);
  const folders = useMemo(() => textEntries(settings?.folders ?? []), [settings]);

  const project = (path: string | null, black = false) => logRejection(sendProjection(ctx, path, black));
  const projectSelected = () => logRejection(sendSelected(ctx));
  const blackout = () => logRejection(sendBlack(ctx));
  const step = (direction: -1 | 1) => logRejection(stepTo(ctx, direction));
  const addToPlaylist = () => logRejection(appendSelection(ctx));

  // The key handler, the "playback-state" subscription and the watch on the settings file
  // live as long as the component, and all are in place before the settings are loaded.
  useEffect(() => {
    const removeKeys = installKeyHandler(ctx);
    const stopListening = listenPlaybackState(ctx);
    const stopWatching = watchSaves(ctx.host, (saveFailure) => ctx.set({ saveFailure }));
    return () => {
      removeKeys();
      stopListening();
      stopWatching();
    };
  }, [ctx]);

  useEffect(() => {
    const startUp = async () => {
      const loaded = await loadSettings(host);
      const root = firstFolder(loaded);
      ctx.set({ settings: loaded, rootFolder: root });
      if (root !== null) await openDir(ctx, root);
      // Both log their failures and never stop the start-up.
      await refreshDisplays(ctx);
      await placeOutput(ctx, displayNameOf(loaded));
      // The operator may have projected while the start-up waited on the host; that
      // projection carries its own settings and is on the output, so it stays as sent.
      const shown = ctx.state().currentProjection;
      if (shown.requestId !== 0) return;
      // Only these three fields: the rest stays whatever the projection holds by now.
      ctx.set({
        currentProjection: {
          ...shown,
          transitionMs: transitionMsOf(loaded),
          scaleMode: scaleModeOf(loaded),
          black: true,
        },
      });
    };
    logRejection(startUp());
  }, [ctx]);

  if (settings === null) {
    return <div class="flex h-full items-center justify-center text-zinc-400">Loading…</div>;
  }

  return (
    <div class="flex h-full flex-col bg-zinc-950 text-zinc-100">
      <HeaderBar
        projectDisabled={state.selectedPath === null}
        onProject={projectSelected}
        onBlackout={blackout}
        onStep={step}
        onOpenSettings={() => ctx.set({ settingsOpen: true })}
        transport={
          state.currentProjection.kind === 'video' && !state.currentProjection.black ? (
            <Transport playback={state.playback} onCommand={(command) => logRejection(sendPlayback(ctx, command))} />
          ) : null
        }
        notices={
          <>
            {state.placeInfo?.singleDisplayFallback ? (
              <HeaderNotice>No second screen — using a window on this PC</HeaderNotice>
            ) : null}
            {state.saveFailure !== null ? (
              <HeaderNotice title={state.saveFailure}>
                Settings could not be saved: {failureReason(state.saveFailure)}
              </HeaderNotice>
            ) : null}
          </>
        }
      />
      <div class="flex min-h-0 flex-1">
        <FolderSidebar
          folders={folders}
          rootFolder={rootFolder}
          view={state.view}
          playlistCount={settings.playlist.length}
          onAddFolder={() => logRejection(addFolder(ctx))}
          onChooseFolder={(folder) => logRejection(chooseFolder(ctx, folder))}
          onShowPlaylist={() => ctx.set({ view: 'playlist' })}
        />
        <main class="flex min-w-0 flex-1 flex-col">
          {state.view === 'folder' ? (
            <FolderView
              currentDir={currentDir}
              rootFolder={rootFolder}
              crumbs={crumbs}
              subfolders={state.subfolders}
              items={visible}
              selectedPath={state.selectedPath}
              filter={filter}
              sort={sort}
              loading={state.loading}
              urlOf={urlOf}
              onUp={() => logRejection(goUp(ctx))}
              onOpen={(path) => logRejection(openDir(ctx, path))}
              onOpenSubfolder={(name) => {
                const dir = ctx.state().currentDir;
                if (dir !== null) logRejection(openDir(ctx, joinPath(dir, name)));
              }}
              onFilter={(next) => ctx.set({ filter: next })}
              onSort={(next) => ctx.set({ sort: next })}
              onRefresh={() => logRejection(refresh(ctx))}
              onAddToPlaylist={addToPlaylist}
              onSelect={(path) => ctx.set({ selectedPath: path })}
              onProject={(path) => project(path, false)}
            />
          ) : (
            <PlaylistView
              items={playlist}
              selectedPath={state.selectedPath}
              onSelect={(path) => ctx.set({ selectedPath: path })}
              onProject={(path) => project(path, false)}
              onMove={(path, direction) => logRejection(movePlaylistItem(ctx, path, direction))}
              onRemove={(path) => logRejection(removeFromPlaylist(ctx, path))}
            />
          )}
        </main>
        <NowShowing projection={state.currentProjection} urlOf={urlOf} />
      </div>
      {state.settingsOpen ? (
        <SettingsDialog
          host={host}
          settings={settings}
          displays={state.displays}
          placeInfo={state.placeInfo}
          onClose={() => ctx.set({ settingsOpen: false })}
          onRemoveFolder={(folder) => logRejection(removeFolder(ctx, folder))}
          onAddFolder={() => logRejection(addFolder(ctx))}
          onClearAll={() => logRejection(clearAll(ctx))}
          onSelectDisplay={(name) => logRejection(selectDisplay(ctx, name))}
          onTransitionChange={(ms) => logRejection(setTransitionMs(ctx, ms))}
          onScaleChange={(mode) => logRejection(setScaleMode(ctx, mode))}
          onRefreshDisplays={() => logRejection(refreshDisplays(ctx))}
          onReposition={() => {
            const saved = ctx.state().settings;
            logRejection(placeOutput(ctx, saved === null ? null : displayNameOf(saved)));
          }}
        />
      ) : null}
    </div>
  );
}
