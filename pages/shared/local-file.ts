// Media files reach the pages through the host's local-file scheme.
import type { Host } from './host';

/**
 * The URL under which the host serves the file at `path` (an absolute path, passed exactly as
 * the page holds it): the scheme's prefix followed by the path percent-encoded as one URL
 * component. Call it as `localFileUrl(host, path)`.
 */
export function localFileUrl(host: Host, path: string): string {
  return host.localFilePrefix() + encodeURIComponent(path);
}
