import { releaseMedia } from '../shared/media';

// The first media element of a web process loads the whole media framework, and the first
// sound opens the audio output: together half a second or more during which the page neither
// runs nor draws, so the first video the operator projects would stall the page and appear
// without its fade. Done once at start, while the window is still black and nothing waits on
// it, every video after it starts like any other.

/** A tenth of a second of silence: 8 kHz, 16-bit, mono PCM in a WAV file. */
function silence(): ArrayBuffer {
  const rate = 8000;
  const samples = rate / 10;
  const bytes = new ArrayBuffer(44 + samples * 2);
  const view = new DataView(bytes);
  const text = (offset: number, value: string) => {
    for (let i = 0; i < value.length; i++) view.setUint8(offset + i, value.charCodeAt(i));
  };
  text(0, 'RIFF');
  view.setUint32(4, 36 + samples * 2, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true); // the size of this chunk
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // one channel
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * 2, true); // bytes a second
  view.setUint16(32, 2, true); // bytes a frame
  view.setUint16(34, 16, true); // bits a sample
  text(36, 'data');
  view.setUint32(40, samples * 2, true);
  return bytes;
}

/** Makes the page's first video element and plays its first sound: a muted tenth of a second of silence. */
export function playFirstSound() {
  document.createElement('video').canPlayType('video/mp4');
  const url = URL.createObjectURL(new Blob([silence()], { type: 'audio/wav' }));
  const sound = new Audio(url);
  sound.muted = true;
  let released = false;
  // The element then lets go of its pipeline; what stays loaded is what made the first start slow.
  const release = () => {
    if (released) return;
    released = true;
    releaseMedia(sound);
    URL.revokeObjectURL(url);
  };
  sound.addEventListener('ended', release);
  sound.addEventListener('error', release);
  sound.play()?.catch(release);
}
