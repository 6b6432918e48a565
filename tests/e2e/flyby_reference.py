#!/usr/bin/env python3
"""Independent reference for the flyby trajectory.

Computes, for one star mass, the state in which the body leaves the visible area: every
variable is stored as a single-precision value (round to nearest, ties to even, through
struct), and every expression is worked out in double precision. The program itself uses
extended-precision intermediates; with every store rounded to single the two agree on the
number of steps and differ at most in the last bits of the stored values.

usage: flyby_reference.py MASS...   prints, per mass, one line
           m=<bits> steps=<n> t=<bits> x=<bits> y=<bits> vx=<bits> vy=<bits>
       (bits: the single's 32 bits in hex; decimal values follow for people)
       flyby_reference.py --check   only the self-check below
The self-check (run before every use) compares the first step of mass 1 with its worked values.
"""

import math
import struct
import sys
from fractions import Fraction

ESCAPE_X2 = 397000.0
ESCAPE_Y2 = 202600.0
K_FACTOR = -0.01  # a double constant
# Far more than any accepted mass needs (mass 1 takes 412 steps).
MAX_STEPS = 100000


def single(value):
    """The nearest single-precision value (ties to even), as a Python float."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def from_bits(word):
    return struct.unpack("<f", struct.pack("<I", word))[0]


def single_from_text(text):
    """The decimal text rounded once, directly to single (as the line editor's conversion
    does): the nearest of the single candidates around the double conversion."""
    exact = Fraction(text)
    guess = bits(single(float(exact)))
    best = None
    for word in (guess - 1, guess, guess + 1):
        candidate = from_bits(word & 0xFFFFFFFF)
        if not math.isfinite(candidate):
            continue
        distance = abs(Fraction(candidate) - exact)
        key = (distance, word & 1)  # on a tie the even mantissa wins
        if best is None or key < best[0]:
            best = (key, candidate)
    return best[1]


class State:
    def __init__(self, mass):
        self.t = 0.0
        self.dt = 10.0
        self.x = -630.0
        self.y = -400.0
        self.vx = single(0.3)
        self.vy = single(0.1)
        self.m = mass
        self.k = single(mass * K_FACTOR)
        self.r = 0.0
        self.ax = 0.0
        self.ay = 0.0


def step(s):
    """One pass of the integration: each assignment stores a single."""
    # The sum of squares is rounded to double before the square root.
    s.r = single(math.sqrt(s.x * s.x + s.y * s.y))
    s.ax = single((s.k * s.x) / (s.r * s.r))
    s.ay = single((s.k * s.y) / (s.r * s.r))
    s.vx = single(s.vx + s.ax * s.dt)
    s.vy = single(s.vy + s.ay * s.dt)
    s.x = single(s.x + s.vx * s.dt)
    s.y = single(s.y + s.vy * s.dt)
    s.t = single(s.t + s.dt)


def escaped(s):
    # x is tested first, then y.
    return s.x * s.x > ESCAPE_X2 or s.y * s.y > ESCAPE_Y2


def run(mass):
    s = State(mass)
    steps = 0
    while True:
        step(s)
        steps += 1
        if escaped(s) or steps >= MAX_STEPS:
            return s, steps


def self_check():
    s = State(1.0)
    step(s)
    expected = {"r": 746.25732421875, "x": -626.9988403320312, "y": -398.999267578125}
    problems = []
    for name, value in expected.items():
        got = getattr(s, name)
        # The worked values are singles written out; compare the stored bits.
        if bits(got) != bits(value):
            problems.append(f"{name}={got!r} (0x{bits(got):08x}), expected {value!r}")
    if single(0.3) != from_bits(0x3E99999A) or single(0.1) != from_bits(0x3DCCCCCD):
        problems.append("the start velocities are not the singles 0x3E99999A / 0x3DCCCCCD")
    if struct.unpack("<Q", struct.pack("<d", K_FACTOR))[0] != 0xBF847AE147AE147B:
        problems.append("the attraction constant is not the double 0xBF847AE147AE147B")
    return problems


def main(argv):
    problems = self_check()
    if problems:
        for p in problems:
            print("self-check failed: " + p, file=sys.stderr)
        return 1
    if len(argv) == 2 and argv[1] == "--check":
        print("self-check passed")
        return 0
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    for text in argv[1:]:
        s, steps = run(single_from_text(text))
        fields = [f"m=0x{bits(s.m):08x}", f"steps={steps}"]
        fields += [f"{n}=0x{bits(getattr(s, n)):08x}" for n in ("t", "x", "y", "vx", "vy")]
        fields += [f"# t={s.t!r} x={s.x!r} y={s.y!r} vx={s.vx!r} vy={s.vy!r}"]
        print(" ".join(fields))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
