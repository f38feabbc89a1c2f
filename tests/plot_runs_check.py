#!/usr/bin/python3
"""tools/plot_runs.gp draws several runs of helioloop-orbit on one figure.

    plot_runs_check.py ORBIT GNUPLOT SCRIPT

Two runs with different columns: the SVG has the path and one panel for
each column both hold (and none for a column only one holds), each panel
with both runs in its key under their titles; gnuplot says nothing on
standard error. No runs ends in 2, a file that is no rows of the command in
1. Exits 77 (skipped) where there is no gnuplot.
"""
import os
import re
import subprocess
import sys
import tempfile


def main():
    orbit, gnuplot, script = sys.argv[1:4]
    if not gnuplot:
        print("no gnuplot (Debian: gnuplot-nox)")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        leapfrog = os.path.join(work, "leapfrog.csv")
        rk4 = os.path.join(work, "rk4.csv")
        subprocess.run([orbit, "--method", "leapfrog", "--step", "20000", "--exact-error", "--output", leapfrog],
                       check=True)
        subprocess.run([orbit, "--method", "rk4", "--step", "20000", "--exact-error", "--elements",
                        "--energy-deviation", "--output", rk4], check=True)
        drawn = subprocess.run([gnuplot, "-e", f"runs='{leapfrog} {rk4}'; titles='two-jump four-stage'", script],
                               capture_output=True, text=True, check=False)
        if drawn.returncode != 0 or drawn.stderr:
            sys.exit(f"gnuplot: status {drawn.returncode}, {drawn.stderr!r}")
        texts = re.findall(r"<tspan[^>]*>([^<]*)</tspan>", drawn.stdout)
        panels = ["path", "radius (m)", "speed (m/s)", "position error (m)", "radius error (m)", "phase error (rad)"]
        for panel in panels:
            if panel not in texts:
                sys.exit(f"no panel {panel!r} among {sorted(set(texts))}")
        for only_one in ["energy deviation, relative", "a (m)", "e"]:
            if only_one in texts:
                sys.exit(f"a panel {only_one!r}, which only one run holds")
        for title in ("two-jump", "four-stage"):
            if texts.count(title) != len(panels):
                sys.exit(f"{title!r} is in {texts.count(title)} keys, not {len(panels)}")

        none = subprocess.run([gnuplot, script], capture_output=True, text=True, check=False)
        other = os.path.join(work, "other.csv")
        with open(other, "w", encoding="utf-8") as f:
            f.write("a,b\n1,2\n")
        wrong = subprocess.run([gnuplot, "-e", f"runs='{leapfrog} {other}'", script], capture_output=True, text=True,
                               check=False)
        if none.returncode != 2 or wrong.returncode != 1 or "no time_days column" not in wrong.stdout + wrong.stderr:
            sys.exit(f"refusals: {none.returncode} {none.stderr!r}, {wrong.returncode} {wrong.stderr!r}")
    print("two runs on one figure:", ", ".join(panels))


if __name__ == "__main__":
    main()
