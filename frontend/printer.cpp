// The printer: each printout spooled into a private file and handed to the
// system's print spooler as its standard input.
#include "printer.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace frontend {

namespace {

std::string temp_dir() {
  const char* dir = getenv("TMPDIR");
  return dir && dir[0] ? dir : "/tmp";
}

// A new empty file in the temporary directory that only this descriptor
// reaches: its name is removed at once. -1 with errno when it cannot be made.
int private_file() {
  std::string path = temp_dir() + "/print-job-XXXXXX";
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

// The command is found as posix_spawnp finds it: a name with a slash as it
// is, any other in the directories of PATH (an empty entry is the current one).
bool on_path(const std::string& command) {
  auto runnable = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (command.find('/') != std::string::npos) return runnable(command);
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/bin:/usr/bin";
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
    if (runnable((dir.empty() ? "." : dir) + "/" + command)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

Spooler::~Spooler() { finish(); }

int Spooler::running() const {
  int n = 0;
  for (const Job& job : jobs_) n += job.pid > 0;
  return n;
}

// ---- Writing a printout ---------------------------------------------------------

std::string Spooler::cannot_spool(int error) const {
  return command_ + ": cannot spool the printout in " + temp_dir() + ": " + strerror(error);
}

void Spooler::begin_job() {
  Job job;
  if (!on_path(command_)) {
    job.failure =
        "printing needs the " + command_ + " command (as CUPS provides it); none found on PATH";
  } else if ((job.spool_fd = private_file()) < 0) {
    job.failure = cannot_spool(errno);
  }
  jobs_.push_back(std::move(job));
}

long Spooler::write(const uint8_t* bytes, size_t count) {
  if (jobs_.empty() || !jobs_.back().open) begin_job();
  Job& job = jobs_.back();
  if (!job.failure.empty()) return -1;
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(job.spool_fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      job.failure = cannot_spool(n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<size_t>(n);
  }
  job.size += static_cast<off_t>(done);
  if (!job.failure.empty() && done == 0) return -1;
  return static_cast<long>(done);
}

// ---- Handing it to the spooler -----------------------------------------------------

void Spooler::end_job() {
  if (jobs_.empty() || !jobs_.back().open) return;
  Job& job = jobs_.back();
  job.open = false;
  if (job.failure.empty())
    hand_over(job);
  else
    close_fd(job.spool_fd);  // a printout cut short is not printed
}

// Starts the command with the spooled file, read from its start, as its
// standard input and its output and errors going to a private file; SIGPIPE
// at its default and no signal blocked.
void Spooler::hand_over(Job& job) {
  job.said_fd = private_file();
  lseek(job.spool_fd, 0, SEEK_SET);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, job.spool_fd, 0);
  if (job.said_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, job.said_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, job.said_fd, 2);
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

  char* argv[] = {command_.data(), nullptr};
  int rc = posix_spawnp(&job.pid, command_.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    job.pid = -1;
    job.failure = command_ + ": cannot be started: " + strerror(rc);
    close_fd(job.spool_fd);
    close_fd(job.said_fd);
  }
}

// ---- The spooler's end -----------------------------------------------------------

// The spooler shares the file's offset: where it stands now is how much of
// the printout it read.
void Spooler::ended(Job& job, int status) {
  job.pid = -1;
  off_t taken = lseek(job.spool_fd, 0, SEEK_CUR);
  close_fd(job.spool_fd);
  if (job.said_fd >= 0) {
    char buffer[4096];
    ssize_t n;
    lseek(job.said_fd, 0, SEEK_SET);
    while ((n = read(job.said_fd, buffer, sizeof buffer)) > 0) job.said.append(buffer, n);
    close_fd(job.said_fd);
  }
  const std::string lost = "; the printout may be lost";
  if (WIFSIGNALED(status)) {
    job.failure = command_ + ": ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                  strsignal(WTERMSIG(status)) + ")" + lost;
  } else if (WEXITSTATUS(status) != 0) {
    job.failure = command_ + ": ended with status " + std::to_string(WEXITSTATUS(status)) + lost;
  } else if (taken == 0) {
    job.failure = command_ + ": took none of the printout's " + std::to_string(job.size) +
                  " bytes; nothing was printed";
  } else if (taken != job.size) {
    job.failure = command_ + ": took only " + std::to_string(taken) + " of the printout's " +
                  std::to_string(job.size) + " bytes; the rest is lost";
  }
}

void Spooler::wait_for(Job& job, bool block) {
  if (job.pid <= 0) return;
  int status = 0;
  pid_t r;
  while ((r = waitpid(job.pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r == job.pid) {
    ended(job, status);
  } else if (r < 0) {  // not ours to wait for any more: what it did is unknown
    job.pid = -1;
    job.failure = command_ + ": cannot be waited for: " + strerror(errno);
    close_fd(job.spool_fd);
    close_fd(job.said_fd);
  }
}

void Spooler::look_in() {
  for (Job& job : jobs_) wait_for(job, false);
}

SpoolReport Spooler::finish() {
  end_job();
  SpoolReport report;
  for (size_t i = 0; i < jobs_.size(); ++i) {
    Job& job = jobs_[i];
    wait_for(job, true);
    report.said += job.said;
    if (!report.said.empty() && report.said.back() != '\n') report.said += '\n';
    if (job.failure.empty()) continue;
    std::string which;
    if (jobs_.size() > 1)
      which = "printout " + std::to_string(i + 1) + " of " + std::to_string(jobs_.size()) + ": ";
    report.failures.push_back(which + job.failure);
  }
  jobs_.clear();
  return report;
}

}  // namespace frontend
