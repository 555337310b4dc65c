#!/usr/bin/env python3
"""Share of a screenshot that is flat colour.

Splits the picture into 16 x 16 pixel blocks (partial blocks at the right and bottom edges are
left out) and counts the blocks whose grey level (0.299 R + 0.587 G + 0.114 B, 0..1) has a
standard deviation under 1 %. A world drawn in plain colours scores high; textured surfaces,
a cloudy sky and scenery bring it down.

    tools/flat_blocks.py shot.png [--block 16] [--threshold 0.01]

Prints "flat blocks: N of M (P %)". Reads 8-bit RGB and RGBA PNGs (no interlacing) with the
standard library only.
"""
import argparse
import math
import struct
import sys
import zlib


def read_png(path):
    """Returns (width, height, rows of grey values 0..1)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError(f"{path}: no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing is read "
                         f"(depth {depth}, colour type {colour}, interlace {interlace})")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError(f"{path}: row {y} has unknown filter {kind}")
        rows.append([(0.299 * line[x] + 0.587 * line[x + 1] + 0.114 * line[x + 2]) / 255
                     for x in range(0, stride, channels)])
        prev = line
    return width, height, rows


def flat_share(width, height, rows, block=16, threshold=0.01):
    """(flat blocks, all blocks) of a grey picture."""
    flat = total = 0
    n = block * block
    for by in range(0, height - block + 1, block):
        for bx in range(0, width - block + 1, block):
            values = [v for row in rows[by:by + block] for v in row[bx:bx + block]]
            mean = sum(values) / n
            std = math.sqrt(max(sum(v * v for v in values) / n - mean * mean, 0.0))
            total += 1
            flat += std < threshold
    return flat, total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("png")
    parser.add_argument("--block", type=int, default=16, help="block side in pixels")
    parser.add_argument("--threshold", type=float, default=0.01, help="standard deviation counted as flat")
    args = parser.parse_args()
    try:
        width, height, rows = read_png(args.png)
    except (OSError, ValueError, zlib.error) as e:
        print(f"flat_blocks: {e}", file=sys.stderr)
        return 1
    flat, total = flat_share(width, height, rows, args.block, args.threshold)
    if total == 0:
        print(f"flat_blocks: {args.png} is smaller than one {args.block}-pixel block", file=sys.stderr)
        return 1
    print(f"flat blocks: {flat} of {total} ({100.0 * flat / total:.1f} %)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
