#!/usr/bin/env python3
"""Draws the program's icon (data/desktop/vellum.svg and vellum.png, 256 x 256):
three stacked layers in the accent blues on a dark rounded square, the same
motif as the logo, with a play mark on the front layer. Run from the
repository root after changing the look; both files are committed."""
import struct
import zlib

SIZE = 256
SS = 4  # samples per pixel edge

BACK = dict(rect=(16, 16, 240, 240), radius=44, fill=(0x1E, 0x1F, 0x22), edge=(0x3A, 0x3D, 0x44), width=6)
LAYERS = [
    dict(rect=(48, 52, 172, 148), radius=12, fill=(0x2D, 0x5F, 0xB8)),
    dict(rect=(66, 80, 190, 176), radius=12, fill=(0x3B, 0x74, 0xD6)),
    dict(rect=(84, 108, 208, 204), radius=12, fill=(0x4C, 0x8B, 0xF5)),
]
OUTLINE = (0x16, 0x17, 0x1A)
PLAY = [(132, 134), (132, 178), (170, 156)]
PLAY_FILL = (0xF2, 0xF4, 0xF8)


def inside_round_rect(x, y, rect, r):
    l, t, rt, b = rect
    if x < l or x >= rt or y < t or y >= b:
        return False
    cx = min(max(x, l + r), rt - r)
    cy = min(max(y, t + r), b - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_triangle(x, y, pts):
    (x1, y1), (x2, y2), (x3, y3) = pts
    d1 = (x - x2) * (y1 - y2) - (x1 - x2) * (y - y2)
    d2 = (x - x3) * (y2 - y3) - (x2 - x3) * (y - y3)
    d3 = (x - x1) * (y3 - y1) - (x3 - x1) * (y - y1)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def colour_at(x, y):
    """The colour of one sample, None where the icon is transparent."""
    l, t, r, b = BACK["rect"]
    if not inside_round_rect(x, y, BACK["rect"], BACK["radius"]):
        return None
    w = BACK["width"]
    c = BACK["edge"]
    if inside_round_rect(x, y, (l + w, t + w, r - w, b - w), BACK["radius"] - w):
        c = BACK["fill"]
    for layer in LAYERS:
        lr = layer["rect"]
        if inside_round_rect(x, y, lr, layer["radius"]):
            c = layer["fill"]
            inner = (lr[0] + 3, lr[1] + 3, lr[2] - 3, lr[3] - 3)
            if not inside_round_rect(x, y, inner, layer["radius"] - 3):
                c = OUTLINE
    if inside_triangle(x, y, PLAY):
        c = PLAY_FILL
    return c


def png():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc = [0, 0, 0]
            n = 0
            for sy in range(SS):
                for sx in range(SS):
                    c = colour_at(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    if c is not None:
                        n += 1
                        for i in range(3):
                            acc[i] += c[i]
            if n:
                row += bytes([acc[0] // n, acc[1] // n, acc[2] // n, 255 * n // (SS * SS)])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def hexc(c):
    return "#%02X%02X%02X" % c


def svg():
    l, t, r, b = BACK["rect"]
    w = BACK["width"]
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           '  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>'
           % (l, t, r - l, b - t, BACK["radius"], hexc(BACK["edge"])),
           '  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>'
           % (l + w, t + w, r - l - 2 * w, b - t - 2 * w, BACK["radius"] - w, hexc(BACK["fill"]))]
    for layer in LAYERS:
        lr = layer["rect"]
        out.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" stroke="%s" stroke-width="3"/>'
                   % (lr[0] + 1.5, lr[1] + 1.5, lr[2] - lr[0] - 3, lr[3] - lr[1] - 3, layer["radius"] - 1.5,
                      hexc(layer["fill"]), hexc(OUTLINE)))
    out.append('  <polygon points="%s" fill="%s"/>' % (" ".join("%g,%g" % p for p in PLAY), hexc(PLAY_FILL)))
    out.append("</svg>")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    with open("data/desktop/vellum.png", "wb") as f:
        f.write(png())
    with open("data/desktop/vellum.svg", "w") as f:
        f.write(svg())
