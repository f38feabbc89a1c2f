#!/usr/bin/python3
"""The same year in helioloop and in the tools a user would pick instead,
side by side: each peer must print helioloop's figures, and the table gives
the medians of the loop's own time and of the whole process, and of their
ratios to helioloop's run in the same round.

    /usr/bin/python3 bench/peers.py [--runs N] [--build DIR] [--peer LABEL=COMMAND ...]
    /usr/bin/python3 bench/peers.py --check [--build DIR] [--peer LABEL=COMMAND ...]

The runs are interleaved, one of each program per round, with the order
rotated from round to round, so that a load that comes and goes on the
machine falls on all of them alike. --check runs each program once, untimed,
and only compares the figures.

A peer prints "name value" lines: iterations, maxr, minr, maxv, minv, maxe,
mine, error, then loop_ms. A --peer whose output is a helioloop report (a
differently built helioloop) is read as one. Any program that fails, prints
nothing or prints another figure ends the script with status 1 and says why.
"""
import argparse
import os
import re
import select
import shlex
import signal
import statistics
import sys
import time

import timing_line

# A run of any peer takes seconds; one that takes this long hangs.
TIME_LIMIT_S = 120

FIGURES = ("iterations", "maxr", "minr", "maxv", "minv", "maxe", "mine", "error")
HERE = os.path.dirname(os.path.abspath(__file__))

# helioloop's report as it must read, all but its last line, the timing line.
REPORT_FILE = os.path.join(timing_line.REPORTS, "helioloop.txt")


class Failure(Exception):
    pass


def expected_report():
    """The report file, and the figures of the run it prints: its last
    values, one a line after a colon, in the order of FIGURES."""
    try:
        with open(REPORT_FILE, encoding="utf-8") as file:
            text = file.read()
    except OSError as fault:
        raise Failure(f"cannot read {REPORT_FILE}: {fault}") from None
    values = re.findall(r"^[^:\n]+: +(\S+?)%?$", text, re.MULTILINE)
    if len(values) < len(FIGURES):
        raise Failure(f"{REPORT_FILE}: {len(values)} figures, not the run's {len(FIGURES)}")
    return text, dict(zip(FIGURES, values[-len(FIGURES):]))


def parse_report(label, text, expected):
    report, figures = expected
    rest = text[len(report):]
    if not text.startswith(report):
        got, want = text.split("\n"), report.split("\n")
        line = next(i for i, pair in enumerate(zip(got, want)) if pair[0] != pair[1])
        raise Failure(f"{label}: report line {line + 1} {got[line]!r} is not {want[line]!r} ({REPORT_FILE})")
    loop_ms = timing_line.milliseconds(rest)
    if loop_ms is None:
        raise Failure(f"{label}: after the report, {rest!r} and not one timing line")
    return dict(figures, loop_ms=loop_ms)


def parse_pairs(label, lines):
    values = {}
    for line in lines:
        found = re.fullmatch(r"([a-z_]+) (\S+)", line)
        if not found:
            raise Failure(f"{label}: cannot read the line {line!r}")
        if found.group(1) in values:
            raise Failure(f"{label}: {found.group(1)} printed twice")
        values[found.group(1)] = found.group(2)
    wanted = FIGURES + ("loop_ms",)
    if tuple(values) != wanted:
        raise Failure(f"{label}: printed {', '.join(values) or 'nothing'}; wanted {', '.join(wanted)}")
    return values


def run(label, argv, expected):
    """One start-to-reap of argv: wall time in ms and the values it printed."""
    read_end, write_end = os.pipe()
    start = time.perf_counter_ns()
    try:
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, write_end, 1)])
    except OSError as fault:
        raise Failure(f"{label}: cannot start {argv[0]}: {fault}") from None
    finally:
        os.close(write_end)
    chunks = []
    deadline = time.monotonic() + TIME_LIMIT_S
    while True:
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(read_end)
            raise Failure(f"{label}: {shlex.join(argv)} did not finish within {TIME_LIMIT_S} s")
        chunk = os.read(read_end, 65536)
        if not chunk:
            break
        chunks.append(chunk)
    _, status = os.waitpid(pid, 0)
    wall_ms = (time.perf_counter_ns() - start) / 1e6
    os.close(read_end)
    code = os.waitstatus_to_exitcode(status)
    if code < 0:
        raise Failure(f"{label}: {shlex.join(argv)} was killed by signal {-code}")
    if code != 0:
        raise Failure(f"{label}: {shlex.join(argv)} ended with status {code}")
    text = b"".join(chunks).decode()
    if not text:
        raise Failure(f"{label}: {shlex.join(argv)} printed nothing")
    if not text.endswith("\n"):
        raise Failure(f"{label}: the output does not end with a line feed")
    if text.startswith(expected[0][:expected[0].index("\n") + 1]):
        values = parse_report(label, text, expected)
    else:
        values = parse_pairs(label, text[:-1].split("\n"))
    for name, value in values.items():
        if not value:
            raise Failure(f"{label}: an empty {name}")
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)?", values["loop_ms"]):
        raise Failure(f"{label}: the loop's time {values['loop_ms']!r} is no number of milliseconds")
    return wall_ms, values


def check_figures(label, values, reference):
    differ = [f"{name} {values[name]} (helioloop {reference[name]})" for name in FIGURES
              if values[name] != reference[name]]
    if differ:
        raise Failure(f"{label} prints other figures than helioloop: " + "; ".join(differ))


def programs(args):
    helioloop = os.path.join(args.build, "helioloop")
    table = [("helioloop", [helioloop]),
             ("Boost.Odeint symplectic_euler", [os.path.join(args.build, "helioloop-peer-odeint")]),
             ("Python 3", ["/usr/bin/python3", os.path.join(HERE, "peer_python.py")])]
    for peer in args.peer:
        label, sep, command = peer.partition("=")
        if not sep or not label or not command.strip():
            raise Failure(f"--peer {peer!r}: wanted LABEL=COMMAND")
        table.append((label, shlex.split(command)))
    for label, argv in table:
        if not os.access(argv[0], os.X_OK):
            hint = " (configured without Boost's headers?)" if argv[0].endswith("peer-odeint") else ""
            raise Failure(f"{label}: no program {argv[0]}{hint}")
    return table


def check(table, expected):
    """One run each; returns helioloop's figures."""
    _, reference = run(*table[0], expected)
    print(f"{table[0][0]:32} {' '.join(reference[name] for name in FIGURES)}")
    for label, argv in table[1:]:
        _, values = run(label, argv, expected)
        check_figures(label, values, reference)
        print(f"{label:32} the same figures")
    return reference


def quartiles(values):
    low, _, high = statistics.quantiles(values, n=4)
    return f"{low:.2f}-{high:.2f}"


def measure(table, runs, reference, expected):
    """Medians of the times, and of each round's ratio to helioloop's run in
    the same round, which a slow drift of the machine's load cancels out of."""
    loops = {label: [] for label, _ in table}
    walls = {label: [] for label, _ in table}
    for round_ in range(runs):
        shift = round_ % len(table)
        for label, argv in table[shift:] + table[:shift]:
            wall_ms, values = run(label, argv, expected)
            check_figures(label, values, reference)
            loops[label].append(float(values["loop_ms"]))
            walls[label].append(wall_ms)
    base = table[0][0]
    print(f"{runs} interleaved rounds, one run of each program per round; every run printed helioloop's figures.")
    print("Times are medians; a ratio is the median of the rounds' ratios to helioloop (quartiles beside it).")
    print()
    print(f"| {'program':32} | loop ms | ratio | quartiles   | process ms | ratio | quartiles   |")
    print(f"|{'-' * 34}|--------:|------:|------------:|-----------:|------:|------------:|")
    for label, _ in table:
        loop_ratios = [a / b for a, b in zip(loops[label], loops[base])]
        wall_ratios = [a / b for a, b in zip(walls[label], walls[base])]
        print(f"| {label:32} | {statistics.median(loops[label]):7.1f} | {statistics.median(loop_ratios):5.2f} "
              f"| {quartiles(loop_ratios):>11} | {statistics.median(walls[label]):10.1f} "
              f"| {statistics.median(wall_ratios):5.2f} | {quartiles(wall_ratios):>11} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="one untimed run each, figures only")
    parser.add_argument("--runs", type=int, default=11, help="rounds of interleaved runs (at least 11)")
    parser.add_argument("--build", default="build", help="the build tree holding helioloop (default: build)")
    parser.add_argument("--peer", action="append", default=[], metavar="LABEL=COMMAND",
                        help="one more program to run beside the others")
    args = parser.parse_args()
    if not args.check and args.runs < 11:
        parser.error("--runs: at least 11, or the medians say little on a shared machine")
    try:
        expected = expected_report()
        table = programs(args)
        reference = check(table, expected)
        if not args.check:
            print()
            measure(table, args.runs, reference, expected)
    except Failure as failure:
        print(f"peers.py: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
