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
  refused,      // the host cannot show the screen the program is about to change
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

// The one who hosts the model: a script in tests, the terminal in the native
// front-end. The model tells it what happens as it happens and takes input
// from it; every telling but the input has a default that ignores it.
class Host {
 public:
  virtual ~Host() = default;
  // The program is about to change the screen (video memory, the BIOS's
  // scroll and write services, the border or the mode register): told on the
  // first change after each input wait. False ends the run (Service::refused).
  virtual bool screen_changing() { return true; }
  // Bytes the DOS console writes at the cursor, as they are written.
  virtual void console_output(const uint8_t* /*bytes*/, size_t /*count*/) {}
  // Bytes of a redirected standard output (handle 1 and 02h).
  virtual void standard_output(const uint8_t* /*bytes*/, size_t /*count*/) {}
  // A BEL written to the console.
  virtual void bell() {}
  // Bytes for the printer (handle 4): how many were taken, or -1 when the
  // printer cannot be written.
  virtual long printer(const uint8_t* /*bytes*/, size_t count) { return static_cast<long>(count); }
  // Nothing is pending and the viewer waits; `keyboard_only` is true when it
  // reads the keyboard alone (INT 21h 07h/08h with an empty buffer).
  virtual void input_wait(bool /*keyboard_only*/) {}
  // The next step to make pending, or false to stop the run here.
  virtual bool next_input(InputStep& step, bool keyboard_only) = 0;
};

// What a display shows: the adapter's 25 rows of cells, the cursor, the border.
struct ScreenView {
  const uint8_t* cells;  // 25 x 80 pairs of character and attribute
  uint8_t cursor_row, cursor_col;
  uint8_t cursor_start, cursor_end;  // the shape; bit 5 of the start hides the cursor
  uint8_t border;                    // the border colour, 0-15 in the low nibble
  bool monochrome;                   // the adapter at 0xB000
  uint32_t changed_rows;             // bit n: row n was written since the last view was taken
};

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

struct MachineConfig {
  bool colour = true;                      // equipment list bits 4-5: 2 colour, 3 monochrome
  EgaAnswer ega = EgaAnswer::per_display;  // answer to INT 10h 12h/10h
  int equipment_video = -1;                // 0-3 forces equipment bits 4-5; -1: per colour
  bool mouse = true;                       // a driver answers the reset with 0xFFFF
  bool stdout_redirected = false;          // handle 1 goes to the host, not the console
  bool keep_output = true;      // stdout_bytes, console_bytes and printer_bytes keep every byte
  std::string files_dir = ".";  // the current directory of file services
  Faults faults;
  uint8_t cursor_start = 0x06, cursor_end = 0x07;  // cursor shape before the run
  uint8_t cursor_row = 0, cursor_col = 0;          // cursor position before the run
};

enum : uint16_t { kProgramSegment = 0x1000 };  // where the program segment prefix lies

// The megabyte of real-mode memory, zero at the start. Its pages are given
// by the system as they are first touched, so what the program never uses
// takes no room.
class Megabyte {
 public:
  Megabyte();
  ~Megabyte();
  Megabyte(const Megabyte&) = delete;
  Megabyte& operator=(const Megabyte&) = delete;
  static constexpr size_t size() { return 1u << 20; }
  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  uint8_t& operator[](size_t i) { return bytes_[i]; }
  uint8_t operator[](size_t i) const { return bytes_[i]; }
  void clear(uint8_t* from, size_t count);  // zero, without taking room for it

 private:
  uint8_t* bytes_;
};

class PcModel {
 public:
  explicit PcModel(const MachineConfig& config, Host* host = nullptr);
  ~PcModel();  // closes the files still open
  PcModel(const PcModel&) = delete;
  PcModel& operator=(const PcModel&) = delete;

  // Puts a program in memory as DOS does: the prefix at kProgramSegment with
  // the command tail (as DOS gives it: the text after the program name, its
  // leading separator included) at 0x80, and the image bytes from 0x100.
  // Throws std::length_error for an image past 0xFF00 bytes or a tail past 126.
  void load(const std::vector<uint8_t>& image, const std::string& tail);
  void load(const uint8_t* image, size_t size, const std::string& tail);

  // ---- Services ----
  Service int10(Regs& r);
  Service int11(Regs& r);
  Service int21(Regs& r);
  Service int33(Regs& r);
  Service interrupt(uint8_t n, Regs& r);      // dispatches the four above
  Service in(uint16_t port, uint8_t& value);  // 0x3DA; any other port is unsupported
  Service out(uint16_t port, uint8_t value);  // 0x3D8; any other port is unsupported

  // ---- Memory ----
  Megabyte memory;  // 1 MB of real-mode memory
  uint8_t* segment(uint16_t seg) { return memory.data() + seg * 16; }
  // A byte by segment and offset; the address wraps within the megabyte.
  uint8_t& at(uint16_t seg, uint16_t offset) { return memory[(seg * 16u + offset) & 0xFFFFFu]; }
  // The adapter's segment, as the BIOS knows it: 0xB000 when the EGA answers
  // monochrome or, with no EGA answer, when the equipment list says so.
  uint16_t video_segment() const { return video_segment_; }
  // Bits 4-5 of the equipment word, 0-3.
  uint16_t equipment_video_bits() const {
    if (config.equipment_video >= 0) return config.equipment_video & 3;
    return config.colour ? 2 : 3;
  }
  // EGA answer: 0 colour, 1 monochrome.
  uint8_t display_mode_byte() const {
    switch (config.ega) {
      case EgaAnswer::colour:
        return 0;
      case EgaAnswer::monochrome:
        return 1;
      default:
        return config.colour ? 0 : 1;
    }
  }
  uint8_t cell_char(int row, int col);  // from the configured adapter's memory
  uint8_t cell_attr(int row, int col);
  std::string row_text(int row);  // the 80 characters of a row

  // ---- The screen ----
  // Stores of the program into memory, seen by the model: a character and
  // its attribute, one byte, and `cells` cells of one character and
  // attribute. The offset wraps within its segment.
  Service store_cell(uint16_t seg, uint16_t offset, uint8_t ch, uint8_t attr) {
    // The common case, once told: a cell of the screen at an even offset,
    // so within one row.
    constexpr uint16_t kRowBytes = 160, kScreenBytes = 25 * kRowBytes;
    if (!told_changing_ || offset >= kScreenBytes || (offset & 1) || seg != video_segment_)
      return store_cell_elsewhere(seg, offset, ch, attr);
    uint8_t* p = memory.data() + ((seg * 16u + offset) & 0xFFFFFu);
    p[0] = ch;
    p[1] = attr;
    changed_rows_ |= 1u << (offset / kRowBytes);
    return Service::done;
  }
  Service store_byte(uint16_t seg, uint16_t offset, uint8_t value);
  Service fill(uint16_t seg, uint16_t offset, uint8_t ch, uint8_t attr, uint16_t cells);
  // The screen as it stands; taking it starts the changed rows afresh.
  ScreenView take_screen();

  // ---- State a test inspects ----
  MachineConfig config;  // as the model was made with; fixed for its life
  Host* host;            // null: nothing is told and the first input wait stops the run
  uint8_t cursor_row, cursor_col, cursor_start, cursor_end;
  uint8_t border = 0;
  std::vector<uint8_t> port_3d8_writes;  // every value written to 0x3D8
  bool in_retrace = false;               // the next read of 0x3DA finds bit 3 set
  long retrace_waits = 0;                // reads of 0x3DA that found bit 3 set: completed waits
  long retrace_reads = 0;                // all reads of 0x3DA
  // kept with config.keep_output:
  std::vector<uint8_t> stdout_bytes;   // bytes of handle 1 and 02h when redirected
  std::vector<uint8_t> console_bytes;  // every byte written to the console, in order
  std::vector<uint8_t> printer_bytes;  // bytes handle 4 took
  int bells = 0;                       // BEL written to the console
  bool exited = false;
  int exit_code = -1;
  std::string last_error;     // what an unsupported service was
  std::string file_error;     // the first file service the host failed: "NAME: its cause"
  long input_polls = 0;       // INT 21h 0Bh calls
  long idle_polls = 0;        // 0Bh answers of 0 since the mouse was last read
  long steps_with_input = 0;  // steps from the host that held a key or a mouse action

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
  Service store_cell_elsewhere(uint16_t seg, uint16_t offset, uint8_t ch, uint8_t attr);
  // INT 10h, one function each
  Service set_cursor_shape(Regs& r);     // 01h
  Service set_cursor_position(Regs& r);  // 02h
  Service read_cursor(Regs& r);          // 03h
  Service scroll_up(Regs& r);            // 06h
  Service write_char_attr(Regs& r);      // 09h
  Service write_char(Regs& r);           // 0Ah
  Service set_border(Regs& r);           // 0Bh
  Service ega_information(Regs& r);      // 12h/10h
  // INT 21h, one function each
  Service put_char(Regs& r);       // 02h
  Service read_key_byte(Regs& r);  // 07h, 08h
  Service input_status(Regs& r);   // 0Bh
  Service create_file(Regs& r);    // 3Ch
  Service close_file(Regs& r);     // 3Eh
  Service write_handle(Regs& r);   // 40h
  Service delete_file(Regs& r);    // 41h
  Service terminate(Regs& r);      // 4Ch
  // the devices behind a handle write
  void write_redirected(const uint8_t* bytes, size_t count);
  Service write_printer(Regs& r, const uint8_t* bytes, uint16_t count);
  Service write_file(Regs& r, const OpenFile& file, const uint8_t* bytes, uint16_t count);
  // INT 33h, one function each
  Service mouse_reset(Regs& r);      // 00h
  Service button_press(Regs& r);     // 05h
  Service motion_counters(Regs& r);  // 0Bh
  void scroll_window(uint8_t lines, uint8_t attr, int top, int left, int bottom, int right);
  std::string name_at(uint16_t seg, uint16_t offset) const;
  void note_file_error(const std::string& path);
  uint16_t adapter_segment() const;        // video_segment() as the config gives it
  int cell_index(int row, int col) const;  // of the 8,192 cells, as the BIOS wraps them
  uint8_t* cell(int row, int col);         // a cell of the adapter's memory, to read
  uint8_t* written(int row, int col);      // the same, to write: its row counts as changed
  void mark_stores(uint16_t seg, uint16_t offset, uint32_t bytes);  // the rows a store reaches
  Service changing();  // tells the host of a change, once after each input wait
  bool wait_for_input(InputStep& step, bool keyboard_only);  // tells the host, takes its step
  bool told_changing_ = false;  // the host knows of a change since the last input wait
  uint16_t video_segment_;      // adapter_segment(), fixed with the config
  uint32_t changed_rows_ = 0;   // rows written since the screen was last taken
};

}  // namespace pc
