// The Python module's native part: the correctly rounded power over arrays,
// and a user command run in a child process, its table read back into
// columns.
//
// A command owns its process: its start-up, its signals (a Ctrl-C ends it
// between rows, after undoing an unfinished --output), its exit statuses.
// Run in a forked child, each command is the installed one to the bit, its
// options and messages its own, and none of that reaches the interpreter;
// the parent waits for the table with the GIL released, looking at Python's
// signals every tenth of a second.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "helioloop/config.hpp"
#include "helioloop/power.hpp"

// Each command's own main (programs/<command>.cpp), renamed.
int helioloop_orbit_main(int argc, char** argv);
int helioloop_system_main(int argc, char** argv);

namespace py = pybind11;

namespace helioloop::python {

namespace {

using Main = int (*)(int, char**);

Main command_main(std::string_view name) {
  if (name == "helioloop-orbit") {
    return helioloop_orbit_main;
  }
  if (name == "helioloop-system") {
    return helioloop_system_main;
  }
  throw std::invalid_argument("no command " + std::string{name});
}

[[noreturn]] void system_error(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// In the child: the pipes as standard output and error, /dev/null as input,
// then the command, and its status as the child's.
[[noreturn]] void be_the_command(Main main, std::vector<std::string>& words, int out, int err) {
#if defined(__linux__)
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  const int null = ::open("/dev/null", O_RDONLY);
  if (null == -1 || ::dup2(null, 0) == -1 || ::dup2(out, 1) == -1 || ::dup2(err, 2) == -1) {
    ::_exit(127);
  }
  // The interpreter's dispositions are not the command's.
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    ::signal(s, SIG_DFL);
  }
  std::vector<char*> argv;
  for (auto& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  ::_exit(main(static_cast<int>(words.size()), argv.data()));
}

struct Finished {
  int status;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Waits for the child, reading its two pipes, with the GIL released; every
// tenth of a second takes the GIL to run Python's signal handlers, and on a
// KeyboardInterrupt (or any exception they raise) ends the child and
// raises it.
Finished wait_for(pid_t child, int out, int err) {
  Finished f{0, {}, {}};
  bool interrupted = false;
  {
    py::gil_scoped_release unlocked;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* into[2] = {&f.out, &f.err};
    int open = 2;
    auto looked = std::chrono::steady_clock::now();
    char chunk[65536];
    while (open > 0) {
      const int ready = ::poll(fds, 2, 100);
      if (ready == -1 && errno != EINTR) {
        break;
      }
      for (int i = 0; i < 2 && ready > 0; ++i) {
        if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
          const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
          if (got > 0) {
            into[i]->append(chunk, static_cast<std::size_t>(got));
          } else if (got == 0 || errno != EINTR) {
            fds[i].fd = -1;
            --open;
          }
        }
      }
      const auto now = std::chrono::steady_clock::now();
      if (now - looked >= std::chrono::milliseconds(100)) {
        looked = now;
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) {
          interrupted = true;
          break;
        }
      }
    }
    if (interrupted) {
      ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::close(out);
  ::close(err);
  if (interrupted) {
    throw py::error_already_set();
  }
  return f;
}

// One field of a CSV line from `at`, a quoted one unquoted into a string
// kept in `kept`; `at` left past its comma.
std::string_view field(std::string_view line, std::size_t& at, std::deque<std::string>& kept) {
  if (at < line.size() && line[at] == '"') {
    std::string& unquoted = kept.emplace_back();
    std::size_t i = at + 1;
    for (; i < line.size(); ++i) {
      if (line[i] == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          unquoted += '"';
          ++i;
        } else {
          break;
        }
      } else {
        unquoted += line[i];
      }
    }
    at = line.find(',', i);
    at = at == std::string_view::npos ? line.size() + 1 : at + 1;
    return unquoted;
  }
  const std::size_t end = std::min(line.find(',', at), line.size());
  const std::string_view f = line.substr(at, end - at);
  at = end + 1;
  return f;
}

// The columns that count (steps, evaluations), whose cells are whole
// numbers: the others hold doubles, whatever digits a row shows.
bool counts(std::string_view column) {
  return column == "iterations" || column == "steps" || column == "force_evaluations";
}

// A table's columns: a count as int64, a column whose every cell reads as a
// double as float64 (read correctly rounded, so that %.17g gives back the
// double that was written; an empty cell NaN), else as strings.
py::list columns_of(const std::string& csv) {
  std::vector<std::string> names;
  // Views of the text, or of the quoted fields' unquoted copies.
  std::vector<std::vector<std::string_view>> cells;
  std::deque<std::string> unquoted;
  std::size_t rows = 0;
  {
    std::size_t start = 0;
    bool header = true;
    while (start < csv.size()) {
      std::size_t end = csv.find('\n', start);
      if (end == std::string::npos) {
        end = csv.size();
      }
      const std::string_view line{csv.data() + start, end - start};
      start = end + 1;
      std::size_t at = 0;
      if (header) {
        while (at <= line.size()) {
          names.emplace_back(field(line, at, unquoted));
        }
        cells.resize(names.size());
        header = false;
        continue;
      }
      for (std::size_t c = 0; c < names.size(); ++c) {
        cells[c].emplace_back(at <= line.size() ? field(line, at, unquoted) : std::string_view{});
      }
      ++rows;
    }
  }
  py::list out;
  for (std::size_t c = 0; c < names.size(); ++c) {
    const auto& column = cells[c];
    bool whole = counts(names[c]);
    std::vector<std::int64_t> ints(rows);
    for (std::size_t r = 0; r < rows && whole; ++r) {
      const auto& s = column[r];
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), ints[r]);
      whole = ec == std::errc{} && end == s.data() + s.size() && !s.empty();
    }
    if (whole) {
      out.append(py::make_tuple(names[c], py::array_t<std::int64_t>(static_cast<py::ssize_t>(rows), ints.data())));
      continue;
    }
    bool numbers = true;
    std::vector<double> doubles(rows);
    for (std::size_t r = 0; r < rows && numbers; ++r) {
      const auto& s = column[r];
      if (s.empty()) {  // a figure the command cannot give, as the summary's drift of a short run
        doubles[r] = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), doubles[r]);
      numbers = ec == std::errc{} && end == s.data() + s.size();
    }
    if (numbers) {
      out.append(py::make_tuple(names[c], py::array_t<double>(static_cast<py::ssize_t>(rows), doubles.data())));
      continue;
    }
    py::list texts;
    for (const auto& s : column) {
      texts.append(py::str(s));
    }
    out.append(py::make_tuple(names[c], texts));
  }
  return out;
}

// The command with its arguments: (status, columns, standard error).
py::tuple run_command(const std::string& name, const std::vector<std::string>& arguments) {
  const Main main = command_main(name);
  std::vector<std::string> words{name};
  words.insert(words.end(), arguments.begin(), arguments.end());
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) == -1) {
    system_error("pipe");
  }
  if (::pipe2(err, O_CLOEXEC) == -1) {
    ::close(out[0]);
    ::close(out[1]);
    system_error("pipe");
  }
  const pid_t child = ::fork();
  if (child == 0) {
    be_the_command(main, words, out[1], err[1]);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (child == -1) {
    ::close(out[0]);
    ::close(err[0]);
    system_error("fork");
  }
  Finished f = wait_for(child, out[0], err[0]);
  py::object columns = py::none();
  if (f.status == 0) {
    columns = columns_of(f.out);
  }
  return py::make_tuple(f.status, columns, py::bytes(f.err).attr("decode")("utf-8", "replace"));
}

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

Doubles powers(const Doubles& x) {
  std::vector<py::ssize_t> shape(x.shape(), x.shape() + x.ndim());
  Doubles y(shape);
  const double* from = x.data();
  double* to = y.mutable_data();
  const auto n = static_cast<std::size_t>(x.size());
  {
    py::gil_scoped_release unlocked;
    api::inverse_three_halves(from, to, n);
  }
  return y;
}

}  // namespace

}  // namespace helioloop::python

PYBIND11_MODULE(_helioloop, m) {
  using namespace helioloop;
  m.doc() = "helioloop's native part: the correctly rounded power and the user commands";
  m.attr("version") = api::version;
  m.def(
      "inverse_three_halves", [](double x) { return api::inverse_three_halves(x); }, py::arg("x"),
      "x**-1.5 correctly rounded to nearest");
  m.def("inverse_three_halves", &python::powers, py::arg("x"),
        "x**-1.5 correctly rounded, element by element, the GIL released");
  m.def("run_command", &python::run_command, py::arg("name"), py::arg("arguments"),
        "Runs a user command in a child process: (status, [(column, values)] or None, stderr)");
}
