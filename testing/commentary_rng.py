#!/usr/bin/env python3
"""A model of the commentary's random generator, written apart from the C++
one: seeding, the step with its carry chain, the uniform value, the repeat-
avoiding draw and the weighted order. Prints, for the seed given, lines that
the engine's test prints the same way from the C++ generator:

  s W0 W1 W2 W3 W4 W5 U100 UWIDE   the state after each of 1000 steps, with
                                   the uniform values below 100 and 200000
  d VALUE                          draws over a fixed list of ranges and keys
  o I I I ...                      weighted orders of fixed weight-code lists
  p INDEX                          posts of 10000 whose percent roll is 0
"""

import sys

M = 0xFFFFFFFF
OFFSETS = [0xF22D0E56, 0x883126E9, 0xC624DD2F, 0x0702C49C, 0x9E353F7D, 0x6FDF3B64]
DRAW_RANGES = [1, 2, 7, 200, 7, 2, 200, 7]
DRAW_KEYS = [0, 1, 0, 2, 1, 1, 0, 3, 2]
WEIGHT_CODES = [[0x21, 0x01, 0x00], [0xFF, 0xFF, 0xFF, 0xFF], [3, 1, 4, 1, 5, 9, 2, 6], [0, 0x40, 0, 0x1F]]


class Rng:
    def __init__(self, seed):
        x = (seed * 65537) & M
        self.s = [(x + o) & M for o in OFFSETS]
        self.history = [(0xFFFF, 0xFFFF)] * 32
        self.cursor = 0

    def step(self):
        s0, s1, s2, s3, s4, s5 = self.s
        t4 = s4 + s5
        c = 1 if t4 > M else 0
        t4 &= M
        t3 = (t4 + s3 + c) & M
        c = 1 if t3 < s3 else 0
        t2 = (t3 + s2 + c) & M
        c = 1 if t2 < s2 else 0
        t1 = (t2 + s1 + c) & M
        c = 1 if t1 < s1 else 0
        t0 = (s0 + t1 + c) & M
        t5 = (s5 + 1) & M
        if t5 == 0:
            t4 = (t4 + 1) & M
            if t4 == 0:
                t3 = (t3 + 1) & M
                if t3 == 0:
                    t2 = (t2 + 1) & M
                    if t2 == 0:
                        wide = ((t0 << 32) + t1 + 1) & 0xFFFFFFFFFFFFFFFF
                        t0, t1 = wide >> 32, wide & M
        self.s = [t0, t1, t2, t3, t4, t5]

    def uniform(self, r):
        return (((self.s[0] >> 16) * r) & M) >> 16

    def draw(self, r, key):
        self.step()
        window = min(r // 2, 10)
        best = None
        best_d = -1
        result = None
        for _ in range(32):
            self.step()
            v = self.uniform(r)
            count = 0
            collided = None
            for i in range(32):
                if count >= window:
                    break
                value, k = self.history[(self.cursor - i) % 32]
                if k == key:
                    if value == v:
                        collided = count
                        break
                    count += 1
            if collided is None:
                result = v
                break
            if collided > best_d:
                best, best_d = v, collided
        if result is None:
            result = best
        self.cursor = (self.cursor + 1) % 32
        self.history[self.cursor] = (result, key)
        return result


def weight(code):
    return (code & 0x1F) << (2 * (code >> 5))


def reorder(rng, codes):
    w = [weight(c) for c in codes]
    total = sum(w)
    order = []
    while total > 0:
        rng.step()
        u = rng.uniform(total)
        for i, wi in enumerate(w):
            u -= wi
            if u < 0:
                break
        order.append(i)
        total -= w[i]
        w[i] = 0
    order += [i for i, c in enumerate(codes) if weight(c) == 0]
    return order


def main():
    seed = int(sys.argv[1], 0)
    rng = Rng(seed)
    for _ in range(1000):
        rng.step()
        print("s " + " ".join("%08x" % w for w in rng.s) + " %d %d" % (rng.uniform(100), rng.uniform(200000)))
    rng = Rng(seed)
    for i in range(300):
        print("d %d" % rng.draw(DRAW_RANGES[i % len(DRAW_RANGES)], DRAW_KEYS[i % len(DRAW_KEYS)]))
    rng = Rng(seed)
    for _ in range(10):
        for codes in WEIGHT_CODES:
            print("o " + " ".join(str(i) for i in reorder(rng, codes)))
    rng = Rng(seed)
    for i in range(10000):
        rng.step()
        if rng.uniform(100) == 0:
            print("p %d" % i)


main()
