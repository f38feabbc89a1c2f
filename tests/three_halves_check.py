#!/usr/bin/python3
"""Checks the exact x^-1.5 against mpmath: every result must be the double
nearest to x^-1.5 (ties cannot occur), found from a 160-bit evaluation of
1/(x·sqrt(x)), and with 400 bits where 160 do not settle it. With
--approximation the fast path's q + c must also lie within 2^-100·q.

  three_halves_check.py TOOL quick|full [--jobs N] [--approximation]

TOOL is helioloop-three-halves; the check runs N copies of it, each printing
every Nth argument, in N processes.
"""

import argparse
import math
import multiprocessing
import os
import struct
import subprocess
import sys

from mpmath import libmp

PRECISIONS = (160, 400)


def usable_cpus():
    """The processors this process may run on (a container's or taskset's
    share), not all the machine has."""
    if hasattr(os, "sched_getaffinity"):
        return max(1, len(os.sched_getaffinity(0)))
    return os.cpu_count() or 1


def to_double(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def to_bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def reciprocal_three_halves(x, prec):
    m = libmp.from_float(x)
    return libmp.mpf_div(libmp.fone, libmp.mpf_mul(m, libmp.mpf_sqrt(m, prec), prec), prec)


def nearest_double_bits(x):
    """The bits of the double nearest to x^-1.5, or None if undecided."""
    for prec in PRECISIONS:
        sign, man, exp, bc = reciprocal_three_halves(x, prec)
        assert sign == 0 and man > 0
        # Scaled to prec bits, so that the evaluation's error is a few units
        # of man's last bit also where it is exact in fewer.
        man <<= prec - bc
        exp -= prec - bc
        bc = prec
        top = exp + bc - 1  # x^-1.5 in [2^top, 2^(top+1)), up to the error
        grid = max(top - 52, -1074)
        shift = grid - exp
        if shift <= 0:  # exactly a multiple of the grid: no rounding
            n = man << -shift
        else:
            n = man >> shift
            rest = man - (n << shift)
            half = 1 << (shift - 1)
            # The evaluation is within a few units of man's last bit.
            if abs(rest - half) <= 64:
                continue
            if rest > half:
                n += 1
        # n·2^grid with n ≤ 2^53 (grid above -1074: n ≥ 2^52): over the
        # binades the bit pattern counts the doubles, and from 2^1024 on it
        # reads infinity.
        return min((grid + 1074) * (1 << 52) + n, 0x7FF0000000000000)
    return None


def check(args):
    tool, which, part, parts, approximation = args
    command = [tool, which, "--part", f"{part}/{parts}"] + (["--approximation"] if approximation else [])
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, bufsize=1 << 20)
    count = 0
    wrong = []
    undecided = []
    worst = 0.0
    end = None
    for line in process.stdout:
        fields = line.split()
        if end is not None:
            wrong.append(("a line after the end", line.strip(), ""))
            break
        if fields[0] == "end":
            end = int(fields[1])
            continue
        x = to_double(int(fields[0], 16))
        got = int(fields[1], 16)
        count += 1
        want = nearest_double_bits(x)
        if want is None:
            undecided.append(fields[0])
        elif got != want:
            wrong.append((fields[0], fields[1], f"{want:016x}"))
        if len(fields) == 4:
            q = libmp.from_float(to_double(int(fields[2], 16)))
            c = libmp.from_float(to_double(int(fields[3], 16)))
            y = reciprocal_three_halves(x, 400)
            error = libmp.mpf_div(libmp.mpf_sub(libmp.mpf_add(q, c, 400), y, 400), q, 60)
            worst = max(worst, abs(libmp.to_float(error)))
    status = process.wait()
    if end != count:
        wrong.append(("the table", f"{count} lines", f"its end line says {end}"))
    return count, wrong[:20], len(wrong), undecided[:20], status, worst


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("list", choices=("quick", "full"))
    parser.add_argument("--jobs", type=int, default=usable_cpus())
    parser.add_argument("--approximation", action="store_true")
    options = parser.parse_args()
    jobs = max(1, options.jobs)
    work = [(options.tool, options.list, part, jobs, options.approximation) for part in range(jobs)]
    with multiprocessing.Pool(jobs) as pool:
        results = pool.map(check, work)
    total = sum(r[0] for r in results)
    failed = False
    for count, wrong, wrong_count, undecided, status, worst in results:
        if status != 0:
            print(f"{options.tool} exited with status {status}", file=sys.stderr)
            failed = True
        for x, got, want in wrong:
            print(f"{x}: got {got}, expected {want}", file=sys.stderr)
        if wrong_count:
            failed = True
        for x in undecided:
            print(f"x {x}: not settled with {PRECISIONS[-1]} bits", file=sys.stderr)
            failed = True
    wrong_total = sum(r[2] for r in results)
    worst = max(r[5] for r in results)
    if total == 0:
        print("no arguments checked", file=sys.stderr)
        failed = True
    if options.approximation:
        print(f"largest |q + c - x^-1.5|/q: 2^{math.log2(worst):.2f}" if worst > 0 else "q + c exact everywhere")
        if worst > 2.0**-100:
            print("the approximation exceeds its bound of 2^-100", file=sys.stderr)
            failed = True
    print(f"{total} arguments checked against mpmath, {wrong_total} wrong, {jobs} processes")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
