#!/usr/bin/python3
"""The DE405 reader (tools/de405.py) held to facts it does not compute:

- the table's own initial conditions (keywords X1 ... ZDS at JDEPOC, AU and
  AU/day), which the Chebyshev records were fitted to;
- every record boundary: the two neighbours agree in position and velocity;
- the velocity is the position's derivative (central differences);
- Kepler's third law across the planets, and their mean semi-major axes
  against Standish's J2000 elements (E. M. Standish, "Keplerian Elements for
  Approximate Positions of the Major Planets", JPL, Table 1);
- the barycentre of the Sun, planets, Pluto, Earth and Moon is the origin
  (to the asteroids' share, some hundreds of metres), the Earth and the
  Moon weighted by their GMs are the Earth–Moon barycentre, and the Earth
  lies some 4,700 km from it;
- a reader that stops early ends the script quietly, as it ends a filter.

Exits 77 (skipped), naming the Debian package, where the table or
python3-casacore is missing.
"""

import math
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import de405  # noqa: E402

AU_M = 149597870691.0  # DE405's AU, m, only to print in AU
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def initial_conditions(e):
    k = e.keywords
    mjd = float(k["JDEPOC"]) - de405.MJD_OFFSET
    suffixes = {"mercury": "1", "venus": "2", "emb": "B", "mars": "4", "jupiter": "5", "saturn": "6",
                "uranus": "7", "neptune": "8", "pluto": "9", "moon_geocentric": "M", "sun": "S"}
    for item, s in suffixes.items():
        p, v = e.item(item, mjd)
        for i, axis in enumerate("XYZ"):
            dp = abs(p[i] - float(k[axis + s]) * e.au_km) * 1000.0
            dv = abs(v[i] - float(k[axis + "D" + s]) * e.au_km) * 1000.0 / 86400.0
            check(dp < 1e-3 and dv < 1e-9, f"{item} {axis} at JDEPOC: {dp} m, {dv} m/s off the keywords")


def record_boundaries(e):
    for r in range(len(e.record_start) - 1):
        mjd = e.record_start[r + 1]
        for item in de405.ITEMS[:11]:
            a, av = e.item(item, mjd, r)
            b, bv = e.item(item, mjd, r + 1)
            d = math.dist(a, b) * 1000.0
            dv = math.dist(av, bv) * 1000.0 / 86400.0
            check(d < 0.01 and dv < 1e-8, f"{item} at MJD {mjd}: records {r}, {r + 1} differ by {d} m, {dv} m/s")


def velocity_is_derivative(e):
    h = 0.01  # day
    for jd in (2437000.3, 2451545.0, 2455197.77, 2473400.1):
        for body in de405.BODIES:
            pa, _ = e.state(body, jd - h)
            pb, _ = e.state(body, jd + h)
            _, v = e.state(body, jd)
            slope = [(pb[i] - pa[i]) / (2.0 * h * 86400.0) for i in range(3)]
            off = math.dist(slope, v) / math.hypot(*v)
            check(off < 1e-6, f"{body} at JD {jd}: velocity {off} (relative) off the position's slope")


def helio(e, body, jd):
    p, v = e.state(body, jd)
    ps, vs = e.state("sun", jd)
    return [p[i] - ps[i] for i in range(3)], [v[i] - vs[i] for i in range(3)]


# Standish's semi-major axes at J2000, AU.
STANDISH_A = {"mercury": 0.38709927, "venus": 0.72333566, "emb": 1.00000261, "mars": 1.52371034,
              "jupiter": 5.20288700, "saturn": 9.53667594, "uranus": 19.18916464, "neptune": 30.06992276,
              "pluto": 39.48211675}


def kepler_third_law(e):
    """Over the table's century, each planet's mean motion n and mean
    osculating a give n²a³ = GM_sun + GM_planet."""
    first = e.first_mjd + de405.MJD_OFFSET
    span = e.end_mjd - e.first_mjd - 1.0
    samples = 4000
    for body, a_ref in STANDISH_A.items():
        gm = e.gm("sun") + (e.gm("earth") + e.gm("moon") if body == "emb" else e.gm(body))
        r0, v0 = helio(e, body, first)
        h = [r0[1] * v0[2] - r0[2] * v0[1], r0[2] * v0[0] - r0[0] * v0[2], r0[0] * v0[1] - r0[1] * v0[0]]
        ex = [c / math.hypot(*r0) for c in r0]
        ey = [h[1] * ex[2] - h[2] * ex[1], h[2] * ex[0] - h[0] * ex[2], h[0] * ex[1] - h[1] * ex[0]]
        ey = [c / math.hypot(*ey) for c in ey]
        turned, previous, a_sum = 0.0, None, 0.0
        for s in range(samples + 1):
            r, v = helio(e, body, first + s * span / samples)
            angle = math.atan2(sum(r[i] * ey[i] for i in range(3)), sum(r[i] * ex[i] for i in range(3)))
            if previous is not None:
                d = angle - previous
                turned += d - 2 * math.pi * round(d / (2 * math.pi))
            previous = angle
            a_sum += 1.0 / (2.0 / math.hypot(*r) - sum(c * c for c in v) / gm)
        a = a_sum / (samples + 1)
        check(abs(a / AU_M / a_ref - 1) < 5e-3, f"{body}: mean a {a / AU_M} AU, Standish's {a_ref}")
        if body not in ("uranus", "neptune", "pluto"):  # a whole orbit or less in the table
            n = turned / (span * 86400.0)
            ratio = n * n * a * a * a / gm
            check(abs(ratio - 1) < 1e-2, f"{body}: n²a³/GM = {ratio}")


def barycentre_and_moon(e):
    for jd in (2437000.5, 2451545.0, 2466000.25):
        states = {b: e.state(b, jd) for b in de405.SOLAR_SYSTEM}
        total = sum(e.gm(b) for b in states)
        centre = [sum(e.gm(b) * states[b][0][i] for b in states) / total for i in range(3)]
        check(math.hypot(*centre) < 1000.0, f"barycentre at JD {jd}: {math.hypot(*centre)} m from the origin")
        earth, moon = states["earth"][0], states["moon"][0]
        emb, _ = e.state("emb", jd)
        # The split keeps the Earth–Moon barycentre where DE405 has it, by the GMs.
        weighted = [(e.gm("earth") * earth[i] + e.gm("moon") * moon[i]) / (e.gm("earth") + e.gm("moon"))
                    for i in range(3)]
        check(math.dist(weighted, emb) < 1.0, f"EMB at JD {jd}: the split's is {math.dist(weighted, emb)} m off")
        to_earth = math.dist(earth, emb)
        check(4.2e6 < to_earth < 5.1e6, f"Earth at JD {jd}: {to_earth} m from the EMB")
        check(3.5e8 < math.dist(earth, moon) < 4.1e8, f"Earth–Moon at JD {jd}: {math.dist(earth, moon)} m")


def stops_quietly_into_a_closed_pipe(_e):
    # Some 100 KB of states into a reader that takes one line: a filter's
    # quiet end by SIGPIPE, no traceback and no "Broken pipe".
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "de405.py")
    writer = subprocess.Popen([sys.executable, script, "2451545.0"] + ["sun"] * 1000,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    writer.stdout.readline()
    writer.stdout.close()
    status = writer.wait()
    said = writer.stderr.read().decode()
    check(status == -signal.SIGPIPE and said == "", f"de405.py into a closed pipe: status {status}, said {said!r}")


def main():
    try:
        e = de405.Ephemeris()
    except de405.MissingTable as error:
        print(f"skipped: {error}")
        return 77
    checks = (initial_conditions, record_boundaries, velocity_is_derivative, kepler_third_law, barycentre_and_moon,
              stops_quietly_into_a_closed_pipe)
    for c in checks:
        c(e)
    print(f"{len(checks)} checks, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
