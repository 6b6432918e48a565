#!/usr/bin/env python3
"""Checks a full-screen window grab (PNG, as x-grab-window writes it) against the frame it shows.

usage: flyby_picture.py stretched|aspect FRAME.png SHOWN.png [smooth]
  stretched  the frame fills the whole of SHOWN: it also reaches into the strips that keeping
             its aspect ratio would leave black (so the frame must not be black at both ends);
  aspect     the frame keeps its aspect ratio: it fills SHOWN's width or height, centred, and
             the bands on the other two sides are black (and the picture between them is not).
Without "smooth" the picture must be the one of nearest-pixel sampling: the middle of every
frame pixel's footprint shows exactly that pixel, and at a whole-number scale every frame
pixel is a square block of that size. With "smooth" (linear filtering) only the placement is
checked: the bands, and a picture that is not all black.
Exit status 0 when the check holds (a summary on standard output), 1 when it does not (the
reason on standard output), 2 on bad input.
"""

import struct
import sys
import zlib
from fractions import Fraction


def read_png(path):
    """Returns (width, height, rows): rows of bytes, 3 bytes (R, G, B) per pixel."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos = 8
    width = height = None
    idat = []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 2 or interlace != 0:
                raise ValueError(f"{path}: only 8-bit RGB without interlacing is read")
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = width * 3
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(3, stride):
                line[i] = (line[i] + line[i - 3]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - 3] if i >= 3 else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - 3] if i >= 3 else 0
                b = previous[i]
                c = previous[i - 3] if i >= 3 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        elif kind != 0:
            raise ValueError(f"{path}: unknown row filter {kind}")
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def all_black(rows, x1, y1, x2, y2):
    """True when every pixel of the inclusive rectangle is black (an empty one included)."""
    if x1 > x2 or y1 > y2:
        return True
    zero = bytes(3 * (x2 - x1 + 1))
    return all(rows[y][3 * x1:3 * (x2 + 1)] == zero for y in range(y1, y2 + 1))


def placement(fw, fh, w, h, keep_aspect):
    """The inclusive rectangle the frame fills and the bands beside it."""
    if not keep_aspect or Fraction(w, h) == Fraction(fw, fh):
        return (0, 0, w - 1, h - 1), []
    if Fraction(w, h) > Fraction(fw, fh):  # bands left and right
        d = h * fw // fh
        x1 = w // 2 - d // 2
        return (x1, 0, x1 + d - 1, h - 1), [(0, 0, x1 - 1, h - 1), (x1 + d, 0, w - 1, h - 1)]
    d = w * fh // fw  # bands above and below
    y1 = h // 2 - d // 2
    return (0, y1, w - 1, y1 + d - 1), [(0, 0, w - 1, y1 - 1), (0, y1 + d, w - 1, h - 1)]


def pixel(rows, x, y):
    return rows[y][3 * x:3 * x + 3]


def check(mode, frame_path, shown_path, smooth):
    fw, fh, frame = read_png(frame_path)
    w, h, shown = read_png(shown_path)
    (x1, y1, x2, y2), bands = placement(fw, fh, w, h, mode == "aspect")
    for band in bands:
        if not all_black(shown, *band):
            return False, f"band {band} is not all black"
    if all_black(shown, x1, y1, x2, y2):
        return False, f"the picture ({x1}, {y1})-({x2}, {y2}) is all black"
    if mode == "stretched":
        _, strips = placement(fw, fh, w, h, True)
        if strips and all(all_black(shown, *strip) for strip in strips):
            return False, f"the strips {strips} are black as if the aspect ratio were kept"
    summary = (f"{w}x{h}: the {fw}x{fh} frame at ({x1}, {y1})-({x2}, {y2})"
               + (", black bands" if bands else ", no bands"))
    if smooth:
        return True, summary
    sx = Fraction(x2 - x1 + 1, fw)
    sy = Fraction(y2 - y1 + 1, fh)
    us = [x1 + int((x + Fraction(1, 2)) * sx) for x in range(fw)]
    for y in range(fh):
        v = y1 + int((y + Fraction(1, 2)) * sy)
        for x, u in enumerate(us):
            if pixel(shown, u, v) != pixel(frame, x, y):
                return False, (f"frame pixel ({x}, {y}) {pixel(frame, x, y).hex()} shows as "
                               f"{pixel(shown, u, v).hex()} at ({u}, {v})")
    summary += ", nearest-pixel sampling"
    if sx != sy or sx.denominator != 1:
        return True, summary
    s = int(sx)
    blocks = [b"".join(row[3 * x:3 * x + 3] * s for x in range(fw)) for row in frame]
    for y in range(y1, y2 + 1):
        row = shown[y][3 * x1:3 * (x2 + 1)]
        expected = blocks[(y - y1) // s]
        if row != expected:
            x = next(i for i in range(fw * s) if row[3 * i:3 * i + 3] != expected[3 * i:3 * i + 3])
            return False, (f"({x1 + x}, {y}) shows {row[3 * x:3 * x + 3].hex()}, not its frame "
                           f"pixel {expected[3 * x:3 * x + 3].hex()} scaled {s} times")
    return True, summary + f", every frame pixel a {s}x{s} block"


def main(argv):
    args = argv[1:]
    smooth = args[3:] == ["smooth"]
    if len(args) not in (3, 4) or args[0] not in ("stretched", "aspect") or \
            (len(args) == 4 and not smooth):
        print(__doc__)
        return 2
    try:
        ok, text = check(args[0], args[1], args[2], smooth)
    except (OSError, ValueError, zlib.error) as e:
        print(e)
        return 2
    print(text)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
