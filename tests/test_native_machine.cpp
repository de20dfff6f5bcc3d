// The native machine: the core's operations as services of the PC model,
// and the ends of a run as run_routine reports them.
#include <gtest/gtest.h>

#include <string>

#include "../platform/machine.h"
#include "../platform/native/native_run.h"
#include "scenario.h"

namespace {

using pc::MachineConfig;
using pc::PcModel;

TEST(NativeMachine, OperationsReachTheModelsServices) {
  // Two script bytes that make up one extended key: DOS hands out 0x00 first and the key's code,
  // 0x3B for F1, on the next read.
  pc::ScriptHost host(pc::parse_script("x:00+x:3B"));
  PcModel m(MachineConfig{}, &host);
  m.load({}, "");
  // From here on the core's free functions act on this machine, so attach must come before the
  // first of them.
  native::attach(m, 0x1234);
  EXPECT_EQ(records_offset(), 0x1234);
  EXPECT_EQ(segment_base(), m.segment(pc::kProgramSegment));

  bios_set_cursor(3, 4);
  bios_set_cursor_shape(0x20, 0x00);
  CursorInfo ci = bios_read_cursor();
  EXPECT_EQ(ci.row, 3);
  EXPECT_EQ(ci.col, 4);
  EXPECT_EQ(ci.start, 0x20);
  bios_write_char_attr('W', 0x4E);
  EXPECT_EQ(m.cell_char(3, 4), 'W');
  EXPECT_EQ(m.cell_attr(3, 4), 0x4E);
  EXPECT_EQ(bios_ega_info(0x0010), 0x0003);
  EXPECT_EQ((bios_equipment() >> 4) & 3, 2);

  // The status is asked for before the two reads, while the script still has input waiting.
  EXPECT_EQ(dos_input_status(), 0xFF);
  EXPECT_EQ(dos_read_char_direct(), 0x00);
  EXPECT_EQ(dos_read_char(), 0x3B);

  segment_base()[0x400] = 'Z';
  // The cursor still stands at 3,4, so the Z replaces the W written there before.
  DosResult w = dos_write(1, 0x400, 1);
  EXPECT_EQ(w.carry, 0);
  EXPECT_EQ(w.ax, 1);
  EXPECT_EQ(m.cell_char(3, 4), 'Z');  // at the cursor, attribute kept
  EXPECT_EQ(m.cell_attr(3, 4), 0x4E);
  DosResult bad = dos_write(12, 0x400, 1);
  EXPECT_EQ(bad.carry, 1);
  // 6 is the DOS error code for an invalid handle.
  EXPECT_EQ(bad.ax, 6);

  EXPECT_EQ(mouse_reset(), 0xFFFF);
  m.left_presses = 2;
  MouseButtons b = mouse_button_press(0);
  EXPECT_EQ(b.count, 2);
  m.motion_vertical = -15;
  EXPECT_EQ(mouse_motion().vertical, -15);

  // A cell takes two bytes and a row 80 cells, so cell 81 is row 1, column 1.
  video_store_cell(0xB800, 2 * 81, 'V', 0x70);
  EXPECT_EQ(m.cell_char(1, 1), 'V');
  video_fill(0xB800, 0, 'f', 0x17, 3);
  // The explicit length keeps the NUL, which shows that the fill stopped after three cells.
  EXPECT_EQ(m.row_text(0).substr(0, 4), std::string("fff\0", 4));
  EXPECT_EQ(m.cell_attr(0, 2), 0x17);
  // Odd offsets hold attributes: this changes the colour of cell 0 and leaves its character.
  video_store_byte(0xB800, 1, 0x55);
  EXPECT_EQ(m.cell_attr(0, 0), 0x55);
}

TEST(NativeMachine, RunRoutineComesBackWithHowTheRunEnded) {
  struct Case {
    const char* what;
    void (*routine)();
    native::RunEnd end;
  };
  const Case cases[] = {
      {"a routine that returns", [] { bios_set_border(3); }, native::RunEnd::returned},
      {"the program exits", [] { dos_exit(2); }, native::RunEnd::exited},
      {"a key wait with the script spent", [] { dos_read_char(); }, native::RunEnd::stopped},
      {"an unmodelled port", [] { port_out(0x3C0, 1); }, native::RunEnd::unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty script, so the case that waits for a key finds none and the run stops.
    pc::ScriptHost host({});
    PcModel m(MachineConfig{}, &host);
    m.load({}, "");
    EXPECT_EQ(native::run_routine(m, 0, c.routine), c.end);
  }
  pc::ScriptHost host({});
  PcModel m(MachineConfig{}, &host);
  native::run_routine(m, 0, [] { dos_exit(2); });
  EXPECT_EQ(m.exit_code, 2);
  // The same machine runs a second routine after a program exit.
  native::run_routine(m, 0, [] { bios_set_border(3); });
  EXPECT_EQ(m.border, 3);
}

}  // namespace
