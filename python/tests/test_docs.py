"""docs/python.md as a notebook: its ```python blocks run in order in one
namespace, in a folder of the build tree, and write their figures."""

import os
import re

import pytest

SOURCE = os.environ.get("HELIOLOOP_SOURCE_DIR", "")
FIGURES = os.path.join(os.environ.get("HELIOLOOP_BUILD_DIR", "."), "python", "figures")


@pytest.mark.skipif(not SOURCE, reason="HELIOLOOP_SOURCE_DIR names no source tree")
def test_the_page_runs_and_draws_its_figures(monkeypatch, capsys):
    pytest.importorskip("matplotlib", reason="no matplotlib (Debian: python3-matplotlib)")
    pytest.importorskip("pandas", reason="no pandas (Debian: python3-pandas)")
    with open(os.path.join(SOURCE, "docs", "python.md"), encoding="utf-8") as f:
        page = f.read()
    blocks = re.findall(r"^```python\n(.*?)^```$", page, flags=re.S | re.M)
    assert len(blocks) == 3
    os.makedirs(FIGURES, exist_ok=True)
    for name in os.listdir(FIGURES):
        os.remove(os.path.join(FIGURES, name))
    monkeypatch.chdir(FIGURES)
    namespace = {}
    for block in blocks:
        exec(compile(block, "docs/python.md", "exec"), namespace)
    assert sorted(os.listdir(FIGURES)) == ["python-halley.png", "python-power.png", "python-solar-system.png"]
    printed = capsys.readouterr().out
    assert "leapfrog:" in printed and "numpy differs for" in printed
