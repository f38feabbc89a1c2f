#!/usr/bin/python3
"""The year from aphelion in plain Python 3, the standard library only.

Semi-implicit Euler as helioloop steps it: the velocity from the force at
the old position, then the position moved with the new velocity. Python's
floats are IEEE doubles and its operators round each product and sum on
their own, left to right, so this loop can follow the simulator's bits.

Prints the report's figures as "name value" lines, then the loop's time.
"""
import math
import sys
import time

G = 6.6743e-11  # m^3 kg^-1 s^-2
SUNMASS = 1.9885e30  # kg
EARTHMASS = 5.9722e24  # kg
EAH = 1.521e11  # m, aphelion
EPH = 1.47095e11  # m, perihelion
DURATION = 31557600.0  # s, one Julian year
DT = 10.0  # s


def exponent_form(value):
    """'%.6e' rounds exactly from the binary value; the report writes the
    exponent without '+' and leading zeros: 1.521000e+11 -> 1.521000e11."""
    mantissa, exponent = f"{value:.6e}".split("e")
    return f"{mantissa}e{int(exponent)}"


def year():
    k = ((-G) * SUNMASS) * DT
    p = ((-G) * EARTHMASS) * SUNMASS
    x, y, z = EAH, 0.0, 0.0
    vx, vy, vz = 0.0, math.sqrt((((2 * G) * SUNMASS) * EPH) / (EAH * (EAH + EPH))), 0.0
    maxr = maxv = maxe = -1e300
    minr = minv = mine = 1e300
    iterations = 0
    t = 0.0
    while True:
        s = (x * x + y * y + z * z) ** -1.5
        vx += x * s * k
        vy += y * s * k
        vz += z * s * k
        v = math.sqrt(vx * vx + vy * vy + vz * vz)
        x += vx * DT
        y += vy * DT
        z += vz * DT
        r = math.sqrt(x * x + y * y + z * z)
        e = p / r + v * EARTHMASS * v * 0.5
        if v > maxv:
            maxv = v
        if v < minv:
            minv = v
        if r > maxr:
            maxr = r
        if r < minr:
            minr = r
        if e > maxe:
            maxe = e
        if e < mine:
            mine = e
        t += DT
        if t > DURATION:
            return iterations, maxr, minr, maxv, minv, maxe, mine
        iterations += 1


def main():
    start = time.perf_counter_ns()
    iterations, maxr, minr, maxv, minv, maxe, mine = year()
    loop_ms = (time.perf_counter_ns() - start) / 1e6
    error = abs(maxe - mine) * 100 / abs(maxe)
    lines = [f"iterations {iterations}"]
    lines += [f"{name} {exponent_form(value)}" for name, value in
              (("maxr", maxr), ("minr", minr), ("maxv", maxv), ("minv", minv), ("maxe", maxe), ("mine", mine))]
    lines += [f"error {error:.7f}", f"loop_ms {loop_ms:.3f}"]
    try:
        sys.stdout.write("\n".join(lines) + "\n")
        sys.stdout.flush()
    except OSError as fault:
        print(f"peer-python: stdout: {fault}", file=sys.stderr)
        return 101
    return 0


if __name__ == "__main__":
    sys.exit(main())
