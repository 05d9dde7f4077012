#!/usr/bin/env python3
"""Checks the state text's float forms against Python's own shortest
round-trip printer (repr) for doubles and a brute-force shortest search for
singles. Reads the lines of tools/float_text.cpp's program. Of two shortest
forms exactly equally near the value, Rust prints the one of larger
magnitude; repr's choice is corrected to that.

    check_float_text.py PROGRAM [COUNT]
"""
import struct
import subprocess
import sys
from fractions import Fraction


def rust_form(digits, exp10, negative):
    """Debug form from shortest digits d1d2... and the exponent of d1."""
    sign = "-" if negative else ""
    n = len(digits)
    if exp10 < -4 or exp10 >= 16:
        mant = digits[0] + ("." + digits[1:] if n > 1 else "")
        return f"{sign}{mant}e{exp10}"
    if exp10 < 0:
        return sign + "0." + "0" * (-exp10 - 1) + digits
    if exp10 >= n - 1:
        return sign + digits + "0" * (exp10 - (n - 1)) + ".0"
    return sign + digits[: exp10 + 1] + "." + digits[exp10 + 1 :]


def split_sci(text):
    mant, exp = text.split("e")
    digits = mant.replace(".", "").lstrip("-")
    stripped = digits.rstrip("0") or "0"
    return stripped, int(exp)


def ties_up(x, digits, exp10):
    """digits and exp10 of repr's shortest form of the positive double x,
    moved to the larger candidate where the two are exactly as near."""
    last = exp10 - (len(digits) - 1)
    value = Fraction(int(digits)) * Fraction(10) ** last
    if Fraction(x) - value != Fraction(10) ** last / 2:
        return digits, exp10
    up = str(int(digits) + 1)
    if len(up) != len(digits) or float(f"{up}e{last}") != x:
        return digits, exp10
    return up.rstrip("0") or "0", exp10


def f64_text(bits):
    x = struct.unpack("<d", struct.pack("<Q", bits))[0]
    if x == float("inf"):
        return "inf"
    if x == float("-inf"):
        return "-inf"
    if x == 0:
        return "-0.0" if str(x).startswith("-") else "0.0"
    r = repr(abs(x))
    if "e" not in r:
        # repr's plain form: take its digits and the exponent of the first.
        whole, _, frac = r.partition(".")
        if whole != "0":
            digits = (whole + frac).rstrip("0") or "0"
            exp10 = len(whole) - 1
        else:
            lead = len(frac) - len(frac.lstrip("0"))
            digits = frac.lstrip("0").rstrip("0") or "0"
            exp10 = -lead - 1
        return rust_form(*ties_up(abs(x), digits, exp10), x < 0)
    digits, exp10 = split_sci(r)
    return rust_form(*ties_up(abs(x), digits, exp10), x < 0)


def to_f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def round_to_f32(q):
    """The f32 nearest the exact positive rational q (ties to even), as a
    Fraction, or None when it overflows."""
    e = q.numerator.bit_length() - q.denominator.bit_length()
    if Fraction(2) ** e > q:
        e -= 1
    step = Fraction(2) ** (max(e, -126) - 23)
    m = q / step
    n = m.numerator // m.denominator
    rest = m - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    value = n * step
    if value > Fraction(to_f32(3.4028234663852886e38)):
        return None
    return value


def f32_text(bits):
    x = struct.unpack("<f", struct.pack("<I", bits))[0]
    if x == float("inf"):
        return "inf"
    if x == float("-inf"):
        return "-inf"
    negative = bits >> 31 == 1
    if x == 0:
        return "-0.0" if negative else "0.0"
    ax = abs(x)
    exact = Fraction(ax)
    for p in range(1, 10):
        base = "%.*e" % (p - 1, ax)
        digits, exp10 = split_sci(base)
        digits = base.split("e")[0].replace(".", "")
        candidates = []
        n = int(digits)
        for k in (n - 1, n, n + 1):
            if k <= 0:
                continue
            s = str(k)
            e = exp10 + (len(s) - p)
            value = Fraction(k) * Fraction(10) ** (e - (len(s) - 1))
            if round_to_f32(value) == exact:
                # Closest first; on a tie the larger, as Rust's formatting does.
                candidates.append((abs(value - exact), -k, s, e))
        if candidates:
            candidates.sort()
            _, _, s, e = candidates[0]
            s = s.rstrip("0") or "0"
            limit_hi = Fraction(to_f32(1e16))
            limit_lo = Fraction(to_f32(1e-4))
            mag = exact
            if mag >= limit_hi or mag < limit_lo:
                mant = s[0] + ("." + s[1:] if len(s) > 1 else "")
                return ("-" if negative else "") + f"{mant}e{e}"
            return rust_form(s, e, negative)
    raise SystemExit(f"no shortest form for f32 {bits:08x}")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    count = sys.argv[2] if len(sys.argv) > 2 else "100000"
    out = subprocess.run([sys.argv[1], count], check=True, capture_output=True, text=True).stdout
    bad = 0
    checked = {"d": 0, "f": 0}
    for line in out.splitlines():
        kind, bits, text = line.split(" ", 2)
        want = f64_text(int(bits, 16)) if kind == "d" else f32_text(int(bits, 16))
        checked[kind] += 1
        if want != text:
            bad += 1
            if bad <= 10:
                print(f"{kind} {bits}: printed {text}, expected {want}")
    print(f"{checked['d']} f64 and {checked['f']} f32 values checked, {bad} differ")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
