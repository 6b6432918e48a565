#!/usr/bin/env python3
"""Which text cells of a frame hold anything: a font-independent reading of the screen.

usage: frame_cells.py FRAME.png [CELL_WIDTH CELL_HEIGHT]   (default 8 x 16, mode 12's cell)
Prints one line per text row: '#' for a cell with any pixel that is not black, '.' for an
all-black cell. Every printable character other than the space leaves pixels in its cell, so a
row of text reads as its characters with the spaces as dots ("? 0.5" reads "#.###").
Reads the 8-bit RGB / RGBA PNG files the runner writes.
"""

import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError("only 8-bit RGB or RGBA without interlacing is read")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def cell_map(path, cell_width=8, cell_height=16):
    width, height, channels, rows = read_png(path)
    out = []
    for row in range(height // cell_height):
        text = []
        for column in range(width // cell_width):
            lit = False
            for y in range(row * cell_height, (row + 1) * cell_height):
                line = rows[y]
                for x in range(column * cell_width, (column + 1) * cell_width):
                    if any(line[x * channels : x * channels + 3]):
                        lit = True
                        break
                if lit:
                    break
            text.append("#" if lit else ".")
        out.append("".join(text))
    return out


def main(argv):
    if len(argv) not in (2, 4):
        print(__doc__, file=sys.stderr)
        return 2
    size = (int(argv[2]), int(argv[3])) if len(argv) == 4 else (8, 16)
    try:
        lines = cell_map(argv[1], *size)
    except (OSError, ValueError, zlib.error) as e:
        print(f"frame_cells.py: {argv[1]}: {e}", file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
