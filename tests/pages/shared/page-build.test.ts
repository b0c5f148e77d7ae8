// @vitest-environment node
// The host embeds whatever the page build writes, and the pages find each other only by the
// names that the build writes into them: check the built tree as the host will see it.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const root = join(import.meta.dirname, '..', '..', '..');
let outDir: string;

function files(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : ['/' + relative(outDir, path)];
  });
}

/** The text of the built asset whose name passes `test`. */
function asset(test: (name: string) => boolean): string {
  const name = readdirSync(join(outDir, 'assets')).find(test)!;
  return readFileSync(join(outDir, 'assets', name), 'utf8');
}

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'lumacast-pages-'));
  await build({ root, logLevel: 'silent', build: { outDir, emptyOutDir: true } });
}, 60_000);

afterAll(() => rmSync(outDir, { recursive: true, force: true }));

describe('page build', () => {
  it('writes the two documents, the three scripts, one style sheet and the two images', () => {
    const tag = '[A-Za-z0-9_-]{8}';
    const expected = [
      '/assets/main-TAG.js',
      '/assets/output-TAG.js',
      '/assets/styles-TAG.css',
      '/assets/styles-TAG.js',
      '/favicon.svg',
      '/icons.svg',
      '/index.html',
      '/output.html',
    ];
    const named = files(outDir).map((file) => file.replace(new RegExp(`-${tag}\\.`), '-TAG.'));
    expect(named.sort()).toEqual(expected);
  });

  it.each([
    ['index.html', 'Lumacast', 'main'],
    ['output.html', 'Lumacast Output', 'output'],
  ])('heads %s with its script, the shared module and the style sheet, in that order', (doc, title, page) => {
    const html = readFileSync(join(outDir, doc), 'utf8');
    const assets = readdirSync(join(outDir, 'assets'));
    const script = assets.find((name) => name.startsWith(page + '-'))!;
    const shared = assets.find((name) => name.startsWith('styles-') && name.endsWith('.js'))!;
    const sheet = assets.find((name) => name.endsWith('.css'))!;
    const head = html.slice(html.indexOf('<head>') + 6, html.indexOf('</head>')).trim();
    expect(head.split('\n').map((line) => line.trim())).toEqual([
      '<meta charset="UTF-8" />',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0" />',
      `<title>${title}</title>`,
      `<script type="module" crossorigin src="/assets/${script}"></script>`,
      `<link rel="modulepreload" crossorigin href="/assets/${shared}">`,
      `<link rel="stylesheet" crossorigin href="/assets/${sheet}">`,
    ]);
    const code = readFileSync(join(outDir, 'assets', script), 'utf8');
    expect(code).toContain(`from"./${shared}"`);
    expect(code).not.toMatch(/window\.webkit|messageHandlers/);
  });

  it('keeps the library, the bridge and the constants in the shared module only', () => {
    const shared = asset((n) => /^styles-.*\.js$/.test(n));
    expect(shared).toContain('messageHandlers');
    expect(shared).toContain('projection-update');
    for (const page of ['main-', 'output-']) {
      const code = asset((n) => n.startsWith(page));
      expect(code).not.toContain('projection-update');
      expect(code).not.toMatch(/^import[^;]*from"(?!\.\/styles-)/m);
    }
  });

  it('follows the utilities with the five rules of the program, in order', () => {
    const css = asset((n) => n.endsWith('.css'));
    for (const used of ['.object-contain', '.object-cover', '.h-screen', '.bg-zinc-950', '.pointer-events-none']) {
      expect(css).toContain(used);
    }
    const own = [
      'html,body,#root{height:100%;margin:0}',
      '*{box-sizing:border-box}',
      '::-webkit-scrollbar{width:10px;height:10px}',
      '::-webkit-scrollbar-thumb{background:#3f3f46;border-radius:6px}',
      '::-webkit-scrollbar-track{background:#18181b}',
    ];
    const utilities = css.indexOf('@layer utilities');
    const at = own.map((rule) => css.indexOf(rule));
    expect(utilities).toBeGreaterThan(0);
    expect(at[0]).toBeGreaterThan(utilities);
    expect(at).toEqual([...at].sort((a, b) => a - b));
  });
});
