// Facts of the DOS link: viewer.bin begins with the image at load, its entry
// jump leads to the stub at 0x5D7 and the stub to the viewer, the records
// begin where the file ends, and the code leaves the records their room.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../viewer/image.h"
#include "scenario.h"

namespace {

const std::string kDosDir = std::string(BUILD_DIR) + "/dos";

using scenario::read_bytes;

// The symbols of the linked viewer, by name, from the ELF twin of viewer.bin.
std::map<std::string, uint32_t> symbols() {
  std::map<std::string, uint32_t> table;
  std::string command = "nm " + kDosDir + "/viewer.elf";
  FILE* nm = popen(command.c_str(), "r");
  if (!nm) return table;
  char line[512];
  while (std::fgets(line, sizeof line, nm)) {
    unsigned value;
    char type, name[400];
    if (std::sscanf(line, "%x %c %399s", &value, &type, name) == 3) table[name] = value;
  }
  pclose(nm);
  return table;
}

class DosBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    bin = read_bytes(kDosDir + "/viewer.bin");
    ASSERT_GT(bin.size(), sizeof(DocumentImage)) << kDosDir << "/viewer.bin is missing or short";
  }
  // The byte at an offset of the program segment.
  uint8_t at(uint32_t offset) const { return bin.at(offset - kImageOffset); }
  uint32_t code_end() const { return kImageOffset + uint32_t(bin.size()); }
  std::vector<uint8_t> bin;
};

TEST_F(DosBuild, BeginsWithTheImageAtLoad) {
  EXPECT_EQ(0, std::memcmp(bin.data(), &kImageAtLoad, sizeof(DocumentImage)));
}

TEST_F(DosBuild, EntryJumpLeadsThroughTheStubToTheViewer) {
  // E9 rel16 at 0x100 lands right behind the fixed part.
  ASSERT_EQ(at(0x100), 0xE9);
  EXPECT_EQ(0x103 + (at(0x101) | at(0x102) << 8), kCodeOffset);
  // The stub: one segment in DS, ES and SS, a clean ESP, forward strings,
  // then a 32-bit near call to the viewer.
  const uint8_t stub[] = {
      0x8C, 0xC8,              // mov ax, cs
      0x8E, 0xD8,              // mov ds, ax
      0x8E, 0xC0,              // mov es, ax
      0x8E, 0xD0,              // mov ss, ax
      0x66, 0x0F, 0xB7, 0xE4,  // movzx esp, sp
      0xFC,                    // cld
      0x66, 0xE8,              // call rel32
  };
  for (size_t i = 0; i < sizeof stub; ++i)
    EXPECT_EQ(at(kCodeOffset + i), stub[i]) << "stub byte " << i;
  const uint32_t after_call = kCodeOffset + sizeof stub + 4;
  uint32_t rel = 0;
  for (int i = 3; i >= 0; --i) rel = rel << 8 | at(kCodeOffset + sizeof stub + i);
  auto table = symbols();
  ASSERT_TRUE(table.count("_ZN6viewer11viewer_mainEv")) << "viewer.elf has no viewer_main";
  EXPECT_EQ(uint32_t(after_call + rel), table["_ZN6viewer11viewer_mainEv"]);
  EXPECT_EQ(table["dos_entry"], kCodeOffset);
}

TEST_F(DosBuild, RecordsBeginWhereTheFileEnds) {
  // records_offset() is the end-of-code symbol, and nothing of the link lies behind it.
  auto table = symbols();
  ASSERT_TRUE(table.count("dos_code_end"));
  EXPECT_EQ(table["dos_code_end"], code_end());
  EXPECT_EQ(table["dos_segment_start"], 0u);
}

TEST_F(DosBuild, CodeStaysUnder8KbLeavingTheRecords54Kb) {
  const uint32_t code = code_end() - kCodeOffset;
  EXPECT_LT(code, 8192u) << "the code region is " << code << " bytes";
  EXPECT_GE(kStackTop - code_end(), 54u * 1024) << "room for records";
}

// Every byte of code is a byte less for the document: the code region is
// held under 4 KB.
TEST_F(DosBuild, CodeStaysUnder4Kb) {
  const uint32_t code = code_end() - kCodeOffset;
  EXPECT_LT(code, 4096u) << "the code region is " << code << " bytes";
}

// The room for records that the build prints is what the packer accepts:
// records of exactly that many bytes pack, one byte more is refused.
TEST_F(DosBuild, TheRoomTheBuildPrintsIsWhatThePackerAccepts) {
  const std::string command = "cmake -DVIEWER_BIN=" + kDosDir + "/viewer.bin -P " +
                              std::string(SOURCE_DIR) + "/platform/dos/code_size.cmake 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_TRUE(p);
  std::string printed;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, p)) printed += chunk;
  pclose(p);
  unsigned room = 0;
  const size_t at = printed.find("room for records ");
  ASSERT_NE(at, std::string::npos) << printed;
  ASSERT_EQ(std::sscanf(printed.c_str() + at, "room for records %u bytes", &room), 1) << printed;
  // Lines of 128 bytes (129 with the length byte), the last one shorter.
  std::vector<std::string> lines(room / 129, std::string(128, 'a'));
  if (room % 129) lines.push_back(std::string(room % 129 - 1, 'a'));
  EXPECT_NO_THROW(docpack::build_image(bin, lines, {}, "TEST.TXT")) << room << " bytes";
  lines.push_back("");
  EXPECT_THROW(docpack::build_image(bin, lines, {}, "TEST.TXT"), docpack::PackError)
      << room + 1 << " bytes";
}

}  // namespace
