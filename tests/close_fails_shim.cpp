// A close() to preload (LD_PRELOAD) that really closes, then fails with EIO
// for a file whose name ends in ".TXT": the text copy whose data does not
// land at the close, as network file systems and quotas report it.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

extern "C" int close(int fd) {
  using CloseFn = int (*)(int);
  static CloseFn real_close = reinterpret_cast<CloseFn>(dlsym(RTLD_NEXT, "close"));
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target);
  bool copy = n >= 4 && memcmp(target + n - 4, ".TXT", 4) == 0;
  int rc = real_close(fd);
  if (rc != 0 || !copy) return rc;
  errno = EIO;
  return -1;
}
