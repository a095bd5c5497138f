#!/usr/bin/env python3
"""Compares two PNG screenshots of the game pixel by pixel (8-bit RGB or RGBA, not interlaced).

    bench/png_diff.py A.png B.png [A_AGAIN.png]

Prints how many pixels differ, the largest difference of one channel and the box that holds the
differences; exit code 0 when the images are the same, 1 when they differ, 2 on a bad file. With
a third image (a second run of what made A), pixels where A and A_AGAIN differ change from run to
run (a hint picked at random) and are left out.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, width = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind, body = data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color not in (2, 6) or interlace:
                raise ValueError(f"{path}: expected 8-bit RGB or RGBA without interlacing")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
    if width is None:
        raise ValueError(f"{path}: no IHDR chunk")
    raw, stride = zlib.decompress(idat), width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        if f == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif f == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif f == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b, c = prev[i], prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
        again = read_png(sys.argv[3]) if len(sys.argv) == 4 else a
    except (OSError, ValueError, zlib.error) as e:
        print(f"png_diff: {e}", file=sys.stderr)
        return 2
    if a[:3] != b[:3] or a[:3] != again[:3]:
        print(f"different sizes or channels: {a[:3]}, {b[:3]}, {again[:3]}")
        return 1
    width, height, channels = a[:3]
    count, worst, box, varying = 0, 0, None, 0
    for y in range(height):
        ra, rb, rc = a[3][y], b[3][y], again[3][y]
        if ra == rb:
            continue
        for x in range(width):
            pixel = slice(x * channels, (x + 1) * channels)
            pa, pb = ra[pixel], rb[pixel]
            if pa != rc[pixel]:
                varying += 1
            elif pa != pb:
                count += 1
                worst = max(worst, max(abs(p - q) for p, q in zip(pa, pb)))
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    note = f" ({varying} pixels that change from run to run left out)" if varying else ""
    if not count:
        print("identical" + note)
        return 0
    print(f"{count} pixels differ (of {width * height}), largest channel difference {worst}, within {box}{note}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
