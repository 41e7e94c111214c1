"""Reads and measures recordings of the probe sink (tests/audio/probe_sink.sh) and wave cues.

A recording is 44100 Hz, mono, s16le, looked at in 10 ms windows. Shared by the checks of
tests/script_sound.sh and tests/script_windows.sh, which import it with tests/audio on their path.
"""
import array
import sys
import wave

RATE = 44100
WINDOW = RATE // 100
LOUD = 64  # a window is sound when a sample passes this; the null sink's silence is exact zero


def read_raw(path):
    """The samples of a raw s16le recording."""
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def read_wave_frames(path):
    """A 16-bit wave file as it is: (interleaved samples, channels, frame rate)."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: not 16-bit")
        frames = array.array("h")
        frames.frombytes(w.readframes(w.getnframes()))
        if sys.byteorder != "little":
            frames.byteswap()
        return frames, w.getnchannels(), w.getframerate()


def read_wave(path):
    """A 16-bit wave file mixed down to mono: (samples, frame rate)."""
    frames, channels, rate = read_wave_frames(path)
    if channels > 1:
        frames = array.array("h", (int(sum(frames[i:i + channels]) / channels)
                                   for i in range(0, len(frames), channels)))
    return frames, rate


def segments(samples):
    """Runs of sound windows: (first window, windows); a single silent window splits a run."""
    runs = []
    start = None
    count = len(samples) // WINDOW
    for w in range(count):
        block = samples[w * WINDOW:(w + 1) * WINDOW]
        loud = max(block, default=0) > LOUD or -min(block, default=0) > LOUD
        if loud and start is None:
            start = w
        elif not loud and start is not None:
            runs.append((start, w - start))
            start = None
    if start is not None:
        runs.append((start, count - start))
    return runs


def loud_span(samples, first, last):
    """(first sound sample, one past the last) in [first, last), or None for silence."""
    loud = [i for i in range(first, min(last, len(samples))) if abs(samples[i]) > LOUD]
    return (loud[0], loud[-1] + 1) if loud else None


def span_ms(samples, first, last):
    """Milliseconds from the first to the last sound sample in [first, last)."""
    span = loud_span(samples, first, last)
    return (span[1] - span[0]) * 1000 / RATE if span else 0.0


def pitch(samples, first, last):
    """Frequency from the zero crossings between two sample indexes."""
    crossings = 0
    previous = 0
    for s in samples[first:last]:
        if abs(s) <= LOUD // 4:
            continue
        sign = 1 if s > 0 else -1
        if previous and sign != previous:
            crossings += 1
        previous = sign
    return crossings / 2 / ((last - first) / RATE)
