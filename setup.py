"""Builds the module's native part with the project's CMake, so that it is
compiled with the project's own flags (no contraction, no fast-math), then
lets setuptools package it beside python/helioloop/__init__.py."""

import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        source = os.path.dirname(os.path.abspath(__file__))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        # HELIOLOOP_BUILD_DIR: a configured build tree to take the module from.
        build = os.environ.get("HELIOLOOP_BUILD_DIR")
        if not build:
            build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
            subprocess.run(["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                            "-DHELIOLOOP_BENCH=OFF", "-DHELIOLOOP_PYTHON_MODULE=ON",
                            f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "helioloop_python", "-j", jobs], check=True)
        built = os.path.join(build, "python", "helioloop")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        names = [n for n in os.listdir(built) if n.startswith("_helioloop") and n.endswith(".so")]
        if not names:
            raise RuntimeError("CMake built no _helioloop module: see its 'Python module:' line above")
        shutil.copyfile(os.path.join(built, names[0]), target)


setup(ext_modules=[CMakeExtension("helioloop._helioloop")], cmdclass={"build_ext": CMakeBuild})
