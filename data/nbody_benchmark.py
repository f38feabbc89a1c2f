#!/usr/bin/env python3
"""Writes nbody-benchmark.csv, the bodies file of the n-body problem of the
Computer Language Benchmarks Game: the Sun and the four giant planets, in SI
units, to standard output.

The problem's initial state is given in its own units: G = 1, lengths in AU,
time in years of 365.24 days, the Sun's mass 4 pi^2 (so that its GM is
4 pi^2 AU^3/yr^2), each planet's mass as a fraction of the Sun's, its
velocity in AU/day times 365.24. The Sun starts at the origin with the
velocity that makes the total momentum zero. Each step below is the
problem's own, in its order; only then is each figure converted to SI, with
the AU of IAU 2012 Resolution B2.

    python3 data/nbody_benchmark.py > data/nbody-benchmark.csv
"""

import math

AU = 149597870700.0  # m, IAU 2012 Resolution B2
DAYS_PER_YEAR = 365.24  # the problem's year
YEAR = DAYS_PER_YEAR * 86400.0  # s
SOLAR_MASS = 4 * math.pi * math.pi  # AU^3/yr^2, G = 1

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
    bodies = [("sun", (0.0, 0.0, 0.0), [0.0, 0.0, 0.0], SOLAR_MASS)]
    for name, pos, vel, mass in PLANETS:
        bodies.append((name, pos, [v * DAYS_PER_YEAR for v in vel], mass * SOLAR_MASS))
    # The momentum offset: the Sun's velocity from every body's momentum.
    momentum = [0.0, 0.0, 0.0]
    for _, _, vel, mass in bodies:
        for k in range(3):
            momentum[k] += vel[k] * mass
    bodies[0] = ("sun", bodies[0][1], [-p / SOLAR_MASS for p in momentum], SOLAR_MASS)

    print("name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s")
    for name, pos, vel, gm in bodies:
        figures = [gm * AU**3 / YEAR**2] + [p * AU for p in pos] + [v * AU / YEAR for v in vel]
        print(",".join([name] + ["%.17g" % f for f in figures]))


if __name__ == "__main__":
    main()
