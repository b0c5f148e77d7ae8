"""Screen images held in memory, and the colour comparisons the suites make on them."""

from __future__ import annotations

import subprocess
from typing import Optional

from .processes import HarnessError


class Image:
    """An RGB image held as raw bytes, rows from the top."""

    def __init__(self, width: int, height: int, rgb: bytes):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data: bytes) -> "Image":
        # P6 header: magic, width, height, maxval, each separated by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise HarnessError("screenshot is not an 8-bit PPM")
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, data[pos + 1:pos + 1 + width * height * 3])

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel {x},{y} outside {self.width}x{self.height}")
        i = (y * self.width + x) * 3
        return (self.rgb[i], self.rgb[i + 1], self.rgb[i + 2])

    def crop(self, x: int, y: int, width: int, height: int) -> "Image":
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        rows = [self.rgb[(row * self.width + x0) * 3:(row * self.width + x1) * 3] for row in range(y0, y1)]
        return Image(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def colours(self) -> set[tuple[int, int, int]]:
        data = self.rgb
        return {(data[i], data[i + 1], data[i + 2]) for i in range(0, len(data), 3)}

    def is_uniform(self, colour: Optional[tuple[int, int, int]] = None) -> bool:
        if not self.rgb:
            return True
        first = colour or self.pixel(0, 0)
        return self.rgb == bytes(first) * (self.width * self.height)

    def save(self, path: str) -> None:
        header = f"P6\n{self.width} {self.height}\n255\n".encode()
        subprocess.run(["convert", "ppm:-", path], input=header + self.rgb, check=True)



def close_to(colour: tuple[int, int, int], expected: tuple[int, int, int], tolerance: int = 3) -> bool:
    """Whether each channel of `colour` is within `tolerance` of `expected`."""
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def changed_pixels(first: Image, second: Image, step: int = 4, threshold: int = 24) -> int:
    """How many of every `step`-th pixel in both directions differ clearly between two images.

    A paused video is drawn again now and then with a level of difference here and there, so
    only a clear change counts.
    """
    a, b, changed = first.rgb, second.rgb, 0
    for y in range(0, first.height, step):
        row = y * first.width * 3
        for i in range(row, row + first.width * 3, 3 * step):
            if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > threshold:
                changed += 1
    return changed
