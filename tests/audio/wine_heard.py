"""Looks at a recording of the probe sink (44100 Hz, mono, s16le) in 10 ms windows, for the cues
played under Wine (tests/script_windows.sh, tests/win/script_cues.sh), whose stream starts a
little late.

    wine_heard.py whole RECORDING CUE          one sound, as long as the cue's
    wine_heard.py silent RECORDING             no sound
    wine_heard.py stopped RECORDING CUE DELAY  one sound, cut after about DELAY ms
"""
import sys

from recording import RATE, WINDOW, loud_span, read_raw, read_wave_frames, segments


def sound_ms(path):
    """From the first to the last sample of sound in a wave file."""
    frames, channels, rate = read_wave_frames(path)
    begin, end = loud_span(frames, 0, len(frames))
    return (end - begin) / channels * 1000 / rate


def heard(path):
    """The sounds in the recording, a silent 10 ms window apart: (start ms, length ms)."""
    samples = read_raw(path)
    spans = [loud_span(samples, w * WINDOW, (w + n) * WINDOW) for w, n in segments(samples)]
    return [(a * 1000 / RATE, (b - a) * 1000 / RATE) for a, b in spans]


def describe(runs):
    return ", ".join(f"{a:.0f} ms +{n:.0f} ms" for a, n in runs) or "silence"


mode, recording = sys.argv[1], sys.argv[2]
runs = heard(recording)
if mode == "whole":
    cue = sys.argv[3]
    expected = sound_ms(cue)
    print(f"  {cue}: sound of {expected:.0f} ms in the file; heard {describe(runs)}")
    if len(runs) != 1:
        sys.exit(f"expected one sound, heard {describe(runs)}")
    if abs(runs[0][1] - expected) > 30:
        sys.exit(f"a cue of {expected:.0f} ms was heard for {runs[0][1]:.0f} ms")
elif mode == "silent":
    print(f"  heard {describe(runs)}")
    if runs:
        sys.exit(f"expected silence, heard {describe(runs)}")
elif mode == "stopped":
    cue, delay = sys.argv[3], float(sys.argv[4])
    full = sound_ms(cue)
    print(f"  {cue} ({full:.0f} ms), stopped after {delay:.0f} ms: heard {describe(runs)}")
    if len(runs) != 1:
        sys.exit(f"expected one sound, heard {describe(runs)}")
    # Wine's stream starts a little late, so the sound may be shorter than the delay, never longer.
    if not 0.3 * delay < runs[0][1] < delay + 40:
        sys.exit(f"the cue should stop after about {delay:.0f} ms, it sounded {runs[0][1]:.0f} ms")
