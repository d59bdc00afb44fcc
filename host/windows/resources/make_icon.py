#!/usr/bin/env python3
"""Writes dayvane.ico: one 48 x 48 image at 32 bits per pixel (BGRA with an AND mask).

The picture is a small calendar page: a rose header band with two binder rings over a white
sheet that carries a 3 x 3 grid of day dots, one of them marked. Run it again after changing the
drawing; the build uses the committed file.
"""
import struct
import sys

SIZE = 48
ROSE = (0xD8, 0x1B, 0x60)
WHITE = (0xFF, 0xFF, 0xFF)
GREY = (0x9E, 0x9E, 0x9E)
INK = (0x42, 0x42, 0x42)


def inside_rounded(x, y, left, top, right, bottom, radius):
    if x < left or x >= right or y < top or y >= bottom:
        return False
    cx = min(max(x + 0.5, left + radius), right - radius)
    cy = min(max(y + 0.5, top + radius), bottom - radius)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius ** 2


def pixel(x, y):
    """Returns (r, g, b, a) for the pixel at column x, row y (row 0 at the top)."""
    if not inside_rounded(x, y, 3, 5, 45, 45, 6):
        return (0, 0, 0, 0)
    for ring_x in (14, 33):
        if ring_x <= x < ring_x + 2 and 2 <= y < 12:
            return INK + (255,)
    if y < 16:
        return ROSE + (255,)
    for row in range(3):
        for col in range(3):
            dx, dy = 9 + col * 12, 20 + row * 8
            if dx <= x < dx + 6 and dy <= y < dy + 5:
                return (ROSE if (row, col) == (1, 2) else GREY) + (255,)
    return WHITE + (255,)


def main(path):
    rows = []
    mask_rows = []
    for y in reversed(range(SIZE)):  # bottom-up, as in a DIB
        row = bytearray()
        mask = 0
        for x in range(SIZE):
            r, g, b, a = pixel(x, y)
            row += bytes((b, g, r, a))
            mask = (mask << 1) | (1 if a == 0 else 0)
        rows.append(bytes(row))
        mask_rows.append(mask.to_bytes(SIZE // 8, "big") + b"\0\0")  # rows padded to 32 bits
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    image = header + b"".join(rows) + b"".join(mask_rows)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    with open(path, "wb") as f:
        f.write(directory + image)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "dayvane.ico")
