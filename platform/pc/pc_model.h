// The PC model: an IBM PC as the viewer sees it, in plain state the caller owns.
//
// One megabyte of real-mode memory (program segment, text video memory at
// 0xB000/0xB800), the video BIOS with its cursor, the DOS console with
// teletype semantics or a redirected standard output, the keyboard buffer,
// the mouse driver's counters, the ports 0x3DA and 0x3D8, files in a chosen
// directory, the printer and the exit code. Services are handled one per
// interrupt and function, with registers in and out, so the native build and
// the emulated DOS build are served by the very same code. A service that is
// not modelled fails loudly (Service::unsupported), never silently.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace pc {

// Registers of one service call.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
  bool carry = false;
  uint8_t ah() const { return ax >> 8; }
  uint8_t al() const { return ax & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t dh() const { return dx >> 8; }
  uint8_t dl() const { return dx & 0xFF; }
  void set_ah(uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
  void set_al(uint8_t v) { ax = (ax & 0xFF00) | v; }
};

// What became of a service call.
enum class Service {
  done,         // serviced; carry on
  exited,       // INT 21h 4Ch: the run ended, exit_code holds the code
  stopped,      // the viewer waits for input and the host has nothing more
  unsupported,  // a service the model does not have; last_error says which
};

// How the video BIOS answers INT 10h 12h/10h (EGA information).
enum class EgaAnswer {
  none,         // no EGA: BX comes back unchanged
  colour,       // display-mode byte 0
  monochrome,   // display-mode byte 1
  per_display,  // as the configured display: colour 0, monochrome 1
};

// One step of input: everything in it becomes pending at once.
struct InputStep {
  std::vector<uint8_t> keys;  // bytes for the keyboard buffer (0x00, code for an extended key)
  uint16_t left_presses = 0;  // added to the left button's press counter
  uint16_t right_presses = 0;
  bool left_held = false;       // left button held after this step (status bit 0)
  int16_t motion_vertical = 0;  // added to the vertical motion counter
  int16_t motion_horizontal = 0;
};

// Where input comes from when the viewer finds nothing pending: a script in
// tests, the terminal in the native front-end.
class InputHost {
 public:
  virtual ~InputHost() = default;
  // Nothing is pending and the viewer waits. Return the next step to make
  // pending, or false to stop the run here. `keyboard_only` is true when the
  // viewer reads the keyboard alone (INT 21h 07h/08h with an empty buffer).
  virtual bool next_input(InputStep& step, bool keyboard_only) = 0;
};

// A scripted host: hands out the steps in order, then stops.
class ScriptHost : public InputHost {
 public:
  explicit ScriptHost(std::vector<InputStep> steps) : steps_(steps.begin(), steps.end()) {}
  bool next_input(InputStep& step, bool) override;
  size_t remaining() const { return steps_.size(); }

 private:
  std::deque<InputStep> steps_;
};

// Parses a script such as "PgDn F7 'lord' Enter Lclick Rclick Mv:11 Esc".
// Tokens are separated by blanks; tokens joined by '+' form one step
// ("PgDn+Lclick": a key waiting together with a press). Tokens: key names
// (Esc Enter Bksp Tab Space F1..F10 Home End PgUp PgDn Up Down Left Right
// Alt-A..Alt-Z Alt-0..Alt-9 Shift-F6), 'text' (one step per character; it
// may hold blanks; inside a '+' group all its characters join the one step),
// x:HH (a raw keyboard byte), Lclick[*n], Lhold (a press still held),
// Lrelease, Rclick[*n], Mv:N and Mh:N (motion counts). The left button stays
// held from Lhold until Lrelease or an Lclick. Throws std::invalid_argument
// naming a bad token.
std::vector<InputStep> parse_script(const std::string& script);

// Where standard output and the printer go when the model does not keep them
// itself (the native front-end): redirected handle 1 bytes, and handle 4.
class OutputHost {
 public:
  virtual ~OutputHost() = default;
  virtual void standard_output(const uint8_t* bytes, size_t count) = 0;
  // Returns the number of bytes taken, or -1 when the printer cannot be written.
  virtual long printer(const uint8_t* bytes, size_t count) = 0;
};

// Injectable failures of the file and printer services.
// Injectable failures of the file and printer services. Writes to file and
// printer handles share one count, from 0. A failed write reports AX 5
// (access denied) on a file and 0x1D (write fault) on the printer.
struct Faults {
  bool create_refused = false;  // 3Ch fails with access denied (AX 5)
  int write_fails_at = -1;      // the n-th write (0-based) to a file or printer handle fails
  int write_short_at = -1;      // the n-th such write lands its first CX/2 bytes, AX = CX/2
  bool close_fails = false;     // 3Eh on a file handle fails (AX 6); the data has landed
  bool printer_fails = false;   // every write to handle 4 fails
};

// Faults with only the n-th write failing, or only the n-th write landing short.
inline Faults failing_write(int n) {
  Faults f;
  f.write_fails_at = n;
  return f;
}
inline Faults short_write(int n) {
  Faults f;
  f.write_short_at = n;
  return f;
}

struct MachineConfig {
  bool colour = true;                      // equipment list bits 4-5: 2 colour, 3 monochrome
  EgaAnswer ega = EgaAnswer::per_display;  // answer to INT 10h 12h/10h
  int equipment_video = -1;                // 0-3 forces equipment bits 4-5; -1: per colour
  bool mouse = true;                       // a driver answers the reset with 0xFFFF
  bool stdout_redirected = false;          // handle 1 goes to stdout_bytes, not the console
  std::string files_dir = ".";             // the current directory of file services
  Faults faults;
  uint8_t cursor_start = 0x06, cursor_end = 0x07;  // cursor shape before the run
  uint8_t cursor_row = 0, cursor_col = 0;          // cursor position before the run
};

enum : uint16_t { kProgramSegment = 0x1000 };  // where the program segment prefix lies

class PcModel {
 public:
  explicit PcModel(const MachineConfig& config, InputHost* input = nullptr,
                   OutputHost* output = nullptr);
  ~PcModel();  // closes the files still open
  PcModel(const PcModel&) = delete;
  PcModel& operator=(const PcModel&) = delete;

  // Puts a program in memory as DOS does: the prefix at kProgramSegment with
  // the command tail (as DOS gives it: the text after the program name, its
  // leading separator included) at 0x80, and the image bytes from 0x100.
  // Throws std::length_error for an image past 0xFF00 bytes or a tail past 126.
  void load(const std::vector<uint8_t>& image, const std::string& tail);

  // ---- Services ----
  Service int10(Regs& r);
  Service int11(Regs& r);
  Service int21(Regs& r);
  Service int33(Regs& r);
  Service interrupt(uint8_t n, Regs& r);      // dispatches the four above
  Service in(uint16_t port, uint8_t& value);  // 0x3DA; any other port is unsupported
  Service out(uint16_t port, uint8_t value);  // 0x3D8; any other port is unsupported
  // The same without a Service: an unsupported port sets port_unsupported
  // and last_error, reads give 0xFF.
  uint8_t port_in(uint16_t port);
  void port_out(uint16_t port, uint8_t value);

  // ---- Memory ----
  std::vector<uint8_t> memory;  // 1 MB of real-mode memory
  uint8_t* segment(uint16_t seg) { return memory.data() + seg * 16; }
  // The adapter's segment, as the BIOS knows it: 0xB000 when the EGA answers
  // monochrome or, with no EGA answer, when the equipment list says so.
  uint16_t video_segment() const;
  uint16_t equipment_video_bits() const;  // bits 4-5 of the equipment word, 0-3
  uint8_t display_mode_byte() const;      // EGA answer: 0 colour, 1 monochrome
  uint8_t cell_char(int row, int col);    // from the configured adapter's memory
  uint8_t cell_attr(int row, int col);
  std::string row_text(int row);  // the 80 characters of a row

  // ---- State a test inspects ----
  MachineConfig config;
  InputHost* input;
  OutputHost* output;  // null: stdout_bytes and printer_bytes keep them
  uint8_t cursor_row, cursor_col, cursor_start, cursor_end;
  uint8_t border = 0;
  std::vector<uint8_t> port_3d8_writes;  // every value written to 0x3D8
  bool in_retrace = false;               // the next read of 0x3DA finds bit 3 set
  long retrace_waits = 0;                // reads of 0x3DA that found bit 3 set: completed waits
  long retrace_reads = 0;                // all reads of 0x3DA
  bool port_unsupported = false;         // port_in/port_out met a port the model lacks
  std::vector<uint8_t> stdout_bytes;     // bytes of handle 1 and 02h when redirected
  std::vector<uint8_t> console_bytes;    // every byte written to the console, in order
  int bells = 0;                         // BEL written to the console
  std::vector<uint8_t> printer_bytes;    // bytes written to handle 4
  bool exited = false;
  int exit_code = -1;
  std::string last_error;  // what an unsupported service was
  std::string file_error;  // the first file service the host failed: "NAME: its cause"
  long input_polls = 0;    // INT 21h 0Bh calls
  long idle_polls = 0;     // 0Bh answers of 0 since the mouse was last read

  // ---- Keyboard and mouse ----
  std::deque<uint8_t> keyboard;  // bytes waiting for INT 21h 07h/08h
  uint16_t left_presses = 0, right_presses = 0;
  bool left_held = false;
  int16_t motion_vertical = 0, motion_horizontal = 0;
  bool nothing_pending() const;              // keyboard empty and no mouse counts (with a driver)
  void make_pending(const InputStep& step);  // without a driver the mouse parts are dropped

  // ---- Console and files ----
  // Teletype output at the cursor. A scroll moves rows 1-24 up by one and
  // blanks row 24 in the attribute of the cell under the cursor before it.
  void console_put(uint8_t ch);
  struct OpenFile {
    std::string path;
    int fd;
  };
  std::vector<OpenFile> files;      // indexed by handle - 5
  long file_writes = 0;             // writes to file and printer handles so far
  long faulted_writes = 0;          // of those, the writes that a fault failed or cut short
  enum : int { kMaxHandles = 20 };  // handles 0-19, as DOS gives a program

 private:
  Service fail(const char* what, uint8_t function);  // unsupported, naming the service
  Service write_handle(Regs& r);
  Service create_file(Regs& r);
  Service close_file(Regs& r);
  Service delete_file(Regs& r);
  Service read_key_byte(Regs& r);
  Service input_status(Regs& r);
  void scroll_window(uint8_t lines, uint8_t attr, int top, int left, int bottom, int right);
  std::string name_at(uint16_t seg, uint16_t offset) const;
  void note_file_error(const std::string& path);
  uint8_t* cell(int row, int col);
};

}  // namespace pc
