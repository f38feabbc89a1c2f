"""helioloop: deterministic orbits, the same bits as the commands.

``orbit(**options)`` and ``system(**options)`` run helioloop-orbit and
helioloop-system with their own options as keyword arguments (``step=3600``,
``method="leapfrog"``, ``exact_error=True``) and return the table they write
as a pandas DataFrame (a dict of numpy arrays where pandas is missing), the
same numbers bit for bit. ``inverse_three_halves(x)`` is x**-1.5 correctly
rounded, for a number or a numpy array.
"""

import os
import tempfile

from ._helioloop import inverse_three_halves, run_command, version

__all__ = ["orbit", "system", "inverse_three_halves", "version"]
__version__ = version

try:
    import pandas as _pandas
except ImportError:  # a dict of arrays then
    _pandas = None

import numpy as _numpy

# The bodies file's columns, in its order.
_BODIES_COLUMNS = ["name", "gm_m3_s2", "x_m", "y_m", "z_m", "vx_m_s", "vy_m_s", "vz_m_s"]


def _text(value):
    # A float as the shortest digits that read back as the same double.
    if isinstance(value, (float, _numpy.floating)):
        return repr(float(value))
    if isinstance(value, (list, tuple, _numpy.ndarray)):  # --state X,Y,Z,VX,VY,VZ
        return ",".join(_text(v) for v in value)
    return str(value)


def _arguments(options):
    words = []
    for key, value in options.items():
        if key in ("output", "help", "version"):
            raise ValueError(f"{key}= is not an option here: the table is returned")
        if value is None or value is False:
            continue
        words.append("--" + key.replace("_", "-"))
        if value is not True:
            words.append(_text(value))
    return words


def _table(name, words):
    status, columns, errors = run_command(name, words)
    if status == 0:
        table = {key: (values if isinstance(values, _numpy.ndarray) else _numpy.array(values, dtype=object))
                 for key, values in columns}
        return _pandas.DataFrame(table, copy=False) if _pandas is not None else table
    message = errors.strip().splitlines()[0] if errors.strip() else f"{name} ended with status {status}"
    if status == 2:
        raise ValueError(message)
    if status == 101:
        raise OSError(message)
    raise RuntimeError(message)


def orbit(**options):
    """helioloop-orbit's table: each keyword one of its options (see helioloop-orbit --help)."""
    return _table("helioloop-orbit", _arguments(options))


def _bodies_file(bodies, directory):
    if isinstance(bodies, (str, os.PathLike)):
        return os.fspath(bodies)
    if _pandas is not None and isinstance(bodies, _pandas.DataFrame):
        columns = list(bodies.columns)
        rows = bodies.itertuples(index=False, name=None)
    else:
        rows = list(bodies)
        columns = list(rows[0].keys()) if rows else _BODIES_COLUMNS
        rows = ([row[c] for c in columns] for row in rows)
    path = os.path.join(directory, "bodies.csv")
    with open(path, "w", encoding="utf-8") as f:
        f.write(",".join(columns) + "\n")
        for row in rows:
            f.write(",".join(_text(v) for v in row) + "\n")
    return path


def system(**options):
    """helioloop-system's table: each keyword one of its options (see helioloop-system --help);
    bodies= a bodies file's path, a DataFrame or a list of dicts with its columns."""
    bodies = options.pop("bodies", None)
    with tempfile.TemporaryDirectory(prefix="helioloop-") as directory:
        words = _arguments(options)
        if bodies is not None:
            words = ["--bodies", _bodies_file(bodies, directory)] + words
        return _table("helioloop-system", words)
