#!/usr/bin/python3
"""An independent run of the solar system against DE405: the same eleven
point masses (the Sun, the planets, Pluto, the Earth and the Moon) from
DE405's state at a TDB Julian date, moved by the Einstein–Infeld–Hoffmann
equations (β = γ = 1; Newhall, Standish and Williams 1983, eq. 1, the point
masses) with scipy's DOP853. It shares nothing with helioloop-system but
the reader of the table, so where the two agree, what stays between them and
DE405 is the model's.

    de405_eih.py [--rtol R] [--newtonian] [--asteroids] JD[,JD...] DAYS [RUN.csv...]
    de405_eih.py --ends JD[,JD...] DAYS[,DAYS...] [--check FILE]

The first writes CSV, a row a start and body but the Sun: jd_tdb,body,
oracle_km, the run's heliocentric distance from DE405 at JD + DAYS; with
a RUN.csv for each start (helioloop-system's, its last sample at JD + DAYS)
run_km, that run's, and apart_km, the two runs' from each other.
--asteroids lays on the Sun and the bodies inside the asteroid belt the
pull that DE405's own states show the asteroids to have (momentum() below).

The second writes the run's end from each start after each span as de405_solar_system.py
--epochs writes DE405's states, jd_tdb the end's date: what the ephemeris
check holds helioloop-system's runs to. --check compares FILE with it to
1 m (Mercury and the Moon to 50 m, the run's own error there at its
tolerance), not byte for byte: the figures pass through numpy's sums, whose
order its builds may choose. Each exits 77 with a line naming the Debian
package where the table, python3-casacore or python3-scipy is missing.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import de405  # noqa: E402
import de405_solar_system  # noqa: E402

# Where the asteroids' pull is nearly the same on every body: the Sun and
# the bodies well inside the belt (2.1–3.3 AU).
INSIDE_THE_BELT = ("sun", "mercury", "venus", "earth", "moon", "mars")


def derivative(np, gm, inv_c2, relativistic, push=None, pushed=()):
    """The right-hand side, y = (r, v) in AU and AU/day: a_i by Newhall,
    Standish and Williams (1983), eq. 1, with a_j the Newtonian acceleration:
      a_i = Σ_{j≠i} μ_j (r_j − r_i)/r_ij³ · [1 − (4/c²) Σ_{k≠i} μ_k/r_ik − (1/c²) Σ_{k≠j} μ_k/r_jk
              + (v_i² + 2v_j² − 4 v_i·v_j)/c² − (3/(2c²)) ((r_i − r_j)·v_j/r_ij)² + (1/(2c²)) (r_j − r_i)·a_j]
          + (1/c²) Σ_{j≠i} μ_j/r_ij³ [(r_i − r_j)·(4v_i − 3v_j)] (v_i − v_j)
          + (7/(2c²)) Σ_{j≠i} μ_j a_j/r_ij
    and push(t) (AU/day²) on the bodies `pushed` besides."""
    n = len(gm)
    mu = np.asarray(gm)[None, :]
    pushed = list(pushed)

    def f(t, y):
        r = y[:3 * n].reshape(n, 3)
        v = y[3 * n:].reshape(n, 3)
        d = r[None, :, :] - r[:, None, :]  # d[i, j] = r_j − r_i
        dist = np.sqrt((d * d).sum(axis=2))
        np.fill_diagonal(dist, np.inf)
        inv_r = 1.0 / dist
        inv_r3 = inv_r * inv_r * inv_r
        newtonian = (d * (mu * inv_r3)[:, :, None]).sum(axis=1)
        a = newtonian.copy()
        if relativistic:
            potential = (mu * inv_r).sum(axis=1)
            v2 = (v * v).sum(axis=1)
            vi_vj = (v[:, None, :] * v[None, :, :]).sum(axis=2)
            radial_vj = (d * v[None, :, :]).sum(axis=2) * inv_r
            d_aj = (d * newtonian[None, :, :]).sum(axis=2)
            bracket = (-4.0 * potential[:, None] - potential[None, :] + v2[:, None] + 2.0 * v2[None, :]
                       - 4.0 * vi_vj - 1.5 * radial_vj * radial_vj + 0.5 * d_aj)
            lever = -(d * (4.0 * v[:, None, :] - 3.0 * v[None, :, :])).sum(axis=2)
            correction = (d * (mu * inv_r3 * bracket)[:, :, None]).sum(axis=1)
            correction += ((v[:, None, :] - v[None, :, :]) * (mu * inv_r3 * lever)[:, :, None]).sum(axis=1)
            correction += 3.5 * ((mu * inv_r)[:, :, None] * newtonian[None, :, :]).sum(axis=1)
            a += inv_c2 * correction
        if push is not None:
            a[pushed] += push(t)
        return np.concatenate([v.ravel(), a.ravel()])

    return f


def momentum(ephemeris, bodies, jd):
    """The bodies' first post-Newtonian momentum in DE405 at jd over the
    Sun's GM (AU/day): what the EIH equations keep (Landau and Lifshitz,
    The Classical Theory of Fields, §106),
      P = Σ_a μ_a v_a (1 + v_a²/2c² − Σ_{b≠a} μ_b/2c²r_ab) − Σ_a Σ_{b≠a} (μ_a μ_b/2c²r_ab)(n_ab·v_a) n_ab.
    DE405's bodies do not keep it: the asteroids it integrates besides
    pull on them, and its change is their pull, nearly all on the Sun."""
    au = ephemeris.au_km
    c = ephemeris.clight_km_s * de405.SECONDS_PER_DAY / au
    inv_c2 = 1.0 / (c * c)
    gm = [ephemeris.gm_au(b) for b in bodies]
    states = [ephemeris.state_km(b, jd - de405.MJD_OFFSET) for b in bodies]
    r = [[x / au for x in s[0]] for s in states]
    v = [[x / au for x in s[1]] for s in states]
    total = [0.0, 0.0, 0.0]
    for a in range(len(bodies)):
        v2 = sum(x * x for x in v[a])
        potential = sum(gm[b] / math.dist(r[a], r[b]) for b in range(len(bodies)) if b != a)
        weight = gm[a] * (1.0 + 0.5 * inv_c2 * v2 - 0.5 * inv_c2 * potential)
        for k in range(3):
            total[k] += weight * v[a][k]
        for b in range(len(bodies)):
            if b != a:
                distance = math.dist(r[a], r[b])
                n = [(r[a][k] - r[b][k]) / distance for k in range(3)]
                along = sum(n[k] * v[a][k] for k in range(3))
                for k in range(3):
                    total[k] -= 0.5 * inv_c2 * gm[a] * gm[b] / distance * along * n[k]
    return [x / gm[0] for x in total]


def asteroids_pull(ephemeris, bodies, jd, days):
    """The asteroids' pull, t (days from jd) → AU/day², as the slope of
    DE405's momentum sampled every 2 days (their periods are 3–6 years)."""
    import numpy as np
    from scipy.interpolate import CubicSpline
    grid = np.arange(-8.0, days + 8.0 + 1e-9, 2.0)
    return CubicSpline(grid, np.array([momentum(ephemeris, bodies, jd + t) for t in grid])).derivative()


def run(ephemeris, bodies, jd, days, rtol=1e-13, relativistic=True, asteroids=False):
    """The bodies' barycentric positions (km) and velocities (km/day) after `days`."""
    import numpy as np
    from scipy.integrate import solve_ivp
    au = ephemeris.au_km
    states = [ephemeris.state_km(b, jd - de405.MJD_OFFSET) for b in bodies]
    y0 = np.array([c / au for s in states for c in s[0]] + [c / au for s in states for c in s[1]])
    c_au_day = ephemeris.clight_km_s * de405.SECONDS_PER_DAY / au
    push = asteroids_pull(ephemeris, bodies, jd, days) if asteroids else None
    f = derivative(np, [ephemeris.gm_au(b) for b in bodies], 1.0 / (c_au_day * c_au_day), relativistic, push,
                   [i for i, b in enumerate(bodies) if b in INSIDE_THE_BELT])
    solution = solve_ivp(f, (0.0, days), y0, method="DOP853", rtol=rtol, atol=1e-18)
    if not solution.success:
        raise ValueError(f"DOP853 failed: {solution.message}")
    end = solution.y[:, -1] * au
    n = len(bodies)
    return [list(end[3 * i:3 * i + 3]) for i in range(n)], [list(end[3 * (n + i):3 * (n + i) + 3]) for i in range(n)]


def heliocentric(positions):
    return [[p[k] - positions[0][k] for k in range(3)] for p in positions]


def last_sample_km(path, bodies):
    """helioloop-system's last sample: each body's position (km)."""
    import csv
    last, positions = None, {}
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            if row["time_days"] != last:
                last, positions = row["time_days"], {}
            positions[row["body"]] = [float(row[c]) / 1000.0 for c in ("x_m", "y_m", "z_m")]
    return [positions[b] for b in bodies]


def distances(ephemeris, args, starts):
    if args.runs and len(args.runs) != len(starts):
        raise ValueError(f"{len(starts)} starts and {len(args.runs)} runs: give a run for each start or none")
    bodies = list(de405.SOLAR_SYSTEM)
    print("jd_tdb,body,oracle_km" + (",run_km,apart_km" if args.runs else ""))
    for s, jd in enumerate(starts):
        end = jd + args.days
        oracle = heliocentric(run(ephemeris, bodies, jd, args.days, args.rtol, not args.newtonian, args.asteroids)[0])
        reference = heliocentric([ephemeris.state_km(b, end - de405.MJD_OFFSET)[0] for b in bodies])
        other = heliocentric(last_sample_km(args.runs[s], bodies)) if args.runs else None
        for i, body in enumerate(bodies[1:], start=1):
            figures = [math.dist(oracle[i], reference[i])]
            if other:
                figures += [math.dist(other[i], reference[i]), math.dist(other[i], oracle[i])]
            print(",".join([repr(jd), body] + [f"{f:.4g}" for f in figures]))
    return 0


def ends_table(ephemeris, starts, spans):
    bodies = list(de405.SOLAR_SYSTEM)
    lines = ["jd_tdb," + de405_solar_system.HEADER]
    for jd, days in ((jd, days) for jd in starts for days in spans):
        positions, velocities = run(ephemeris, bodies, jd, days)
        for i, body in enumerate(bodies):
            figures = [ephemeris.gm(body)] + [x * 1000.0 for x in positions[i]] + [
                x * 1000.0 / de405.SECONDS_PER_DAY for x in velocities[i]]
            lines.append(",".join([repr(jd + days), body] + [f"{f:.16e}" for f in figures]))
    return "\n".join(lines) + "\n"


def check_ends(path, text):
    """FILE's positions against the run's: 1 m, Mercury and the Moon 50 m."""
    def positions(lines):
        return {(row[0], row[1]): [float(x) for x in row[3:6]] for row in (line.split(",") for line in lines[1:])}
    with open(path, encoding="utf-8") as f:
        committed = positions(f.read().splitlines())
    made = positions(text.splitlines())
    if committed.keys() != made.keys():
        print(f"{path} holds other dates or bodies than the run:\n{text}")
        return 1
    worst = {key: math.dist(committed[key], made[key]) for key in made}
    off = [key for key, d in worst.items() if d > (50.0 if key[1] in ("mercury", "moon") else 1.0)]
    for key in off:
        print(f"{path}: {key[1]} at JD {key[0]} is {worst[key]:.3g} m from the run's")
    if off:
        return 1
    print(f"{path}: as the run makes it, within {max(worst.values()):.2g} m")
    return 0


def main(argv=None):
    def arguments(parser):
        parser.add_argument("--rtol", type=float, default=1e-13, help="DOP853's relative tolerance (default 1e-13)")
        parser.add_argument("--newtonian", action="store_true", help="without the relativistic terms")
        parser.add_argument("--asteroids", action="store_true",
                            help="the asteroids' pull, as DE405's momentum shows it, on the bodies inside the belt")
        parser.add_argument("--ends", action="store_true", help="write the run's end from each start")
        parser.add_argument("--check", metavar="FILE", help="with --ends, compare FILE with the ends")
        parser.add_argument("starts", metavar="JD[,JD...]", help="TDB Julian dates of the starts")
        parser.add_argument("days", help="days to run (with --ends, DAYS[,DAYS...])")
        parser.add_argument("runs", nargs="*", metavar="RUN.csv", help="helioloop-system's CSV from each start")

    def oracle(ephemeris, args):
        try:
            import scipy  # noqa: F401
        except ImportError:
            print("skipped: no scipy (Debian: python3-scipy)")
            return 77
        starts = [float(d) for d in args.starts.split(",")]
        spans = [float(d) for d in args.days.split(",")]
        if not args.ends:
            if len(spans) != 1:
                raise ValueError("one span of days, or --ends")
            args.days = spans[0]
            return distances(ephemeris, args, starts)
        text = ends_table(ephemeris, starts, spans)
        if args.check is None:
            sys.stdout.write(text)
            return 0
        return check_ends(args.check, text)

    return de405.command("The eleven bodies' EIH run by scipy's DOP853, against DE405", arguments, oracle, argv)


if __name__ == "__main__":
    sys.exit(main())
