import { render } from 'preact';
import { nativeHost } from '../shared/bridge';
import '../shared/styles.css';
import { OutputWindow } from './OutputWindow';

render(<OutputWindow host={nativeHost} />, document.getElementById('root')!);
