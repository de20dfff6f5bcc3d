// The printer: the system's print spooler, the `lp` command found on PATH,
// started without a shell at the first write and fed through a pipe.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace frontend {

class Spooler {
 public:
  explicit Spooler(std::string command = "lp") : command_(std::move(command)) {}
  ~Spooler();
  Spooler(const Spooler&) = delete;
  Spooler& operator=(const Spooler&) = delete;

  // Sends bytes to the spooler, starting it first when it is not running.
  // Returns the bytes taken, or -1 when it cannot be started or written.
  long write(const uint8_t* bytes, size_t count);

  // Closes the pipe and waits for the spooler. True when it was never
  // started or ended with status 0; `report` then or otherwise holds what
  // it said on its output and a line on how it ended when that was a failure.
  bool finish(std::string& report);

  bool started() const { return pid_ > 0; }

 private:
  bool start();

  std::string command_;  // run through PATH
  pid_t pid_ = -1;       // the running spooler
  int pipe_fd_ = -1;     // its standard input
  int said_fd_ = -1;     // a temporary file that takes its output
  bool failed_ = false;  // it could not be started or a write failed
};

}  // namespace frontend
