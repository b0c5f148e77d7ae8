import { describe, expect, it, vi } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { mediaWindow, overscanRows, type GridGeometry } from '../../../pages/operator/components/grid-window';
import { consoleHost, lastProjection, quietConsole, show, startConsole } from './console-fixture';

quietConsole();

// Rows of 100 pixels with 10-pixel gaps, so one row takes 110 pixels; a view of 5.5 rows.
const geometry = (top: number, columns = 4): GridGeometry => ({
  columns,
  rowHeight: 100,
  gap: 10,
  top,
  viewHeight: 605,
});
const height = (rows: number) => (rows > 0 ? rows * 100 + (rows - 1) * 10 : 0);

describe('mediaWindow', () => {
  it('keeps every tile until the grid has been measured', () => {
    expect(mediaWindow(3, 5000, null)).toEqual({ head: 0, start: 0, end: 5000, before: 0, after: 0 });
  });

  it.each([
    // [subfolders, media, top of the windowed rows, head, first row in the page, end row]
    ['at the top', 0, 1000, 0, 0, 0, 6 + overscanRows],
    ['scrolled by 20 rows', 0, 1000, -20 * 110, 0, 20 - overscanRows, 26 + overscanRows],
    ['at the bottom', 0, 1000, -245 * 110, 0, 245 - overscanRows, 250],
    ['under a part row of subfolders', 6, 1000, -20 * 110, 2, 20 - overscanRows, 26 + overscanRows],
    ['under full rows of subfolders', 8, 1000, 0, 0, 0, 6 + overscanRows],
    ['a folder that fits the view', 0, 10, 0, 0, 0, 3],
  ])('%s', (_, subfolders, media, top, head, firstRow, endRow) => {
    const shown = mediaWindow(subfolders, media, geometry(top));
    const rows = Math.ceil((media - head) / 4);
    expect(shown).toEqual({
      head,
      start: head + firstRow * 4,
      end: Math.min(media, head + endRow * 4),
      before: height(firstRow),
      after: height(rows - endRow),
    });
    // The blocks and the tiles in the page take the height of the whole grid, gaps included.
    const inPage = Math.ceil((shown.end - shown.start) / 4);
    const blocks = [shown.before, shown.after].filter((h) => h > 0);
    expect(shown.before + shown.after + height(inPage) + blocks.length * 10).toBe(height(rows));
  });

  it("puts the media tiles that share the subfolders' last row in the page whatever the scroll", () => {
    const shown = mediaWindow(5, 100, geometry(-20 * 110, 3));
    const [first, end] = [20 - overscanRows, 26 + overscanRows];
    expect(shown).toMatchObject({ head: 1, start: 1 + first * 3, end: 1 + end * 3 });
  });
});

describe('the folder grid of a large folder', () => {
  // The page laid out as a web view would: a view 605 pixels high over a grid of four
  // columns whose rows are 100 pixels high with 10-pixel gaps.
  function layOut() {
    const real = window.getComputedStyle.bind(window);
    vi.spyOn(window, 'getComputedStyle').mockImplementation((element: Element) =>
      element.classList.contains('grid')
        ? ({ gridTemplateColumns: '190px 190px 190px 190px', rowGap: '10px' } as CSSStyleDeclaration)
        : real(element),
    );
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(605);
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(790);
    const scroller = () => document.querySelector<HTMLElement>('main .overflow-y-auto')!;
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const top = this.matches('[data-window-start]') ? -scroller().scrollTop : 0;
      return { top, height: this.matches('[data-window-tile]') ? 100 : 0 } as DOMRect;
    });
    return scroller;
  }
  const names = () => [...document.querySelectorAll('main .grid [title]')].map((tile) => tile.getAttribute('title'));

  it('puts only the rows near the view into the page, and the others as the view scrolls there', async () => {
    const scroller = layOut();
    // 100 rows, of which the page holds a dozen.
    const files = Array.from({ length: 400 }, (_, i) => `${String(i).padStart(4, '0')}.png`);
    const host = consoleHost(files);
    await startConsole(host);
    await waitFor(() => expect(names()).toEqual(files.slice(0, (6 + overscanRows) * 4)));

    scroller().scrollTop = 40 * 110;
    fireEvent.scroll(scroller());
    const [first, end] = [40 - overscanRows, 46 + overscanRows];
    await waitFor(() => expect(names()).toEqual(files.slice(first * 4, end * 4)));
    const blocks = [...document.querySelectorAll<HTMLElement>('main .grid > [aria-hidden]')].map(
      (block) => block.style.height,
    );
    expect(blocks).toEqual([`${height(first)}px`, `${height(100 - end)}px`]);

    // A tile brought back by scrolling selects and projects as any other.
    fireEvent.dblClick(screen.getByTitle('0170.png').closest('button')!);
    await waitFor(() => expect(lastProjection(host)).toMatchObject({ path: `${show}/0170.png`, black: false }));
  });
});
