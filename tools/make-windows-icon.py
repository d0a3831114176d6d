#!/usr/bin/env python3
"""Packs the program icon's PNG sizes into one Windows icon file (.ico), for the programs'
resources and the installer. Each entry holds its PNG as it is (Windows Vista and later read
those). Standard library only; the output is deterministic.

    tools/make-windows-icon.py [icons folder] [out.ico]
        (default: src/gui/resources/icons and korvelo.ico in it)
"""
import os
import struct
import sys

SIZES = [16, 24, 32, 48, 64, 128, 256]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "src/gui/resources/icons"
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(folder, "korvelo.ico")
    images = []
    for size in SIZES:
        with open(os.path.join(folder, "korvelo-%d.png" % size), "rb") as f:
            images.append((size, f.read()))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, data in images:
        side = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
