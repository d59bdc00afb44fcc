#!/usr/bin/env python3
"""Writes the application icon in every size the desktop asks for, from one drawing.

    scalable/com.quenmoor.dayvane.svg
    48x48/, 128x128/, 256x256/com.quenmoor.dayvane.png   (RGBA, anti-aliased)

The drawing is the one of the Windows icon (host/windows/resources/make_icon.py) on a 48-unit
grid: a calendar page with a rose header band and two binder rings over a white sheet that
carries a 3 x 3 grid of day dots, one of them marked. Here the sheet has a grey edge, so that it
stands out on the light panels and menus of Linux desktops, and the rings sit symmetrically. The PNGs are rendered here, without an SVG
library, by sampling each pixel on a 6 x 6 grid. Run it again after changing the drawing; the
build uses the committed files.
"""
import os
import struct
import sys
import zlib

APP_ID = "com.quenmoor.dayvane"
UNITS = 48
SAMPLES = 6
ROSE = "#d81b60"
WHITE = "#ffffff"
GREY = "#9e9e9e"
INK = "#424242"
EDGE = "#bdbdbd"

SHEET = (3, 5, 45, 45, 6)  # left, top, right, bottom, corner radius
PAPER = (4, 6, 44, 44, 5)  # the sheet inside its one-unit edge
HEADER_BOTTOM = 16
RINGS = [(x, 2, x + 2, 12, 1) for x in (14, 32)]
DOTS = [(9 + col * 12, 20 + row * 8, 15 + col * 12, 25 + row * 8, 1, ROSE if (row, col) == (1, 2) else GREY)
        for row in range(3) for col in range(3)]


def in_rounded(x, y, shape):
    left, top, right, bottom, radius = shape
    if x < left or x >= right or y < top or y >= bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y):
    """The colour of the drawing at (x, y) in units, or None outside it. Later layers win."""
    for ring in RINGS:
        if in_rounded(x, y, ring):
            return INK
    if not in_rounded(x, y, SHEET):
        return None
    if y < HEADER_BOTTOM:
        return ROSE
    if not in_rounded(x, y, PAPER):
        return EDGE
    for *dot, colour in DOTS:
        if in_rounded(x, y, dot):
            return colour
    return WHITE


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def render(size):
    """Rows of RGBA bytes; colours are averaged with premultiplied alpha."""
    scale = UNITS / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = colour_at((px + (sx + 0.5) / SAMPLES) * scale, (py + (sy + 0.5) / SAMPLES) * scale)
                    if colour:
                        cr, cg, cb = rgb(colour)
                        r, g, b, covered = r + cr, g + cg, b + cb, covered + 1
            if covered:
                row += bytes((round(r / covered), round(g / covered), round(b / covered),
                              round(255 * covered / SAMPLES ** 2)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rect(shape, colour):
    left, top, right, bottom, radius = shape
    return (f'  <rect x="{left}" y="{top}" width="{right - left}" height="{bottom - top}" '
            f'rx="{radius}" fill="{colour}"/>')


def svg():
    left, top, right, bottom, radius = SHEET
    header = (f'  <path d="M{left},{HEADER_BOTTOM} V{top + radius} A{radius},{radius} 0 0 1 {left + radius},{top} '
              f'H{right - radius} A{radius},{radius} 0 0 1 {right},{top + radius} V{HEADER_BOTTOM} Z" fill="{ROSE}"/>')
    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{UNITS}" height="{UNITS}" viewBox="0 0 {UNITS} {UNITS}">',
             rect(SHEET, EDGE), rect(PAPER, WHITE), header]
    lines += [rect(tuple(dot), colour) for *dot, colour in DOTS]
    lines += [rect(ring, INK) for ring in RINGS]
    return "\n".join(lines + ["</svg>", ""])


def main(folder):
    os.makedirs(os.path.join(folder, "scalable"), exist_ok=True)
    with open(os.path.join(folder, "scalable", APP_ID + ".svg"), "w") as f:
        f.write(svg())
    for size in (48, 128, 256):
        sub = os.path.join(folder, f"{size}x{size}")
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, APP_ID + ".png"), "wb") as f:
            f.write(png(size, render(size)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
