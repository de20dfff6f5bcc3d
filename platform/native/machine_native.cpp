// The core's machine interface over the PC model: every operation becomes a
// service call with registers in and out. A service that ends the run (exit,
// spent input, a service the model lacks, a call past the budget) jumps back
// to run_routine; the core has no destructors, so leaving its frames this way
// is safe.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine.h"
#include "native_run.h"
#include "viewer.h"

namespace {

// ---- The machine the core runs on ----------------------------------------

long g_call_budget = native::kCallBudget;  // calls the core may make without new input
long g_calls_left = native::kCallBudget;   // of those, the calls left

pc::PcModel* g_model = nullptr;  // the model of the current run or attachment
uint16_t g_records = 0;          // offset of the first LineRecord
uint8_t* g_segment = nullptr;    // the program segment of the attached model
bool g_running = false;          // a jump target is set (run_routine)
jmp_buf g_jump;                  // where a run-ending service returns to
pc::RunEnd g_end;                // how it ended, when it jumps there
long g_inputs_seen = 0;          // the model's steps with input when the budget was last renewed

pc::PcModel& model() {
  if (!g_model) {
    std::fprintf(stderr, "native machine: the core ran with no PC model attached\n");
    std::abort();
  }
  return *g_model;
}

[[noreturn, gnu::noinline]] void end_run(pc::RunEnd end) {
  if (g_running) {
    g_end = end;
    std::longjmp(g_jump, 1);
  }
  std::fprintf(stderr, "native machine: the run ended outside run_routine: %s\n",
               end == pc::RunEnd::exited    ? "the program exited"
               : end == pc::RunEnd::stopped ? "the input is spent"
                                            : model().last_error.c_str());
  std::abort();
}

// A service that did not simply complete ends the run.
[[noreturn, gnu::noinline]] void service_ended(pc::Service s) {
  switch (s) {
    case pc::Service::exited:
      end_run(pc::RunEnd::exited);
    case pc::Service::stopped:
      end_run(pc::RunEnd::stopped);
    case pc::Service::refused:
      end_run(pc::RunEnd::refused);
    case pc::Service::done:
    case pc::Service::unsupported:
      break;
  }
  end_run(pc::RunEnd::unsupported);
}

// One call more than the budget allows ends the run.
[[noreturn, gnu::noinline]] void budget_spent() {
  model().last_error = "no end within the call budget: " + std::to_string(g_call_budget) +
                       " calls without new input";
  end_run(pc::RunEnd::over_budget);
}

// Ends the run when a service did not simply complete, or when it was one
// call more than the budget allows; new input renews the budget.
inline void check(pc::Service s) {
  if (s != pc::Service::done) [[unlikely]]
    service_ended(s);
  if (g_model->steps_with_input != g_inputs_seen) [[unlikely]] {
    g_inputs_seen = g_model->steps_with_input;
    g_calls_left = g_call_budget;
  }
  if (--g_calls_left < 0) [[unlikely]]
    budget_spent();
}

// Calls a service with AX, BX, CX, DX as given (the rest 0, DS = ES = the
// program segment) and returns the registers as the service left them.
pc::Regs call(uint8_t interrupt, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.ds = r.es = pc::kProgramSegment;
  check(model().interrupt(interrupt, r));
  return r;
}

pc::Regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  return call(0x10, ax, bx, cx, dx);
}

pc::Regs int21(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  return call(0x21, ax, bx, cx, dx);
}

pc::Regs int33(uint16_t ax, uint16_t bx = 0) { return call(0x33, ax, bx); }

DosResult result(const pc::Regs& r) { return {r.ax, static_cast<uint8_t>(r.carry ? 1 : 0)}; }

}  // namespace

// ---- The program segment -------------------------------------------------

// The model's memory stays where it was made: its segment is taken once per attachment.
uint8_t* segment_base() { return g_segment ? g_segment : model().segment(pc::kProgramSegment); }
uint16_t records_offset() { return g_records; }

// ---- INT 10h: video BIOS -------------------------------------------------

void bios_set_cursor_shape(uint8_t start, uint8_t end) {
  int10(0x0100, 0, static_cast<uint16_t>(start << 8 | end));
}

void bios_set_cursor(uint8_t row, uint8_t col) {
  int10(0x0200, 0, 0, static_cast<uint16_t>(row << 8 | col));
}

CursorInfo bios_read_cursor() {
  pc::Regs r = int10(0x0300);
  return {r.dh(), r.dl(), r.ch(), r.cl()};
}

void bios_scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right) {
  int10(static_cast<uint16_t>(0x0600 | lines), static_cast<uint16_t>(attr << 8),
        static_cast<uint16_t>(top << 8 | left), static_cast<uint16_t>(bottom << 8 | right));
}

void bios_write_char_attr(uint8_t ch, uint8_t attr) { int10(0x0900 | ch, attr, 1); }
void bios_write_char(uint8_t ch) { int10(0x0A00 | ch, 0, 1); }
void bios_set_border(uint8_t colour) { int10(0x0B00, colour); }
uint16_t bios_ega_info(uint16_t bx) { return int10(0x1200, bx).bx; }

uint16_t bios_equipment() { return call(0x11, 0).ax; }

// ---- INT 21h: DOS --------------------------------------------------------

void dos_put_char(uint8_t ch) { int21(0x0200, 0, 0, ch); }
uint8_t dos_read_char_direct() { return int21(0x0700).al(); }
uint8_t dos_read_char() { return int21(0x0800).al(); }
uint8_t dos_input_status() { return int21(0x0B00).al(); }
DosResult dos_create(uint16_t name, uint16_t attr) { return result(int21(0x3C00, 0, attr, name)); }
DosResult dos_close(uint16_t handle) { return result(int21(0x3E00, handle)); }

DosResult dos_write(uint16_t handle, uint16_t buffer, uint16_t count) {
  return result(int21(0x4000, handle, count, buffer));
}

DosResult dos_delete(uint16_t name) { return result(int21(0x4100, 0, 0, name)); }

void dos_exit(uint8_t code) {
  int21(static_cast<uint16_t>(0x4C00 | code));
  std::fprintf(stderr, "native machine: INT 21h AH=4Ch came back\n");
  std::abort();
}

// ---- INT 33h: mouse driver -----------------------------------------------

uint16_t mouse_reset() { return int33(0x0000).ax; }

MouseButtons mouse_button_press(uint16_t button) {
  pc::Regs r = int33(0x0005, button);
  return {r.ax, r.bx};
}

MouseMotion mouse_motion() {
  pc::Regs r = int33(0x000B);
  return {static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx)};
}

// ---- Ports and video memory ----------------------------------------------

uint8_t port_in(uint16_t port) {
  uint8_t value = 0;
  check(model().in(port, value));
  return value;
}

void port_out(uint16_t port, uint8_t value) { check(model().out(port, value)); }

void video_store_cell(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr) {
  check(model().store_cell(segment, offset, ch, attr));
}

void video_store_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  check(model().store_byte(segment, offset, value));
}

void video_fill(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr, uint16_t cells) {
  check(model().fill(segment, offset, ch, attr, cells));
}

// ---- Runs ----------------------------------------------------------------

namespace native {

void attach(pc::PcModel& m, uint16_t records) {
  g_model = &m;
  g_records = records;
  g_segment = m.segment(pc::kProgramSegment);
  g_running = false;
  g_call_budget = g_calls_left = kCallBudget;
  g_inputs_seen = m.steps_with_input;
}

RunEnd run_routine(pc::PcModel& m, uint16_t records, void (*routine)(), long call_budget) {
  attach(m, records);
  g_call_budget = g_calls_left = call_budget;
  g_inputs_seen = m.steps_with_input;
  g_end = RunEnd::returned;
  if (setjmp(g_jump) == 0) {
    g_running = true;
    routine();
  }
  g_running = false;
  return g_end;
}

// The viewer never returns: its run ends in an exit, a spent input, a
// screen the host refused, a service the model lacks or a spent budget.
RunResult run_viewer(pc::PcModel& m, uint16_t records, long call_budget) {
  RunResult result;
  result.end = run_routine(m, records, viewer::viewer_main, call_budget);
  result.exit_code = m.exited ? m.exit_code : -1;
  if (result.end != RunEnd::exited) result.error = m.last_error;
  result.file_error = m.file_error;
  return result;
}

}  // namespace native
