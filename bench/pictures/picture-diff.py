#!/usr/bin/env python3
"""Compares two folders of PNG pictures pixel by pixel: prints, for each picture in both, the largest
channel difference and how many pixels differ by more than the tolerance; exits 1 when any does.

    bench/pictures/picture-diff.py BEFORE_DIR AFTER_DIR [TOLERANCE]

Reads 8-bit grey, RGB and RGBA pictures without interlacing (what engine/render writes)."""
import os
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0, path
            channels = {0: 1, 2: 3, 6: 4, 4: 2}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def main():
    before, after = sys.argv[1], sys.argv[2]
    tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    bad = False
    for name in sorted(os.listdir(before)):
        if not name.endswith(".png") or not os.path.exists(os.path.join(after, name)):
            continue
        wa, ha, ca, ra = read_png(os.path.join(before, name))
        wb, hb, cb, rb = read_png(os.path.join(after, name))
        if (wa, ha, ca) != (wb, hb, cb):
            print(f"{name}: sizes differ")
            bad = True
            continue
        worst, over = 0, 0
        for la, lb in zip(ra, rb):
            for x in range(wa):
                d = max(abs(la[x * ca + k] - lb[x * ca + k]) for k in range(ca))
                worst = max(worst, d)
                over += d > tolerance
        print(f"{name}: largest difference {worst}, pixels over {tolerance}: {over}")
        bad = bad or over > 0
    sys.exit(1 if bad else 0)


main()
