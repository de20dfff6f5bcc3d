// The native viewer: the document image in this executable's reserved slot,
// run on the PC model with the terminal as its screen, keyboard and mouse.
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <stdexcept>
#include <string>

#include "../platform/native/image_slot.h"
#include "../platform/native/native_run.h"
#include "../platform/pc/pc_model.h"
#include "command_tail.h"
#include "session.h"
#include "terminal_modes.h"

namespace {

// ---- The reserved slot ------------------------------------------------------------

constexpr native::ImageSlot empty_slot() {
  native::ImageSlot slot{};
  for (int i = 0; i < 16; ++i) slot.magic[i] = native::kImageSlotMagic[i];
  return slot;
}

}  // namespace

// The packer writes a document's image over this slot in the file; until then
// image_size is 0. Not const, so nothing is folded from its first contents.
__attribute__((section(".docimage"), used)) native::ImageSlot document_slot = empty_slot();

namespace {

// The command tail asks for the pages through standard output (/s): the
// slash is its second character and the letter its third.
bool pages_through_stdout(const std::string& tail) {
  return tail.size() >= 3 && tail[1] == '/' && tail[2] == 's';
}

std::string base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

// ---- The run ----------------------------------------------------------------------

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  std::string name = base_name(argc > 0 ? argv[0] : "viewer-native");

  const volatile native::ImageSlot& slot = document_slot;
  uint32_t size = slot.image_size;
  if (memcmp(document_slot.magic, native::kImageSlotMagic, sizeof document_slot.magic) != 0 ||
      size > sizeof document_slot.image) {
    fprintf(stderr, "%s: the document image in this file is damaged\n", name.c_str());
    return 1;
  }
  if (size == 0) {
    fprintf(stderr,
            "%s: this is the unpacked viewer template; pack a document into it with docpack\n",
            name.c_str());
    return 1;
  }
  uint16_t records = slot.records_offset;

  frontend::install_signal_handlers();
  frontend::Session session(name);
  std::string tail = frontend::command_tail(argc, argv);
  session.set_pages_through_stdout(pages_through_stdout(tail));
  pc::PcModel model(session.machine(), &session);
  try {
    model.load(document_slot.image, size, tail);
  } catch (const std::exception& e) {
    fprintf(stderr, "%s: the document image cannot be loaded: %s\n", name.c_str(), e.what());
    return 1;
  }
  session.attach(model);
  return session.finish(native::run_viewer(model, records));
}
