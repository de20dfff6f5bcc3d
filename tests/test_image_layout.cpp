// The layout of the image: every region at its offset, the variables with
// their values at load, the length fields, and the records right behind the
// code, checked in the DOS viewer, in a packed image and in a packed EXE.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tools/docpack/pack.h"
#include "../viewer/image.h"
#include "scenario.h"

namespace {

namespace fs = std::filesystem;

// BUILD_DIR comes from the build as a compile-time macro. The last test needs it to find
// bin/docpack and run the real command.
const std::string kBuild = BUILD_DIR;

using scenario::read_bytes;

// The bytes of one segment as a file holds them: offset X at position X - base.
struct SegmentView {
  const char* what;            // where the bytes come from
  std::vector<uint8_t> bytes;  // the file
  uint32_t base;               // segment offset of the file's first byte
  // Bounds are checked: an offset past the end throws, and one below base wraps around in uint32_t
  // to a huge index, which throws too.
  uint8_t at(uint32_t offset) const { return bytes.at(offset - base); }
  // Low byte first, as the 8086 stores words: bytes 34 12 read as 0x1234.
  uint16_t word(uint32_t offset) const { return at(offset) | (at(offset + 1) << 8); }
  // Unlike at(), this checks no bounds, so the caller must keep offset to offset + n inside the
  // file.
  std::string text(uint32_t offset, size_t n) const {
    return {bytes.begin() + (offset - base), bytes.begin() + (offset - base + n)};
  }
};

// Three short lines of 16, 1 and 9 bytes. With a length byte in front of each, their records take
// 17 + 2 + 10 = 29 bytes.
const std::vector<std::string> kLines = {"\t\t\t\t   January 1", " ", "last line"};

// The three views: the DOS viewer, an image packed in memory, a packed EXE.
std::vector<SegmentView> views() {
  // The order matters to the tests: all[0] is the viewer without a document, and everything from
  // all[1] on carries the records of kLines.
  std::vector<SegmentView> out;
  const std::vector<uint8_t>& bin = scenario::viewer_bin();
  out.push_back({"viewer.bin", bin, 0x100});
  docpack::Image im = docpack::build_image(bin, kLines, {}, "DOC01.TXT");
  out.push_back({"image", im.bytes, 0x100});
  // The MZ header is 64 bytes long, so the byte for offset 0x100 stands at position 0x40, and the
  // base is 0x100 - 0x40 = 0xC0.
  out.push_back({"EXE", docpack::make_mz(im), 0xC0});
  return out;
}

class ImageLayout : public ::testing::Test {
 protected:
  void SetUp() override { all = views(); }
  std::vector<SegmentView> all;
};

// ---- Regions ------------------------------------------------------------

TEST_F(ImageLayout, EntryJumpLeadsOverTheFixedPartToTheCode) {
  for (const SegmentView& v : all) {
    SCOPED_TRACE(v.what);
    EXPECT_EQ(v.at(0x100), 0xE9);
    // 0xE9 is a near jump whose 16-bit distance counts from the instruction behind it, at 0x103.
    // The word must therefore be 0x5D7 - 0x103 = 0x4D4.
    EXPECT_EQ(0x103 + v.word(0x101), 0x5D7);
  }
}

TEST_F(ImageLayout, HeaderDefaults) {
  const SegmentView& v = all[0];
  EXPECT_EQ(v.word(0x103), 0);  // the viewer alone carries no document
  const std::vector<uint8_t> settings = {0x1F, 0x4E, 0x20, 0xE0, 0x50, 0xE1, 0x07, 0xE2};
  // Eight bytes, 0x105 to 0x10C: the normal and status attributes, then three pairs of attribute
  // and marker byte. These are the defaults that docpack's options replace.
  for (size_t i = 0; i < settings.size(); ++i) EXPECT_EQ(v.at(0x105 + i), settings[i]) << i;
  EXPECT_EQ(v.text(0x11F, 9), "DOC01.TXT");
  EXPECT_EQ(v.at(0x128), 0);
  EXPECT_EQ(all[1].word(0x103), kLines.size());
}

TEST_F(ImageLayout, HelpBoxIsSixteenFramedLinesEndedByCrLf) {
  for (const SegmentView& v : all) {
    SCOPED_TRACE(v.what);
    for (int line = 0; line < 16; ++line) {
      const uint32_t at = 0x12A + 41 * line;
      EXPECT_EQ(v.text(at + 39, 2), "\r\n") << "line " << line;
    }
    EXPECT_EQ(v.at(0x12A), 0xDA);
    EXPECT_EQ(v.at(0x12A + 38), 0xBF);
    EXPECT_EQ(v.at(0x12A + 41 * 15), 0xC0);
    EXPECT_EQ(v.at(0x12A + 41 * 15 + 38), 0xD9);
    EXPECT_EQ(0x12A + 16 * 41, 0x3BA);
  }
}

TEST_F(ImageLayout, HelpBoxLinesHoldTheirTextBetweenTheFrames) {
  const std::string h13(13, '\xC4'), h11(11, '\xC4'), h37(37, '\xC4');
  // A hex escape takes in every hex digit that follows it. Here each one is followed by a blank or
  // a closing quote, so it stays one byte; keep that when editing a line.
  const std::vector<std::string> lines = {
      "\xDA" + h13 + " ESC: Return " + h11 + "\xBF",
      "\xB3    Help for Today's Parchmentiary   \xB3",
      "\xC3" + h37 + "\xB4",
      "\xB3 F1    :  Help       (This Screen )  \xB3",
      "\xB3 F2    :  Other Chapters             \xB3",
      "\xB3 F3-F6 :  Not Used                   \xB3",
      "\xB3 F, F7 :  Find String                \xB3",
      "\xB3 R, F8 :  Repeat Find                \xB3",
      "\xB3 PgUp  :  Up a Screen                \xB3",
      "\xB3 PgDn  :  Down a Screen              \xB3",
      "\xB3 UpKey :  Up a Line                  \xB3",
      "\xB3 DnKey :  Down a Line                \xB3",
      "\xB3 Alt-F :  Send Scriptures to Disk    \xB3",
      "\xB3 Alt-H :  Send Scriptures to Printer \xB3",
      "\xB3 (0-9) :  Jump to Page #             \xB3",
      "\xC0" + h37 + "\xD9",
  };
  ASSERT_EQ(lines.size(), 16u);
  for (const SegmentView& v : all) {
    SCOPED_TRACE(v.what);
    for (size_t line = 0; line < lines.size(); ++line) {
      // Checks the expected table itself first, so a miscounted blank in it shows up as such and
      // not as a wrong image.
      ASSERT_EQ(lines[line].size(), 39u) << "line " << line;
      EXPECT_EQ(v.text(0x12A + 41 * line, 41), lines[line] + "\r\n") << "line " << line;
    }
  }
}

TEST_F(ImageLayout, VariablesHoldTheirValuesAtLoad) {
  struct Var {
    uint32_t offset;  // where it lies
    int width;        // 1 or 2 bytes
    uint16_t value;   // at load
  };
  // The entries leave no gap from 0x3BA to 0x3E8: the 2-byte variable at 0x3BD, for example, is
  // followed by the one at 0x3BF. The 12 characters of the find field fill 0x3E9 to 0x3F4, and the
  // entries go on at 0x3F5.
  const std::vector<Var> vars = {
      {0x3BA, 1, 0},    {0x3BB, 1, 1},    {0x3BC, 1, 1},    {0x3BD, 2, 0},    {0x3BF, 1, 0},
      {0x3C0, 1, 0},    {0x3C1, 2, 0},    {0x3C3, 1, 1},    {0x3C4, 1, 0},    {0x3C5, 1, 0x0D},
      {0x3C6, 1, 0x0A}, {0x3C7, 2, 0},    {0x3C9, 2, 0},    {0x3CB, 2, 24},   {0x3CD, 2, 0},
      {0x3CF, 1, 0x07}, {0x3D0, 2, 1},    {0x3D2, 1, 0x0C}, {0x3D3, 1, 0x0C}, {0x3D4, 2, 0},
      {0x3D6, 1, 3},    {0x3D7, 1, 0},    {0x3D8, 1, 0},    {0x3D9, 1, 0},    {0x3DA, 1, 0},
      {0x3DB, 1, 0x30}, {0x3DC, 1, 0x39}, {0x3DD, 1, 1},    {0x3DE, 1, 0},    {0x3DF, 1, 0},
      {0x3E0, 2, 0},    {0x3E2, 2, 0},    {0x3E4, 2, 0},    {0x3E6, 1, 0},    {0x3E7, 1, 12},
      {0x3E8, 1, 0},    {0x3F5, 1, 0x20}, {0x3F6, 1, 0x80}, {0x3F7, 1, 0},    {0x3F8, 1, 0},
      {0x3F9, 1, 0},    {0x3FA, 1, 0},    {0x3FB, 1, 0},    {0x3FC, 1, 0},    {0x3FD, 1, 0},
  };
  for (const SegmentView& v : all) {
    SCOPED_TRACE(v.what);
    for (const Var& var : vars)
      EXPECT_EQ(var.width == 2 ? v.word(var.offset) : v.at(var.offset), var.value)
          << "offset 0x" << std::hex << var.offset;
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(v.at(0x3E9 + i), 0) << "find field char " << i;
  }
}

TEST_F(ImageLayout, EveryTextAtItsOffsetWithItsLengthFields) {
  // Each text byte for byte at its offset; the length fields behind three of them.
  struct Text {
    uint32_t offset;   // where it begins
    std::string text;  // all its bytes
  };
  // Each offset follows from the one before: the banner ends at 0x529, the pause text starts at
  // 0x52B behind the length word, the page prompt at 0x57A, and the status text at 0x586 behind
  // the length byte.
  const uint32_t banner_end = 0x49A + 143;
  const uint32_t pause_text = banner_end + 2;
  const uint32_t page_prompt = pause_text + 79;
  const uint32_t status_text = page_prompt + 11 + 1;
  const std::vector<Text> texts = {
      {0x406, "Printer ready? <y/n>: "},
      {0x41C, "This will \"Clone\" a Text Copy of the file.  Do you wish to continue?"},
      {0x460, "DOS Write Error.\r\n"},
      {0x472, " Find:" + std::string(14, ' ')},
      {0x486, "Unknown Parameter."},
      {0x49A,
       "\r\nCom File generated by QUILLET  V1.76. Syntax:  ComFile [/s/c/p/h]   where /s=use std "
       "output,/c=wait for retrace,/p=pause mode,/h:hard copy.\r\n"},
      {pause_text, " Press Any Key to Continue" + std::string(41, ' ') + "ESC to Quit "},
      {page_prompt, " Page:     "},
      {status_text,
       " ESC:Exit   F1:Help   F/R:Find/Repeat   #:Page   Home   End   PgUp  \x18\x19  PgDn   "},
  };
  // Guards the expected texts against typing slips before they are compared with the image.
  const std::vector<size_t> sizes = {22, 68, 18, 20, 18, 143, 79, 11, 79};
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(texts[i].text.size(), sizes[i]) << i;
  for (const SegmentView& v : all) {
    SCOPED_TRACE(v.what);
    for (const Text& t : texts)
      EXPECT_EQ(v.text(t.offset, t.text.size()), t.text) << "offset 0x" << std::hex << t.offset;
    EXPECT_EQ(v.word(0x498), 18);
    EXPECT_EQ(v.text(banner_end - 2, 2), "\r\n");
    EXPECT_EQ(v.word(banner_end), 143);
    EXPECT_EQ(v.at(page_prompt + 11), 11);
    EXPECT_EQ(v.text(status_text + 79, 2), "  ");  // the two blanks in front of the code
    // Text and blanks must end exactly at 0x5D7, the target of the entry jump: 0x586 + 79 + 2.
    EXPECT_EQ(status_text + 79 + 2, 0x5D7u);
  }
}

// ---- Records ------------------------------------------------------------

TEST_F(ImageLayout, RecordsStartRightBehindTheCodeAndEndTheFile) {
  const size_t code_end = 0x100 + all[0].bytes.size();
  // Starts at 1 because the viewer alone has no records behind its code.
  for (size_t i = 1; i < all.size(); ++i) {
    const SegmentView& v = all[i];
    SCOPED_TRACE(v.what);
    uint32_t p = static_cast<uint32_t>(code_end);
    for (const std::string& line : kLines) {
      EXPECT_EQ(v.at(p), line.size());
      EXPECT_EQ(v.text(p + 1, line.size()), line);
      // Steps over the length byte and the text. Behind the last record p must be the end of the
      // file, so nothing may follow the records.
      p += 1 + line.size();
    }
    EXPECT_EQ(p - v.base, v.bytes.size());
  }
  // The views keep only the bytes, so the image is built once more to see the records_offset it
  // reports.
  docpack::Image im = docpack::build_image(all[0].bytes, kLines, {}, "DOC01.TXT");
  EXPECT_EQ(im.records_offset, code_end);
}

TEST_F(ImageLayout, PackedExeLaysTheSegmentOutAtPositionMinus0xC0) {
  // The command's own output: the same bytes at the same places.
  const fs::path dir = fs::temp_directory_path() / ("layout-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    // The inner block closes the stream, so the whole document is on disk before docpack reads it.
    std::ofstream doc(dir / "doc.txt", std::ios::binary);
    for (const std::string& line : kLines) doc << line << "\r\n";
  }
  // NAME must be DOC01: docpack derives the copy name DOC01.TXT from it, the same name views()
  // passes to build_image. With another NAME the files would differ in the header.
  std::string command = "'" + kBuild + "/bin/docpack' '" + (dir / "doc.txt").string() +
                        "' DOC01 -o '" + dir.string() + "'";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<uint8_t> exe = read_bytes(dir / "DOC01.EXE");
  fs::remove_all(dir);
  EXPECT_EQ(exe, all[2].bytes);
}

}  // namespace
