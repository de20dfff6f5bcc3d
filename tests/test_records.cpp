// The line records: the walk from a line number to its record, a record's
// length, and a line with its tabs expanded into the scratch buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scenario.h"
#include "../platform/native/native_run.h"
#include "../viewer/viewer.h"

namespace {

// A loaded model with the core attached, and raw records written where the
// document's records begin (the walk never looks at line_count).
class Records : public ::testing::Test {
 protected:
  void load(const std::vector<std::string>& lines) {
    scenario::Scenario s;
    s.document = lines;
    image = scenario::image_of(s);
    model = std::make_unique<pc::PcModel>(pc::MachineConfig{});
    model->load(image.bytes, "");
    native::attach(*model, image.records_offset);
  }
  // Writes records of the given lengths (text bytes 'a'+i) from the first
  // record on; returns the offset of each record's length byte.
  std::vector<uint16_t> write_records(const std::vector<int>& lengths) {
    std::vector<uint16_t> at;
    uint16_t p = image.records_offset;
    for (size_t i = 0; i < lengths.size(); ++i) {
      at.push_back(p);
      seg()[p++] = uint8_t(lengths[i]);
      for (int k = 0; k < lengths[i]; ++k) seg()[p++] = uint8_t('a' + i);
    }
    at.push_back(p);
    return at;
  }
  uint8_t* seg() { return model->segment(pc::kProgramSegment); }
  std::string scratch(uint16_t n) {
    return std::string(reinterpret_cast<char*>(seg() + kScratchOffset), n);
  }

  docpack::Image image;
  std::unique_ptr<pc::PcModel> model;
};

TEST_F(Records, TheFirstLineIsTheRecordRightBehindTheCode) {
  load({"one", "two"});
  EXPECT_EQ(viewer::find_line_record(1), image.records_offset);
  // Line 1 reads no length byte: whatever stands there, the walk does not move.
  seg()[image.records_offset] = 0xFF;
  EXPECT_EQ(viewer::find_line_record(1), image.records_offset);
}

TEST_F(Records, TheWalkStepsOverEachRecordByItsLengthPlusOne) {
  load({"x"});
  const std::vector<int> lengths = {0, 254, 5, 0, 0, 1, 200, 3};
  std::vector<uint16_t> at = write_records(lengths);
  for (size_t n = 1; n <= lengths.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(viewer::find_line_record(uint16_t(n)), at[n - 1]);
    viewer::RecordText t = viewer::take_record_length(at[n - 1]);
    EXPECT_EQ(t.length, lengths[n - 1]);
    EXPECT_EQ(t.text, at[n - 1] + 1);
  }
}

TEST_F(Records, TheLastRecordEndsWithTheImage) {
  std::vector<std::string> lines = scenario::numbered_lines(449);
  lines[7] = "";
  lines[300] = std::string("\t \x00Gen   1", 10);
  load(lines);
  uint16_t last = viewer::find_line_record(449);
  viewer::RecordText t = viewer::take_record_length(last);
  EXPECT_EQ(t.length, lines[448].size());
  EXPECT_EQ(size_t(t.text + t.length), kImageOffset + image.bytes.size());
}

// ---- Tab expansion ----------------------------------------------------------------

TEST_F(Records, ExpandTabsWritesEightBlanksPerTabAndLeavesTheRestOfTheBuffer) {
  struct Expansion {
    const char* what;
    std::string text;
    std::string expanded;
  };
  const std::string b8(8, ' ');
  const std::vector<Expansion> cases = {
      {"tab, A, tab: no tab stops", "\tA\t", b8 + "A" + b8},
      {"sixteen tabs fill the buffer", std::string(16, '\t'), std::string(128, ' ')},
      {"a title line of 16 bytes", "\t\t\t\t  January 17", b8 + b8 + b8 + b8 + "  January 17"},
      {"markers, 0x00 and 0xFF are copied", std::string("\xE0\x00\xFF\xE2", 4),
       std::string("\xE0\x00\xFF\xE2", 4)},
      {"an empty line writes nothing", "", ""},
  };
  load({"x"});
  for (const Expansion& c : cases) {
    SCOPED_TRACE(c.what);
    memset(seg() + kScratchOffset, 0xAA, kScratchSize);
    uint16_t text = 0x8000;
    memcpy(seg() + text, c.text.data(), c.text.size());
    viewer::ExpandedLine e = viewer::expand_tabs(text, uint16_t(c.text.size()));
    EXPECT_EQ(e.length, c.expanded.size());
    EXPECT_EQ(e.next, text + c.text.size());
    EXPECT_EQ(scratch(e.length), c.expanded);
    EXPECT_EQ(scratch(kScratchSize).substr(e.length), std::string(kScratchSize - e.length, '\xAA'));
  }
}

}  // namespace
