// The DOS executable under Unicorn: real mode over the PC model's own
// megabyte, every INT 10h, 11h, 21h and 33h and every IN and OUT handed to
// the model's handlers. Anything else the program does that a PC model would
// have to guess at (another interrupt, an invalid instruction, a memory
// access past the megabyte) ends the run as a fault, named in last_error.
#include "dos_emu.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <exception>

namespace emu {

namespace {

// ---- The MZ header -------------------------------------------------------

struct MzHeader {
  uint32_t header_bytes;  // paragraphs of header times 16
  uint32_t load_bytes;    // header and image, as the page counts say
  uint16_t relocations;
  uint16_t ss, sp, ip, cs;  // SS and CS relative to the load segment
};

uint16_t word_at(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}

// Reads the header; an empty string means it is sound.
std::string parse_mz(const std::vector<uint8_t>& exe, MzHeader& h) {
  if (exe.size() < 28) return "not an MZ executable: only " + std::to_string(exe.size()) + " bytes";
  if (exe[0] != 'M' || exe[1] != 'Z') return "not an MZ executable: no MZ signature";
  uint16_t last = word_at(exe, 2), pages = word_at(exe, 4);
  h.relocations = word_at(exe, 6);
  h.header_bytes = uint32_t(word_at(exe, 8)) * 16;
  h.ss = word_at(exe, 14);
  h.sp = word_at(exe, 16);
  h.ip = word_at(exe, 20);
  h.cs = word_at(exe, 22);
  if (pages == 0 || last >= 512) return "MZ header: bad page counts";
  h.load_bytes = uint32_t(pages) * 512 - (last ? 512 - last : 0);
  if (h.load_bytes > exe.size())
    return "MZ header: " + std::to_string(h.load_bytes) + " bytes to load, the file has " +
           std::to_string(exe.size());
  if (h.header_bytes < 28 || h.header_bytes > h.load_bytes) return "MZ header: bad header size";
  if (h.relocations != 0) return "MZ header: relocations are not supported";
  return "";
}

// ---- One run -------------------------------------------------------------

enum : uint32_t { kMemoryBytes = 0x100000 };
struct Run {
  pc::PcModel& model;
  bool ended = false;  // a hook decided how the run ends
  RunEnd end = RunEnd::fault;
  long budget;            // blocks left before the run counts as hanging
  uint32_t services = 0;  // interrupts served so far
};

Run& run_of(void* user) { return *static_cast<Run*>(user); }

uint16_t reg16(uc_engine* uc, int reg) {
  uint16_t v = 0;
  uc_reg_read(uc, reg, &v);
  return v;
}

void put16(uc_engine* uc, int reg, uint16_t v) { uc_reg_write(uc, reg, &v); }

// Where the program stands, as "CS:IP".
std::string where(uc_engine* uc) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", reg16(uc, UC_X86_REG_CS), reg16(uc, UC_X86_REG_IP));
  return text;
}

void finish(uc_engine* uc, Run& run, RunEnd end) {
  if (!run.ended) {
    run.ended = true;
    run.end = end;
  }
  uc_emu_stop(uc);
}

void fault(uc_engine* uc, Run& run, const std::string& what) {
  if (!run.ended) run.model.last_error = what;
  finish(uc, run, RunEnd::fault);
}

// The outcome of a service: done goes on, the rest end the run.
void after_service(uc_engine* uc, Run& run, pc::Service s) {
  switch (s) {
    case pc::Service::done:
      return;
    case pc::Service::exited:
      return finish(uc, run, RunEnd::exited);
    case pc::Service::stopped:
      return finish(uc, run, RunEnd::stopped);
    case pc::Service::unsupported:
    case pc::Service::refused:  // no host of an emulated run refuses the screen
      return finish(uc, run, RunEnd::unsupported);
  }
}

// Real-mode services and resident programs keep only the 16-bit registers:
// after each one the upper halves of the seven general registers (all but
// ESP) get junk, a new value on every call, so that a program relying on
// them loses its 32-bit values as it would on some real PC.
void clobber_upper_halves(uc_engine* uc, Run& run) {
  static const int kRegs[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                              UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
  ++run.services;
  for (int i = 0; i < 7; ++i) {
    uint32_t v = 0;
    uc_reg_read(uc, kRegs[i], &v);
    const uint32_t junk = 0x8000u | ((run.services * 7 + uint32_t(i)) & 0x7FFF);
    v = junk << 16 | (v & 0xFFFF);
    uc_reg_write(uc, kRegs[i], &v);
  }
}

// INT n: the registers to the model's handler and its answer back, the
// carry straight into FLAGS (the hook stands in for the whole interrupt).
void on_interrupt(uc_engine* uc, uint32_t intno, void* user) {
  Run& run = run_of(user);
  if (run.ended) {  // a port hook ended it and the block ran on
    uc_emu_stop(uc);
    return;
  }
  if (intno != 0x10 && intno != 0x11 && intno != 0x21 && intno != 0x33) {
    char text[64];
    std::snprintf(text, sizeof text, "interrupt %02Xh, which the PC model does not serve, at ",
                  intno);
    return fault(uc, run, text + where(uc));
  }
  pc::Regs r;
  r.ax = reg16(uc, UC_X86_REG_AX);
  r.bx = reg16(uc, UC_X86_REG_BX);
  r.cx = reg16(uc, UC_X86_REG_CX);
  r.dx = reg16(uc, UC_X86_REG_DX);
  r.si = reg16(uc, UC_X86_REG_SI);
  r.di = reg16(uc, UC_X86_REG_DI);
  r.ds = reg16(uc, UC_X86_REG_DS);
  r.es = reg16(uc, UC_X86_REG_ES);
  uint32_t flags = 0;
  uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
  r.carry = flags & 1;
  const pc::Regs before = r;
  pc::Service s = run.model.interrupt(uint8_t(intno), r);
  put16(uc, UC_X86_REG_AX, r.ax);
  put16(uc, UC_X86_REG_BX, r.bx);
  put16(uc, UC_X86_REG_CX, r.cx);
  put16(uc, UC_X86_REG_DX, r.dx);
  put16(uc, UC_X86_REG_SI, r.si);
  put16(uc, UC_X86_REG_DI, r.di);
  if (r.ds != before.ds) put16(uc, UC_X86_REG_DS, r.ds);
  if (r.es != before.es) put16(uc, UC_X86_REG_ES, r.es);
  flags = r.carry ? (flags | 1) : (flags & ~1u);
  uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
  clobber_upper_halves(uc, run);
  after_service(uc, run, s);
}

// A stop asked for in a port hook takes effect at the end of the block: the
// instructions behind it still run, but no service reaches the model.
uint32_t on_in(uc_engine* uc, uint32_t port, int size, void* user) {
  Run& run = run_of(user);
  if (run.ended) return 0xFF;
  if (size != 1) {
    fault(uc, run, "IN of " + std::to_string(size) + " bytes from port " + std::to_string(port));
    return 0xFFFFFFFF;
  }
  uint8_t value = 0xFF;
  after_service(uc, run, run.model.in(uint16_t(port), value));
  return value;
}

void on_out(uc_engine* uc, uint32_t port, int size, uint32_t value, void* user) {
  Run& run = run_of(user);
  if (run.ended) return;
  if (size != 1)
    return fault(uc, run,
                 "OUT of " + std::to_string(size) + " bytes to port " + std::to_string(port));
  after_service(uc, run, run.model.out(uint16_t(port), uint8_t(value)));
}

bool on_bad_memory(uc_engine* uc, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
  char text[96];
  std::snprintf(text, sizeof text, "memory access of %d bytes at %06llX, outside the megabyte, at ",
                size, static_cast<unsigned long long>(address));
  fault(uc, run_of(user), text + where(uc));
  return false;
}

// Any access that is neither in the program segment nor in video memory: a
// wrong segment, or an offset past 64 KB that a real processor refuses.
void on_stray_access(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t,
                     void* user) {
  const char* kind = type == UC_MEM_WRITE ? "write" : "read";
  char text[112];
  std::snprintf(text, sizeof text,
                "%s of %d bytes at %05llX, outside the program segment and video memory, at ", kind,
                size, static_cast<unsigned long long>(address));
  fault(uc, run_of(user), text + where(uc));
}

bool on_bad_instruction(uc_engine* uc, void* user) {
  fault(uc, run_of(user), "invalid instruction at " + where(uc));
  return false;
}

// Every block: the budget, and code only ever runs in the program segment.
void on_block(uc_engine* uc, uint64_t address, uint32_t, void* user) {
  Run& run = run_of(user);
  const uint64_t segment = uint64_t(pc::kProgramSegment) * 16;
  if (address < segment || address >= segment + 0x10000)
    return fault(uc, run, "code outside the program segment, at " + where(uc));
  if (--run.budget >= 0) return;
  if (!run.ended) run.model.last_error = "no end within the block budget, at " + where(uc);
  finish(uc, run, RunEnd::over_budget);
}

// Owns the engine for the length of a run.
struct Engine {
  uc_engine* uc = nullptr;
  ~Engine() {
    if (uc) uc_close(uc);
  }
};

RunEnd refuse(pc::PcModel& model, const std::string& what) {
  model.last_error = what;
  std::fprintf(stderr, "dos_emu: %s\n", what.c_str());
  return RunEnd::fault;
}

}  // namespace

// ---- The run -------------------------------------------------------------

RunEnd run_dos(pc::PcModel& model, const std::vector<uint8_t>& exe, const std::string& tail,
               long block_budget) {
  MzHeader h{};
  std::string bad = parse_mz(exe, h);
  if (!bad.empty()) return refuse(model, bad);
  if (model.memory.size() < kMemoryBytes) return refuse(model, "the PC model has no megabyte");
  try {
    model.load(std::vector<uint8_t>(exe.begin() + h.header_bytes, exe.begin() + h.load_bytes),
               tail);
  } catch (const std::exception& e) {
    return refuse(model, std::string("cannot load the executable: ") + e.what());
  }

  Engine e;
  uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &e.uc);
  if (err != UC_ERR_OK) return refuse(model, std::string("unicorn: ") + uc_strerror(err));
  err = uc_mem_map_ptr(e.uc, 0, kMemoryBytes, UC_PROT_ALL, model.memory.data());
  if (err != UC_ERR_OK) return refuse(model, std::string("unicorn: ") + uc_strerror(err));

  Run run{model, false, RunEnd::fault, block_budget, 0};
  uc_hook hooks[9];
  uc_hook_add(e.uc, &hooks[0], UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), &run, 1, 0);
  uc_hook_add(e.uc, &hooks[1], UC_HOOK_INSN, reinterpret_cast<void*>(on_in), &run, 1, 0,
              UC_X86_INS_IN);
  uc_hook_add(e.uc, &hooks[2], UC_HOOK_INSN, reinterpret_cast<void*>(on_out), &run, 1, 0,
              UC_X86_INS_OUT);
  uc_hook_add(e.uc, &hooks[3], UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(on_bad_memory), &run, 1,
              0);
  uc_hook_add(e.uc, &hooks[4], UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(on_bad_instruction),
              &run, 1, 0);
  uc_hook_add(e.uc, &hooks[5], UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), &run, 1, 0);
  const uint32_t segment = uint32_t(pc::kProgramSegment) * 16;
  const uint64_t stray[3][2] = {
      {0, segment - 1}, {segment + 0x10000, 0xAFFFF}, {0xC0000, kMemoryBytes - 1}};
  for (int i = 0; i < 3; ++i)
    uc_hook_add(e.uc, &hooks[6 + i], UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                reinterpret_cast<void*>(on_stray_access), &run, stray[i][0], stray[i][1]);

  // DOS's load: the image 16 paragraphs above the prefix, CS and SS from the
  // header relative to it, DS and ES on the prefix.
  const uint16_t load = pc::kProgramSegment + 0x10;
  const uint16_t cs = uint16_t(load + h.cs), ss = uint16_t(load + h.ss);
  put16(e.uc, UC_X86_REG_CS, cs);
  put16(e.uc, UC_X86_REG_SS, ss);
  put16(e.uc, UC_X86_REG_DS, pc::kProgramSegment);
  put16(e.uc, UC_X86_REG_ES, pc::kProgramSegment);
  uint32_t esp = h.sp;
  uc_reg_write(e.uc, UC_X86_REG_ESP, &esp);

  err = uc_emu_start(e.uc, uint64_t(cs) * 16 + h.ip, 0xFFFFFFFF, 0, 0);
  if (!run.ended) {
    model.last_error = err != UC_ERR_OK
                           ? std::string("unicorn: ") + uc_strerror(err) + " at " + where(e.uc)
                           : "the program stopped without an end at " + where(e.uc);
    run.ended = true;
    run.end = RunEnd::fault;
  }
  if (run.end == RunEnd::fault || run.end == RunEnd::over_budget)
    std::fprintf(stderr, "dos_emu: %s\n", model.last_error.c_str());
  return run.end;
}

}  // namespace emu
