"""Runs the module's tests under pytest, or says which package is missing (status 77: skipped)."""
import sys

try:
    import pytest
except ImportError:
    print("no pytest for " + sys.executable + ": the module's tests are skipped (Debian: python3-pytest)")
    sys.exit(77)
sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", sys.argv[1]]))
