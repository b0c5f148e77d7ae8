import { render } from 'preact';
import { nativeHost } from '../shared/bridge';
import '../shared/styles.css';
import { OperatorWindow } from './OperatorWindow';

render(<OperatorWindow host={nativeHost} />, document.getElementById('root')!);
