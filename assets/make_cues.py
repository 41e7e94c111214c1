#!/usr/bin/env python3
"""Make the two sound cues of Contarella.

Writes suoni/Esatto.wav (right answer: a bright rising chime) and
suoni/no.wav (wrong answer: a soft, low "uh-oh") next to this script.
Both are RIFF WAVE, 16-bit PCM, mono, 44100 Hz, peak about -6 dBFS.
Standard library only; the output is the same byte for byte on every run.

    python3 assets/make_cues.py
"""

import math
import os
import struct
import wave

RATE = 44100
PEAK = 0.5  # -6 dBFS
FADE_IN = 0.004  # seconds
FADE_OUT = 0.008  # seconds


def edge_fades(samples):
    """Raised-cosine fade at both ends, so the cue starts and stops without a click."""
    n = len(samples)
    fin = int(FADE_IN * RATE)
    fout = int(FADE_OUT * RATE)
    for i in range(fin):
        samples[i] *= 0.5 - 0.5 * math.cos(math.pi * (i + 1) / (fin + 1))
    for i in range(fout):
        samples[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * (i + 1) / (fout + 1))
    return samples


def normalise(samples):
    top = max(abs(s) for s in samples)
    return [s * PEAK / top for s in samples]


def write_wave(path, samples):
    frames = b"".join(
        struct.pack("<h", max(-32768, min(32767, int(round(s * 32767))))) for s in samples
    )
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def chime():
    """Three rising notes (C6, E6, G6), each ringing on under the next one."""
    total = 0.50
    n = int(total * RATE)
    notes = [(1046.50, 0.000), (1318.51, 0.120), (1567.98, 0.240)]
    out = [0.0] * n
    for freq, start in notes:
        first = int(start * RATE)
        for i in range(first, n):
            t = (i - first) / RATE
            attack = min(1.0, t / 0.006)
            env = attack * math.exp(-t * 4.5)
            phase = 2.0 * math.pi * freq * t
            # mostly a pure sine, with a faint octave for a bell-like shine
            out[i] += env * (math.sin(phase) + 0.12 * math.sin(2.0 * phase))
    return edge_fades(normalise(out))


def uh_oh():
    """Two falling low notes (about 233 Hz, then 175 Hz), gliding into each other."""
    total = 0.45
    n = int(total * RATE)
    split = 0.19  # seconds where the second note takes over
    glide = 0.03  # length of the pitch glide between the notes
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        if t < split:
            freq = 233.08
        elif t < split + glide:
            k = (t - split) / glide
            freq = 233.08 + (174.61 - 233.08) * (0.5 - 0.5 * math.cos(math.pi * k))
        else:
            # the second note sags a little, as a sigh does
            freq = 174.61 - 12.0 * (t - split - glide) / (total - split - glide)
        phase += 2.0 * math.pi * freq / RATE
        # loudness: a soft swell per note and a shallow dip (never silent) between them
        if t < split:
            env = 0.75 + 0.25 * math.sin(math.pi * t / split)
            env *= 1.0 - 0.35 * max(0.0, (t - (split - 0.04)) / 0.04)
        else:
            u = (t - split) / (total - split)
            env = 0.65 + 0.35 * math.sin(math.pi * min(1.0, u * 2.5))
            env *= 1.0 - 0.4 * u
        # a warm, slightly buzzy tone: sine with small 2nd and 3rd harmonics
        out.append(env * (math.sin(phase) + 0.15 * math.sin(2.0 * phase) + 0.08 * math.sin(3.0 * phase)))
    return edge_fades(normalise(out))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "suoni")
    os.makedirs(folder, exist_ok=True)
    write_wave(os.path.join(folder, "Esatto.wav"), chime())
    write_wave(os.path.join(folder, "no.wav"), uh_oh())


if __name__ == "__main__":
    main()
