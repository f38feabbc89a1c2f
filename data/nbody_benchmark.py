#!/usr/bin/env python3
"""Writes nbody-benchmark.csv, the bodies file of the n-body problem of the
Computer Language Benchmarks Game: the Sun and the four giant planets, in SI
units, to standard output.

The problem's initial state is given in its own units: G = 1, lengths in AU,
time in years of 365.24 days, the Sun's mass 4 pi^2 (so that its GM is
4 pi^2 AU^3/yr^2), each planet's mass as a fraction of the Sun's, its
velocity in AU/day times 365.24. The Sun starts at the origin with the
velocity that makes the total momentum zero, found in the problem's units;
each figure is then converted to SI, with the AU of IAU 2012 Resolution
B2, in the order support/outer_planets.hpp takes (a test holds the two to
the bit).

    python3 data/nbody_benchmark.py > data/nbody-benchmark.csv
"""

import math

AU = 149597870700.0  # m, IAU 2012 Resolution B2
DAYS_PER_YEAR = 365.24  # the problem's year
YEAR = DAYS_PER_YEAR * 86400.0  # s
SUN_GM = 4 * math.pi * math.pi  # AU^3/yr^2, G = 1
GM_UNIT = ((AU * AU) * AU) / (YEAR * YEAR)  # m^3/s^2 in AU^3/yr^2
SPEED_UNIT = AU / YEAR  # m/s in AU/yr

# name, position (AU), velocity (AU/day), mass (of the Sun's), as published.
PLANETS = [
    ("jupiter",
     (4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01),
     (1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05),
     9.54791938424326609e-04),
    ("saturn",
     (8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01),
     (-2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05),
     2.85885980666130812e-04),
    ("uranus",
     (1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01),
     (2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05),
     4.36624404335156298e-05),
    ("neptune",
     (1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01),
     (2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05),
     5.15138902046611451e-05),
]


def main():
    print("name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s")
    rows = []
    momentum = [0.0, 0.0, 0.0]  # of the planets, in the problem's units
    for name, pos, vel, mass in PLANETS:
        gm = mass * SUN_GM
        vel = [v * DAYS_PER_YEAR for v in vel]
        momentum = [p + v * gm for p, v in zip(momentum, vel)]
        rows.append([name, gm * GM_UNIT] + [p * AU for p in pos] + [v * SPEED_UNIT for v in vel])
    # The Sun at the origin, its velocity the momentum offset.
    sun_vel = [p * (-SPEED_UNIT / SUN_GM) for p in momentum]
    for row in [["sun", SUN_GM * GM_UNIT, 0.0, 0.0, 0.0] + sun_vel] + rows:
        print(",".join([row[0]] + ["%.17g" % f for f in row[1:]]))


if __name__ == "__main__":
    main()
