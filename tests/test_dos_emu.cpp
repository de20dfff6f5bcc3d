// The emulator harness on small hand-assembled programs: the load as DOS
// does it, registers and the carry between program and PC model, the ports,
// and every way a run can go wrong ending loudly instead of carrying on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../platform/emu/dos_emu.h"
#include "pc_script.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An MZ executable as the builds have it: 4 paragraphs of header, CS and SS
// 0xFFF0 relative to the load segment, IP 0x100, SP 0xFFFE.
Bytes mz(const Bytes& image) {
  Bytes exe(64, 0);
  auto put = [&](int at, uint16_t v) {
    exe[at] = uint8_t(v);
    exe[at + 1] = uint8_t(v >> 8);
  };
  const uint32_t size = 64 + uint32_t(image.size());
  exe[0] = 'M';
  exe[1] = 'Z';
  put(2, size % 512);
  put(4, uint16_t((size + 511) / 512));
  put(8, 4);
  put(10, uint16_t(0x1000 - (image.size() + 15) / 16));
  put(12, 0xFFFF);
  put(14, 0xFFF0);
  put(16, 0xFFFE);
  put(20, 0x100);
  put(22, 0xFFF0);
  put(24, 0x40);
  exe.insert(exe.end(), image.begin(), image.end());
  return exe;
}

const Bytes kExit = {0xB8, 0x00, 0x4C, 0xCD, 0x21};  // mov ax,4C00h; int 21h

Bytes then_exit(Bytes code) {
  code.insert(code.end(), kExit.begin(), kExit.end());
  return code;
}

struct Machine {
  explicit Machine(pc::MachineConfig config = {}) : model(config) {}
  emu::RunEnd run(const Bytes& image, long budget = emu::kBlockBudget) {
    return emu::run_dos(model, mz(image), "", budget);
  }
  uint16_t word(uint16_t offset) {
    const uint8_t* seg = model.segment(pc::kProgramSegment);
    return uint16_t(seg[offset] | seg[offset + 1] << 8);
  }
  uint32_t dword(uint16_t offset) { return word(offset) | uint32_t(word(offset + 2)) << 16; }
  pc::PcModel model;
};

TEST(DosEmu, LoadsAsDosAndPassesRegistersBothWays) {
  pc::MachineConfig config;
  config.cursor_start = 0x0B;
  config.cursor_end = 0x0C;
  config.cursor_row = 7;
  config.cursor_col = 9;
  Machine m(config);
  // Stores CS, DS, ES, SS and SP at 0x200..0x209, then the cursor that
  // INT 10h 03h hands back in CX and DX at 0x20A and 0x20C.
  const Bytes code = then_exit({
      0x8C, 0x0E, 0x00, 0x02,  // mov [200h], cs
      0x8C, 0x1E, 0x02, 0x02,  // mov [202h], ds
      0x8C, 0x06, 0x04, 0x02,  // mov [204h], es
      0x8C, 0x16, 0x06, 0x02,  // mov [206h], ss
      0x89, 0x26, 0x08, 0x02,  // mov [208h], sp
      0xB4, 0x03, 0xB7, 0x00,  // mov ah,3; mov bh,0
      0xCD, 0x10,              // int 10h
      0x89, 0x0E, 0x0A, 0x02,  // mov [20Ah], cx
      0x89, 0x16, 0x0C, 0x02,  // mov [20Ch], dx
  });
  ASSERT_EQ(m.run(code), emu::RunEnd::exited) << m.model.last_error;
  for (uint16_t at : {0x200, 0x202, 0x204, 0x206}) EXPECT_EQ(m.word(at), pc::kProgramSegment);
  EXPECT_EQ(m.word(0x208), 0xFFFE);
  EXPECT_EQ(m.word(0x20A), 0x0B0C);
  EXPECT_EQ(m.word(0x20C), 0x0709);
  EXPECT_EQ(m.model.exit_code, 0);
}

TEST(DosEmu, AServiceKeepsOnlyTheSixteenBitRegisters) {
  // Seven registers with clean upper halves, two INT 11h calls, the 32-bit
  // registers stored at 0x200 and 0x220 after each.
  Bytes code = {
      0x66, 0xBB, 0x22, 0x22, 0, 0,  // mov ebx,2222h
      0x66, 0xB9, 0x33, 0x33, 0, 0,  // mov ecx,3333h
      0x66, 0xBA, 0x44, 0x44, 0, 0,  // mov edx,4444h
      0x66, 0xBE, 0x55, 0x55, 0, 0,  // mov esi,5555h
      0x66, 0xBF, 0x66, 0x66, 0, 0,  // mov edi,6666h
      0x66, 0xBD, 0x77, 0x77, 0, 0,  // mov ebp,7777h
  };
  const uint8_t kStore[] = {0x06, 0x1E, 0x0E, 0x16, 0x36, 0x3E, 0x2E, 0x26};  // eax..ebp, esp
  for (int call = 0; call < 2; ++call) {
    code.insert(code.end(), {0xCD, 0x11});  // int 11h
    for (int r = 0; r < 8; ++r) {
      const uint16_t at = uint16_t(0x200 + call * 0x20 + r * 4);
      code.insert(code.end(), {0x66, 0x89, kStore[r], uint8_t(at), uint8_t(at >> 8)});
    }
  }
  Machine m;
  ASSERT_EQ(m.run(then_exit(code)), emu::RunEnd::exited) << m.model.last_error;
  const uint16_t low[7] = {0, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777};
  const char* names[7] = {"EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP"};
  for (int call = 0; call < 2; ++call)
    for (int r = 0; r < 7; ++r) {
      SCOPED_TRACE(std::string(names[r]) + " after service " + std::to_string(call + 1));
      const uint32_t v = m.dword(uint16_t(0x200 + call * 0x20 + r * 4));
      EXPECT_NE(v >> 16, 0u) << "junk in the upper half";
      if (call == 1) EXPECT_NE(v >> 16, m.dword(uint16_t(0x200 + r * 4)) >> 16) << "new junk";
      if (r > 0) EXPECT_EQ(v & 0xFFFF, low[r]) << "the low half kept";
    }
  for (uint16_t at : {0x200, 0x220}) {
    EXPECT_EQ(m.dword(at) & 0xFFFF, 0x4001u | m.model.equipment_video_bits() << 4) << "AX";
    EXPECT_EQ(m.dword(uint16_t(at + 0x1C)), 0xFFFEu) << "ESP whole";
  }
}

TEST(DosEmu, CarryOfAServiceReachesTheProgram) {
  // stc; create "C.TXT"; jc -> exit 2; else close and exit 0. The carry set
  // before the call must not survive a call that succeeds.
  const Bytes code = {
      0xF9, 0xB4, 0x3C, 0x31, 0xC9, 0xBA, 0x1C, 0x01,  // stc; mov ah,3Ch; xor cx,cx; mov dx,11Ch
      0xCD, 0x21, 0x72, 0x0B,                          // int 21h; jc fail
      0x89, 0xC3, 0xB4, 0x3E, 0xCD, 0x21,              // mov bx,ax; mov ah,3Eh; int 21h
      0xB8, 0x00, 0x4C, 0xCD, 0x21,                    // exit 0
      0xB8, 0x02, 0x4C, 0xCD, 0x21,                    // fail: exit 2
      'C',  '.',  'T',  'X',  'T',  0,
  };
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("dos_emu_carry_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    bool refused;
    int exit_code;
  };
  for (Case c : {Case{false, 0}, Case{true, 2}}) {
    SCOPED_TRACE(c.refused ? "create refused" : "create allowed");
    pc::MachineConfig config;
    config.files_dir = dir.string();
    config.faults.create_refused = c.refused;
    Machine m(config);
    ASSERT_EQ(m.run(code), emu::RunEnd::exited) << m.model.last_error;
    EXPECT_EQ(m.model.exit_code, c.exit_code);
  }
  std::filesystem::remove_all(dir);
}

TEST(DosEmu, PortsAndVideoMemoryAreTheModels) {
  Machine m;
  const Bytes code = then_exit({
      0xBA, 0xDA, 0x03, 0xEC,              // mov dx,3DAh; in al,dx
      0xBA, 0xD8, 0x03, 0xB0, 0x09, 0xEE,  // mov dx,3D8h; mov al,9; out dx,al
      0xB8, 0x00, 0xB8, 0x8E, 0xC0,        // mov ax,B800h; mov es,ax
      0x26, 0xC6, 0x06, 0x02, 0x00, 'A',   // mov byte es:[2],'A'
      0xB8, 0x00, 0xB0, 0x8E, 0xC0,        // mov ax,B000h; mov es,ax
      0x26, 0xC6, 0x06, 0x04, 0x00, 'B',   // mov byte es:[4],'B'
  });
  ASSERT_EQ(m.run(code), emu::RunEnd::exited) << m.model.last_error;
  EXPECT_EQ(m.model.retrace_reads, 1);
  EXPECT_EQ(m.model.port_3d8_writes, Bytes{0x09});
  EXPECT_EQ(m.model.segment(0xB800)[2], 'A');
  EXPECT_EQ(m.model.segment(0xB000)[4], 'B');
}

TEST(DosEmu, AKeyWaitWithNoInputLeftStopsTheRun) {
  pc::ScriptHost host({});
  pc::PcModel model(pc::MachineConfig{}, &host);
  const Bytes code = then_exit({0xB4, 0x08, 0xCD, 0x21});  // mov ah,8; int 21h
  EXPECT_EQ(emu::run_dos(model, mz(code), ""), emu::RunEnd::stopped) << model.last_error;
  EXPECT_FALSE(model.exited);
}

TEST(DosEmu, EveryWayOffTheModelEndsTheRunLoudly) {
  struct Case {
    const char* what;
    Bytes code;
    emu::RunEnd end;
    const char* message;  // part of last_error
  };
  const Case cases[] = {
      {"another interrupt", {0xCD, 0x16}, emu::RunEnd::fault, "interrupt 16h"},
      {"a CPU exception",
       {0x31, 0xC0, 0x31, 0xDB, 0xF7, 0xF3},
       emu::RunEnd::fault,
       "interrupt 00h"},  // xor ax,ax; xor bx,bx; div bx
      {"an invalid instruction", {0x0F, 0x0B}, emu::RunEnd::fault, "invalid instruction"},
      {"a store past the megabyte",
       {0xB8, 0xFF, 0xFF, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x20, 0x00, 0x01},
       emu::RunEnd::fault,
       "outside the megabyte"},  // mov es,FFFFh; mov byte es:[20h],1
      {"a store in another segment",
       {0xB8, 0x00, 0x20, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x00, 0x00, 0x01},
       emu::RunEnd::fault,
       "write of 1 bytes at 20000"},  // mov es,2000h; mov byte es:[0],1
      {"a read past 64 KB of the segment",
       {0x66, 0xBB, 0x05, 0x00, 0x01, 0x00, 0x67, 0x8A, 0x03},
       emu::RunEnd::fault,
       "read of 1 bytes at 20005"},  // mov ebx,10005h; mov al,[ebx]
      {"a jump out of the segment",
       {0xEA, 0x00, 0x00, 0x00, 0x30},
       emu::RunEnd::fault,
       "code outside the program segment"},  // jmp 3000h:0
      {"a word from a port", {0xBA, 0xDA, 0x03, 0xED}, emu::RunEnd::fault, "IN of 2 bytes"},
      {"a loop without end", {0xEB, 0xFE}, emu::RunEnd::over_budget, "block budget"},
      {"a port the model lacks", {0xE4, 0x60}, emu::RunEnd::unsupported, ""},
      {"a DOS function the model lacks", {0xB4, 0x30, 0xCD, 0x21}, emu::RunEnd::unsupported, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    EXPECT_EQ(m.run(then_exit(c.code), 1000), c.end);
    EXPECT_FALSE(m.model.exited);
    EXPECT_FALSE(m.model.last_error.empty());
    EXPECT_NE(m.model.last_error.find(c.message), std::string::npos) << m.model.last_error;
  }
}

TEST(DosEmu, RefusesABadExecutableAndLoadsNothing) {
  const Bytes good = mz(kExit);
  struct Case {
    const char* what;
    Bytes exe;
    const char* message;
  };
  Bytes no_signature = good, truncated = good, relocated = good, bad_header = good;
  no_signature[0] = 'Z';
  truncated[4] = 2;  // two pages for a file of one
  relocated[6] = 1;
  bad_header[8] = 0;
  const Case cases[] = {
      {"empty", {}, "not an MZ executable"},
      {"no signature", no_signature, "no MZ signature"},
      {"truncated", truncated, "bytes to load"},
      {"relocations", relocated, "relocations"},
      {"no header", bad_header, "header size"},
      {"image too big", mz(Bytes(0xFF01, 0x90)), "cannot load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    EXPECT_EQ(emu::run_dos(m.model, c.exe, ""), emu::RunEnd::fault);
    EXPECT_NE(m.model.last_error.find(c.message), std::string::npos) << m.model.last_error;
    EXPECT_EQ(m.model.segment(pc::kProgramSegment)[0x100], 0) << "nothing is loaded";
  }
  Machine m;
  EXPECT_EQ(emu::run_dos(m.model, good, ""), emu::RunEnd::exited) << m.model.last_error;
}

}  // namespace
