// The two viewer templates, carried inside the packer: the DOS viewer
// (viewer.bin) and the native viewer. The build passes
// their paths; the assembler copies their bytes in.
#include "templates.h"

#define DOCPACK_EMBED(symbol, file)        \
  asm(".section .rodata." #symbol          \
      ",\"a\"\n"                           \
      ".balign 16\n"                       \
      ".globl " #symbol "_start\n" #symbol \
      "_start:\n"                          \
      ".incbin \"" file                    \
      "\"\n"                               \
      ".globl " #symbol "_end\n" #symbol   \
      "_end:\n"                            \
      ".previous\n")

DOCPACK_EMBED(docpack_viewer_bin, DOCPACK_VIEWER_BIN);
DOCPACK_EMBED(docpack_viewer_native, DOCPACK_VIEWER_NATIVE);

extern "C" const uint8_t docpack_viewer_bin_start[];
extern "C" const uint8_t docpack_viewer_bin_end[];
extern "C" const uint8_t docpack_viewer_native_start[];
extern "C" const uint8_t docpack_viewer_native_end[];

namespace docpack {

std::vector<uint8_t> dos_template() { return {docpack_viewer_bin_start, docpack_viewer_bin_end}; }

std::vector<uint8_t> native_template() {
  return {docpack_viewer_native_start, docpack_viewer_native_end};
}

}  // namespace docpack
