#!/usr/bin/env python3
"""Writes the completion chime: a soft two-tone bell, 16-bit PCM stereo at 22,050 Hz.

The image is exactly 55,776 bytes: a 44-byte header and 13,933 frames of 4 bytes (about 0.63 s).
Standard library only; the output is deterministic.

    tools/make-chime.py [output]   (default: src/gui/resources/sounds/Chimes.wav)
"""
import math
import os
import struct
import sys

RATE = 22050
CHANNELS = 2
BITS = 16
FRAMES = 13933  # 44 + 13,933 * 4 = 55,776 bytes
PEAK = 0.42  # soft: well below full scale


def bell(t, frequency, decay):
    """One struck tone: a short raised-cosine attack, an exponential decay and a few partials."""
    if t < 0:
        return 0.0
    attack = 0.006
    envelope = 0.5 - 0.5 * math.cos(math.pi * t / attack) if t < attack else 1.0
    envelope *= math.exp(-t / decay)
    partials = (
        (1.0, 1.0, 1.0),
        (2.0, 0.22, 0.55),  # (ratio, level, relative decay)
        (3.01, 0.07, 0.35),
        (4.2, 0.03, 0.25),
    )
    value = 0.0
    for ratio, level, relative_decay in partials:
        value += level * math.exp(-t / (decay * relative_decay)) * math.sin(
            2 * math.pi * frequency * ratio * t)
    return envelope * value


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), '..', 'src', 'resources', 'sounds', 'Chimes.wav')
    first_note = 659.26   # E5
    second_note = 880.00  # A5, a fourth above
    second_start = 0.15
    fade = 0.04  # to silence at the very end, so the last sample does not click
    duration = FRAMES / RATE

    left, right = [], []
    for n in range(FRAMES):
        t = n / RATE
        a = bell(t, first_note, 0.16)
        b = bell(t - second_start, second_note, 0.19)
        tail = min(1.0, (duration - t) / fade)
        left.append((1.0 * a + 0.8 * b) * tail)
        right.append((0.8 * a + 1.0 * b) * tail)

    scale = PEAK / max(max(abs(v) for v in left), max(abs(v) for v in right))
    data = bytearray()
    for l, r in zip(left, right):
        data += struct.pack('<hh', round(l * scale * 32767), round(r * scale * 32767))

    block_align = CHANNELS * BITS // 8
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE'
    header += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, CHANNELS, RATE, RATE * block_align,
                                    block_align, BITS)
    header += b'data' + struct.pack('<I', len(data))
    image = header + data
    assert len(image) == 55776, len(image)
    with open(output, 'wb') as f:
        f.write(image)


if __name__ == '__main__':
    main()
