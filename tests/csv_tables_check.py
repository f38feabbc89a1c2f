#!/usr/bin/env python3
"""Every CSV output of the user commands, read by Python's csv module with no
options: one header row of distinct column names, then rows of numbers, each
as wide as the header, and nothing else; a column of names, `body`, alone
holds text. Where asked, pandas.read_csv with no options and gnuplot with its
separator set to a comma must see the same table. Each command named is run with the
arguments given after its name (its short run), and with those of OUTPUTS.

    csv_tables_check.py BUILD_DIR --command 'NAME [ARG]...'... [--pandas] [--gnuplot GNUPLOT]
"""

import argparse
import csv
import os
import shlex
import subprocess
import sys
import tempfile

# More of each command's options, beside its short run.
OUTPUTS = [
    ("helioloop-orbit", []),
    ("helioloop-orbit", ["--step", "1000", "--years", "3", "--method", "explicit", "--energy-deviation"]),
    ("helioloop-orbit", ["--every", "1", "--years", "0"]),
    ("helioloop-orbit", ["--summary"]),
    ("helioloop-orbit", ["--summary", "--step", "5", "--form", "stepwise"]),
    ("helioloop-orbit", ["--body", "halley", "--method", "rk4", "--step", "86400", "--years", "76",
                         "--energy-deviation", "--exact-error", "--elements"]),
    ("helioloop-orbit", ["--summary", "--method", "yoshida4", "--step", "10000", "--years", "3", "--exact-error",
                         "--elements"]),
    ("helioloop-orbit", ["--body", "mercury", "--orbits", "3", "--step", "3600", "--summary", "--exact-error",
                         "--elements"]),
    ("helioloop-study", ["--table", "steps"]),
    ("helioloop-study", ["--table", "years"]),
]

# The columns of names, one a row: helioloop-system's bodies.
TEXT_COLUMNS = {"body"}


def fail(what, why):
    sys.exit(f"{what}: {why}")


def read_with_csv(what, path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if len(rows) < 2:
        fail(what, f"{len(rows)} rows, not a header and data")
    header, data = rows[0], rows[1:]
    if any(not name for name in header) or len(set(header)) != len(header):
        fail(what, f"header {header} has empty or repeated names")
    for name in header:
        try:
            float(name)
            fail(what, f"header {header} holds a number")
        except ValueError:
            pass
    for number, row in enumerate(data, start=2):
        if len(row) != len(header):
            fail(what, f"row {number} has {len(row)} fields, the header {len(header)}: {row}")
        for name, field in zip(header, row):
            if name in TEXT_COLUMNS:
                if not field:
                    fail(what, f"row {number} has an empty {name}")
                continue
            try:
                float(field)
            except ValueError:
                fail(what, f"row {number} has {field!r}, not a number")
    return header, data


def check_pandas(what, path, header, data):
    import pandas  # pylint: disable=import-outside-toplevel

    frame = pandas.read_csv(path)
    if list(frame.columns) != header or frame.shape != (len(data), len(header)):
        fail(what, f"pandas reads {list(frame.columns)} {frame.shape}, csv {header} {(len(data), len(header))}")
    numbers = frame.drop(columns=[name for name in header if name in TEXT_COLUMNS])
    if not all(pandas.api.types.is_numeric_dtype(t) for t in numbers.dtypes):
        fail(what, f"pandas reads columns that are not numbers: {frame.dtypes.to_dict()}")


def check_gnuplot(gnuplot, what, path, header, data):
    script = f"set datafile separator ','; stats '{path}' using 1 nooutput; print STATS_records, STATS_columns"
    seen = subprocess.run([gnuplot, "-e", script], capture_output=True, text=True, check=True).stderr.split()
    if seen != [str(len(data)), str(len(header))]:
        fail(what, f"gnuplot reads {seen} rows and columns, csv {len(data)} and {len(header)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--command", action="append", required=True)
    parser.add_argument("--pandas", action="store_true")
    parser.add_argument("--gnuplot")
    args = parser.parse_args()
    runs = [(words[0], words[1:]) for words in map(shlex.split, args.command)]
    commands = {command for command, _ in runs}
    for command, options in OUTPUTS:
        if command not in commands:
            fail(" ".join([command] + options), "no such command among those the build lists")
    with tempfile.TemporaryDirectory() as work:
        for number, (command, options) in enumerate(runs + OUTPUTS):
            what = " ".join([command] + options)
            path = os.path.join(work, f"{number}.csv")
            done = subprocess.run([os.path.join(args.build, command), *options, "--output", path],
                                  capture_output=True, text=True, check=False)
            if done.returncode != 0 or done.stdout or done.stderr:
                fail(what, f"status {done.returncode}, stdout {done.stdout!r}, stderr {done.stderr!r}")
            header, data = read_with_csv(what, path)
            if args.pandas:
                check_pandas(what, path, header, data)
            if args.gnuplot:
                check_gnuplot(args.gnuplot, what, path, header, data)
            print(f"{what}: {len(data)} rows of {len(header)} columns")


if __name__ == "__main__":
    main()
