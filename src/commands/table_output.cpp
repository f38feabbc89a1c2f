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
#include "process/failure.hpp"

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
  throw Failure{Output::failure_status, std::string{program} + ": " + what + ": " + os_error_text(error)};
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names, its links followed as open(2) follows them to
// create it: a file that is there by the system itself (which knows the
// links of /proc/self/fd), a link to none yet by reading each link in
// turn. Returns 0, or the errno of a link that cannot be read or of a loop.
// Links among the directories above are left to the system.
constexpr int most_links = 40;  // as Linux follows them before ELOOP

int follow_links(std::string& path) {
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0) {
    if (::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
      if (char* const resolved = ::realpath(path.c_str(), nullptr); resolved != nullptr) {
        path = resolved;
        std::free(resolved);
      }
    }
    return 0;
  }
  if (errno == ELOOP) {
    return ELOOP;
  }
  for (int links = 0;; ++links) {
    if (::lstat(path.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) {
      return 0;  // not there yet, or what the open will say
    }
    if (links == most_links) {
      return ELOOP;
    }
    // On the heap: a command's frames are kept small for a small stack.
    std::string named_path(PATH_MAX, '\0');
    const ssize_t size = ::readlink(path.c_str(), named_path.data(), named_path.size());
    if (size < 0) {
      return errno;
    }
    if (static_cast<std::size_t>(size) == named_path.size()) {
      return ENAMETOOLONG;
    }
    named_path.resize(static_cast<std::size_t>(size));
    if (named_path.front() == '/' || path.find('/') == std::string::npos) {
      path = named_path;
    } else {
      path = directory_of(path);
      path += '/';
      path += named_path;
    }
  }
}

// Standard output's own open file under another name (/dev/stdout,
// /dev/fd/1, the file it was redirected to): replacing it would take the
// file from under whoever opened it, as an appending shell has.
bool is_stdout_file(const std::string& path) {
  struct stat named {};
  struct stat out {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && named.st_dev == out.st_dev &&
         named.st_ino == out.st_ino;
}

// ".<name>.XXXXXX" beside the file, the name cut where the whole would pass
// the directory's limit on a name; at a character's start, so that the
// temporary's name is as readable as the file's.
std::string temporary_for(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string{} : target.substr(0, slash + 1);
  std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
  constexpr std::string_view suffix = ".XXXXXX";
  const long limit = ::pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
  const std::size_t longest = (limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX) - 1 - suffix.size();
  if (name.size() > longest) {
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) {
      --cut;
    }
    name.resize(cut);
  }
  return directory + "." + name + std::string{suffix};
}

}  // namespace

TableOutput::TableOutput(std::string_view program, const std::optional<std::string>& path)
    : program_{program}, fd_{open_destination(path)}, out_{program, fd_, ::write, name_, Output::Mode::rows} {}

TableOutput::~TableOutput() {
  if (!finished_) {
    out_.abandon();
  }
  if (!temporary_.empty()) {
    // A table that did not get whole: the old file stays as it was.
    ::close(fd_);
    ::unlink(temporary_.c_str());
    unfinished[0] = '\0';
    undo_at_end(Undo::output_file, nullptr);
  } else if (fd_ != STDOUT_FILENO && !finished_) {
    ::close(fd_);
  }
}

int TableOutput::open_destination(const std::optional<std::string>& path) {
  // Before the temporary exists, so that no signal leaves it behind.
  end_signals_between_rows();
  name_ = "stdout";
  if (!path || *path == "-") {
    return STDOUT_FILENO;
  }
  const std::string& given = *path;
  if (is_stdout_file(given)) {
    return STDOUT_FILENO;
  }
  std::string target = given;
  if (const int error = follow_links(target); error != 0) {
    cannot(program_, "cannot open " + quote(given) + " for writing", error);
  }
  name_ = quote(given);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    cannot(program_, "cannot write " + quote(given), EISDIR);
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd == -1) {
      cannot(program_, "cannot open " + quote(given) + " for writing", errno);
    }
    return fd;
  }
  const std::string temporary = temporary_for(target);
  if (temporary.size() > PATH_MAX) {
    cannot(program_, "cannot open " + quote(given) + " for writing", ENAMETOOLONG);
  }
  // The temporary's name is made before it exists, so that a signal from
  // here on removes it.
  std::memcpy(unfinished, temporary.data(), temporary.size() + 1);
  undo_at_end(Undo::output_file, remove_unfinished);
  const int fd = ::mkstemp(unfinished);
  if (fd == -1) {
    const int error = errno;
    unfinished[0] = '\0';
    undo_at_end(Undo::output_file, nullptr);
    cannot(program_, "cannot open " + quote(given) + " for writing", error);
  }
  temporary_ = unfinished;
  path_ = target;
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
    const int error = errno;
    ::close(fd);
    remove_unfinished();
    unfinished[0] = '\0';
    temporary_.clear();
    undo_at_end(Undo::output_file, nullptr);
    cannot(program_, "cannot open " + quote(given) + " for writing", error);
  }
  return fd;
}

void TableOutput::finish() {
  out_.flush();
  if (temporary_.empty()) {
    if (fd_ != STDOUT_FILENO && ::close(fd_) != 0) {
      finished_ = true;
      cannot(program_, "failed printing to " + name_, errno);
    }
    finished_ = true;
    return;
  }
  if (::fsync(fd_) != 0) {
    cannot(program_, "failed printing to " + name_, errno);
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    cannot(program_, "failed printing to " + name_, errno);
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    cannot(program_, "cannot replace " + name_, errno);
  }
  temporary_.clear();
  unfinished[0] = '\0';
  undo_at_end(Undo::output_file, nullptr);
  finished_ = true;
  // The rename itself made durable: the directory's entry.
  const int directory = ::open(directory_of(path_).c_str(), O_RDONLY | O_CLOEXEC);
  if (directory != -1) {
    ::fsync(directory);
    ::close(directory);
  }
}

}  // namespace helioloop::tools
