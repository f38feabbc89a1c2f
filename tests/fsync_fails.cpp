// A stand-in for fsync(2), put before the C library's with LD_PRELOAD: every
// call fails with EIO, as on a disk that could not keep the data. Built for
// the tests alone.

#include <cerrno>

extern "C" int fsync(int /*fd*/) {
  errno = EIO;
  return -1;
}
