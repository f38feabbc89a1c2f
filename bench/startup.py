#!/usr/bin/env python3
"""Process cost around the run: helioloop's wall time minus its own timing
line, against the wall time of starting and reaping /bin/true.

    python3 bench/startup.py [build/helioloop] [runs]

Exits 1 when the median cost exceeds /bin/true's median by more than 1 ms.
"""
import os
import statistics
import sys
import time

import timing_line

LIMIT_MS = 1.0


def spawn(argv):
    """Wall time in ms of one start-to-reap, and what the child printed."""
    read_end, write_end = os.pipe()
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, write_end, 1)])
    os.close(write_end)
    chunks = []
    while chunk := os.read(read_end, 65536):
        chunks.append(chunk)
    _, status = os.waitpid(pid, 0)
    wall = (time.perf_counter_ns() - start) / 1e6
    os.close(read_end)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed: {status}")
    return wall, b"".join(chunks).decode()


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/helioloop")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    true_walls, costs, run_times = [], [], []
    for _ in range(runs):
        true_walls.append(spawn(["/bin/true"])[0])
        wall, report = spawn([program])
        found = timing_line.milliseconds(report[report.rfind("\n", 0, len(report) - 1) + 1 :])
        if found is None:
            sys.exit("no timing line at the report's end")
        run_ms = float(found)
        run_times.append(run_ms)
        costs.append(wall - run_ms)
    true_ms = statistics.median(true_walls)
    cost_ms = statistics.median(costs)
    print(f"runs                               {runs}")
    print(f"/bin/true wall, median             {true_ms:.3f} ms")
    print(f"helioloop timing line, median      {statistics.median(run_times):.3f} ms")
    print(f"helioloop wall - run, median       {cost_ms:.3f} ms")
    print(f"difference to /bin/true            {cost_ms - true_ms:+.3f} ms (limit {LIMIT_MS:+.3f} ms)")
    return 0 if cost_ms - true_ms <= LIMIT_MS else 1


if __name__ == "__main__":
    sys.exit(main())
