// How the console scales a picture down to its box: a tile's, or the preview's.
//
// The web view draws a picture smaller than its file from the file's chain of ever smaller
// copies, and holds such chains for about 32 MiB of pictures in the whole page. A picture drawn
// far below its own size, such as a camera's photo in a tile, does not stay in it (one photo of
// 25 megapixels fills it alone, a row of phone photos too), so every redraw that touches the
// tile or the preview (the pointer passing over it, its selection border, a scroll, the next
// projection) builds the chain again from the whole file: ≈ 90 ms for an 8000 × 6000 photo,
// ≈ 165 ms for twelve 4000 × 3000 ones, all of it on the page's thread. Such a picture is
// sampled straight from the file instead, which costs next to nothing for any size; these
// boxes are there to tell the pictures apart, and a picture at up to eight times its box's
// size keeps the smooth scaling. The output draws its pictures at full size, as they are.

/** Pictures drawn at less than this share of their own size are sampled straight from the file. */
const smoothScalingDownTo = 1 / 8;

interface Size {
  width: number;
  height: number;
}

/** Whether a picture of `natural` size, fitted into a box of `box` size, is drawn the quick way. */
function quickScaling(natural: Size, box: Size): boolean {
  if (natural.width <= 0 || natural.height <= 0 || box.width <= 0 || box.height <= 0) return false;
  return Math.min(box.width / natural.width, box.height / natural.height) < smoothScalingDownTo;
}

/** Chooses the scaling of a picture once it has loaded and its size is known. */
export function scaleToBox(image: HTMLImageElement): void {
  const natural = { width: image.naturalWidth, height: image.naturalHeight };
  const box = { width: image.clientWidth, height: image.clientHeight };
  image.style.imageRendering = quickScaling(natural, box) ? 'optimizeSpeed' : '';
}
