#!/usr/bin/env python3
"""Writes ../rust_float_ties.txt: float values whose shortest round-trip digits
have two candidates exactly equally near, with the text Rust gives them.

Rust's `{:?}`/`{}` take their digits from Grisu, which gives up on an exact
tie, and then from Dragon, which rounds the last digit up when twice the
remainder is at least the scale: of two equally near shortest candidates
the one of larger magnitude wins. This script finds such values with exact
rational arithmetic and writes that text for each."""
import random
import struct
import sys
from fractions import Fraction

FORMATS = {"f32": (24, -149, 127), "f64": (53, -1074, 1023)}


def decode(kind, bits):
    p, _, _ = FORMATS[kind]
    ebits = 8 if kind == "f32" else 11
    frac = bits & ((1 << (p - 1)) - 1)
    biased = (bits >> (p - 1)) & ((1 << ebits) - 1)
    bias = (1 << (ebits - 1)) - 1
    if biased == 0:
        m, e = frac, 1 - bias - (p - 1)
    else:
        m, e = frac | (1 << (p - 1)), biased - bias - (p - 1)
    v = Fraction(m) * Fraction(2) ** e
    ulp = Fraction(2) ** e
    below = ulp / 4 if (frac == 0 and biased > 1) else ulp / 2
    return v, v - below, v + ulp / 2, m % 2 == 0


def shortest(kind, bits):
    """(digits, k, tie): the Rust digits of the value, as digits x 10^k."""
    v, lo, hi, inclusive = decode(kind, bits)
    inside = (lambda x: lo <= x <= hi) if inclusive else (lambda x: lo < x < hi)
    k = 0
    while Fraction(10) ** k <= v:
        k += 1
    while True:
        scale = Fraction(10) ** k
        d = v // scale
        cands = [c for c in (d, d + 1) if c > 0 and inside(c * scale)]
        if cands:
            if len(cands) == 2:
                below, above = v - d * scale, (d + 1) * scale - v
                if below == above:
                    return d + 1, k, True
                return (d if below < above else d + 1), k, False
            return cands[0], k, False
        k -= 1


def texts(negative, digits, k, kind_value):
    s = str(digits)
    while s.endswith("0"):
        s = s[:-1]
        k += 1
    n = len(s)
    sci = k + n - 1

    def plain():
        if k >= 0:
            return s + "0" * k, True
        if -k >= n:
            return "0." + "0" * (-k - n) + s, False
        return s[: n + k] + "." + s[n + k :], False

    body, whole = plain()
    display = body
    if Fraction(1, 10000) <= kind_value < Fraction(10) ** 16:
        debug = body + (".0" if whole else "")
    else:
        debug = s[0] + ("." + s[1:] if n > 1 else "") + "e" + str(sci)
    sign = "-" if negative else ""
    return sign + debug, sign + display


def make(kind, mantissa, exponent):
    """bits of mantissa x 2^exponent, or None when it is not exact."""
    value = mantissa * 2.0**exponent if mantissa * 2.0**exponent < 1e300 else None
    if value is None:
        return None
    if kind == "f32":
        try:
            b = struct.unpack("<I", struct.pack("<f", value))[0]
        except OverflowError:
            return None
    else:
        b = struct.unpack("<Q", struct.pack("<d", value))[0]
    v, _, _, _ = decode(kind, b)
    return b if v == Fraction(mantissa) * Fraction(2) ** exponent else None


def main():
    # Usage: make_float_ties.py > ../rust_float_ties.txt
    rng = random.Random(103)
    rows = {}
    for kind, want in (("f32", 200), ("f64", 200)):
        p, emin, emax = FORMATS[kind]
        found = []
        attempts = 0
        while len(found) < want and attempts < 2000000:
            attempts += 1
            # A tie at 10^k needs the value's lowest set bit at 2^(k-1): an odd
            # multiple of 2^(k-1) whose interval is about 10^k wide.
            k = -rng.randint(1, 40 if kind == "f32" else 300)
            j = rng.randrange(1, 1 << p, 2)
            b = make(kind, j, k - 1)
            if b is None:
                continue
            digits, kk, tie = shortest(kind, b)
            if tie and b not in rows:
                rows[b] = kind
                found.append(b)
        print(kind, len(found), attempts, file=sys.stderr)
    out = ["# kind, bits, Rust's {:?}, Rust's {} (tools/make_float_ties.py writes this file)"]
    for b, kind in sorted(rows.items(), key=lambda r: (r[1], r[0])):
        neg = len(out) % 3 == 0
        digits, k, _ = shortest(kind, b)
        v, _, _, _ = decode(kind, b)
        debug, display = texts(neg, digits, k, v)
        width = 8 if kind == "f32" else 16
        sign_bit = (1 << (31 if kind == "f32" else 63)) if neg else 0
        out.append(f"{kind} {b | sign_bit:0{width}x} {debug} {display}")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
