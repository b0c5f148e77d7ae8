import { render } from 'preact';
import { nativeHost } from '../shared/bridge';
import '../shared/styles.css';
import { OutputWindow } from './OutputWindow';
import { playFirstSound } from './warm-up';

render(<OutputWindow host={nativeHost} />, document.getElementById('root')!);
// After the first frame, so that the window's first picture does not wait for it.
requestAnimationFrame(() => setTimeout(playFirstSound, 0));
