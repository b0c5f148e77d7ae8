import type { ComponentChildren } from 'preact';
import { ArrowLeft, ArrowRight, EyeOff, Settings as Gear } from 'lucide-preact';

interface HeaderBarProps {
  projectDisabled: boolean;
  onProject: () => void;
  onBlackout: () => void;
  onStep: (direction: -1 | 1) => void;
  onOpenSettings: () => void;
  /** The video transport, drawn after the step buttons while a video is on show. */
  transport?: ComponentChildren;
  /** The notices (a single display, a failed save of the settings), drawn before the settings button. */
  notices?: ComponentChildren;
}

/** One notice of the header; `title` shows on hover. */
export function HeaderNotice({ title, children }: { title?: string; children: ComponentChildren }) {
  return (
    <span class="rounded bg-amber-500/20 px-2 py-1 text-xs text-amber-300" title={title}>
      {children}
    </span>
  );
}

const steps = [
  { direction: -1, title: 'Previous', Icon: ArrowLeft },
  { direction: 1, title: 'Next', Icon: ArrowRight },
] as const;

/** The header bar: projection controls on the left, the settings button at the right end. */
export function HeaderBar(props: HeaderBarProps) {
  return (
    <header class="flex flex-wrap items-center gap-2 border-b border-zinc-800 bg-zinc-900 px-3 py-2">
      <span class="mr-2 text-sm font-semibold tracking-wide text-amber-400">Lumacast</span>
      <button
        type="button"
        class="rounded bg-amber-500 px-3 py-1.5 text-sm font-medium text-zinc-950 disabled:opacity-40"
        disabled={props.projectDisabled}
        onClick={props.onProject}
      >
        Project
      </button>
      <button
        type="button"
        class="inline-flex items-center gap-1 rounded bg-zinc-700 px-3 py-1.5 text-sm hover:bg-zinc-600"
        onClick={props.onBlackout}
      >
        <EyeOff size={16} /> Black
      </button>
      {steps.map(({ direction, title, Icon }) => (
        <button
          type="button"
          key={title}
          class="rounded bg-zinc-800 p-1.5 hover:bg-zinc-700"
          title={title}
          onClick={() => props.onStep(direction)}
        >
          <Icon size={16} />
        </button>
      ))}
      {props.transport}
      <div class="ml-auto flex items-center gap-2">
        {props.notices}
        <button
          type="button"
          class="inline-flex items-center gap-1 rounded bg-zinc-800 px-3 py-1.5 text-sm hover:bg-zinc-700"
          onClick={props.onOpenSettings}
        >
          <Gear size={16} /> Settings
        </button>
      </div>
    </header>
  );
}
