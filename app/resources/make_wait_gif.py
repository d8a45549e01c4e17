#!/usr/bin/env python3
"""Draws the wait animation (a ring of eight dots, one lit, turning) as an animated GIF.

The program reads it as "FINDCOMP.AVI" beside the executable; the build copies it there. Run from
this folder after changing the drawing; the GIF file is kept in the repository."""
import math
import struct

SIZE = 48
FRAMES = 8
# Background, ring dot, lit dot, unused.
PALETTE = [(236, 233, 216), (160, 160, 160), (0, 84, 227), (0, 0, 0)]


def frame_pixels(step):
    pixels = bytearray(SIZE * SIZE)
    for dot in range(FRAMES):
        angle = 2 * math.pi * dot / FRAMES
        cx = SIZE / 2 + 15 * math.cos(angle)
        cy = SIZE / 2 + 15 * math.sin(angle)
        colour = 2 if dot == step else 1
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= 16:
                    pixels[y * SIZE + x] = colour
    return pixels


def lzw(pixels):
    # Two pixels per clear code keep every code at three bits: a simple, always valid stream.
    codes = []
    for i in range(0, len(pixels), 2):
        codes.append(4)
        codes.extend(pixels[i:i + 2])
    codes.append(5)
    bits = 0
    count = 0
    out = bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks.extend(chunk)
    blocks.append(0)
    return bytes(blocks)


def main():
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | 0x01, 0, 0)
    for colour in PALETTE:
        data += bytes(colour)
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    for step in range(FRAMES):
        data += b"\x21\xf9\x04\x00" + struct.pack("<H", 10) + b"\x00\x00"
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data += b"\x02" + lzw(frame_pixels(step))
    data += b"\x3b"
    with open("FINDCOMP.gif", "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
