/** The keys of the operator window, under the preview. */
export function HelpLine() {
  return (
    <p class="text-xs leading-relaxed text-zinc-500">
      Enter = Project · B / Esc = Black · ← → = Prev/Next · Space = Play/Pause
    </p>
  );
}
