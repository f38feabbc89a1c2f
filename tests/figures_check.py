#!/usr/bin/python3
"""A committed figure is what the commands its page shows make of it now,
byte for byte.

    figures_check.py SOURCE_DIR BIN_DIR GNUPLOT FIGURE

A page (README.md or docs/*.md) shows, in a sh block, the commands that
write FIGURE (docs/orbit-year.svg) from the build's tools, and names the
gnuplot version that gives the committed bytes. The commands run as shown, in a scratch
directory whose build/ holds the build's binaries and whose tools/ is the
source tree's; the figure they write there must be the committed one.
With another gnuplot the check is skipped (status 77), and so it is where
a command skips (77, as the DE405 tools do where the ephemeris is missing).
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77


def commands(source, figure):
    """The page with the sh block that ends by writing the figure, its text
    and the block's lines."""
    pages = ["README.md"] + sorted(os.path.join("docs", name) for name in os.listdir(os.path.join(source, "docs")))
    for page in (page for page in pages if page.endswith(".md")):
        with open(os.path.join(source, page), encoding="utf-8") as file:
            page_text = file.read()
        for block in re.findall(r"^```sh\n(.*?)^```$", page_text, re.M | re.S):
            lines = block.splitlines()
            if lines and lines[-1].endswith("> " + figure):
                return page, page_text, lines
    sys.exit(f"no page shows the commands that write {figure}")


def main():
    source, bin_dir, gnuplot, figure = sys.argv[1:]
    page, page_text, lines = commands(source, figure)

    made_by = re.search(r"With (gnuplot [0-9.]+ patchlevel [0-9]+)", page_text)
    if not made_by:
        sys.exit(f"{page} names no gnuplot version for {figure}")
    version = subprocess.run([gnuplot, "--version"], capture_output=True, text=True, check=True).stdout.strip()
    if version != made_by.group(1):
        print(f"{version}, not the page's {made_by.group(1)}: other bytes, not checked")
        return SKIPPED

    with tempfile.TemporaryDirectory() as scratch:
        os.mkdir(os.path.join(scratch, "build"))
        os.mkdir(os.path.dirname(os.path.join(scratch, figure)))
        os.symlink(os.path.join(source, "tools"), os.path.join(scratch, "tools"))
        for name in set(re.findall(r"\./build/([A-Za-z0-9_-]+)", "\n".join(lines))):
            os.symlink(os.path.join(bin_dir, name), os.path.join(scratch, "build", name))
        env = dict(os.environ, PATH=os.path.dirname(shutil.which(gnuplot)) + os.pathsep + os.environ["PATH"])
        for line in lines:
            ran = subprocess.run(["sh", "-ec", line], cwd=scratch, env=env, capture_output=True, text=True)
            if ran.returncode == SKIPPED:  # a tool that names the package it lacks
                print(f"{line}\n{ran.stdout}{ran.stderr}")
                return SKIPPED
            if ran.returncode != 0:
                sys.exit(f"{line}\nended with {ran.returncode}:\n{ran.stderr}")
        with open(os.path.join(scratch, figure), "rb") as file:
            made = file.read()
    with open(os.path.join(source, figure), "rb") as file:
        committed = file.read()
    if made != committed:
        diff = difflib.unified_diff(committed.decode(errors="replace").splitlines(),
                                    made.decode(errors="replace").splitlines(),
                                    figure, "made now", lineterm="", n=1)
        sys.exit(f"{figure} is not what {page}'s commands make now:\n" + "\n".join(list(diff)[:40]))
    print(f"{figure} is what {page}'s commands make")
    return 0


if __name__ == "__main__":
    sys.exit(main())
