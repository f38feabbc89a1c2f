#!/usr/bin/python3
"""JPL's DE405 ephemeris as Debian ships it: barycentric ICRF states of the
Sun, the planets, Pluto, the Earth and the Moon at any TDB date of the table.

The table is casacore's (Debian: casacore-data-jpl-de405), read with
python3-casacore. Each 32-day record holds Chebyshev coefficients per body
and sub-interval, x, y, z one after the other, positions in km; the layout
and the constants are the table's own keywords (Standish 1998, JPL IOM
312.F-98-048, "JPL Planetary and Lunar Ephemerides, DE405/LE405").

Every figure is computed with Python's floats one operation at a time, in
the order written here, so a state's digits are the same on every machine.

    de405.py [--si] JD BODY...    a state a line: x y z vx vy vz
"""

import argparse
import os
import signal
import sys

TABLE = "/usr/share/casacore/data/ephemerides/DE405"
MJD_OFFSET = 2400000.5  # day, JD − MJD
SECONDS_PER_DAY = 86400.0
RECORD_DAYS = 32.0

# The items of the pointer table, in its order.
ITEMS = ("mercury", "venus", "emb", "mars", "jupiter", "saturn", "uranus", "neptune", "pluto",
         "moon_geocentric", "sun", "nutations", "librations")
# The bodies a state is asked for, and the GM keyword of each (AU³/day²).
GM_KEYWORDS = {"sun": "GMS", "mercury": "GM1", "venus": "GM2", "emb": "GMB", "mars": "GM4",
               "jupiter": "GM5", "saturn": "GM6", "uranus": "GM7", "neptune": "GM8", "pluto": "GM9"}
BODIES = ("sun", "mercury", "venus", "earth", "moon", "mars", "jupiter", "saturn", "uranus",
          "neptune", "pluto", "emb")
# What the table-writing script takes: the Sun, the planets, Pluto and the Moon.
SOLAR_SYSTEM = ("sun", "mercury", "venus", "earth", "moon", "mars", "jupiter", "saturn", "uranus",
                "neptune", "pluto")


class MissingTable(Exception):
    """python3-casacore or the DE405 table is not installed."""


def _chebyshev(coefficients, tau):
    """Σ c_k T_k(τ) and its derivative in τ, by the recurrences
    T_{k+1} = 2τT_k − T_{k−1}, T'_{k+1} = 2T_k + 2τT'_k − T'_{k−1}."""
    t_prev, t = 1.0, tau
    d_prev, d = 0.0, 1.0
    value = coefficients[0] * t_prev + coefficients[1] * t
    slope = coefficients[1] * d
    two_tau = 2.0 * tau
    for c in coefficients[2:]:
        t_prev, t = t, two_tau * t - t_prev
        d_prev, d = d, 2.0 * t_prev + two_tau * d - d_prev
        value = value + c * t
        slope = slope + c * d
    return value, slope


class Ephemeris:
    def __init__(self, path=TABLE):
        try:
            from casacore.tables import table
        except ImportError as e:
            raise MissingTable("no python3-casacore (Debian: python3-casacore)") from e
        try:
            t = table(path, ack=False)
        except RuntimeError as e:
            raise MissingTable(f"no DE405 table at {path} (Debian: casacore-data-jpl-de405)") from e
        self.keywords = t.getkeywords()
        self.record_start = [float(m) for m in t.getcol("MJD")]
        self._table = t
        self._records = {}
        pointers = [int(p) for p in t.getcolkeywords("x")["Description"]]
        count = len(ITEMS)
        # (first coefficient in x, coefficients a component, sub-intervals);
        # JPL's pointers count from 1 and two date words the table leaves out.
        self.layout = {ITEMS[i]: (pointers[i] - 3, pointers[count + i], pointers[2 * count + i])
                       for i in range(count)}
        self.au_km = float(self.keywords["AU"])
        self.emrat = float(self.keywords["EMRAT"])
        self.clight_km_s = float(self.keywords["CLIGHT"])

    @property
    def first_mjd(self):
        return self.record_start[0]

    @property
    def end_mjd(self):
        return self.record_start[-1] + RECORD_DAYS

    def _record(self, r):
        if r not in self._records:
            self._records[r] = [float(c) for c in self._table.getcell("x", r)]
        return self._records[r]

    def record_of(self, mjd):
        """The record r with MJD[r] ≤ mjd < MJD[r] + 32 (the last one also
        takes its own end)."""
        if not self.first_mjd <= mjd <= self.end_mjd:
            raise ValueError(f"MJD {mjd!r} is outside DE405's table, {self.first_mjd}..{self.end_mjd}")
        r = int((mjd - self.first_mjd) // RECORD_DAYS)
        r = min(r, len(self.record_start) - 1)
        while self.record_start[r] > mjd:
            r -= 1
        while r + 1 < len(self.record_start) and self.record_start[r + 1] <= mjd:
            r += 1
        return r

    def item(self, name, mjd, record=None):
        """An item's Chebyshev position (km) and velocity (km/day), from
        record `record` if given (to compare neighbours at their boundary)."""
        r = self.record_of(mjd) if record is None else record
        first, per_component, intervals = self.layout[name]
        length = RECORD_DAYS / intervals
        offset = mjd - self.record_start[r]
        k = min(int(offset // length), intervals - 1)
        if record is not None:
            k = 0 if offset < 0.5 * RECORD_DAYS else intervals - 1
        tau = 2.0 * (offset - k * length) / length - 1.0
        x = self._record(r)
        base = first + 3 * per_component * k
        position, velocity = [], []
        for component in range(3):
            start = base + component * per_component
            value, slope = _chebyshev(x[start:start + per_component], tau)
            position.append(value)
            velocity.append(slope * 2.0 / length)
        return position, velocity

    def state_km(self, body, mjd, record=None):
        """Barycentric ICRF position (km) and velocity (km/day) of a body."""
        if body in ("earth", "moon"):
            emb, emb_v = self.item("emb", mjd, record)
            moon, moon_v = self.item("moon_geocentric", mjd, record)
            one_plus = 1.0 + self.emrat
            if body == "earth":
                return ([emb[i] - moon[i] / one_plus for i in range(3)],
                        [emb_v[i] - moon_v[i] / one_plus for i in range(3)])
            share = self.emrat / one_plus
            return ([emb[i] + moon[i] * share for i in range(3)],
                    [emb_v[i] + moon_v[i] * share for i in range(3)])
        if body not in BODIES:
            raise ValueError(f"no body {body!r} in DE405 (known: {', '.join(BODIES)})")
        return self.item(body, mjd, record)

    def state(self, body, jd):
        """Barycentric ICRF position (m) and velocity (m/s) at TDB Julian date jd."""
        position, velocity = self.state_km(body, jd - MJD_OFFSET)
        return ([p * 1000.0 for p in position], [v * 1000.0 / SECONDS_PER_DAY for v in velocity])

    def gm_au(self, body):
        """GM in AU³/day², the Earth and the Moon split from the EMB's by EMRAT."""
        if body == "earth":
            return float(self.keywords["GMB"]) * self.emrat / (1.0 + self.emrat)
        if body == "moon":
            return float(self.keywords["GMB"]) / (1.0 + self.emrat)
        return float(self.keywords[GM_KEYWORDS[body]])

    def gm(self, body):
        """GM in m³/s²."""
        au_m = self.au_km * 1000.0
        return self.gm_au(body) * au_m * au_m * au_m / (SECONDS_PER_DAY * SECONDS_PER_DAY)

    @property
    def clight(self):
        """The speed of light, m/s."""
        return self.clight_km_s * 1000.0


def command(description, arguments, run, argv=None, skips=True):
    """A DE405 script's main: its arguments (arguments(parser) adds them),
    the table, then run(ephemeris, args), whose status it returns. Where the
    table or python3-casacore is missing, a line naming the Debian package
    and, for a script that tests run (skips), status 77, a test's skip;
    otherwise 2. A bad date, body or file (ValueError, KeyError, OSError):
    one line and status 2."""
    name = os.path.basename(sys.argv[0])
    parser = argparse.ArgumentParser(description=description)
    arguments(parser)
    args = parser.parse_args(argv)
    try:
        ephemeris = Ephemeris()
    except MissingTable as error:
        if skips:
            print(f"skipped: {error}")
            return 77
        print(f"{name}: {error}", file=sys.stderr)
        return 2
    try:
        return run(ephemeris, args)
    except BrokenPipeError:
        # A reader that stopped early (| head) ends the script as it would
        # end any filter: quietly, by the signal's own status.
        sys.stdout = None
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        os.kill(os.getpid(), signal.SIGPIPE)
        return 141
    except OSError as error:
        where = "" if error.filename is None else f"{error.filename}: "
        print(f"{name}: {where}{error.strerror}", file=sys.stderr)
    except (KeyError, ValueError) as error:
        print(f"{name}: {error}", file=sys.stderr)
    return 2


def main(argv=None):
    def arguments(parser):
        parser.add_argument("--si", action="store_true", help="metres and metres a second")
        parser.add_argument("jd", type=float, help="TDB Julian date")
        parser.add_argument("bodies", nargs="+", metavar="BODY", help=", ".join(BODIES))

    def states(ephemeris, args):
        for body in args.bodies:
            if args.si:
                position, velocity = ephemeris.state(body, args.jd)
            else:
                position, velocity = ephemeris.state_km(body, args.jd - MJD_OFFSET)
            print(body, " ".join(repr(f) for f in position + velocity))
        return 0

    return command("States from JPL's DE405: x y z vx vy vz a line, barycentric ICRF, km and km/day "
                   "(or m and m/s with --si).", arguments, states, argv, skips=False)


if __name__ == "__main__":
    sys.exit(main())
