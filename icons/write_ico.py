#!/usr/bin/env python3
"""Writes a Windows icon file whose images are stored as PNG, one entry per input file.

Usage: write_ico.py OUT.ico IMAGE.png...

Every input must be a square 32-bit RGBA PNG of at most 256 pixels; the entries keep the
order of the arguments.
"""
import struct
import sys


def png_size_and_depth(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"{name}: not a PNG file")
    width, height, bit_depth, colour_type = struct.unpack(">IIBB", data[16:26])
    if width != height or not 1 <= width <= 256:
        sys.exit(f"{name}: {width}x{height} is not a square of at most 256 pixels")
    if bit_depth != 8 or colour_type != 6:
        sys.exit(f"{name}: not 8-bit RGBA")
    return width


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out, inputs = argv[1], argv[2:]
    images = []
    for name in inputs:
        with open(name, "rb") as f:
            data = f.read()
        images.append((png_size_and_depth(data, name), data))

    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory, blobs = b"", b""
    for size, data in images:
        # A size of 256 is written as 0; colour count 0, one plane, 32 bits a pixel.
        side = size % 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    with open(out, "wb") as f:
        f.write(header + directory + blobs)


if __name__ == "__main__":
    main(sys.argv)
