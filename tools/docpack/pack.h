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
#include <vector>

namespace docpack {

// A refusal: one line naming the file, the line where there is one, and the limit.
struct PackError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct HeaderOptions {
  uint8_t normal_attr = 0x1F;
  uint8_t status_attr = 0x4E;
  uint8_t marker_attr[3] = {0x20, 0x50, 0x07};
  uint8_t marker_byte[3] = {0xE0, 0xE1, 0xE2};
  std::string copy_name;  // empty: NAME.TXT
};

struct Image {
  std::vector<uint8_t> bytes;  // the image from offset 0x100 to its last record
  uint16_t records_offset;     // offset of the first record in the segment
};

// Splits a document's bytes into its lines.
std::vector<std::string> split_lines(const std::string& bytes);

// Builds the image; throws PackError (message without the file name prefix:
// "line 12: ..." or "...") when a limit is broken.
Image build_image(const std::vector<uint8_t>& viewer_bin, const std::vector<std::string>& lines,
                  const HeaderOptions& options, const std::string& copy_name);

std::vector<uint8_t> make_mz(const Image& image);
std::vector<uint8_t> make_native(const std::vector<uint8_t>& native_template, const Image& image);

}  // namespace docpack
