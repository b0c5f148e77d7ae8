// The first media element that a page loads makes the web engine start its media framework
// and build its first player, video output included: well over half a second during which
// the console neither runs nor draws. Done once while the console is idle after its first
// drawing, with a tenth of a second of silence that the console makes itself, so that the
// first video the operator projects shows in the preview like any later one.

/** A tenth of a second of silence: 8 kHz, 16-bit, mono PCM in a WAV file. */
function silence(): Blob {
  const rate = 8000;
  const dataBytes = (rate / 10) * 2;
  const view = new DataView(new ArrayBuffer(44 + dataBytes));
  const text = (offset: number, value: string) => {
    for (let i = 0; i < value.length; i++) view.setUint8(offset + i, value.charCodeAt(i));
  };
  text(0, 'RIFF');
  view.setUint32(4, 36 + dataBytes, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true); // format block size
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // one channel
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * 2, true); // bytes per second
  view.setUint16(32, 2, true); // bytes per frame
  view.setUint16(34, 16, true); // bits per sample
  text(36, 'data');
  view.setUint32(40, dataBytes, true);
  return new Blob([view.buffer], { type: 'audio/wav' });
}

/** Loads the silence into a muted video element that is never shown, then lets it go. */
export function warmUpMedia(): void {
  const video = document.createElement('video');
  video.muted = true;
  const url = URL.createObjectURL(silence());
  let released = false;
  // The element then drops its player; what stays is what made the first load slow.
  const release = () => {
    if (released) return;
    released = true;
    video.removeAttribute('src');
    video.load();
    URL.revokeObjectURL(url);
  };
  video.addEventListener('loadeddata', release, { once: true });
  video.addEventListener('error', release, { once: true });
  setTimeout(release, 5_000);
  video.src = url;
  video.load();
}
