import { describe, expect, it } from 'vitest';
import { fireEvent, render } from '@testing-library/preact';
import { MediaTile } from '../../../pages/operator/components/MediaTile';

/** A tile of `box` pixels whose picture loads with the `natural` size; its scaling afterwards. */
function scalingAfterLoad(natural: [number, number], box: [number, number]) {
  const { container, unmount } = render(
    <MediaTile
      item={{ path: '/media/show/p.jpg', name: 'p.jpg', kind: 'image', modifiedMs: 0 }}
      url="lumacast-file://p.jpg"
      selected={false}
      onSelect={() => {}}
      onProject={() => {}}
    />,
  );
  const image = container.querySelector('img') as HTMLImageElement;
  for (const [name, value] of [
    ['naturalWidth', natural[0]],
    ['naturalHeight', natural[1]],
    ['clientWidth', box[0]],
    ['clientHeight', box[1]],
  ] as const)
    Object.defineProperty(image, name, { configurable: true, value });
  fireEvent.load(image);
  const scaling = image.style.imageRendering;
  unmount();
  return scaling;
}

describe('the scaling of a tile picture', () => {
  it.each([
    // [what, natural size, tile box, sampled straight from the file]
    ['a full-HD slide keeps the smooth scaling', [1920, 1080], [256, 144], false],
    ['a phone photo is sampled straight', [4000, 3000], [256, 144], true],
    ['a camera photo is sampled straight', [8000, 6000], [256, 144], true],
    ['a tall panorama is judged by its height', [1000, 9000], [256, 144], true],
    ['a photo in a wide tile keeps it', [4000, 2250], [600, 338], false],
    ['a picture that failed to load keeps it', [0, 0], [256, 144], false],
    ['a tile not laid out yet keeps it', [8000, 6000], [0, 0], false],
  ] as const)('%s', (_, natural, box, quick) => {
    expect(scalingAfterLoad([...natural], [...box])).toBe(quick ? 'optimizeSpeed' : '');
  });
});
