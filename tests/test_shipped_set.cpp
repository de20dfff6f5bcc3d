// The shipped set, DOC01 to DOC31, as built: the records of every build end
// exactly with its image, the builds differ only where their day does, and
// every document keeps the shape of a day's reading.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../platform/native/image_slot.h"
#include "../tools/docpack/pack.h"
#include "../viewer/image.h"
#include "scenario.h"

namespace {

namespace fs = std::filesystem;

// Collects the image of each of the 31 days twice, cut from the DOS EXE and copied from the slot
// in the native program, and holds them to the same rules on records, fixed bytes, text and
// reading order. The fixture loads the images before each of its tests, and records_of splits an
// image's tail into lines for the tests that read text. The last test starts from the generated
// text files instead, breaks one rule at a time and runs the generator's check as a child process.
// All input lies under the build directory, so the documents, programs and generator must be built
// first.
const std::string kBuild = BUILD_DIR;

using scenario::read_bytes;
using scenario::read_text;

// Days are padded to two digits, as in DOC07 and DOC31; the title test relies on this when it
// reads two characters behind "DOC".
std::string day_name(int day) { return (day < 10 ? "DOC0" : "DOC") + std::to_string(day); }

// One build's image (from offset 0x100) and where its records begin.
struct BuildImage {
  std::string what;            // the file it came from
  std::vector<uint8_t> bytes;  // the image
  uint16_t records_offset;     // the first record's offset in the segment
};

// The image of every build, EXE and native; a missing build has no bytes.
std::vector<BuildImage> shipped_images() {
  std::vector<BuildImage> out;
  // The records follow the viewer's code directly, so for an EXE their offset is computed from
  // this size. A native build carries its own offset in the slot, and a later test compares the
  // two.
  const size_t code = scenario::viewer_bin().size();
  for (int day = 1; day <= 31; ++day) {
    const fs::path exe_path = kBuild + "/dos/" + day_name(day) + ".EXE";
    std::vector<uint8_t> exe = read_bytes(exe_path);
    // The image begins 64 bytes into the EXE. A shorter or missing file still gets an entry, with
    // no bytes, so that the records test can name it instead of passing over it.
    if (exe.size() > 64)
      out.push_back(
          {exe_path.string(), {exe.begin() + 64, exe.end()}, static_cast<uint16_t>(0x100 + code)});
    else
      out.push_back({exe_path.string(), {}, 0});
    const fs::path native_path = kBuild + "/bin/" + day_name(day);
    std::vector<uint8_t> elf = read_bytes(native_path);
    if (elf.empty()) {
      out.push_back({native_path.string(), {}, 0});
      continue;
    }
    docpack::SlotPlace place = docpack::find_image_slot(elf);
    native::ImageSlot slot;
    // The slot can lie at any offset in the file, so it is copied into an aligned object before
    // its fields are read.
    std::memcpy(&slot, elf.data() + place.offset, sizeof slot);
    // The slot's array can be larger than the image, so only image_size bytes are taken, and never
    // more than the array holds.
    out.push_back({native_path.string(),
                   {slot.image, slot.image + std::min<size_t>(slot.image_size, sizeof slot.image)},
                   slot.records_offset});
  }
  return out;
}

// The lines of an image's records (lines_end: where the walk of line_count records ended).
std::vector<std::string> records_of(const BuildImage& b, size_t* walk_end) {
  // The line count is a 16-bit value at bytes 3 and 4, low byte first: 449 is stored as 0xC1,
  // 0x01.
  const uint16_t count = b.bytes[3] | (b.bytes[4] << 8);
  std::vector<std::string> lines;
  size_t p = b.records_offset - 0x100;
  // The walk stops at the count or at the end of the bytes, whichever comes first, so a count that
  // is too high gives fewer lines than it promises.
  for (int n = 0; n < count && p < b.bytes.size(); ++n) {
    const size_t length = b.bytes[p];
    // Both ends are clamped, so a record that runs past the image gives a cut line and no read out
    // of range. The position below still moves by the full length, which leaves walk_end beyond
    // the image size and lets the caller notice.
    lines.emplace_back(b.bytes.begin() + std::min(p + 1, b.bytes.size()),
                       b.bytes.begin() + std::min(p + 1 + length, b.bytes.size()));
    p += 1 + length;
  }
  *walk_end = p;
  return lines;
}

// GoogleTest builds a new fixture for each test, so the 62 programs are read again every time and
// no test sees another's changes.
class ShippedSet : public ::testing::Test {
 protected:
  void SetUp() override { images = shipped_images(); }
  std::vector<BuildImage> images;
};

// ---- Records ------------------------------------------------------------

TEST_F(ShippedSet, WalkingLineCountRecordsEndsExactlyAtTheEndOfEveryBuild) {
  for (const BuildImage& b : images) {
    SCOPED_TRACE(b.what);
    ASSERT_FALSE(b.bytes.empty()) << "missing build";
    size_t end = 0;
    std::vector<std::string> lines = records_of(b, &end);
    // A smaller end means bytes left over behind the last record; a larger one means that the last
    // record is cut off.
    EXPECT_EQ(end, b.bytes.size());
    EXPECT_GE(lines.size(), 279u);
    EXPECT_LE(lines.size(), 449u);
    // The image is loaded at 0x100 of a single 64 KB segment, so its end must leave kStackReserve
    // bytes free below 0xFFFE.
    EXPECT_LE(0x100 + b.bytes.size(), 0xFFFEu - docpack::kStackReserve);
  }
}

TEST_F(ShippedSet, Doc01HoldsExactly449Lines) {
  ASSERT_FALSE(images.empty());
  ASSERT_GT(images[0].bytes.size(), 5u);
  // The first entry is DOC01.EXE, since the list starts with day 1 and puts the EXE before the
  // native build.
  EXPECT_EQ(images[0].bytes[3] | (images[0].bytes[4] << 8), 449);
}

// ---- The image in front of the records -----------------------------------

TEST_F(ShippedSet, BuildsDifferOnlyInLineCountAndTheCopyNamesDigits) {
  const BuildImage& first = images[0];
  // Everything in front of the first record: the viewer's code and the header inside it.
  const size_t fixed = first.records_offset - 0x100;
  // DOC01's copy name, and its front equal to the DOS viewer apart from the header it fills.
  EXPECT_EQ(std::string(first.bytes.begin() + 0x1F, first.bytes.begin() + 0x29),
            std::string("DOC01.TXT\0", 10));
  for (const BuildImage& b : images) {
    SCOPED_TRACE(b.what);
    ASSERT_GE(b.bytes.size(), fixed);
    EXPECT_EQ(b.records_offset, first.records_offset);
    for (size_t i = 0; i < fixed; ++i) {
      // Bytes 3 and 4 are the line count. The copy name starts at 0x1F, and in "DOC01.TXT" the two
      // digits are its characters 3 and 4.
      const bool may_differ = i == 3 || i == 4 || i == 0x1F + 3 || i == 0x1F + 4;
      if (!may_differ)
        ASSERT_EQ(b.bytes[i], first.bytes[i]) << "offset 0x" << std::hex << 0x100 + i;
    }
    const std::string name(b.bytes.begin() + 0x1F, b.bytes.begin() + 0x28);
    // The name inside the image must match the file it came from: "DOC07" has to occur in the path
    // of day 7's build. This catches an image packed into the wrong day, which the comparison
    // above lets through.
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
    // The search runs from the end because the build directory's own path could contain "DOC" too.
    const int day = std::stoi(b.what.substr(b.what.rfind("DOC") + 3, 2));
    const std::string title = "\t\t\t\t   January " + std::to_string(day);
    // The second form drops one of the three blanks behind the tabs. With the length check below,
    // it can pass only for two-digit days: day 9 without the blank has 15 bytes, day 10 has 16.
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
        // Counting a flat 8 cells for a tab is exact because tabs stand only at the start of a
        // line, where each begins on a tab stop.
        cells += c == '\t' ? 8 : 1;
        ASSERT_TRUE(c == '\t' || c == 0 || (c >= 0x20 && c <= 0x7A))
            << "line " << n << " byte " << int(c);
        // The first byte that is not a tab must lie behind this one. A line of tabs alone passes,
        // as the search then returns npos.
        if (c == '\t') ASSERT_GT(s.find_first_not_of('\t'), i) << "a tab inside line " << n;
        if (c == 0) {
          ASSERT_EQ(i, 2u) << "line " << n;
          ++marks;
          if (marks == 1) EXPECT_EQ(n, 4u);
          // A mark line is 3 bytes, the book's name and 4 bytes of number, so "Ruth" gives 11 and
          // "Genesis" 14.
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

// The books in their order, each as its chapter-mark line names it, with its chapters.
struct CanonBook {
  const char* name;
  int chapters;
};
const CanonBook kCanon[] = {{"Genesis", 50}, {"Exodus", 40}, {"Lev.", 27},   {"Numbers", 36},
                            {"Deut.", 34},   {"Joshua", 24}, {"Judges", 21}, {"Ruth", 4}};

TEST_F(ShippedSet, ThePlanReadsTheBooksInOrderChapterAfterChapter) {
  // Every chapter mark of DOC01 to DOC31 in turn: the book's place in kCanon, the chapter.
  std::vector<std::pair<int, int>> read;
  for (const BuildImage& b : images) {
    // The native builds hold the same documents, so reading them as well would put each day's
    // chapters into the sequence twice.
    if (b.what.size() < 4 || b.what.compare(b.what.size() - 4, 4, ".EXE") != 0) continue;
    SCOPED_TRACE(b.what);
    size_t end = 0;
    for (const std::string& s : records_of(b, &end)) {
      if (s.size() < 11 || s[2] != '\0') continue;
      // In a 14-byte line, 7 characters from index 3 give "Genesis". The last four, "  17", give
      // 17, since stoi skips leading blanks. The length check above keeps this subtraction from
      // wrapping.
      const std::string name = s.substr(3, s.size() - 7);
      int book = 0;
      while (book < int(std::size(kCanon)) && name != kCanon[book].name) ++book;
      // This must stop the test, because the index is used on kCanon further down.
      ASSERT_LT(book, int(std::size(kCanon))) << "unknown book \"" << name << "\"";
      read.emplace_back(book, std::stoi(s.substr(s.size() - 4)));
    }
  }
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read.front(), std::make_pair(0, 17)) << "January 1 begins at Genesis 17";
  for (size_t i = 1; i < read.size(); ++i) {
    const auto [book, chapter] = read[i - 1];
    // Within a book the chapter goes up by one; after the last it starts again at 1 in the next
    // book, so Genesis 50 must be followed by Exodus 1. Behind Ruth 4 the expected book is 8,
    // which no mark can have, so the plan cannot run on past it.
    const auto next = chapter < kCanon[book].chapters ? std::make_pair(book, chapter + 1)
                                                      : std::make_pair(book + 1, 1);
    ASSERT_EQ(read[i], next) << "after " << kCanon[book].name << " " << chapter << " comes "
                             << kCanon[read[i].first].name << " " << read[i].second;
  }
}

// ---- The generator's checks ---------------------------------------------

// The lines of a generated document.
std::vector<std::string> document_lines(const std::string& name) {
  // A file that cannot be opened gives no lines, and the test asserts on that before it indexes
  // into them.
  std::ifstream in(kBuild + "/docs/" + name + ".txt", std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(ShippedGenerator, RefusesADocumentThatBreaksARuleNamingDayAndLine) {
  const std::vector<std::string> doc02 = document_lines("DOC02");
  const std::vector<std::string> doc01 = document_lines("DOC01");
  ASSERT_FALSE(doc02.empty() || doc01.empty()) << "no generated documents in " << kBuild << "/docs";
  auto last_mark = [](const std::vector<std::string>& l) {
    size_t n = l.size();
    // The test comes before the decrement, so the search covers index size - 1 down to 0 and ends
    // without using a wrapped index.
    while (n-- > 0)
      if (l[n].size() > 2 && l[n][2] == '\0') return n;
    return size_t(0);
  };
  struct Case {
    const char* what;
    int day;
    std::function<void(std::vector<std::string>&)> change;
    const char* message;  // "" when the document passes
  };
  const std::vector<Case> cases = {
      {"as generated", 2, [](auto&) {}, ""},
      {"as generated, the first day", 1, [](auto&) {}, ""},
      {"a line of 64 bytes", 2, [](auto& l) { l[6] = l[6] + std::string(64 - l[6].size(), 'x'); },
       "line 6: holds 64 bytes"},
      {"an empty line", 2, [](auto& l) { l[2] = ""; }, "line 2: holds 0 bytes"},
      {"a tab inside a line", 2, [](auto& l) { l[7] += "\t"; }, "line 7: a tab after"},
      {"a byte above 0x7A", 2, [](auto& l) { l[8] += "{"; }, "line 8: byte 123"},
      {"the byte 0xFF", 2, [](auto& l) { l[8] += "\xFF"; }, "line 8: byte 255"},
      {"a chapter mark elsewhere", 2, [](auto& l) { l[9] += std::string(1, '\0'); },
       "line 9: a chapter mark that is not the third byte"},
      {"the title of another day", 2, [](auto& l) { l[0] = "\t\t\t\t   January 3"; },
       "line 0: not the title line"},
      {"a title of three tabs", 2, [](auto& l) { l[0] = "\t\t\t   January 2"; }, "line 0"},
      {"no blank on line 2", 2, [](auto& l) { l[2] = "x"; }, "line 2: not a blank line"},
      {"one blank line at the end", 2, [](auto& l) { l.pop_back(); }, "two blank lines"},
      {"the first mark on line 5", 2, [](auto& l) { l.insert(l.begin() + 4, " "); },
       "line 4: the document does not start with a chapter mark"},
      {"no blank behind a mark", 2, [](auto& l) { l.erase(l.begin() + 5); },
       "line 5: no blank line behind the chapter mark"},
      {"a short chapter-mark line", 2, [](auto& l) { l[4] = std::string("\t \0Gen", 6) + "  17"; },
       "line 4: a chapter-mark line of 10"},
      {"a chapter mark without a number", 2,
       [](auto& l) { l[4] = std::string("\t \0Genesis", 10) + "    "; }, "line 4: a chapter-mark"},
      {"a blank line inside a chapter", 2, [](auto& l) { l[10] = " "; },
       "line 10: a blank line inside a chapter"},
      {"a line of neither kind", 2, [](auto& l) { l[7] = "\t   and so on"; },
       "line 7: neither a verse line nor"},
      {"two chapters", 2,
       [&](auto& l) {
         // The lines on both sides of the mark are overwritten too. Left blank, they would stand
         // inside the chapter before and break the rule on blank lines instead of the one on the
         // number of marks.
         const size_t m = last_mark(l);
         for (size_t n = m - 1; n <= m + 1; ++n) l[n] = "\t  more";
       },
       "2 chapter marks, not 3 to 5"},
      {"too many lines", 2, [](auto& l) { l.insert(l.begin() + 7, 120, l[7]); },
       "lines, not 279 to 449"},
      {"a first day of 448 lines", 1, [](auto& l) { l.erase(l.begin() + 7); },
       "holds 448 lines, not 449"},
  };
  // The process id keeps test processes that run at the same time from overwriting each other's
  // files.
  const fs::path file =
      fs::temp_directory_path() / ("shipgen-" + std::to_string(getpid()) + ".txt");
  const fs::path err = file.string() + ".err";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, so that one case's damage does not reach the next.
    std::vector<std::string> lines = c.day == 1 ? doc01 : doc02;
    c.change(lines);
    {
      // The inner block closes the stream, so the whole document is on disk before the generator
      // opens it.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      for (const std::string& line : lines) out << line << '\n';
    }
    const std::string command = "'" + kBuild + "/tools/shipped/shipgen' --check " +
                                std::to_string(c.day) + " '" + file.string() + "' 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    const std::string message = read_text(err);
    if (*c.message == 0) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << message;
    } else {
      // The exact code matters: a shell that cannot find the program returns 127, which must not
      // count as a refusal.
      EXPECT_EQ(WEXITSTATUS(status), 1);
      const std::string day = c.day == 1 ? "DOC01 (January 1)" : "DOC02 (January 2)";
      EXPECT_NE(message.find(day), std::string::npos) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
  fs::remove(file);
  fs::remove(err);
}

}  // namespace
