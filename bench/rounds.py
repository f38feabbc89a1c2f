#!/usr/bin/python3
"""Several builds of the benchmark side by side, in interleaved rounds: each
round runs every build once, pinned to one core, in an order rotated from
round to round, so that a load that comes and goes on a shared machine falls
on all of them alike. What counts are the per-round ratios, not the times.

    /usr/bin/python3 bench/rounds.py [--rounds N] [--core C] [--filter REGEX]
        [--ratio A:B ...] LABEL=BINARY [LABEL=BINARY ...]

For every benchmark it prints each build's median CPU time, and the median
and quartiles of the ratio of each build's time to the first build's in the
same round. Each --ratio A:B, two benchmark names (or the unique benchmark
each names a part of), adds the ratio of A's time to B's within each build.
A run that fails, reports a benchmark's error or leaves one out ends the
script with status 1 and says why.
"""
import argparse
import json
import statistics
import subprocess
import sys

# A benchmark run takes seconds to minutes; one that takes this long hangs.
TIME_LIMIT_S = 900


class Failure(Exception):
    pass


def quartiles(values):
    """The median and the quartiles of values, as (low, median, high)."""
    if len(values) == 1:
        return values[0], values[0], values[0]
    low, median, high = statistics.quantiles(values, n=4, method="inclusive")
    return low, median, high


def run(label, binary, core, pattern):
    command = [binary, "--benchmark_format=json", "--benchmark_enable_random_interleaving=true"]
    if pattern:
        command.append("--benchmark_filter=" + pattern)
    if core is not None:
        command = ["taskset", "-c", str(core)] + command
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=TIME_LIMIT_S, check=False)
    except (OSError, subprocess.TimeoutExpired) as fault:
        raise Failure(f"{label}: {fault}") from None
    if done.returncode != 0:
        raise Failure(f"{label}: status {done.returncode}: {done.stderr.strip()[-300:]}")
    try:
        benchmarks = json.loads(done.stdout)["benchmarks"]
    except (ValueError, KeyError) as fault:
        raise Failure(f"{label}: unreadable output ({fault})") from None
    times = {}
    for entry in benchmarks:
        if entry.get("error_occurred"):
            raise Failure(f"{label}: {entry['name']}: {entry.get('error_message', 'error')}")
        times[entry["name"]] = entry["cpu_time"]
    if not times:
        raise Failure(f"{label}: no benchmark matched")
    return times


def resolve(name, names):
    if name in names:
        return name
    found = [n for n in names if name in n]
    if len(found) != 1:
        raise Failure(f"--ratio: {name!r} names {len(found)} benchmarks")
    return found[0]


def ratio_names(ratio, names):
    top, sep, bottom = ratio.partition(":")
    if not sep:
        raise Failure(f"--ratio: not A:B: {ratio!r}")
    return resolve(top, names), resolve(bottom, names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--core", type=int, default=None, help="pin every run to this core")
    parser.add_argument("--filter", default="", help="the benchmarks to run (Google Benchmark's regex)")
    parser.add_argument("--ratio", action="append", default=[], metavar="A:B")
    parser.add_argument("builds", nargs="+", metavar="LABEL=BINARY")
    options = parser.parse_args()
    builds = []
    for item in options.builds:
        label, sep, binary = item.partition("=")
        if not sep or not label or not binary:
            parser.error(f"not LABEL=BINARY: {item!r}")
        builds.append((label, binary))
    if options.rounds < 1:
        parser.error("--rounds must be at least 1")

    first = builds[0][0]
    rounds = []
    ratios = []
    for number in range(options.rounds):
        shift = number % len(builds)
        order = builds[shift:] + builds[:shift]
        times = {label: run(label, binary, options.core, options.filter) for label, binary in order}
        rounds.append(times)
        if number == 0:
            ratios = [ratio_names(ratio, sorted(times[first])) for ratio in options.ratio]
        print(f"round {number + 1} of {options.rounds}", file=sys.stderr, flush=True)

    names = sorted(rounds[0][first])
    for label, _ in builds:
        for times in rounds:
            missing = set(names) - set(times[label])
            if missing:
                raise Failure(f"{label}: no {sorted(missing)[0]}")

    width = max(len(n) for n in names)
    for name in names:
        for label, _ in builds:
            median = statistics.median(times[label][name] for times in rounds)
            line = f"{name:<{width}}  {label:<12} {median:10.2f}"
            if label != first:
                low, mid, high = quartiles([times[label][name] / times[first][name] for times in rounds])
                line += f"  {mid:.3f} of {first} ({low:.3f}-{high:.3f})"
            print(line)
    for a, b in ratios:
        for label, _ in builds:
            low, mid, high = quartiles([times[label][a] / times[label][b] for times in rounds])
            print(f"{a} / {b}  {label:<12} {mid:.3f} ({low:.3f}-{high:.3f})")
    print(f"{options.rounds} rounds")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"rounds.py: {failure}", file=sys.stderr)
        sys.exit(1)
