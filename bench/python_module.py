"""The module's costs as ratios, timed in interleaved rounds (the fastest of
each): a one-year Earth orbit through helioloop.orbit() against the command
writing the same CSV to a file, and inverse_three_halves over 10^7
orbit-range arguments against numpy's x**-1.5.

    PYTHONPATH=build/python python3 bench/python_module.py build [ROUNDS]
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import helioloop


def fastest(runs, rounds):
    best = {name: float("inf") for name in runs}
    for _ in range(rounds):
        for name, run in runs.items():
            started = time.perf_counter()
            run()
            best[name] = min(best[name], time.perf_counter() - started)
    return best


def main():
    build = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    command = os.path.join(build, "helioloop-orbit")
    with tempfile.TemporaryDirectory() as directory:
        rows = os.path.join(directory, "rows.csv")
        best = fastest({
            "command": lambda: subprocess.run([command, "--output", rows], check=True),
            "module": lambda: helioloop.orbit(),
        }, rounds)
    print(f"one-year Earth orbit: command {best['command'] * 1e3:.1f} ms, helioloop.orbit {best['module'] * 1e3:.1f} ms,"
          f" ratio {best['module'] / best['command']:.3f}")
    x = np.random.default_rng(1).uniform(1e20, 1e26, 10_000_000)
    best = fastest({
        "numpy": lambda: x ** -1.5,
        "module": lambda: helioloop.inverse_three_halves(x),
    }, rounds)
    print(f"10^7 arguments: numpy x**-1.5 {best['numpy'] * 1e3:.1f} ms,"
          f" inverse_three_halves {best['module'] * 1e3:.1f} ms, ratio {best['module'] / best['numpy']:.3f}")


if __name__ == "__main__":
    main()
