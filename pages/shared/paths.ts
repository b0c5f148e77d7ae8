// Helpers on path texts as the services hand them over: drive-letter paths with backslashes,
// and paths with forward slashes. Nothing here touches the file system or fails.
import { imageExtensions, videoExtensions } from './constants';
import type { MediaKind } from './types';

/** The lower-cased text from the last "." on, or "" without a dot. */
export function fileExtension(path: string): string {
  const dot = path.lastIndexOf('.');
  return dot < 0 ? '' : path.slice(dot).toLowerCase();
}

export function mediaKind(path: string): MediaKind | null {
  const extension = fileExtension(path);
  if (imageExtensions.has(extension)) return 'image';
  if (videoExtensions.has(extension)) return 'video';
  return null;
}

/** The last segment, or the whole text when that segment is empty. */
export function baseName(path: string): string {
  const pieces = path.replaceAll('\\', '/').split('/');
  return pieces[pieces.length - 1] || path;
}

/** The parent folder, or null for a root and for a folder directly below one. */
export function parentDir(path: string): string | null {
  const trimmed = path.replace(/[\\/]+$/, '');
  const backslash = trimmed.lastIndexOf('\\');
  if (backslash >= 0) {
    // A backslash at position 2 or before belongs to a drive root such as "C:\".
    return backslash <= 2 ? null : trimmed.slice(0, backslash);
  }
  const slash = trimmed.lastIndexOf('/');
  return slash <= 0 ? null : trimmed.slice(0, slash);
}

/** The name inside the folder, in the folder's own separator style; nothing is normalised. */
export function joinPath(folder: string, name: string): string {
  if (folder.endsWith('\\') || folder.endsWith('/')) return folder + name;
  return folder.includes('\\') ? `${folder}\\${name}` : `${folder}/${name}`;
}

/** Minutes and seconds ("1:05"); minutes have no upper bound. */
export function formatTime(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '0:00';
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}
