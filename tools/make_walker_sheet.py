#!/usr/bin/env python3
"""Draws the default game's walking character: four 24x32 frames (legs and arms swinging) on one
64x64 sheet, and its format 2 plist. The last frame is stored rotated and every frame is trimmed
of its empty top rows, so the sheet exercises rotation and trim offsets.

    python3 tools/make_walker_sheet.py game/res/demo
"""
import os
import struct
import sys
import zlib

W, H = 24, 32          # untrimmed frame size
TRIM = 4               # empty rows above the head, cut from every frame
SHEET = 64


def frame_pixels(step):
    px = [[(0, 0, 0, 0)] * W for _ in range(H)]

    def fill(x0, y0, x1, y1, rgba):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                px[y][x] = rgba

    skin, shirt, trousers, boots = (240, 200, 160, 255), (40, 110, 200, 255), (60, 60, 70, 255), (90, 50, 20, 255)
    fill(8, TRIM, 16, TRIM + 8, skin)                 # head
    fill(10, TRIM + 2, 11, TRIM + 3, (0, 0, 0, 255))  # eyes
    fill(13, TRIM + 2, 14, TRIM + 3, (0, 0, 0, 255))
    fill(7, TRIM + 8, 17, TRIM + 18, shirt)           # body
    swing = [-3, 0, 3, 0][step]
    fill(4, TRIM + 9 + swing, 7, TRIM + 16 + swing, skin)      # arms
    fill(17, TRIM + 9 - swing, 20, TRIM + 16 - swing, skin)
    fill(8 + swing, TRIM + 18, 11 + swing, H - 2, trousers)    # legs
    fill(13 - swing, TRIM + 18, 16 - swing, H - 2, trousers)
    fill(7 + swing, H - 2, 12 + swing, H, boots)
    fill(12 - swing, H - 2, 17 - swing, H, boots)
    return px[TRIM:]  # trimmed: (H - TRIM) rows


def write_png(path, rows):
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main(out):
    sheet = [[(0, 0, 0, 0)] * SHEET for _ in range(SHEET)]
    fh = H - TRIM
    # (x, y, rotated) of each frame's top-left texel on the sheet.
    places = [(0, 0, False), (W, 0, False), (0, fh, False), (W, fh, True)]
    entries = []
    for step, (x, y, rotated) in enumerate(places):
        px = frame_pixels(step)
        for fy in range(fh):
            for fx in range(W):
                if rotated:  # stored a quarter turn clockwise: fh wide, W high
                    sheet[y + fx][x + (fh - 1 - fy)] = px[fy][fx]
                else:
                    sheet[y + fy][x + fx] = px[fy][fx]
        # The trimmed rows were at the top: the kept part sits TRIM / 2 below the untrimmed centre.
        entries.append((f"walker_{step + 1}.png", x, y, rotated))
    write_png(os.path.join(out, "walker.png"), sheet)
    frames = ""
    for name, x, y, rotated in entries:
        frames += (f"        <key>{name}</key>\n        <dict>\n"
                   f"            <key>frame</key>\n            <string>{{{{{x},{y}}},{{{W},{fh}}}}}</string>\n"
                   f"            <key>offset</key>\n            <string>{{0,{-TRIM // 2}}}</string>\n"
                   f"            <key>rotated</key>\n            <{'true' if rotated else 'false'}/>\n"
                   f"            <key>sourceSize</key>\n            <string>{{{W},{H}}}</string>\n"
                   f"        </dict>\n")
    plist = ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n    <key>frames</key>\n'
             f"    <dict>\n{frames}    </dict>\n    <key>metadata</key>\n    <dict>\n"
             "        <key>format</key>\n        <integer>2</integer>\n"
             "        <key>textureFileName</key>\n        <string>walker.png</string>\n"
             f"        <key>size</key>\n        <string>{{{SHEET},{SHEET}}}</string>\n    </dict>\n</dict>\n</plist>\n")
    with open(os.path.join(out, "walker.plist"), "w") as f:
        f.write(plist)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
