// The packer: a text document and the prebuilt viewer become the builds.
//
// A document is a text file, one record per line (LF or CR LF ends a line; a
// last line without an end still counts; every other byte stands for
// itself). The image is the viewer's fixed part and code (viewer.bin, the DOS
// link from offset 0x100 to the end of the code) with the header filled in,
// followed by the records. The same image goes into the MZ executable and
// into the reserved segment of the native viewer.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "../../viewer/image.h"

namespace docpack {

// Room kept free for the stack, below its top at 0xFFFE: the records end at
// or before 0xFFFE - kStackReserve, so no push ever lands on a record.
inline constexpr uint16_t kStackReserve = 0x400;
// Bytes of the MZ file header in front of the image.
inline constexpr uint16_t kMzHeaderSize = 64;

// A refusal: one line naming the file, the line where there is one, and the limit.
struct PackError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The header settings; each starts as the image at load holds it.
struct HeaderOptions {
  uint8_t normal_attr = kImageAtLoad.header.normal_attr;
  uint8_t status_attr = kImageAtLoad.header.status_attr;
  uint8_t marker_attr[3] = {kImageAtLoad.header.colour_markers[0].attr,
                            kImageAtLoad.header.colour_markers[1].attr,
                            kImageAtLoad.header.colour_markers[2].attr};
  uint8_t marker_byte[3] = {kImageAtLoad.header.colour_markers[0].marker,
                            kImageAtLoad.header.colour_markers[1].marker,
                            kImageAtLoad.header.colour_markers[2].marker};
  std::string copy_name;  // empty: NAME.TXT
};

struct Image {
  std::vector<uint8_t> bytes;  // the image from offset 0x100 to its last record
  uint16_t records_offset;     // offset of the first record in the segment
};

// Splits a document's bytes into its lines.
std::vector<std::string> split_lines(const std::string& bytes);

// Reads a document piece by piece as its bytes arrive, and refuses it at the
// first limit of the image that it passes: one line too many, a line too long
// before its end is seen, records past the room below the stack. So it holds
// no more than the room of one segment and the piece under way, whatever the
// document's size.
class DocumentReader {
 public:
  // For an image whose viewer code (viewer.bin) is viewer_size bytes.
  explicit DocumentReader(size_t viewer_size);
  // Takes the next bytes; throws PackError at the first limit passed.
  void add(std::string_view bytes);
  // The document's lines, once all its bytes came; throws PackError when it has none.
  std::vector<std::string> finish();

 private:
  void take_line(std::string&& line);  // checks a whole line and keeps it
  std::vector<std::string> lines_;
  std::string under_way_;  // the bytes of the line after the last line end
  uint64_t records_end_;   // where the records kept so far end in the segment
};

// Builds the image; throws PackError (message without the file name prefix:
// "line 12: ..." or "...") when a limit is broken.
Image build_image(const std::vector<uint8_t>& viewer_bin, const std::vector<std::string>& lines,
                  const HeaderOptions& options, const std::string& copy_name);

// The MZ executable: the 64-byte header, then the image.
std::vector<uint8_t> make_mz(const Image& image);
// The native build: the template with its image slot filled; throws PackError
// when the slot is missing, too small or without its magic.
std::vector<uint8_t> make_native(const std::vector<uint8_t>& native_template, const Image& image);

// "" when name is a plain DOS file name of 1 to 9 characters, else the reason.
std::string check_copy_name(const std::string& name);

// Where the image slot section lies in an ELF64 file.
struct SlotPlace {
  size_t offset;  // file position of the section
  size_t size;    // its size in bytes
};
// Finds the image slot section by name; throws PackError when it is missing or too small.
SlotPlace find_image_slot(const std::vector<uint8_t>& elf);

}  // namespace docpack
