// The text copy to disk and the printout of Alt-H, and the write under both
// (which the /h hard copy shares): every line followed by CR LF.
#include "viewer.h"

namespace viewer {

// Handle of the text copy, valid from its create to its close within one
// Alt-F. A variable of its own beside copy_name, not one of the Variables
// block: nothing but clone_to_disk reads or writes it.
static uint16_t copy_handle;

// ---- Failures ----------------------------------------------------------------

// "DOS Write Error." on standard output, then the end of the run with exit code 1.
[[noreturn]] static void write_error() {
  write_stdout(offset_of(image().write_error_message), kWriteErrorSize);
  terminate_viewer(1);
}

// The text copy is incomplete: it is removed before the write error.
[[noreturn]] static void copy_lost() {
  dos_delete(offset_of(header().copy_name));
  write_error();
}

// A write to `handle` failed: the text copy is closed and removed, the printer left as it is.
[[noreturn]] static void write_failed(uint16_t handle) {
  if (handle != kPrinterHandle) {
    dos_close(handle);
    copy_lost();
  }
  write_error();
}

// Writes `count` bytes; anything but all of them written ends the run.
DosResult write_checked(uint16_t handle, uint16_t buffer, uint16_t count) {
  DosResult r = dos_write(handle, buffer, count);
  if (r.carry || r.ax != count) write_failed(handle);
  return r;
}

// ---- Writing the document ----------------------------------------------------

// Every line from line 0, its text (tabs expanded when asked; nothing for an
// empty line) and then CR LF, each write checked; next_line counts the lines.
uint16_t write_lines(uint16_t handle, bool expand) {
  Variables& v = vars();
  uint16_t record = records_offset();
  DosResult end;
  v.next_line = 0;
  do {
    RecordText line = take_record_length(record);
    uint16_t buffer = line.text, count = line.length;
    record = uint16_t(line.text + line.length);
    if (expand && count != 0) {
      count = expand_tabs(line.text, line.length).length;
      buffer = kScratchOffset;
    }
    v.next_line = uint16_t(v.next_line + 1);
    if (count != 0) write_checked(handle, buffer, count);
    end = write_checked(handle, offset_of(v.crlf), 2);
  } while (v.next_line != header().line_count);
  return end.ax;
}

// The text copy and the Alt-H printout: every line with its tabs as 8 blanks.
uint16_t write_all_lines(uint16_t handle) { return write_lines(handle, true); }

// ---- The two questions -------------------------------------------------------

// Clears rows 0-23, writes the question at row 10 from `col` and reads the answer.
static KeyCode ask(uint8_t col, const uint8_t* question, uint16_t count) {
  clear_text_area();
  set_cursor(10, col);
  write_stdout(offset_of(question), count);
  return read_key();
}

// Alt-F: on yes the copy is created (or cut to length 0) under copy_name,
// written and closed, and 0 is handed back; any other answer comes back as
// it is, so ESC ends the run and a navigation key moves the view.
uint16_t clone_to_disk() {
  Variables& v = vars();
  KeyCode answer = ask(5, image().copy_prompt, kCopyPromptSize);
  if (is_yes(answer)) {
    DosResult created = dos_create(offset_of(header().copy_name), 0);
    if (created.carry) write_error();
    copy_handle = created.ax;
    write_all_lines(copy_handle);
    if (dos_close(copy_handle).carry) copy_lost();
    answer = 0;
  }
  v.redraw = 1;
  v.restore_view = 1;
  return answer;
}

// Alt-H: on yes the printout, handing back its last count; any other answer
// comes back with bit 5 of its low byte set, never ESC's or a navigation code.
uint16_t print_document() {
  Variables& v = vars();
  KeyCode answer = ask(29, image().printer_prompt, kPrinterPromptSize);
  v.redraw = 1;
  v.restore_view = 1;
  if (is_yes(answer)) return write_all_lines(kPrinterHandle);
  return KeyCode(answer | 0x20);
}

}  // namespace viewer
