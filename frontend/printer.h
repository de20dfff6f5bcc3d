// The printer: the system's print spooler, the `lp` command found on PATH.
//
// Each printout is a print job of its own. Its bytes are spooled into a
// private temporary file; when the printout ends the file is handed to the
// spooler as its standard input, so the spooler reads a file and the viewer
// goes on at once. When the spooler has ended, how far it read the shared
// file tells whether it took the job whole.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

// What became of the print jobs of a run.
struct SpoolReport {
  std::string said;                   // what the spooler wrote on its output and errors
  std::vector<std::string> failures;  // one line (no line end) per job not taken whole
};

class Spooler {
 public:
  explicit Spooler(std::string command = "lp") : command_(std::move(command)) {}
  ~Spooler();  // waits for the jobs still with the spooler
  Spooler(const Spooler&) = delete;
  Spooler& operator=(const Spooler&) = delete;

  // Adds bytes to the printout being written, beginning a new one first
  // when none is. Returns the bytes taken, or -1 when there is no spooler
  // on PATH or the printout cannot be spooled.
  long write(const uint8_t* bytes, size_t count);

  // The printout being written has ended: it goes to the spooler, which
  // runs while the caller goes on. A printout whose write failed is dropped.
  void end_job();

  // Notes the jobs whose spooler has ended, without waiting for the others.
  void look_in();

  // Ends the printout being written, waits for every job and reports them.
  SpoolReport finish();

  int jobs() const { return static_cast<int>(jobs_.size()); }  // printouts begun
  int running() const;                                         // jobs with the spooler now

 private:
  struct Job {
    bool open = true;     // still being written
    int spool_fd = -1;    // the printout, the spooler's standard input
    off_t size = 0;       // bytes spooled
    pid_t pid = -1;       // the spooler while it runs
    int said_fd = -1;     // takes the spooler's output and errors
    std::string said;     // what it wrote there
    std::string failure;  // why the printout was not taken whole; empty when it was
  };
  void begin_job();
  std::string cannot_spool(int error) const;  // why a printout cannot be spooled
  void hand_over(Job& job);
  void ended(Job& job, int status);
  void wait_for(Job& job, bool block);

  std::string command_;    // run through PATH
  std::vector<Job> jobs_;  // every printout of the run, in order
};

}  // namespace frontend
