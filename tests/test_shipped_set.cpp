// The shipped set, DOC01 to DOC31, as built: the records of every build end
// exactly with its image, the builds differ only where their day does, and
// every document keeps the shape of a day's reading.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/native/image_slot.h"
#include "../tools/docpack/pack.h"
#include "../viewer/image.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuild = BUILD_DIR;

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string day_name(int day) { return (day < 10 ? "DOC0" : "DOC") + std::to_string(day); }

// One build's image (from offset 0x100) and where its records begin.
struct BuildImage {
  std::string what;            // the file it came from
  std::vector<uint8_t> bytes;  // the image
  uint16_t records_offset;     // the first record's offset in the segment
};

// The image of every build present: EXEs always, native builds when built.
std::vector<BuildImage> shipped_images() {
  std::vector<BuildImage> out;
  const size_t code = read_bytes(kBuild + "/dos/viewer.bin").size();
  for (int day = 1; day <= 31; ++day) {
    const fs::path exe_path = kBuild + "/dos/" + day_name(day) + ".EXE";
    std::vector<uint8_t> exe = read_bytes(exe_path);
    if (exe.size() > 64)
      out.push_back(
          {exe_path.string(), {exe.begin() + 64, exe.end()}, static_cast<uint16_t>(0x100 + code)});
    else
      out.push_back({exe_path.string(), {}, 0});
    const fs::path native_path = kBuild + "/bin/" + day_name(day);
    if (!fs::exists(native_path)) continue;
    std::vector<uint8_t> elf = read_bytes(native_path);
    docpack::SlotPlace place = docpack::find_image_slot(elf);
    native::ImageSlot slot;
    std::memcpy(&slot, elf.data() + place.offset, sizeof slot);
    out.push_back({native_path.string(),
                   {slot.image, slot.image + std::min<size_t>(slot.image_size, sizeof slot.image)},
                   slot.records_offset});
  }
  return out;
}

// The lines of an image's records (lines_end: where the walk of line_count records ended).
std::vector<std::string> records_of(const BuildImage& b, size_t* walk_end) {
  const uint16_t count = b.bytes[3] | (b.bytes[4] << 8);
  std::vector<std::string> lines;
  size_t p = b.records_offset - 0x100;
  for (int n = 0; n < count && p < b.bytes.size(); ++n) {
    const size_t length = b.bytes[p];
    lines.emplace_back(b.bytes.begin() + std::min(p + 1, b.bytes.size()),
                       b.bytes.begin() + std::min(p + 1 + length, b.bytes.size()));
    p += 1 + length;
  }
  *walk_end = p;
  return lines;
}

class ShippedSet : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBuild + "/dos/viewer.bin")) GTEST_SKIP() << "no DOS viewer in this build";
    images = shipped_images();
  }
  std::vector<BuildImage> images;
};

// ---- Records ------------------------------------------------------------

TEST_F(ShippedSet, WalkingLineCountRecordsEndsExactlyAtTheEndOfEveryBuild) {
  for (const BuildImage& b : images) {
    SCOPED_TRACE(b.what);
    ASSERT_FALSE(b.bytes.empty()) << "missing build";
    size_t end = 0;
    std::vector<std::string> lines = records_of(b, &end);
    EXPECT_EQ(end, b.bytes.size());
    EXPECT_GE(lines.size(), 279u);
    EXPECT_LE(lines.size(), 449u);
    EXPECT_LE(0x100 + b.bytes.size(), 0xFFFEu - docpack::kStackReserve);
  }
}

TEST_F(ShippedSet, Doc01HoldsExactly449Lines) {
  ASSERT_FALSE(images.empty());
  ASSERT_GT(images[0].bytes.size(), 5u);
  EXPECT_EQ(images[0].bytes[3] | (images[0].bytes[4] << 8), 449);
}

// ---- The image in front of the records -----------------------------------

TEST_F(ShippedSet, BuildsDifferOnlyInLineCountAndTheCopyNamesDigits) {
  const BuildImage& first = images[0];
  const size_t fixed = first.records_offset - 0x100;
  // DOC01's copy name, and its front equal to the DOS viewer apart from the header it fills.
  EXPECT_EQ(std::string(first.bytes.begin() + 0x1F, first.bytes.begin() + 0x29),
            std::string("DOC01.TXT\0", 10));
  for (const BuildImage& b : images) {
    SCOPED_TRACE(b.what);
    ASSERT_GE(b.bytes.size(), fixed);
    EXPECT_EQ(b.records_offset, first.records_offset);
    for (size_t i = 0; i < fixed; ++i) {
      const bool may_differ = i == 3 || i == 4 || i == 0x1F + 3 || i == 0x1F + 4;
      if (!may_differ)
        ASSERT_EQ(b.bytes[i], first.bytes[i]) << "offset 0x" << std::hex << 0x100 + i;
    }
    const std::string name(b.bytes.begin() + 0x1F, b.bytes.begin() + 0x28);
    EXPECT_NE(b.what.find(name.substr(0, 5)), std::string::npos) << name;
  }
}

// ---- The documents ------------------------------------------------------

TEST_F(ShippedSet, EveryDocumentHasTheShapeOfADaysReading) {
  for (const BuildImage& b : images) {
    SCOPED_TRACE(b.what);
    size_t end = 0;
    const std::vector<std::string> lines = records_of(b, &end);
    ASSERT_GE(lines.size(), 8u);
    const int day = std::stoi(b.what.substr(b.what.rfind("DOC") + 3, 2));
    const std::string title = "\t\t\t\t   January " + std::to_string(day);
    EXPECT_TRUE(lines[0] == title || lines[0] == title.substr(0, 4) + title.substr(5)) << lines[0];
    EXPECT_TRUE(lines[0].size() == 16 || lines[0].size() == 17);
    for (int n : {1, 2, 3}) EXPECT_EQ(lines[n], " ");
    EXPECT_EQ(lines[lines.size() - 1], " ");
    EXPECT_EQ(lines[lines.size() - 2], " ");
    int marks = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
      const std::string& s = lines[n];
      ASSERT_GE(s.size(), 1u) << "line " << n;
      ASSERT_LE(s.size(), 63u) << "line " << n;
      size_t cells = 0;
      for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        cells += c == '\t' ? 8 : 1;
        ASSERT_TRUE(c == '\t' || c == 0 || (c >= 0x20 && c <= 0x7A))
            << "line " << n << " byte " << int(c);
        if (c == '\t') ASSERT_GT(s.find_first_not_of('\t'), i) << "a tab inside line " << n;
        if (c == 0) {
          ASSERT_EQ(i, 2u) << "line " << n;
          ++marks;
          if (marks == 1) EXPECT_EQ(n, 4u);
          EXPECT_TRUE(s.size() >= 11 && s.size() <= 14) << "line " << n;
          EXPECT_EQ(lines[n + 1], " ") << "line " << n + 1;
        }
      }
      ASSERT_LE(cells, 70u) << "line " << n;
    }
    EXPECT_GE(marks, 3);
    EXPECT_LE(marks, 5);
  }
}

}  // namespace
