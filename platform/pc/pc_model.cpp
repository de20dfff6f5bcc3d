// The PC model: memory, the video BIOS, the DOS console and files, the
// keyboard buffer, the mouse driver's counters and the two display ports.
#include "pc_model.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace pc {

namespace {

enum : uint16_t {
  kDosErrorFileNotFound = 2,
  kDosErrorPathNotFound = 3,
  kDosErrorTooManyFiles = 4,
  kDosErrorAccessDenied = 5,
  kDosErrorInvalidHandle = 6,
  kDosErrorWriteFault = 0x1D,
};

enum : int {
  kRows = 25,
  kCols = 80,
  kVideoCells = 8192,       // 16 KB of text video memory
  kFirstFileHandle = 5,     // 0-4 are the standard handles
  kIdlePollLimit = 100000,  // 0Bh answers of 0 in a row with mouse counts left unread
};

// DOS result: carry clear and AX = value.
Service ok(Regs& r, uint16_t ax) {
  r.carry = false;
  r.ax = ax;
  return Service::done;
}

// DOS result: carry set and AX = error code.
Service error(Regs& r, uint16_t code) {
  r.carry = true;
  r.ax = code;
  return Service::done;
}

// A name the file services accept: not empty, no path and no parent.
bool safe_name(const std::string& name) {
  if (name.empty()) return false;
  if (name.find_first_of("/\\:") != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

}  // namespace

// ---- Construction and loading --------------------------------------------

// Anonymous pages read as zero and take room only once written.
Megabyte::Megabyte()
    : bytes_(static_cast<uint8_t*>(
          mmap(nullptr, size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
  if (bytes_ == MAP_FAILED) throw std::bad_alloc();
}

Megabyte::~Megabyte() { munmap(bytes_, size()); }

// Whole pages are given back, to read as zero again without being written.
void Megabyte::clear(uint8_t* from, size_t count) {
  constexpr uintptr_t kPage = 4096;
  uintptr_t start = reinterpret_cast<uintptr_t>(from), end = start + count;
  uintptr_t first = (start + kPage - 1) & ~(kPage - 1), last = end & ~(kPage - 1);
  if (first >= last || madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0) {
    std::memset(from, 0, count);
    return;
  }
  std::memset(from, 0, first - start);
  std::memset(reinterpret_cast<uint8_t*>(last), 0, end - last);
}

PcModel::PcModel(const MachineConfig& config_in, Host* host_in)
    : config(config_in),
      host(host_in),
      cursor_row(config_in.cursor_row),
      cursor_col(config_in.cursor_col),
      cursor_start(config_in.cursor_start),
      cursor_end(config_in.cursor_end),
      video_segment_(adapter_segment()) {}

PcModel::~PcModel() {
  for (OpenFile& f : files) {
    if (f.fd >= 0) ::close(f.fd);
  }
}

void PcModel::load(const std::vector<uint8_t>& image, const std::string& tail) {
  load(image.data(), image.size(), tail);
}

void PcModel::load(const uint8_t* image, size_t size, const std::string& tail) {
  if (size > 0x10000 - 0x100) {
    throw std::length_error("image of " + std::to_string(size) +
                            " bytes does not fit the segment behind the prefix (65280)");
  }
  if (tail.size() > 126) {
    throw std::length_error("command tail of " + std::to_string(tail.size()) +
                            " characters is longer than 126");
  }
  uint8_t* seg = segment(kProgramSegment);
  memory.clear(seg, 0x10000);
  seg[0] = 0xCD;  // INT 20h
  seg[1] = 0x20;
  seg[2] = 0x00;  // first segment past the program's memory: 0xA000
  seg[3] = 0xA0;
  seg[0x80] = static_cast<uint8_t>(tail.size());
  std::copy(tail.begin(), tail.end(), seg + 0x81);
  seg[0x81 + tail.size()] = 0x0D;
  if (size != 0) std::memcpy(seg + 0x100, image, size);  // an empty image may have no pointer
}

// ---- Dispatch ------------------------------------------------------------

Service PcModel::fail(const char* what, uint8_t function) {
  char text[96];
  std::snprintf(text, sizeof text, "%s=%02Xh is not modelled", what, function);
  last_error = text;
  return Service::unsupported;
}

Service PcModel::interrupt(uint8_t n, Regs& r) {
  switch (n) {
    case 0x10:
      return int10(r);
    case 0x11:
      return int11(r);
    case 0x21:
      return int21(r);
    case 0x33:
      return int33(r);
  }
  char text[64];
  std::snprintf(text, sizeof text, "INT %02Xh (AX=%04Xh) is not modelled", n, r.ax);
  last_error = text;
  return Service::unsupported;
}

// ---- Video memory and the adapter ----------------------------------------

uint16_t PcModel::adapter_segment() const {
  bool mono =
      config.ega == EgaAnswer::none ? equipment_video_bits() == 3 : display_mode_byte() != 0;
  return mono ? 0xB000 : 0xB800;
}

int PcModel::cell_index(int row, int col) const {
  int index = (row * kCols + col) % kVideoCells;
  return index < 0 ? index + kVideoCells : index;
}

uint8_t* PcModel::cell(int row, int col) {
  return segment(video_segment_) + cell_index(row, col) * 2;
}

uint8_t* PcModel::written(int row, int col) {
  int index = cell_index(row, col);
  if (index < kRows * kCols) changed_rows_ |= 1u << (index / kCols);
  return segment(video_segment_) + index * 2;
}

void PcModel::mark_stores(uint16_t seg, uint16_t offset, uint32_t bytes) {
  if (seg != video_segment_ || bytes == 0) return;
  constexpr uint32_t kScreenBytes = kRows * kCols * 2;
  uint32_t first = offset, last = first + bytes - 1;  // may run past the segment's end
  if (bytes >= 0x10000 || last >= 0x10000) {
    changed_rows_ = (1u << kRows) - 1;  // wrapped round: take every row as changed
    return;
  }
  if (first >= kScreenBytes) return;
  if (last >= kScreenBytes) last = kScreenBytes - 1;
  for (uint32_t row = first / (kCols * 2); row <= last / (kCols * 2); ++row)
    changed_rows_ |= 1u << row;
}

Service PcModel::changing() {
  if (told_changing_) return Service::done;
  told_changing_ = true;
  if (host && !host->screen_changing()) {
    last_error = "the host cannot show the screen";
    return Service::refused;
  }
  return Service::done;
}

Service PcModel::store_cell_elsewhere(uint16_t seg, uint16_t offset, uint8_t ch, uint8_t attr) {
  if (Service s = changing(); s != Service::done) return s;
  at(seg, offset) = ch;
  at(seg, static_cast<uint16_t>(offset + 1)) = attr;
  mark_stores(seg, offset, 2);
  return Service::done;
}

Service PcModel::store_byte(uint16_t seg, uint16_t offset, uint8_t value) {
  if (Service s = changing(); s != Service::done) return s;
  at(seg, offset) = value;
  mark_stores(seg, offset, 1);
  return Service::done;
}

Service PcModel::fill(uint16_t seg, uint16_t offset, uint8_t ch, uint8_t attr, uint16_t cells) {
  if (Service s = changing(); s != Service::done) return s;
  uint32_t start = seg * 16u + offset;
  if (offset + 2u * cells <= 0x10000 && start + 2u * cells <= memory.size()) {
    // No wrap: one run of bytes, its first cell copied over and over.
    uint8_t* p = memory.data() + start;
    size_t total = 2u * cells, done = 2;
    if (cells != 0) {
      p[0] = ch;
      p[1] = attr;
    }
    for (; done < total; done *= 2)
      std::memcpy(p + done, p, done < total - done ? done : total - done);
  } else {
    for (uint32_t i = 0; i < cells; ++i) {
      at(seg, static_cast<uint16_t>(offset + 2 * i)) = ch;
      at(seg, static_cast<uint16_t>(offset + 2 * i + 1)) = attr;
    }
  }
  mark_stores(seg, offset, 2u * cells);
  return Service::done;
}

ScreenView PcModel::take_screen() {
  ScreenView v{segment(video_segment_),  cursor_row,   cursor_col, cursor_start, cursor_end, border,
               video_segment_ == 0xB000, changed_rows_};
  changed_rows_ = 0;
  return v;
}

uint8_t PcModel::cell_char(int row, int col) { return cell(row, col)[0]; }
uint8_t PcModel::cell_attr(int row, int col) { return cell(row, col)[1]; }

std::string PcModel::row_text(int row) {
  std::string text(kCols, ' ');
  for (int col = 0; col < kCols; ++col) text[col] = static_cast<char>(cell_char(row, col));
  return text;
}

// Scrolls a window up by `lines` (0: blanks it), the freed rows blank in attr.
void PcModel::scroll_window(uint8_t lines, uint8_t attr, int top, int left, int bottom, int right) {
  if (right > kCols - 1) right = kCols - 1;
  if (bottom > kRows - 1) bottom = kRows - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = static_cast<uint8_t>(height);
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      uint8_t* to = written(row, col);
      if (row + lines <= bottom) {
        uint8_t* from = cell(row + lines, col);
        to[0] = from[0];
        to[1] = from[1];
      } else {
        to[0] = 0x20;
        to[1] = attr;
      }
    }
  }
}

// ---- INT 10h: video BIOS -------------------------------------------------

Service PcModel::int10(Regs& r) {
  switch (r.ah()) {
    case 0x01:
      return set_cursor_shape(r);
    case 0x02:
      return set_cursor_position(r);
    case 0x03:
      return read_cursor(r);
    case 0x06:
      return scroll_up(r);
    case 0x09:
      return write_char_attr(r);
    case 0x0A:
      return write_char(r);
    case 0x0B:
      return set_border(r);
    case 0x12:
      return ega_information(r);
  }
  return fail("INT 10h AH", r.ah());
}

// 01h: CH the start scan line, CL the end.
Service PcModel::set_cursor_shape(Regs& r) {
  cursor_start = r.ch();
  cursor_end = r.cl();
  return Service::done;
}

// 02h: DH row, DL column on display page 0.
Service PcModel::set_cursor_position(Regs& r) {
  if (r.bh() != 0) return fail("INT 10h AH=02h on display page BH", r.bh());
  cursor_row = r.dh();
  cursor_col = r.dl();
  return Service::done;
}

// 03h: the position comes back in DH/DL, the shape in CH/CL.
Service PcModel::read_cursor(Regs& r) {
  if (r.bh() != 0) return fail("INT 10h AH=03h on display page BH", r.bh());
  r.dx = static_cast<uint16_t>(cursor_row << 8 | cursor_col);
  r.cx = static_cast<uint16_t>(cursor_start << 8 | cursor_end);
  return Service::done;
}

// 06h: AL lines (0 blanks the window), BH the attribute of the freed rows,
// CH/CL top left, DH/DL bottom right.
Service PcModel::scroll_up(Regs& r) {
  if (Service s = changing(); s != Service::done) return s;
  scroll_window(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
  return Service::done;
}

// 09h: AL in attribute BL at the cursor, CX times; the cursor stays.
Service PcModel::write_char_attr(Regs& r) {
  if (r.bh() != 0) return fail("INT 10h AH=09h on display page BH", r.bh());
  if (Service s = changing(); s != Service::done) return s;
  for (int i = 0; i < r.cx && i < kVideoCells; ++i) {
    uint8_t* c = written(cursor_row, cursor_col + i);
    c[0] = r.al();
    c[1] = r.bl();
  }
  return Service::done;
}

// 0Ah: AL at the cursor, CX times, the cells' attributes kept; the cursor stays.
Service PcModel::write_char(Regs& r) {
  if (r.bh() != 0) return fail("INT 10h AH=0Ah on display page BH", r.bh());
  if (Service s = changing(); s != Service::done) return s;
  for (int i = 0; i < r.cx && i < kVideoCells; ++i) written(cursor_row, cursor_col + i)[0] = r.al();
  return Service::done;
}

// 0Bh with BH 0: BL the border colour.
Service PcModel::set_border(Regs& r) {
  if (r.bh() != 0) return fail("INT 10h AH=0Bh with palette identifier BH", r.bh());
  if (Service s = changing(); s != Service::done) return s;
  border = r.bl();
  return Service::done;
}

// 12h with BL 10h: the EGA information, or BX unchanged without an EGA.
Service PcModel::ega_information(Regs& r) {
  if (r.bl() != 0x10) return fail("INT 10h AH=12h with BL", r.bl());
  if (config.ega == EgaAnswer::none) return Service::done;
  r.bx = static_cast<uint16_t>(display_mode_byte() << 8 | 0x03);  // 256 KB
  r.cx = display_mode_byte() ? 0x000B : 0x0009;                   // switch settings of the display
  return Service::done;
}

// ---- INT 11h: equipment list ---------------------------------------------

Service PcModel::int11(Regs& r) {
  // One diskette drive (bit 0), one printer (bits 14-15), the initial video mode.
  r.ax = static_cast<uint16_t>(0x4001 | equipment_video_bits() << 4);
  return Service::done;
}

// ---- The DOS console -----------------------------------------------------

void PcModel::console_put(uint8_t ch) {
  if (config.keep_output) console_bytes.push_back(ch);
  if (host) host->console_output(&ch, 1);
  if (cursor_col >= kCols) {
    cursor_col = 0;
    ++cursor_row;
  }
  switch (ch) {
    case 0x07:
      ++bells;
      if (host) host->bell();
      return;
    case 0x08:
      if (cursor_col > 0) --cursor_col;
      return;
    case 0x0D:
      cursor_col = 0;
      return;
    case 0x0A:
      ++cursor_row;
      break;
    default:
      written(cursor_row < kRows ? cursor_row : kRows - 1, cursor_col)[0] = ch;
      if (++cursor_col >= kCols) {
        cursor_col = 0;
        ++cursor_row;
      }
      break;
  }
  while (cursor_row >= kRows) {  // rows 1-24 move up to 0-23, row 24 comes up blank
    uint8_t attr = cell(kRows - 1, cursor_col)[1];
    scroll_window(1, attr, 0, 0, kRows - 1, kCols - 1);
    cursor_row = static_cast<uint8_t>(cursor_row - 1);
  }
}

// ---- INT 21h: DOS --------------------------------------------------------

Service PcModel::int21(Regs& r) {
  switch (r.ah()) {
    case 0x02:
      return put_char(r);
    case 0x07:
    case 0x08:
      return read_key_byte(r);
    case 0x0B:
      return input_status(r);
    case 0x3C:
      return create_file(r);
    case 0x3E:
      return close_file(r);
    case 0x40:
      return write_handle(r);
    case 0x41:
      return delete_file(r);
    case 0x4C:
      return terminate(r);
  }
  return fail("INT 21h AH", r.ah());
}

// 02h: DL to standard output.
Service PcModel::put_char(Regs& r) {
  uint8_t ch = r.dl();
  if (config.stdout_redirected)
    write_redirected(&ch, 1);
  else
    console_put(ch);
  r.set_al(ch);
  return Service::done;
}

// 4Ch: the run ends with AL as its code; the system closes what was left open.
Service PcModel::terminate(Regs& r) {
  for (OpenFile& f : files) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
  }
  exited = true;
  exit_code = r.al();
  return Service::exited;
}

// ---- Keyboard input ------------------------------------------------------

bool PcModel::nothing_pending() const {
  if (!keyboard.empty()) return false;
  if (!config.mouse) return true;
  return left_presses == 0 && right_presses == 0 && motion_vertical == 0 && motion_horizontal == 0;
}

void PcModel::make_pending(const InputStep& step) {
  keyboard.insert(keyboard.end(), step.keys.begin(), step.keys.end());
  if (!config.mouse) return;  // no driver counts anything
  left_presses = static_cast<uint16_t>(left_presses + step.left_presses);
  right_presses = static_cast<uint16_t>(right_presses + step.right_presses);
  left_held = step.left_held;
  motion_vertical = static_cast<int16_t>(motion_vertical + step.motion_vertical);
  motion_horizontal = static_cast<int16_t>(motion_horizontal + step.motion_horizontal);
}

// The viewer waits with nothing pending: the host is told, then gives the next step.
bool PcModel::wait_for_input(InputStep& step, bool keyboard_only) {
  told_changing_ = false;
  if (!host) return false;
  host->input_wait(keyboard_only);
  if (!host->next_input(step, keyboard_only)) return false;
  if (!step.keys.empty() || step.left_presses || step.right_presses || step.left_held ||
      step.motion_vertical || step.motion_horizontal)
    ++steps_with_input;
  return true;
}

// 07h and 08h: the next keyboard byte, asking the host for keys while the buffer is empty.
Service PcModel::read_key_byte(Regs& r) {
  while (keyboard.empty()) {
    InputStep step;
    if (!wait_for_input(step, true)) return Service::stopped;
    make_pending(step);
  }
  r.set_al(keyboard.front());
  keyboard.pop_front();
  return Service::done;
}

// 0Bh: 0xFF when a keyboard byte waits. With nothing pending at all the host
// gives the next step; with mouse counts pending the answer is 0 at once.
Service PcModel::input_status(Regs& r) {
  ++input_polls;
  if (keyboard.empty() && nothing_pending()) {
    InputStep step;
    if (!wait_for_input(step, false)) return Service::stopped;
    make_pending(step);
  }
  if (!keyboard.empty()) {
    idle_polls = 0;
    r.set_al(0xFF);
    return Service::done;
  }
  if (!nothing_pending() && ++idle_polls > kIdlePollLimit) {
    last_error = "INT 21h AH=0Bh polled without end while mouse counts wait unread";
    return Service::unsupported;
  }
  r.set_al(0x00);
  return Service::done;
}

// ---- Files, standard output and the printer ------------------------------

// The first failure of a file on the host, by the name the program gave it
// and the system's cause (errno as the failed call left it).
void PcModel::note_file_error(const std::string& path) {
  if (!file_error.empty()) return;
  size_t slash = path.rfind('/');
  file_error = path.substr(slash == std::string::npos ? 0 : slash + 1) + ": " + strerror(errno);
}

std::string PcModel::name_at(uint16_t seg, uint16_t offset) const {
  std::string name;
  for (uint16_t i = 0; i < 128; ++i) {
    uint8_t ch = memory[(seg * 16 + static_cast<uint16_t>(offset + i)) & 0xFFFFF];
    if (ch == 0) return name;
    name.push_back(static_cast<char>(ch));
  }
  return "..";  // no terminator within 128 bytes: refused like any unsafe name
}

Service PcModel::create_file(Regs& r) {
  std::string name = name_at(r.ds, r.dx);
  if (!safe_name(name)) return error(r, kDosErrorPathNotFound);
  if (config.faults.create_refused) return error(r, kDosErrorAccessDenied);
  size_t slot = 0;
  while (slot < files.size() && files[slot].fd >= 0) ++slot;
  if (slot + kFirstFileHandle >= kMaxHandles) return error(r, kDosErrorTooManyFiles);
  std::string path = config.files_dir + "/" + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, (r.cx & 1) ? 0444 : 0666);
  if (fd < 0) {
    note_file_error(name);
    return error(
        r, errno == ENOENT || errno == ENOTDIR ? kDosErrorPathNotFound : kDosErrorAccessDenied);
  }
  if (slot == files.size()) files.push_back({});
  files[slot] = {path, fd};
  return ok(r, static_cast<uint16_t>(slot + kFirstFileHandle));
}

Service PcModel::close_file(Regs& r) {
  if (r.bx < kFirstFileHandle) return fail("INT 21h AH=3Eh on standard handle BX", r.bl());
  size_t slot = r.bx - kFirstFileHandle;
  if (slot >= files.size() || files[slot].fd < 0) return error(r, kDosErrorInvalidHandle);
  // The handle is gone either way; a failed close means the data may not
  // have landed (network file systems and quotas report it only here).
  int closed = ::close(files[slot].fd);
  files[slot].fd = -1;
  if (config.faults.close_fails) return error(r, kDosErrorInvalidHandle);
  if (closed != 0) {
    note_file_error(files[slot].path);
    return error(r, kDosErrorAccessDenied);
  }
  r.carry = false;
  return Service::done;
}

Service PcModel::delete_file(Regs& r) {
  std::string name = name_at(r.ds, r.dx);
  if (!safe_name(name)) return error(r, kDosErrorPathNotFound);
  std::string path = config.files_dir + "/" + name;
  if (::unlink(path.c_str()) != 0) {
    return error(r, errno == ENOENT ? kDosErrorFileNotFound : kDosErrorAccessDenied);
  }
  r.carry = false;
  return Service::done;
}

// 40h: CX bytes at DS:DX to handle BX: standard output, the printer or a
// created file. A fault the test asked for fails or shortens the n-th write
// to a printer or file handle.
Service PcModel::write_handle(Regs& r) {
  const uint8_t* bytes = segment(r.ds) + r.dx;
  uint16_t count = r.cx;
  if (r.dx + count > 0x10000 || static_cast<size_t>(r.ds * 16 + r.dx + count) > memory.size()) {
    return fail("INT 21h AH=40h with a buffer past its segment, CX", r.cl());
  }
  if (r.bx == 1) {
    if (config.stdout_redirected)
      write_redirected(bytes, count);
    else
      for (uint16_t i = 0; i < count; ++i) console_put(bytes[i]);
    return ok(r, count);
  }
  bool printer = r.bx == 4;
  size_t slot = r.bx - kFirstFileHandle;
  if (!printer) {
    if (r.bx < kFirstFileHandle) return fail("INT 21h AH=40h on standard handle BX", r.bl());
    if (slot >= files.size() || files[slot].fd < 0) return error(r, kDosErrorInvalidHandle);
  }
  long n = file_writes++;
  const Faults& faults = config.faults;
  if (n == faults.write_fails_at || (printer && faults.printer_fails)) {
    ++faulted_writes;
    return error(r, printer ? kDosErrorWriteFault : kDosErrorAccessDenied);
  }
  uint16_t take = count;
  if (n == faults.write_short_at) {
    ++faulted_writes;
    take = count / 2;  // the first half lands, the rest is lost
  }
  return printer ? write_printer(r, bytes, take) : write_file(r, files[slot], bytes, take);
}

// Redirected standard output: to the host, and kept in stdout_bytes.
void PcModel::write_redirected(const uint8_t* bytes, size_t count) {
  if (config.keep_output) stdout_bytes.insert(stdout_bytes.end(), bytes, bytes + count);
  if (host) host->standard_output(bytes, count);
}

// Handle 4: to the host, which says how much it took; what it took is kept in printer_bytes.
Service PcModel::write_printer(Regs& r, const uint8_t* bytes, uint16_t count) {
  long taken = host ? host->printer(bytes, count) : count;
  if (taken < 0) return error(r, kDosErrorWriteFault);
  if (taken > count) taken = count;
  if (config.keep_output) printer_bytes.insert(printer_bytes.end(), bytes, bytes + taken);
  return ok(r, static_cast<uint16_t>(taken));
}

// A created file: as many bytes as the system takes; none at all is access denied.
Service PcModel::write_file(Regs& r, const OpenFile& file, const uint8_t* bytes, uint16_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t w = ::write(file.fd, bytes + done, count - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) note_file_error(file.path);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  if (done == 0 && count > 0) return error(r, kDosErrorAccessDenied);
  return ok(r, static_cast<uint16_t>(done));
}

// ---- INT 33h: mouse driver -----------------------------------------------

Service PcModel::int33(Regs& r) {
  if (!config.mouse) {
    if (r.ax == 0x0000) return ok(r, 0);  // no driver: the reset is not answered
    return fail("INT 33h without a driver, AX", static_cast<uint8_t>(r.ax));
  }
  idle_polls = 0;
  switch (r.ax) {
    case 0x0000:
      return mouse_reset(r);
    case 0x0005:
      return button_press(r);
    case 0x000B:
      return motion_counters(r);
  }
  return fail("INT 33h AX", static_cast<uint8_t>(r.ax));
}

// 00h: a driver with two buttons; the counters keep their counts.
Service PcModel::mouse_reset(Regs& r) {
  r.ax = 0xFFFF;
  r.bx = 2;
  return Service::done;
}

// 05h: the held state and button BX's press count, then that counter restarts.
Service PcModel::button_press(Regs& r) {
  if (r.bx > 1) return fail("INT 33h AX=0005h for button BX", r.bl());
  uint16_t& presses = r.bx == 0 ? left_presses : right_presses;
  r.ax = left_held ? 1 : 0;
  r.bx = presses;
  r.cx = 0;
  r.dx = 0;
  presses = 0;
  return Service::done;
}

// 0Bh: the motion counters since the last read, then both restart.
Service PcModel::motion_counters(Regs& r) {
  r.cx = static_cast<uint16_t>(motion_horizontal);
  r.dx = static_cast<uint16_t>(motion_vertical);
  motion_horizontal = 0;
  motion_vertical = 0;
  return Service::done;
}

// ---- Ports ---------------------------------------------------------------

Service PcModel::in(uint16_t port, uint8_t& value) {
  if (port != 0x3DA) {
    char text[48];
    std::snprintf(text, sizeof text, "in from port %03Xh is not modelled", port);
    last_error = text;
    value = 0xFF;
    return Service::unsupported;
  }
  ++retrace_reads;
  if (in_retrace) {
    in_retrace = false;
    ++retrace_waits;
    value = 0x08;
  } else {
    in_retrace = true;  // the next read finds the retrace
    value = 0x00;
  }
  return Service::done;
}

Service PcModel::out(uint16_t port, uint8_t value) {
  if (port != 0x3D8) {
    char text[56];
    std::snprintf(text, sizeof text, "out %02Xh to port %03Xh is not modelled", value, port);
    last_error = text;
    return Service::unsupported;
  }
  if (Service s = changing(); s != Service::done) return s;
  port_3d8_writes.push_back(value);
  return Service::done;
}

}  // namespace pc
