// The printer: the system's print spooler fed through a pipe.
#include "printer.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace frontend {

Spooler::~Spooler() {
  std::string ignored;
  finish(ignored);
}

// Starts the command with a pipe on its standard input and its output and
// errors going to a temporary file, SIGPIPE at its default and no signal blocked.
bool Spooler::start() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  FILE* said = tmpfile();
  said_fd_ = said ? dup(fileno(said)) : -1;
  if (said) fclose(said);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  if (said_fd_ >= 0) {
    posix_spawn_file_actions_adddup2(&actions, said_fd_, 1);
    posix_spawn_file_actions_adddup2(&actions, said_fd_, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t ignored, none;  // what we ignore would stay ignored across exec
  sigemptyset(&ignored);
  sigaddset(&ignored, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &ignored);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  char* argv[] = {const_cast<char*>(command_.c_str()), nullptr};
  pid_t pid;
  int rc = posix_spawnp(&pid, command_.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return false;
  }
  pid_ = pid;
  pipe_fd_ = fds[1];
  return true;
}

long Spooler::write(const uint8_t* bytes, size_t count) {
  if (failed_) return -1;
  if (pid_ <= 0 && !start()) {
    failed_ = true;
    return -1;
  }
  // A spooler that has gone makes the write fail with EPIPE; its SIGPIPE is
  // held back and taken here, so it ends nothing.
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipe_signal, &before);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(pipe_fd_, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (failed_ && !sigismember(&before, SIGPIPE)) {
    timespec now{};
    while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (failed_ && done == 0) return -1;
  return static_cast<long>(done);
}

bool Spooler::finish(std::string& report) {
  report.clear();
  if (pid_ <= 0) {
    if (said_fd_ >= 0) close(said_fd_);
    said_fd_ = -1;
    return true;
  }
  close(pipe_fd_);
  pipe_fd_ = -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (said_fd_ >= 0) {
    char buffer[4096];
    ssize_t n;
    lseek(said_fd_, 0, SEEK_SET);
    while ((n = read(said_fd_, buffer, sizeof buffer)) > 0) report.append(buffer, n);
    close(said_fd_);
    said_fd_ = -1;
  }
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) {
    if (WIFEXITED(status))
      report += "the print spooler '" + command_ + "' ended with status " +
                std::to_string(WEXITSTATUS(status)) + "\n";
    else
      report += "the print spooler '" + command_ + "' was ended by signal " +
                std::to_string(WTERMSIG(status)) + "\n";
  }
  return ok;
}

}  // namespace frontend
