// The packer's core: document lines, the image, the MZ executable and the
// native build, all in memory. Writing files is the command's business.
#include "pack.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "../../platform/native/image_slot.h"
#include "../../viewer/image.h"

namespace docpack {

namespace {

// ---- Limits -------------------------------------------------------------

constexpr size_t kMaxLineBytes = 254;  // a record's length byte steps by L + 1 in 8 bits
constexpr size_t kMaxExpanded = 128;   // the scratch buffer that takes an expanded line
constexpr size_t kMaxLines = 32767;    // line numbers are compared as signed 16-bit values
constexpr uint32_t kRecordsEnd = kStackTop - kStackReserve;  // first byte the records may not use

// Width of a line once each tab counts 8 bytes.
size_t expanded_width(const std::string& line) {
  size_t width = 0;
  for (char c : line) width += c == '\t' ? 8 : 1;
  return width;
}

// Puts a 16-bit value low byte first.
void put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Puts a 32-bit value low byte first.
void put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads a little-endian value of N bytes.
uint64_t get_le(const std::vector<uint8_t>& bytes, size_t at, int n) {
  uint64_t value = 0;
  for (int i = n - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

// True for the bytes of the header that the packer fills in per document.
bool is_filled_header_byte(size_t image_pos) {
  const size_t header = offsetof(DocumentImage, header);
  const size_t from = header + offsetof(ImageHeader, line_count);
  const size_t markers_end = header + offsetof(ImageHeader, colour_markers) + 6;
  const size_t name = header + offsetof(ImageHeader, copy_name);
  return (image_pos >= from && image_pos < markers_end) ||
         (image_pos >= name && image_pos < name + sizeof(ImageHeader::copy_name));
}

// Hex for messages: 0x1F.
std::string hex(uint32_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value);
  return "0x" + out;
}

}  // namespace

// ---- Lines --------------------------------------------------------------

namespace {

const char kNoLines[] = "the document has no lines (at least 1)";

// Cuts bytes at each LF into lines, a CR right before the LF dropped;
// under_way carries the bytes behind the last LF from one piece to the next.
template <class Take>
void cut_lines(std::string_view bytes, std::string& under_way, Take take) {
  for (size_t lf; (lf = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(lf + 1)) {
    under_way.append(bytes.substr(0, lf));
    if (!under_way.empty() && under_way.back() == '\r') under_way.pop_back();
    take(std::exchange(under_way, std::string()));
  }
  under_way.append(bytes);
}

// Refuses line n (1-based) when a document may not have that many lines, or
// when its bytes are more than a record's length byte can count.
void check_count_and_length(size_t n, size_t bytes) {
  if (n > kMaxLines) throw PackError("the document has more than 32767 lines");
  if (bytes > kMaxLineBytes) throw PackError("line " + std::to_string(n) + ": more than 254 bytes");
}

// Checks line n against every limit of a record, and the records, which
// grow to end at records_end, against the room below the stack.
void check_record(size_t n, const std::string& line, uint64_t& records_end) {
  check_count_and_length(n, line.size());
  if (expanded_width(line) > kMaxExpanded)
    throw PackError("line " + std::to_string(n) + ": " + std::to_string(expanded_width(line)) +
                    " bytes with its tabs as 8, more than 128");
  records_end += 1 + line.size();
  if (records_end > kRecordsEnd)
    throw PackError("line " + std::to_string(n) + ": the records reach " +
                    hex(static_cast<uint32_t>(records_end)) + ", past " + hex(kRecordsEnd) +
                    " (the 64 KB segment less the stack)");
}

}  // namespace

std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string last;
  cut_lines(bytes, last, [&](std::string&& line) { lines.push_back(std::move(line)); });
  if (!last.empty()) lines.push_back(std::move(last));
  return lines;
}

DocumentReader::DocumentReader(size_t viewer_size) : records_end_(kImageOffset + viewer_size) {}

void DocumentReader::add(std::string_view bytes) {
  cut_lines(bytes, under_way_, [&](std::string&& line) { take_line(std::move(line)); });
  // A CR at the end of the bytes so far may yet be the line's end.
  if (!under_way_.empty())
    check_count_and_length(lines_.size() + 1,
                           under_way_.size() - (under_way_.back() == '\r' ? 1 : 0));
}

std::vector<std::string> DocumentReader::finish() {
  if (!under_way_.empty()) take_line(std::exchange(under_way_, std::string()));
  if (lines_.empty()) throw PackError(kNoLines);
  return std::move(lines_);
}

void DocumentReader::take_line(std::string&& line) {
  check_record(lines_.size() + 1, line, records_end_);
  lines_.push_back(std::move(line));
}

// ---- Copy name ----------------------------------------------------------

std::string check_copy_name(const std::string& name) {
  static const std::string_view punctuation = "!#$%&'()-@^_`{}~";
  if (name.empty() || name.size() > sizeof(ImageHeader::copy_name))
    return "copy name \"" + name + "\" must be 1 to 9 characters";
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || punctuation.find(c) != std::string_view::npos;
    if (!ok)
      return "copy name \"" + name +
             "\" is not a plain DOS file name (letters, digits and !#$%&'()-@^_`{}~ only; "
             "no drive or directory)";
  }
  if (ext.find('.') != std::string::npos) return "copy name \"" + name + "\" has more than one dot";
  if (base.empty() || base.size() > 8 ||
      (dot != std::string::npos && (ext.empty() || ext.size() > 3)))
    return "copy name \"" + name +
           "\" is not an 8.3 name (1 to 8 characters, then a dot and 1 to 3)";
  std::string upper;
  for (char c : base) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                        "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  for (const char* device : devices)
    if (upper == device) return "copy name \"" + name + "\" is a DOS device, not a file";
  return "";
}

// ---- The image ----------------------------------------------------------

Image build_image(const std::vector<uint8_t>& viewer_bin, const std::vector<std::string>& lines,
                  const HeaderOptions& options, const std::string& copy_name) {
  // The viewer: its fixed part must be the image at load, header defaults aside.
  if (viewer_bin.size() < sizeof(DocumentImage))
    throw PackError("viewer code is " + std::to_string(viewer_bin.size()) +
                    " bytes, shorter than the image's fixed part (" +
                    std::to_string(sizeof(DocumentImage)) + ")");
  const auto* at_load = reinterpret_cast<const uint8_t*>(&kImageAtLoad);
  for (size_t i = 0; i < sizeof(DocumentImage); ++i)
    if (!is_filled_header_byte(i) && viewer_bin[i] != at_load[i])
      throw PackError("viewer code differs from the image at load at offset " +
                      hex(static_cast<uint32_t>(kImageOffset + i)));

  // The document's limits.
  if (lines.empty()) throw PackError(kNoLines);
  const uint32_t records_offset = kImageOffset + static_cast<uint32_t>(viewer_bin.size());
  uint64_t records_end = records_offset;
  for (size_t n = 0; n < lines.size(); ++n) check_record(n + 1, lines[n], records_end);
  const size_t records_size = records_end - records_offset;

  std::string name_error = check_copy_name(copy_name);
  if (!name_error.empty()) throw PackError(name_error);

  // The image: the viewer with its header filled, then the records.
  Image image;
  image.records_offset = static_cast<uint16_t>(records_offset);
  image.bytes = viewer_bin;
  uint8_t* h = image.bytes.data() + offsetof(DocumentImage, header);
  put16(h + offsetof(ImageHeader, line_count), static_cast<uint16_t>(lines.size()));
  h[offsetof(ImageHeader, normal_attr)] = options.normal_attr;
  h[offsetof(ImageHeader, status_attr)] = options.status_attr;
  for (int i = 0; i < 3; ++i) {
    h[offsetof(ImageHeader, colour_markers) + 2 * i] = options.marker_attr[i];
    h[offsetof(ImageHeader, colour_markers) + 2 * i + 1] = options.marker_byte[i];
  }
  uint8_t* name = h + offsetof(ImageHeader, copy_name);
  std::memset(name, 0, sizeof(ImageHeader::copy_name));
  std::memcpy(name, copy_name.data(), copy_name.size());
  image.bytes.reserve(viewer_bin.size() + records_size);
  for (const std::string& line : lines) {
    image.bytes.push_back(static_cast<uint8_t>(line.size()));
    image.bytes.insert(image.bytes.end(), line.begin(), line.end());
  }
  return image;
}

// ---- The MZ executable --------------------------------------------------

std::vector<uint8_t> make_mz(const Image& image) {
  const uint32_t image_size = static_cast<uint32_t>(image.bytes.size());
  const uint32_t file_size = kMzHeaderSize + image_size;
  std::vector<uint8_t> out(file_size, 0);
  out[0] = 'M';
  out[1] = 'Z';
  put16(&out[2], static_cast<uint16_t>(file_size % 512));
  put16(&out[4], static_cast<uint16_t>((file_size + 511) / 512));
  put16(&out[6], 0);                                                        // relocation entries
  put16(&out[8], kMzHeaderSize / 16);                                       // header paragraphs
  put16(&out[10], static_cast<uint16_t>(0x1000 - (image_size + 15) / 16));  // min extra
  put16(&out[12], 0xFFFF);                                                  // max extra
  put16(&out[14], 0xFFF0);         // SS: the prefix's segment
  put16(&out[16], kStackTop);      // SP
  put16(&out[18], 0);              // checksum
  put16(&out[20], kImageOffset);   // IP
  put16(&out[22], 0xFFF0);         // CS: the prefix's segment
  put16(&out[24], kMzHeaderSize);  // relocation table
  put16(&out[26], 0);              // overlay
  if (image_size) std::memcpy(&out[kMzHeaderSize], image.bytes.data(), image_size);
  return out;
}

// ---- The native build ---------------------------------------------------

SlotPlace find_image_slot(const std::vector<uint8_t>& elf) {
  const auto need = [&](uint64_t end) {
    if (end > elf.size()) throw PackError("native viewer template is not a whole ELF file");
  };
  need(0x40);
  if (std::memcmp(elf.data(),
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      elf[4] != 2 || elf[5] != 1)
    throw PackError("native viewer template is not a little-endian 64-bit ELF file");
  const uint64_t shoff = get_le(elf, 0x28, 8);
  const uint64_t shentsize = get_le(elf, 0x3A, 2);
  const uint64_t shnum = get_le(elf, 0x3C, 2);
  const uint64_t shstrndx = get_le(elf, 0x3E, 2);
  if (shentsize < 0x40 || shstrndx >= shnum)
    throw PackError("native viewer template has no usable section headers");
  need(shoff + shnum * shentsize);
  const uint64_t strtab_at = shoff + shstrndx * shentsize;
  const uint64_t strtab = get_le(elf, strtab_at + 0x18, 8);
  const uint64_t strtab_size = get_le(elf, strtab_at + 0x20, 8);
  need(strtab + strtab_size);
  const std::string_view wanted = native::kImageSlotSection;
  for (uint64_t i = 0; i < shnum; ++i) {
    const uint64_t sh = shoff + i * shentsize;
    const uint64_t name = get_le(elf, sh, 4);
    if (name >= strtab_size) continue;
    const char* s = reinterpret_cast<const char*>(elf.data() + strtab + name);
    if (std::string_view(s, strnlen(s, strtab_size - name)) != wanted) continue;
    const uint64_t type = get_le(elf, sh + 4, 4);
    const uint64_t offset = get_le(elf, sh + 0x18, 8);
    const uint64_t size = get_le(elf, sh + 0x20, 8);
    if (type == 8) throw PackError("native viewer template's section .docimage holds no bytes");
    if (size < sizeof(native::ImageSlot))
      throw PackError("native viewer template's section .docimage is " + std::to_string(size) +
                      " bytes, smaller than the slot (" +
                      std::to_string(sizeof(native::ImageSlot)) + ")");
    need(offset + size);
    return {static_cast<size_t>(offset), static_cast<size_t>(size)};
  }
  throw PackError("native viewer template has no section .docimage");
}

std::vector<uint8_t> make_native(const std::vector<uint8_t>& native_template, const Image& image) {
  const SlotPlace place = find_image_slot(native_template);
  std::vector<uint8_t> out = native_template;
  uint8_t* slot = out.data() + place.offset;
  if (std::memcmp(slot, native::kImageSlotMagic, sizeof(native::kImageSlotMagic)) != 0)
    throw PackError(
        "native viewer template's section .docimage does not start with the slot magic");
  if (image.bytes.size() > sizeof(native::ImageSlot::image))
    throw PackError("image of " + std::to_string(image.bytes.size()) +
                    " bytes does not fit the native slot");
  put32(slot + offsetof(native::ImageSlot, image_size), static_cast<uint32_t>(image.bytes.size()));
  put16(slot + offsetof(native::ImageSlot, records_offset), image.records_offset);
  uint8_t* bytes = slot + offsetof(native::ImageSlot, image);
  std::memset(bytes, 0, sizeof(native::ImageSlot::image));
  std::memcpy(bytes, image.bytes.data(), image.bytes.size());
  return out;
}

}  // namespace docpack
