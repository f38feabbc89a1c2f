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
#include <locale.h>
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
#include <cstdlib>
#include <cstring>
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
  // The interpreter's dispositions and mask are not the command's.
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    ::signal(s, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> argv;
  for (auto& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  ::_exit(main(static_cast<int>(words.size()), argv.data()));
}

// One field of a CSV line from `at`, quotes undone (into `unquoted`); `at`
// left past its comma.
std::string_view field(std::string_view line, std::size_t& at, std::string& unquoted) {
  if (at < line.size() && line[at] == '"') {
    unquoted.clear();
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

// The double a cell's digits name, correctly rounded; false where the cell
// is not one number. from_chars where the library has it for doubles (not
// LLVM's libc++) and for all but a subnormal result, which it may call out
// of range; strtod in the C locale otherwise, whatever locale the
// interpreter has set.
bool read_double(std::string_view cell, double& x) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  const auto read = std::from_chars(cell.data(), cell.data() + cell.size(), x);
  if (read.ec == std::errc{} && read.ptr == cell.data() + cell.size()) {
    return true;
  }
  if (read.ec != std::errc::result_out_of_range) {
    return false;
  }
#endif
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string text{cell};
  char* end = nullptr;
  x = ::strtod_l(text.c_str(), &end, c_locale);
  return !text.empty() && end == text.c_str() + text.size();
}

// A command's table read as it comes, line by line, while the command still
// runs. Each column's kind follows from its name, not from its cells: the
// counts (steps, evaluations) int64, the body's name strings, every other
// figure float64, read correctly rounded, so that %.17g gives back the very
// double that was written (an empty cell, a figure the command cannot
// give, NaN). A cell that is not what its column holds is kept as text,
// and its column then comes out as strings.
class TableReader {
 public:
  void feed(const char* data, std::size_t size) {
    pending_.append(data, size);
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
      line({pending_.data() + start, end - start});
    }
    pending_.erase(0, start);
  }

  // The columns, in the table's order: [(name, values)].
  py::list finish() {
    if (!pending_.empty()) {
      line(pending_);
      pending_.clear();
    }
    py::list out;
    for (auto& c : columns_) {
      if (!c.odd.empty() || c.kind == Kind::text) {
        py::list values;
        std::size_t odd = 0;
        for (std::size_t r = 0; r < rows_; ++r) {
          if (odd < c.odd.size() && c.odd[odd].first == r) {
            values.append(py::str(c.odd[odd++].second));
          } else if (c.kind == Kind::count) {
            values.append(c.counts[r]);
          } else {
            values.append(c.kind == Kind::text ? py::object(py::str(c.texts[r])) : py::float_(c.figures[r]));
          }
        }
        out.append(py::make_tuple(c.name, values));
      } else if (c.kind == Kind::count) {
        out.append(py::make_tuple(c.name, py::array_t<std::int64_t>(static_cast<py::ssize_t>(rows_), c.counts.data())));
      } else {
        out.append(py::make_tuple(c.name, py::array_t<double>(static_cast<py::ssize_t>(rows_), c.figures.data())));
      }
    }
    return out;
  }

 private:
  enum class Kind { count, figure, text };
  struct Column {
    std::string name;
    Kind kind;
    std::vector<std::int64_t> counts;
    std::vector<double> figures;
    std::vector<std::string> texts;
    std::vector<std::pair<std::size_t, std::string>> odd;  // (row, cell) of cells not of its kind
  };

  static Kind kind_of(std::string_view name) {
    if (name == "iterations" || name == "steps" || name == "force_evaluations") {
      return Kind::count;
    }
    return name == "body" ? Kind::text : Kind::figure;
  }

  void line(std::string_view text) {
    std::size_t at = 0;
    if (!header_) {
      header_ = true;
      while (at <= text.size()) {
        const std::string_view name = field(text, at, unquoted_);
        columns_.push_back({std::string{name}, kind_of(name), {}, {}, {}, {}});
      }
      return;
    }
    for (auto& c : columns_) {
      const std::string_view cell = at <= text.size() ? field(text, at, unquoted_) : std::string_view{};
      const char* const end = cell.data() + cell.size();
      switch (c.kind) {
        case Kind::count: {
          std::int64_t n = 0;
          const auto read = std::from_chars(cell.data(), end, n);
          c.counts.push_back(n);
          if (read.ec != std::errc{} || read.ptr != end || cell.empty()) {
            c.odd.emplace_back(rows_, cell);
          }
          break;
        }
        case Kind::figure: {
          double x = std::numeric_limits<double>::quiet_NaN();
          if (!cell.empty() && !read_double(cell, x)) {
            c.odd.emplace_back(rows_, cell);
          }
          c.figures.push_back(x);
          break;
        }
        case Kind::text:
          c.texts.emplace_back(cell);
          break;
      }
    }
    ++rows_;
  }

  std::string pending_;
  std::string unquoted_;
  bool header_ = false;
  std::vector<Column> columns_;
  std::size_t rows_ = 0;
};

struct Finished {
  int status;         // the exit status, or 128 + the signal that ended it
  TableReader table;  // standard output
  std::string err;
};

// Waits for the child, reading its two pipes, with the GIL released; every
// tenth of a second takes the GIL to run Python's signal handlers, and on a
// KeyboardInterrupt (or any exception they raise) ends the child and
// raises it.
Finished wait_for(pid_t child, int out, int err) {
  Finished f{0, TableReader{}, {}};
  bool interrupted = false;
  {
    py::gil_scoped_release unlocked;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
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
          if (got > 0 && i == 0) {
            f.table.feed(chunk, static_cast<std::size_t>(got));
          } else if (got > 0) {
            f.err.append(chunk, static_cast<std::size_t>(got));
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
    columns = f.table.finish();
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
