"""The module against the commands themselves: the same tables bit for bit,
their refusals as ValueError, the power against exact integer arithmetic,
and a long run that lets other threads and Ctrl-C through."""

import csv
import io
import math
import os
import signal
import struct
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import helioloop

BIN = os.environ.get("HELIOLOOP_BIN_DIR", "")
SOURCE = os.environ.get("HELIOLOOP_SOURCE_DIR", "")


def command_table(name, *arguments):
    """The command's CSV, each cell read by Python's own float() where it is a number."""
    out = subprocess.run([os.path.join(BIN, name), *arguments], check=True, capture_output=True, text=True).stdout
    rows = list(csv.reader(io.StringIO(out)))
    return rows[0], rows[1:]


def bits(value):
    return struct.pack("<d", value)


def assert_same_table(frame, name, *arguments):
    header, rows = command_table(name, *arguments)
    assert list(frame.columns) == header
    assert len(frame) == len(rows) > 0
    for c, column in enumerate(header):
        values = frame[column].tolist()
        for r, row in enumerate(rows):
            cell = row[c]
            if cell == "":  # a figure the command leaves empty
                assert math.isnan(values[r]), (column, r)
                continue
            try:
                expected = float(cell)
            except ValueError:
                assert values[r] == cell, (column, r)
                continue
            assert bits(float(values[r])) == bits(expected), (column, r, values[r], cell)


needs_commands = pytest.mark.skipif(not BIN, reason="HELIOLOOP_BIN_DIR names no build of the commands")


@needs_commands
@pytest.mark.parametrize(
    "options, arguments",
    [
        (dict(step=3600, method="leapfrog"), ["--step", "3600", "--method", "leapfrog"]),
        (dict(step=3600, method="rk4", body="halley", years=2, exact_error=True, elements=True),
         ["--step", "3600", "--method", "rk4", "--body", "halley", "--years", "2", "--exact-error", "--elements"]),
        (dict(step=600.5, days=30, summary=True, form="stepwise", elements=True),
         ["--step", "600.5", "--days", "30", "--summary", "--form", "stepwise", "--elements"]),
        # A subnormal figure, which from_chars may call out of range.
        (dict(state=(1.5e11, 0, 0, 1e-320, 29000, 0), days=1), ["--state", "1.5e11,0,0,1e-320,29000,0", "--days", "1"]),
        (dict(state=(1.5e11, 2e10, 0, -3000.25, 29000, 10), every=100, energy_deviation=True, days=3),
         ["--state", "150000000000.0,20000000000.0,0,-3000.25,29000,10", "--every", "100", "--energy-deviation",
          "--days", "3"]),
    ],
)
def test_orbit_is_the_command(options, arguments):
    assert_same_table(helioloop.orbit(**options), "helioloop-orbit", *arguments)


@needs_commands
def test_system_is_the_command():
    frame = helioloop.system(system="solar", method="yoshida4", step=3600, steps=24, every=6)
    assert_same_table(frame, "helioloop-system", "--system", "solar", "--method", "yoshida4", "--step", "3600",
                      "--steps", "24", "--every", "6")
    summary = helioloop.system(system="solar", relativity=True, step=3600, steps=24, summary=True, energies=True)
    assert_same_table(summary, "helioloop-system", "--relativity", "--step", "3600", "--steps", "24", "--summary",
                      "--energies")
    assert summary["steps"].dtype == np.int64


@needs_commands
def test_bodies_as_a_path_a_frame_or_dicts():
    path = os.path.join(SOURCE, "data", "nbody-benchmark.csv")
    options = dict(step=315567.36, steps=100, every=10, method="leapfrog")
    from_path = helioloop.system(bodies=path, **options)
    assert_same_table(from_path, "helioloop-system", "--bodies", path, "--step", "315567.36", "--steps", "100",
                      "--every", "10", "--method", "leapfrog")
    pandas = pytest.importorskip("pandas")
    frame = pandas.read_csv(path, float_precision="round_trip")
    for bodies in (frame, frame.to_dict("records")):
        again = helioloop.system(bodies=bodies, **options)
        for column in from_path.columns:
            assert from_path[column].tolist() == again[column].tolist()


def test_without_pandas_a_dict_of_arrays(monkeypatch):
    monkeypatch.setattr(helioloop, "_pandas", None)
    table = helioloop.orbit(step=3600, days=2)
    assert isinstance(table, dict) and list(table)[:2] == ["time_days", "radius_m"]
    assert all(isinstance(v, np.ndarray) and v.dtype == np.float64 for v in table.values())
    assert table["time_days"][:3].tolist() == [0.0, 1.0, 2.0]


@needs_commands
@pytest.mark.parametrize(
    "call, arguments",
    [
        (lambda: helioloop.orbit(step="x"), ["--step", "x"]),
        (lambda: helioloop.orbit(step=-1), ["--step", "-1"]),
        (lambda: helioloop.orbit(years=1, days=2), ["--years", "1", "--days", "2"]),
        (lambda: helioloop.orbit(bogus=1), ["--bogus", "1"]),
        (lambda: helioloop.system(method="euler"), ["--method", "euler"]),
        (lambda: helioloop.system(bodies="/nonexistent/bodies.csv"), ["--bodies", "/nonexistent/bodies.csv"]),
    ],
)
def test_a_bad_option_is_the_commands_refusal(call, arguments):
    name = "helioloop-system" if "system" in call.__code__.co_names else "helioloop-orbit"
    done = subprocess.run([os.path.join(BIN, name), *arguments], capture_output=True, text=True)
    assert done.returncode == 2
    with pytest.raises(ValueError) as refused:
        call()
    assert str(refused.value) == done.stderr.splitlines()[0]


@needs_commands
def test_a_run_gone_non_finite_is_the_commands_runtime_error():
    bodies = [dict(name="sun", gm_m3_s2=1.3e20, x_m=0.0, y_m=0.0, z_m=0.0, vx_m_s=0.0, vy_m_s=0.0, vz_m_s=0.0),
              dict(name="fast", gm_m3_s2=0.0, x_m=1e11, y_m=0.0, z_m=0.0, vx_m_s=1e150, vy_m_s=0.0, vz_m_s=0.0)]
    with pytest.raises(RuntimeError) as stopped:
        helioloop.system(bodies=bodies, step=1e160, steps=10, method="leapfrog")
    assert str(stopped.value).startswith("helioloop-system: step ")
    assert "'fast' not finite" in str(stopped.value)


def test_output_is_not_an_option_here():
    with pytest.raises(ValueError, match="output="):
        helioloop.orbit(output="rows.csv")


# x^-1.5 against exact integer arithmetic: y is x^-1.5 correctly rounded
# exactly when the exact value lies strictly between the midpoints around y,
# that is lo²·x³ < 1 < hi²·x³ for the midpoints lo and hi.
def integral(v):
    """v = m·2^e with m a whole number, for a finite v > 0."""
    f, e = math.frexp(v)
    e = max(e - 53, -1074)
    return int(math.ldexp(v, -e)), e


def below_one(k, p, x):
    """(k·2^p)²·x³ < 1."""
    m, e = integral(x)
    t = 2 * p + 3 * e
    n = k * k * m ** 3
    return (n << t) < 1 if t >= 0 else n < (1 << -t)


def correctly_rounded(x, y):
    if y == 0:
        return not below_one(1, -1075, x)
    if math.isinf(y):
        return below_one((1 << 54) - 1, 970, x)
    m, e = integral(y)
    # Below a power of two (not a subnormal's step), the next double down is half an ulp away.
    lo = (4 * m - 1, e - 2) if m == 1 << 52 and e > -1074 else (2 * m - 1, e - 1)
    hi = (2 * m + 1, e - 1)
    return below_one(*lo, x) and not below_one(*hi, x)


def test_the_power_is_correctly_rounded_across_the_range():
    generator = np.random.default_rng(20270103)
    # Every positive finite double's bit pattern equally likely: every exponent, subnormals too.
    patterns = generator.integers(1, 0x7FF0000000000000, size=100_000, dtype=np.int64)
    x = patterns.view(np.float64)
    y = helioloop.inverse_three_halves(x)
    assert y.shape == x.shape and y.dtype == np.float64
    wrong = [(a, b) for a, b in zip(x.tolist(), y.tolist()) if not correctly_rounded(a, b)]
    assert wrong == []
    # One at a time, the same; a list and a 2-D array keep their shape.
    assert [helioloop.inverse_three_halves(v) for v in x[:100].tolist()] == y[:100].tolist()
    assert helioloop.inverse_three_halves(x[:6].reshape(2, 3)).tolist() == y[:6].reshape(2, 3).tolist()
    assert helioloop.inverse_three_halves([4.0, 0.25]).tolist() == [0.125, 8.0]


def test_the_power_of_special_arguments_is_pows():
    # C's pow(x, -1.5): +inf at either zero, +0 at either infinity, NaN below zero.
    special = {0.0: math.inf, -0.0: math.inf, math.inf: 0.0, -math.inf: 0.0, -1.0: math.nan, -5e-324: math.nan}
    got = helioloop.inverse_three_halves(np.array(list(special) + [math.nan])).tolist()
    for (x, expected), y in zip(list(special.items()) + [(math.nan, math.nan)], got):
        assert bits(y) == bits(expected) or (math.isnan(y) and math.isnan(expected)), (x, y)
    for x in (5e-324, 2.2250738585072014e-308, 1.0, 1.7976931348623157e308):
        assert correctly_rounded(x, helioloop.inverse_three_halves(x))
    assert helioloop.inverse_three_halves(4) == 0.125


def test_a_run_lets_other_threads_through():
    counted = [0]
    done = threading.Event()

    def run():
        helioloop.orbit(years=0.5, summary=True)
        done.set()

    worker = threading.Thread(target=run)
    worker.start()
    started = time.perf_counter()
    while not done.is_set():
        counted[0] += 1
    worker.join()
    # A run holding the GIL would leave this loop a few turns in its 100 ms.
    assert time.perf_counter() - started > 0.03
    assert counted[0] > 10_000


def test_ctrl_c_interrupts_a_long_run_within_a_second():
    program = "import helioloop, sys\nprint('running', flush=True)\nhelioloop.orbit(years=500, summary=True)\n"
    child = subprocess.Popen([sys.executable, "-c", program], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env=os.environ)
    assert child.stdout.readline() == "running\n"
    time.sleep(0.3)
    sent = time.perf_counter()
    child.send_signal(signal.SIGINT)
    _, errors = child.communicate(timeout=10)
    assert time.perf_counter() - sent < 1.0
    assert child.returncode != 0 and errors.rstrip().endswith("KeyboardInterrupt"), errors
