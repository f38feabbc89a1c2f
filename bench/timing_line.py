"""The timing line helioloop's report file leaves out, in the one form the
checks share (tests/reports/timing-line.ere)."""
import os
import re

REPORTS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "reports"))

with open(os.path.join(REPORTS, "timing-line.ere"), encoding="utf-8") as _file:
    FORM = re.compile(_file.readline().rstrip("\n"))


def milliseconds(line):
    """The figure of a timing line, its line feed included, or None where the
    line is not one."""
    if not line.endswith("\n"):
        return None
    found = FORM.fullmatch(line[:-1])
    return found.group(1) if found else None
