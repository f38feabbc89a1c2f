#!/usr/bin/python3
"""Writes the solar system's start, src/dynamics/data/solar_system_j2000.csv:
the Sun, the planets, Pluto, the Earth and the Moon, each with DE405's GM
(m³/s²) and barycentric ICRF state (m, m/s) at a TDB Julian date, J2000
(JD 2451545.0) unless --jd says otherwise, in the bodies CSV, every figure
in 17 significant digits (it reads back to the same double).

    tools/de405_solar_system.py > src/dynamics/data/solar_system_j2000.csv
    tools/de405_solar_system.py --check src/dynamics/data/solar_system_j2000.csv
    tools/de405_solar_system.py --epochs 2440400.5,2440765.75 > tests/de405_states.csv

--epochs writes the table at each date, one after the other, with the date
in a first column jd_tdb. --check compares FILE with what it would write,
byte for byte. Each exits 77 with a line naming the Debian package where the table
(casacore-data-jpl-de405) or its reader (python3-casacore) is missing.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import de405  # noqa: E402

J2000 = 2451545.0  # JD, 2000-01-01 12:00 TDB
HEADER = "name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s"


def rows(ephemeris, jd):
    for body in de405.SOLAR_SYSTEM:
        position, velocity = ephemeris.state(body, jd)
        figures = [ephemeris.gm(body)] + position + velocity
        yield ",".join([body] + [f"{f:.16e}" for f in figures])


def table(ephemeris, jd):
    return "\n".join([HEADER] + list(rows(ephemeris, jd))) + "\n"


def epochs_table(ephemeris, dates):
    lines = ["jd_tdb," + HEADER]
    for jd in dates:
        lines += [f"{jd!r},{row}" for row in rows(ephemeris, jd)]
    return "\n".join(lines) + "\n"


def main(argv=None):
    def arguments(parser):
        parser.add_argument("--jd", type=float, default=J2000, help="TDB Julian date (default J2000, 2451545.0)")
        parser.add_argument("--epochs", metavar="JD,...", help="the table at each of these TDB Julian dates")
        parser.add_argument("--check", metavar="FILE", help="compare FILE with the table, byte for byte")

    def write(ephemeris, args):
        if args.epochs is None:
            text = table(ephemeris, args.jd)
        else:
            text = epochs_table(ephemeris, [float(d) for d in args.epochs.split(",")])
        if args.check is None:
            sys.stdout.write(text)
            return 0
        with open(args.check, encoding="utf-8") as f:
            committed = f.read()
        if committed != text:
            written_by = sys.argv[:1] + [a for a in sys.argv[1:] if a not in (args.check, "--check")]
            print(f"{args.check} is not what {' '.join(written_by)} writes now:\n{text}")
            return 1
        print(f"{args.check}: as DE405 gives it")
        return 0

    return de405.command("The Sun, planets, Pluto, Earth and Moon from DE405, as bodies CSV", arguments, write, argv)


if __name__ == "__main__":
    sys.exit(main())
