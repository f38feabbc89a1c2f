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
--asteroids adds Ceres, Pallas and Vesta, with DE405's masses, on orbits
fitted to what DE405's own states show of them (fit_asteroids() below).

The second writes the run's end from each start after each span, as
de405_solar_system.py --epochs writes DE405's states, jd_tdb the end's
date: what the ephemeris check holds helioloop-system's runs to. --check compares FILE with it to
1 m (Mercury and the Moon to 50 m, the run's own error there at its
tolerance), not byte for byte: the figures pass through numpy's sums, whose
order its builds may choose. Each exits 77 with a line naming the Debian
package where the table, python3-casacore or python3-scipy is missing.
"""

import importlib.util
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import de405  # noqa: E402
import de405_solar_system  # noqa: E402

# The asteroids DE405 gives masses of their own (its MA0001, MA0002 and
# MA0004), each with a first guess at its heliocentric orbit, J2000
# ecliptic: a (AU), e, i, Ω, ω (degrees), rounded from the well-known
# elements; fit_asteroids() moves them and finds the mean anomaly.
ASTEROIDS = (("ceres", "MA0001", (2.7675, 0.076, 10.585, 80.39, 72.8)),
             ("pallas", "MA0002", (2.773, 0.231, 34.84, 173.08, 310.0)),
             ("vesta", "MA0004", (2.3615, 0.0889, 7.14, 103.85, 151.2)))
OBLIQUITY = 84381.448 / 3600.0  # degrees, of the ecliptic at J2000 (Lieske et al. 1977), as DE405's
J2000 = 2451545.0  # JD, the elements' epoch


def derivative(np, gm, inv_c2, relativistic):
    """The right-hand side, y = (r, v) in AU and AU/day: a_i by Newhall,
    Standish and Williams (1983), eq. 1, with a_j the Newtonian acceleration:
      a_i = Σ_{j≠i} μ_j (r_j − r_i)/r_ij³ · [1 − (4/c²) Σ_{k≠i} μ_k/r_ik − (1/c²) Σ_{k≠j} μ_k/r_jk
              + (v_i² + 2v_j² − 4 v_i·v_j)/c² − (3/(2c²)) ((r_i − r_j)·v_j/r_ij)² + (1/(2c²)) (r_j − r_i)·a_j]
          + (1/c²) Σ_{j≠i} μ_j/r_ij³ [(r_i − r_j)·(4v_i − 3v_j)] (v_i − v_j)
          + (7/(2c²)) Σ_{j≠i} μ_j a_j/r_ij"""
    n = len(gm)
    mu = np.asarray(gm)[None, :]

    def f(_, y):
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
        return np.concatenate([v.ravel(), a.ravel()])

    return f


def kepler(np, gm_sun, elements, t):
    """Heliocentric ICRF positions and velocities (AU, AU/day) at the TDB
    Julian dates t on the orbit (a, e, i, Ω, ω in radians, M at J2000)."""
    a, e, i, node, peri, m0 = elements
    n = math.sqrt(gm_sun / (a * a * a))
    m = m0 + n * (t - J2000)
    big_e = m.copy()
    for _ in range(30):
        big_e = big_e - (big_e - e * np.sin(big_e) - m) / (1.0 - e * np.cos(big_e))
    rate = n / (1.0 - e * np.cos(big_e))
    b = a * math.sqrt(1.0 - e * e)
    co, so, ci, si, cw, sw = (math.cos(node), math.sin(node), math.cos(i), math.sin(i), math.cos(peri),
                              math.sin(peri))
    p = np.array([co * cw - so * sw * ci, so * cw + co * sw * ci, sw * si])
    q = np.array([-co * sw - so * cw * ci, -so * sw + co * cw * ci, cw * si])
    eps = math.radians(OBLIQUITY)
    to_icrf = np.array([[1.0, 0.0, 0.0], [0.0, math.cos(eps), -math.sin(eps)], [0.0, math.sin(eps), math.cos(eps)]])
    position = np.outer(a * (np.cos(big_e) - e), p) + np.outer(b * np.sin(big_e), q)
    velocity = np.outer(-a * np.sin(big_e) * rate, p) + np.outer(b * np.cos(big_e) * rate, q)
    return position @ to_icrf.T, velocity @ to_icrf.T


def fit_asteroids(ephemeris):
    """Ceres', Pallas' and Vesta's orbits from DE405's states alone. DE405's
    origin is the barycentre of all it integrates, so the eleven bodies'
    moment Σ μ_i r_i is minus the asteroids': fitted by least squares, every
    20 days over the table, with the three on Kepler orbits about DE405's
    Sun (the other asteroids' moment is the fit's residual). Returns the
    three GMs (AU³/day²) and elements, and the moment's rms before and
    after, in metres of the Sun's position."""
    import numpy as np
    from scipy.optimize import least_squares
    bodies = list(de405.SOLAR_SYSTEM)
    au = ephemeris.au_km
    gm = np.array([ephemeris.gm_au(b) for b in bodies])
    gm_ast = np.array([float(ephemeris.keywords[key]) for _, key, _ in ASTEROIDS])
    t = np.arange(ephemeris.first_mjd + 8.0, ephemeris.end_mjd - 8.0, 20.0) + de405.MJD_OFFSET
    sun, moment = [], []
    for jd in t:
        r = np.array([ephemeris.state_km(b, jd - de405.MJD_OFFSET)[0] for b in bodies]) / au
        sun.append(r[0])
        moment.append(-(gm[:, None] * r).sum(axis=0))
    sun, moment = np.array(sun), np.array(moment)

    def residual(x):
        made = sum(gm_ast[k] * (sun + kepler(np, gm[0], x[6 * k:6 * k + 6], t)[0]) for k in range(3))
        return ((made - moment) / gm[0] * au * 1000.0).ravel()

    guesses = [[g[0], g[1]] + [math.radians(d) for d in g[2:]] for _, _, g in ASTEROIDS]
    anomalies = [math.radians(d) for d in range(0, 360, 30)]
    start = min(([*guesses[0], m1, *guesses[1], m2, *guesses[2], m3]
                 for m1 in anomalies for m2 in anomalies for m3 in anomalies),
                key=lambda x: float(np.sum(residual(x) ** 2)))
    # How far the fit may move each element from its guess: a, e, i, Ω, ω, M.
    reach = [0.05, 0.05, math.radians(3), math.radians(10), math.radians(30), 20.0] * 3
    low = [v - w for v, w in zip(start, reach)]
    high = [v + w for v, w in zip(start, reach)]
    for k in range(3):
        low[6 * k + 1] = max(0.0, low[6 * k + 1])
    fit = least_squares(residual, start, bounds=(low, high))

    def rms(r):
        return float(np.sqrt(np.mean(np.sum(r.reshape(-1, 3) ** 2, axis=1))))

    return gm_ast, fit.x, rms(moment / gm[0] * au * 1000.0), rms(fit.fun)


def run(ephemeris, bodies, jd, days, rtol=1e-13, relativistic=True, asteroids=None):
    """The bodies' barycentric positions (km) and velocities (km/day) after
    `days`; with asteroids (fit_asteroids()'s), the three move with them."""
    import numpy as np
    from scipy.integrate import solve_ivp
    au = ephemeris.au_km
    states = [ephemeris.state_km(b, jd - de405.MJD_OFFSET) for b in bodies]
    r = [[c / au for c in s[0]] for s in states]
    v = [[c / au for c in s[1]] for s in states]
    gm = [ephemeris.gm_au(b) for b in bodies]
    if asteroids is not None:
        gm_ast, elements = asteroids[:2]
        for k in range(3):
            p, w = kepler(np, gm[0], elements[6 * k:6 * k + 6], np.array([jd]))
            r.append(list(p[0] + np.array(r[0])))
            v.append(list(w[0] + np.array(v[0])))
            gm.append(float(gm_ast[k]))
    y0 = np.array([c for q in r for c in q] + [c for q in v for c in q])
    c_au_day = ephemeris.clight_km_s * de405.SECONDS_PER_DAY / au
    f = derivative(np, gm, 1.0 / (c_au_day * c_au_day), relativistic)
    solution = solve_ivp(f, (0.0, days), y0, method="DOP853", rtol=rtol, atol=1e-18)
    if not solution.success:
        raise ValueError(f"DOP853 failed: {solution.message}")
    end = solution.y[:, -1] * au
    n = len(gm)
    return ([list(end[3 * i:3 * i + 3]) for i in range(len(bodies))],
            [list(end[3 * (n + i):3 * (n + i) + 3]) for i in range(len(bodies))])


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
    asteroids = None
    if args.asteroids:
        asteroids = fit_asteroids(ephemeris)
        print(f"Ceres, Pallas and Vesta fitted: the asteroids' moment {asteroids[2]:.0f} m rms of the Sun, "
              f"{asteroids[3]:.0f} m left", file=sys.stderr)
    print("jd_tdb,body,oracle_km" + (",run_km,apart_km" if args.runs else ""))
    for s, jd in enumerate(starts):
        end = jd + args.days
        oracle = heliocentric(run(ephemeris, bodies, jd, args.days, args.rtol, not args.newtonian, asteroids)[0])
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
                            help="Ceres, Pallas and Vesta besides, on orbits fitted to DE405's states")
        parser.add_argument("--ends", action="store_true", help="write the run's end from each start")
        parser.add_argument("--check", metavar="FILE", help="with --ends, compare FILE with the ends")
        parser.add_argument("starts", metavar="JD[,JD...]", help="TDB Julian dates of the starts")
        parser.add_argument("days", help="days to run (with --ends, DAYS[,DAYS...])")
        parser.add_argument("runs", nargs="*", metavar="RUN.csv", help="helioloop-system's CSV from each start")

    def oracle(ephemeris, args):
        if importlib.util.find_spec("scipy") is None:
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
