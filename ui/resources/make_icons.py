#!/usr/bin/env python3
"""Draws the programs' icons (clock faces) as 32x32 PNG files named by their ids.

Run from this folder after changing a drawing; the PNG files are kept in the repository."""
import math
import struct
import zlib

SIZE = 32
SCALE = 4  # samples per pixel edge


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def clock(ring, face, hands, hand_colour, dot):
    """hands: (angle in degrees from twelve o'clock, length, width) for each hand."""
    c = SIZE / 2
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SCALE):
                for sx in range(SCALE):
                    px = x + (sx + 0.5) / SCALE
                    py = y + (sy + 0.5) / SCALE
                    r = math.hypot(px - c, py - c)
                    colour = None
                    if r <= 15.0:
                        colour = ring
                    if r <= 12.0:
                        colour = face
                    for angle, length, width in hands:
                        a = math.radians(angle)
                        ex, ey = c + length * math.sin(a), c - length * math.cos(a)
                        if r <= 12.0 and segment_distance(px, py, c, c, ex, ey) <= width / 2:
                            colour = hand_colour
                    if r <= 2.0:
                        colour = dot
                    if colour:
                        for i in range(3):
                            acc[i] += colour[i]
                        acc[3] += 255
            n = SCALE * SCALE
            alpha = acc[3] / n
            if alpha == 0:
                row += [0, 0, 0, 0]
            else:
                covered = acc[3] / 255
                row += [round(acc[i] / covered) for i in range(3)] + [round(alpha)]
        rows.append(row)
    return rows


BLUE = (31, 95, 168)
SLATE = (84, 110, 138)
ORANGE = (232, 140, 30)
WHITE = (250, 250, 250)
DARK = (30, 30, 40)
GREEN = (40, 160, 70)

# 141: the program's icon; 132: idle (and the second working frame); 131: the first working frame.
png("141.png", clock(BLUE, WHITE, [(300, 7, 2.2), (60, 10, 1.6)], DARK, GREEN))
png("132.png", clock(SLATE, WHITE, [(0, 10, 1.6), (90, 7, 2.2)], DARK, SLATE))
png("131.png", clock(ORANGE, WHITE, [(180, 10, 1.6), (270, 7, 2.2)], DARK, ORANGE))
