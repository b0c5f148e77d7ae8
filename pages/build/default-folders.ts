import { execFileSync } from 'node:child_process';
import { homedir } from 'node:os';
import { join } from 'node:path';

// The two default media folders are fixed when the pages are built: the building user's
// download folder and a folder in that user's cloud-synchronised pictures. Either can be
// overridden from the build command (LUMACAST_DOWNLOADS_DIR, LUMACAST_CLOUD_PICTURES_DIR).
function downloadsDir(): string {
  try {
    const dir = execFileSync('xdg-user-dir', ['DOWNLOAD'], { encoding: 'utf8' }).trim();
    if (dir && dir !== homedir()) return dir;
  } catch {
    // xdg-user-dir is not installed everywhere; fall back to the usual name.
  }
  return join(homedir(), 'Downloads');
}

export function defaultFolderDefines(): Record<string, string> {
  const folders = [
    process.env.LUMACAST_DOWNLOADS_DIR || downloadsDir(),
    process.env.LUMACAST_CLOUD_PICTURES_DIR || join(homedir(), 'Cloud', 'Pictures', 'Lumacast'),
  ];
  return { __LUMACAST_DEFAULT_FOLDERS__: JSON.stringify(folders) };
}
