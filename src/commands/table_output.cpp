#include "commands/table_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "commands/command_line.hpp"
#include "process/ending.hpp"

namespace helioloop::tools {

namespace {

// For the undo, which may run in a signal handler: no allocation there.
char unfinished[PATH_MAX + 1];

void remove_unfinished() noexcept {
  if (unfinished[0] != '\0') {
    ::unlink(unfinished);
  }
}

[[noreturn]] void cannot(std::string_view program, const std::string& what, int error) {
  tell(std::string{program} + ": " + what + ": " + os_error_text(error));
  end_failed(Output::failure_status);
}

bool is_stdout(const std::optional<std::string>& path) { return !path || *path == "-"; }

// A link's target, where it has one: the file a user means to replace.
std::string followed(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
    return path;
  }
  char* const resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return path;
  }
  std::string target = resolved;
  std::free(resolved);
  return target;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

int open_destination(std::string_view program, const std::optional<std::string>& path, std::string& target,
                     std::string& temporary) {
  // Before the temporary exists, so that no signal leaves it behind.
  end_signals_between_rows();
  if (is_stdout(path)) {
    return STDOUT_FILENO;
  }
  target = followed(*path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    cannot(program, "cannot write " + quote(*path), EISDIR);
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd == -1) {
      cannot(program, "cannot open " + quote(*path) + " for writing", errno);
    }
    target.clear();
    return fd;
  }
  const std::size_t slash = target.rfind('/');
  temporary = (slash == std::string::npos ? std::string{} : target.substr(0, slash + 1)) + "." +
              target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  if (temporary.size() > PATH_MAX) {
    cannot(program, "cannot open " + quote(*path) + " for writing", ENAMETOOLONG);
  }
  // The temporary's name is made before it exists, so that a signal from
  // here on removes it.
  std::memcpy(unfinished, temporary.data(), temporary.size() + 1);
  undo_at_end(remove_unfinished);
  const int fd = ::mkstemp(unfinished);
  if (fd == -1) {
    const int error = errno;
    unfinished[0] = '\0';
    cannot(program, "cannot open " + quote(*path) + " for writing", error);
  }
  temporary = unfinished;
  // The old file's permissions, or a new file's as the umask leaves them.
  mode_t mode = 0;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) {
    cannot(program, "cannot open " + quote(*path) + " for writing", errno);
  }
  return fd;
}

std::string stream_name(const std::optional<std::string>& path) { return is_stdout(path) ? "stdout" : quote(*path); }

}  // namespace

TableOutput::TableOutput(std::string_view program, const std::optional<std::string>& path)
    : program_{program},
      name_{stream_name(path)},
      fd_{open_destination(program, path, path_, temporary_)},
      out_{program, fd_, ::write, name_, Output::Mode::rows} {}

void TableOutput::finish() {
  out_.flush();
  if (temporary_.empty()) {
    return;
  }
  const std::string& name = name_;
  if (::fsync(fd_) != 0) {
    cannot(program_, "failed printing to " + name, errno);
  }
  if (::close(fd_) != 0) {
    cannot(program_, "failed printing to " + name, errno);
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    cannot(program_, "cannot replace " + name, errno);
  }
  undo_at_end(nullptr);
  // The rename itself made durable: the directory's entry.
  const int directory = ::open(directory_of(path_).c_str(), O_RDONLY | O_CLOEXEC);
  if (directory != -1) {
    ::fsync(directory);
    ::close(directory);
  }
}

}  // namespace helioloop::tools
