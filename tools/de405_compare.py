#!/usr/bin/python3
"""How far a run of helioloop-system is from JPL's DE405: for each row of
the run (its rows carry jd_tdb: --system solar, or a bodies file with
--epoch), the body's heliocentric position against DE405's at that date.

    de405_compare.py [--last] RUN.csv > off.csv

Writes CSV, a row a sample: time_days,jd_tdb, then for each body but the
Sun, in the run's order, BODY_km: the distance between the run's and
DE405's position of the body relative to the Sun, in 6 significant digits;
--last, the last sample only. Exits 77 with a line naming the Debian package where the table
(casacore-data-jpl-de405) or python3-casacore is missing.
"""

import csv
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import de405  # noqa: E402


def samples(rows):
    """The run's samples, each (time_days, jd_tdb, {body: position (m)})."""
    current = None
    for row in rows:
        key = (row["time_days"], row["jd_tdb"])
        if current is None or current[0] != key:
            if current is not None:
                yield current[0][0], current[0][1], current[1]
            current = (key, {})
        current[1][row["body"]] = [float(row[c]) for c in ("x_m", "y_m", "z_m")]
    if current is not None:
        yield current[0][0], current[0][1], current[1]


def main(argv=None):
    def arguments(parser):
        parser.add_argument("--last", action="store_true", help="the last sample only")
        parser.add_argument("run", help="helioloop-system's CSV, with jd_tdb")

    def compare(ephemeris, args):
        with open(args.run, newline="", encoding="utf-8") as f:
            reader = csv.DictReader(f)
            if "jd_tdb" not in (reader.fieldnames or []):
                raise ValueError(f"{args.run} has no jd_tdb column (give the run --epoch)")
            all_samples = list(samples(reader))
        if not all_samples:
            raise ValueError(f"{args.run} has no rows")
        if args.last:
            all_samples = all_samples[-1:]
        names = [body for body in all_samples[0][2] if body != "sun"]
        print(",".join(["time_days", "jd_tdb"] + [f"{body}_km" for body in names]))
        try:
            for days, jd, bodies in all_samples:
                sun = bodies["sun"]
                de405_sun, _ = ephemeris.state("sun", float(jd))
                offs = []
                for body in names:
                    reference, _ = ephemeris.state(body, float(jd))
                    off = math.dist([bodies[body][i] - sun[i] for i in range(3)],
                                    [reference[i] - de405_sun[i] for i in range(3)])
                    offs.append(f"{off / 1000:.6g}")
                print(",".join([days, jd] + offs))
        except (KeyError, ValueError) as error:
            raise ValueError(f"{args.run}: {error}") from error
        return 0

    return de405.command("A solar-system run's heliocentric distance from DE405", arguments, compare, argv)


if __name__ == "__main__":
    sys.exit(main())
