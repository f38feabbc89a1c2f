#!/usr/bin/python3
"""tools/plot_orbit.gp draws any run of helioloop-orbit from its own rows.

    plot_check.py ORBIT GNUPLOT SCRIPT

For each run of RUNS the script's SVG is read back: each panel's curve,
through the axis's own tick labels and the power of ten its label names,
spans the CSV's smallest to largest value of the panel's columns, and fills
its frame; the panels are the header's (the path where x and y are, the
energy's deviation only where it is) with the header's units; the title
gives the span and, with the summary, the step. gnuplot must say nothing on
standard error. Exits 77 (skipped) where there is no gnuplot.
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

# The runs, beside the default year which the committed figure is: each
# with its summary or not, and whether its path must close on itself (come
# back within 1% of its size).
RUNS = [
    (["--step", "100", "--years", "2", "--method", "explicit", "--energy-deviation"], True, False),
    (["--step", "100", "--years", "2", "--method", "explicit"], False, False),
    (["--step", "3000", "--years", "0.2", "--every", "7"], True, False),
    (["--step", "20000", "--years", "4", "--energy-deviation"], False, False),
    (["--step", "3600", "--method", "rk4", "--exact-error", "--elements"], False, True),
    (["--body", "halley", "--method", "leapfrog", "--years", "76", "--step", "3600"], True, True),
]

# What each panel plots, by its y column: against which column, the label's
# quantity and unit, and whether as the drift from the first row.
PANELS = {
    "y_m": ("x_m", "y", "m", False),
    "radius_m": ("time_days", "radius", "m", False),
    "speed_m_s": ("time_days", "speed", "m/s", False),
    "energy_deviation_relative": ("time_days", "energy deviation, relative", "", False),
    "position_error_m": ("time_days", "position error", "m", False),
    "a_m": ("time_days", "a − a0", "m", True),
    "e": ("time_days", "e − e0", "", True),
    "argp_rad": ("time_days", "argp − argp0", "rad", True),
}

NUMBER = r"-?[0-9]+(?:\.[0-9]+)?"


def text_of(element):
    """An SVG text's words, its raised spans written as ^N."""
    def raised(attributes):
        size = re.search(r'font-size="([0-9.]+)"', attributes)
        return 'dy="-' in attributes and size and float(size.group(1)) < 13

    spans = re.findall(r"<tspan([^>]*)>([^<]*)</tspan>", element)
    return "".join(f"^{words}" if raised(attributes) else words for attributes, words in spans)


def panels_of(svg):
    """Each panel's curve points, ticks and labels, in the order drawn."""
    panels = []
    for chunk in re.split(r'<g id="gnuplot_plot_1[a-z]+" >', svg)[1:]:
        before = panels[-1]["after"] if panels else svg.split('<g id="gnuplot_plot_1', 1)[0]
        group = chunk.split("</g>\n\t</g>", 1)
        curve = [(float(x), float(y)) for d in re.findall(r"d='([^']*)'", group[0])
                 for x, y in re.findall(rf"[ML]({NUMBER}),({NUMBER})", d)]
        ticks = {"x": [], "y": []}
        for x1, y1, x2, y2, label in re.findall(
                rf"d='M({NUMBER}),({NUMBER}) L({NUMBER}),({NUMBER})  '/>\s*<g transform=\"translate\([^)]*\)\"[^>]*>"
                r"\s*<text><tspan[^>]*>([^<]+)</tspan></text>", before):
            axis = "y" if y1 == y2 else "x"
            ticks[axis].append((float(x1) if axis == "x" else float(y1), float(label.replace("\u2212", "-"))))
        labels = {}
        for transform, element in re.findall(r'<g transform="(translate\([^)]*\)[^"]*)"[^>]*>\s*(<text>.*?</text>)',
                                             before):
            words = text_of(element)
            if re.fullmatch(r"[a-z][a-z0-9 ,−]*(?: \(.*\))?", words):
                labels["y" if "rotate(270)" in transform else "x"] = words
        grid = [tuple(map(float, m)) for m in re.findall(
            rf"class=\"gridline\"  d='M({NUMBER}),({NUMBER}) L({NUMBER}),({NUMBER})", before)]
        panels.append({"curve": curve, "ticks": ticks, "labels": labels, "grid": grid,
                       "after": group[1] if len(group) > 1 else ""})
    return panels


def scale_of(label, quantity, unit):
    """The power of ten an axis label names, checking its quantity and unit."""
    match = re.fullmatch(r"(.*?)(?: \((?:10\^(-?[0-9]+))? ?(.*)\))?", label)
    if match.group(1) != quantity or (match.group(3) or "") != unit:
        raise AssertionError(f"label {label!r}, not {quantity!r} in {unit!r}")
    return 10.0 ** int(match.group(2) or 0)


def values(pixels, ticks):
    """The pixel positions read as values through two of the axis's labelled
    ticks, the farthest apart."""
    if len(ticks) < 2:
        raise AssertionError(f"{len(ticks)} labelled ticks, too few to read the axis")
    (p0, v0), (p1, v1) = min(ticks), max(ticks)
    return [v0 + (p - p0) * (v1 - v0) / (p1 - p0) for p in pixels]


def pixel_of(value, ticks):
    (p0, v0), (p1, v1) = min(ticks), max(ticks)
    return p0 + (value - v0) * (p1 - p0) / (v1 - v0)


def check_axis(what, pixels, ticks, scale, data):
    low, high = sorted(values([min(pixels), max(pixels)], ticks))
    want_low, want_high = min(data), max(data)
    # A pixel of a few hundred, and the ticks' own rounding to 0.01 pixel.
    slack = (want_high - want_low) * 0.01 + 1e-300
    if abs(low * scale - want_low) > slack or abs(high * scale - want_high) > slack:
        raise AssertionError(f"{what}: the picture spans {low * scale:.6g} to {high * scale:.6g}, "
                             f"the rows {want_low:.6g} to {want_high:.6g}")


def check_plot(arguments, rows, svg, with_summary):
    header = list(rows[0].keys())
    columns = {name: [float(row[name]) for row in rows] for name in header}
    expected = [name for name in PANELS if name in header and (name != "y_m" or "x_m" in header)]
    panels = panels_of(svg)
    if len(panels) != len(expected):
        raise AssertionError(f"{len(panels)} panels, the header's columns ask for {len(expected)}: {expected}")
    bottom = panels[-1]
    for name, panel in zip(expected, panels):
        x_name, quantity, unit, drift = PANELS[name]
        what = f"the panel of {name}"
        xs, ys = [x for x, _ in panel["curve"]], [y for _, y in panel["curve"]]
        if not xs:
            raise AssertionError(f"{what} draws no curve")
        y_scale = scale_of(panel["labels"].get("y", ""), quantity, unit)
        drawn = [value - columns[name][0] for value in columns[name]] if drift else columns[name]
        check_axis(what + ", y", ys, panel["ticks"]["y"], y_scale, drawn)
        horizontal = [(x1, x2) for x1, y1, x2, y2 in panel["grid"] if y1 == y2]
        vertical = [(y1, y2) for x1, y1, x2, y2 in panel["grid"] if x1 == x2]
        frame_width = abs(horizontal[0][1] - horizontal[0][0])
        frame_height = abs(vertical[0][1] - vertical[0][0])
        if x_name == "time_days":
            x_scale = scale_of(bottom["labels"].get("x", ""), "time", "days")
            check_axis(what + ", time", xs, bottom["ticks"]["x"], x_scale, columns[x_name])
            fill = ((max(xs) - min(xs)) / frame_width, (max(ys) - min(ys)) / frame_height)
            if fill[0] < 0.999 or fill[1] < 0.75:
                raise AssertionError(f"{what}: the curve fills {fill[0]:.0%} of the frame's width and "
                                     f"{fill[1]:.0%} of its height: its ranges are not the data's")
        else:
            x_scale = scale_of(panel["labels"].get("x", ""), "x", unit)
            check_axis(what + ", x", xs, panel["ticks"]["x"], x_scale, columns[x_name])
            # The frame hugs the path and the central body, at the origin, on
            # every side.
            xs.append(pixel_of(0, panel["ticks"]["x"]))
            ys.append(pixel_of(0, panel["ticks"]["y"]))
            left, right = sorted(horizontal[0])
            low, high = sorted(vertical[0], reverse=True)
            gaps = (min(xs) - left, right - max(xs), low - max(ys), min(ys) - high)
            if max(gaps) > 0.05 * max(frame_width, frame_height) + 1 or min(gaps) < -1:
                raise AssertionError(f"{what}: the frame is {', '.join(f'{gap:.0f}' for gap in gaps)} pixels "
                                     "from the path on its left, right, bottom and top: its range is not the data's")
            # One metre is one metre in x and in y.
            x_per_pixel = (values([1], panel["ticks"]["x"])[0] - values([0], panel["ticks"]["x"])[0])
            y_per_pixel = -(values([1], panel["ticks"]["y"])[0] - values([0], panel["ticks"]["y"])[0])
            if abs(x_per_pixel * x_scale - y_per_pixel * y_scale) > 0.01 * abs(x_per_pixel * x_scale):
                raise AssertionError(f"{what}: x and y on different scales")

    title = text_of(re.search(r'font-size="15.00"[^>]*>\s*(<text>.*?</text>)', svg).group(1))
    span = re.search(rf": ({NUMBER}) (days|years)", title)
    days = float(span.group(1)) * (365.25 if span.group(2) == "years" else 1) if span else None
    if days is None or abs(days - max(columns["time_days"])) > 1e-4 * max(columns["time_days"]):
        raise AssertionError(f"title {title!r} does not give the run's {max(columns['time_days'])} days")
    step = arguments[arguments.index("--step") + 1] if "--step" in arguments else "10"
    if with_summary != (f"Δt = {step} s" in title):
        raise AssertionError(f"title {title!r} {'lacks' if with_summary else 'has'} the step, {step} s")


def check_closes(rows):
    xs, ys = [float(row["x_m"]) for row in rows], [float(row["y_m"]) for row in rows]
    size = max(max(xs) - min(xs), max(ys) - min(ys))
    gap = ((xs[-1] - xs[0]) ** 2 + (ys[-1] - ys[0]) ** 2) ** 0.5
    if gap > 0.01 * size:
        raise AssertionError(f"the path ends {gap:.3g} m from its start, {gap / size:.2%} of its size")


def summary_arguments(arguments):
    """The same run's arguments less those of its rows."""
    kept, rest = [], list(arguments)
    while rest:
        argument = rest.pop(0)
        if argument == "--every":
            rest.pop(0)
        elif argument != "--energy-deviation":
            kept.append(argument)
    return kept


def main():
    orbit, gnuplot, script = sys.argv[1:]
    if not gnuplot or not shutil.which(gnuplot):
        print("no gnuplot: the plots are not checked")
        return SKIPPED
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for number, (arguments, with_summary, closes) in enumerate(RUNS):
            what = " ".join(arguments)
            rows_file = os.path.join(scratch, f"run{number}.csv")
            subprocess.run([orbit, *arguments, "--output", rows_file], check=True)
            variables = f"csv='{rows_file}'"
            if with_summary:
                summary_file = os.path.join(scratch, f"summary{number}.csv")
                subprocess.run([orbit, *summary_arguments(arguments), "--summary", "--output", summary_file],
                               check=True)
                variables += f"; summary='{summary_file}'"
            drawn = subprocess.run([gnuplot, "-e", variables, script], capture_output=True, text=True)
            if drawn.returncode != 0 or drawn.stderr:
                print(f"{what}: gnuplot ended with {drawn.returncode}:\n{drawn.stderr}")
                failures += 1
                continue
            with open(rows_file, newline="", encoding="utf-8") as file:
                rows = list(csv.DictReader(file))
            try:
                check_plot(arguments, rows, drawn.stdout, with_summary)
                if closes:
                    check_closes(rows)
                print(f"{what}{' with its summary' if with_summary else ''}: drawn from its rows")
            except AssertionError as error:
                print(f"{what}: {error}")
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
