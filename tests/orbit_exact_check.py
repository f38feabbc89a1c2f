#!/usr/bin/env python3
"""helioloop-orbit's --exact-error columns against a Kepler solution of its
own in mpmath, at 40 digits: the exact state at the row's step count times
its step, and from it |r - r_e|, |r| - |r_e|, the angle in the exact plane
from r_e to r (positive ahead) and the part of r - r_e along r_e x v_e.
Every row of each run is checked; an error vector turned round (exact
minus computed) flips the last three and fails here.

    orbit_exact_check.py HELIOLOOP_ORBIT

Exits 77 (skipped) where mpmath is missing (Debian: python3-mpmath).
"""

import csv
import io
import subprocess
import sys

try:
    import mpmath
    from mpmath import mp, mpf
except ImportError:
    print("no mpmath (Debian: python3-mpmath)")
    sys.exit(77)

mp.dps = 40

G = 6.6743e-11
SUN = 1.9885e30

# (arguments, step, the step count of the last row or None, the bound on
# |r - r_e| in the last row as (m, times r)).
RUNS = [
    (["--method", "rk4", "--step", "1.8", "--years", "1"], 1.8, None, (1, 1e-9)),
    # Tilted, eccentric, with errors large enough to show each part's sign.
    (["--state", "1.2e11,4e10,3e10,-8000,27000,6000", "--method", "leapfrog", "--step", "20000", "--years", "2"],
     20000, 3156, None),
    (["--state", "-9e10,5e10,-2e10,-15000,-30000,4000", "--method", "semi-implicit", "--step", "5000",
      "--years", "1", "--every", "100"], 5000, 6312, None),
]


def vec(values):
    return [mpf(v) for v in values]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def norm(a):
    return mpmath.sqrt(dot(a, a))


def scaled(s, a):
    return [s * x for x in a]


def plus(a, b):
    return [x + y for x, y in zip(a, b)]


def minus(a, b):
    return [x - y for x, y in zip(a, b)]


class Kepler:
    """The elliptic orbit of a start around a fixed centre of parameter mu."""

    def __init__(self, mu, r0, v0):
        self.mu = mu
        r = norm(r0)
        h = cross(r0, v0)
        self.ecc_vector = minus(scaled(1 / mu, cross(v0, h)), scaled(1 / r, r0))
        self.e = norm(self.ecc_vector)
        self.a = 1 / (2 / r - dot(v0, v0) / mu)
        self.n = mpmath.sqrt(mu / self.a**3)
        self.p = scaled(1 / self.e, self.ecc_vector)
        self.q = scaled(1 / norm(h), cross(h, self.p))
        cos_e = (1 - r / self.a) / self.e
        sin_e = dot(r0, v0) / (self.e * mpmath.sqrt(mu * self.a))
        anomaly = mpmath.atan2(sin_e, cos_e)
        self.m0 = anomaly - self.e * mpmath.sin(anomaly)

    def at(self, t):
        m = self.m0 + self.n * t
        big = m
        for _ in range(100):
            step = (big - self.e * mpmath.sin(big) - m) / (1 - self.e * mpmath.cos(big))
            big -= step
            if abs(step) < mpf(10) ** -35:
                break
        b = self.a * mpmath.sqrt(1 - self.e**2)
        pos = plus(scaled(self.a * (mpmath.cos(big) - self.e), self.p), scaled(b * mpmath.sin(big), self.q))
        r = norm(pos)
        speed = mpmath.sqrt(self.mu * self.a) / r
        vel = plus(scaled(-speed * mpmath.sin(big), self.p),
                   scaled(speed * mpmath.sqrt(1 - self.e**2) * mpmath.cos(big), self.q))
        return pos, vel


def close(what, got, want, absolute, relative):
    if abs(mpf(got) - want) > absolute + relative * abs(want):
        sys.exit(f"{what}: {got!r}, where mpmath gives {mpmath.nstr(want, 17)}")


def check(binary, args, step, last_steps, bound):
    run = subprocess.run([binary, *args, "--exact-error"], capture_output=True, text=True, check=False)
    what = " ".join(args)
    if run.returncode != 0 or run.stderr:
        sys.exit(f"{what}: status {run.returncode}, {run.stderr!r}")
    rows = list(csv.DictReader(io.StringIO(run.stdout)))
    state = ["x_m", "y_m", "z_m", "vx_m_s", "vy_m_s", "vz_m_s"]
    start = [float(rows[0][name]) for name in state]
    orbit = Kepler(mpf(G * SUN), vec(start[:3]), vec(start[3:]))
    signs = set()
    for number, row in enumerate(rows):
        days = float(row["time_days"])
        steps = round(days * 86400 / step)
        if steps * step / 86400 != days:
            sys.exit(f"{what}: row {number}'s time_days {days!r} is not {steps} steps of {step} s")
        if number == len(rows) - 1 and last_steps is not None and steps != last_steps:
            sys.exit(f"{what}: the last row is step {steps}, not {last_steps}")
        pos = vec([row[name] for name in state[:3]])
        exact, exact_vel = orbit.at(mpf(steps) * mpf(step))
        d = minus(pos, exact)
        normal = cross(exact, exact_vel)
        normal = scaled(1 / norm(normal), normal)
        radius = norm(pos) - norm(exact)
        phase = mpmath.atan2(dot(cross(exact, pos), normal), dot(exact, pos))
        where = f"{what}, row {number}"
        close(f"{where} position_error_m", row["position_error_m"], norm(d), 1e-3, 1e-9)
        close(f"{where} radius_error_m", row["radius_error_m"], radius, 1e-3, 1e-6)
        close(f"{where} phase_error_rad", row["phase_error_rad"], phase, 1e-14, 1e-6)
        close(f"{where} normal_error_m", row["normal_error_m"], dot(d, normal), 1e-3, 1e-6)
        if abs(radius) > 1e3:
            signs.add(("radius", radius > 0))
        if abs(phase) > 1e-8:
            signs.add(("phase", phase > 0))
        if bound is not None and number == len(rows) - 1 and norm(d) > bound[0] + bound[1] * norm(pos):
            sys.exit(f"{where}: {mpmath.nstr(norm(d), 6)} m from the exact orbit, beyond {bound}")
    print(f"{what}: {len(rows)} rows as mpmath has them; signs seen {sorted(signs)}")
    return signs


def main():
    signs = set()
    for args, step, last_steps, bound in RUNS:
        signs |= check(sys.argv[1], args, step, last_steps, bound)
    # Both signs of each part have been held, not just one.
    for part in ("radius", "phase"):
        if {(part, True), (part, False)} - signs:
            sys.exit(f"only one sign of the {part} error was seen: {sorted(signs)}")


if __name__ == "__main__":
    main()
