#!/usr/bin/env python3
"""Synthesises the game's sound effects into 16-bit mono WAV files next to this script.

Every clip is built from a few oscillators, envelopes and seeded noise, so running the
script again reproduces the same bytes. Run it after changing a recipe and commit the files.
"""
import math
import random
import struct
import wave
from pathlib import Path

RATE = 22050
OUT = Path(__file__).resolve().parent


def env(t, attack, decay, total):
    if t < attack:
        return t / attack
    return max(0.0, 1.0 - (t - attack) / max(decay, 1e-6)) if t < total else 0.0


def write(name, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.85 * 32767 / peak
    frames = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
    with wave.open(str(OUT / f"{name}.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def seconds(duration):
    return [i / RATE for i in range(int(duration * RATE))]


def swoosh(seed, duration, low, high):
    """Filtered noise sweeping from a high to a low cutoff: a blade through air."""
    rng = random.Random(seed)
    out, y = [], 0.0
    for t in seconds(duration):
        cutoff = high + (low - high) * (t / duration)
        a = 1 - math.exp(-2 * math.pi * cutoff / RATE)
        y += a * (rng.uniform(-1, 1) - y)
        out.append(y * env(t, 0.01, duration - 0.01, duration))
    return out


def tone(freqs, duration, shape="sine", attack=0.005):
    out = []
    for t in seconds(duration):
        f = freqs(t) if callable(freqs) else freqs
        phase = 2 * math.pi * f * t
        v = math.sin(phase) if shape == "sine" else (1.0 if math.sin(phase) >= 0 else -1.0) * 0.4
        out.append(v * env(t, attack, duration - attack, duration))
    return out


def notes(seq, note_len, shape="sine"):
    out = []
    for f in seq:
        out += tone(f, note_len, shape)
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def main():
    write("slash_1", mix(swoosh(1, 0.22, 600, 5000), tone(lambda t: 900 - 2000 * t, 0.12)))
    write("slash_2", mix(swoosh(2, 0.25, 500, 6000), tone(lambda t: 1100 - 2500 * t, 0.1)))
    write("slash_3", mix(swoosh(3, 0.2, 700, 4500), tone(lambda t: 800 - 1500 * t, 0.14)))
    write("not_slash", swoosh(4, 0.3, 200, 1500))
    write("btn_click", tone(1400, 0.05, attack=0.001))
    write("flyer_come", tone(lambda t: 300 + 500 * t, 0.6))
    write("loss_life", notes([440, 370, 311, 262], 0.12, "square"))
    write("completed", notes([523, 659, 784, 1047, 784, 1047], 0.11))
    write("slots", sum(([*tone(300 + 40 * (i % 5), 0.06), *([0.0] * int(0.02 * RATE))] for i in range(12)), []))
    write("slots_dollar", mix(notes([1319, 1568, 2093], 0.08), swoosh(5, 0.24, 3000, 8000)))
    # A short loop for the music source: a four-chord arpeggio that repeats without a seam.
    chords = [[262, 330, 392], [220, 262, 330], [175, 220, 262], [196, 247, 294]]
    bgm = []
    for chord in chords:
        for f in chord * 2:
            bgm += tone(f, 0.125)
    write("bgm", bgm)


if __name__ == "__main__":
    main()
