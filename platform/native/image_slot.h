// The reserved segment of the native viewer: the packer writes a document's
// image here (the same bytes as in its DOS executable), and the native
// program loads it into the PC model's program segment at offset 0x100.
#pragma once
#include <cstdint>

namespace native {

// Name of the ELF section that holds the slot in the native viewer template.
inline constexpr const char kImageSlotSection[] = ".docimage";
inline constexpr char kImageSlotMagic[16] = {'S', 'E', 'L', 'F', 'D', 'O', 'C', '-',
                                             'I', 'M', 'A', 'G', 'E', '-', '1', 0};

struct ImageSlot {
  char magic[16];           // kImageSlotMagic
  uint32_t image_size;      // bytes of image, from offset 0x100 on; 0 in the unpacked template
  uint16_t records_offset;  // offset of the first LineRecord in the segment
  uint16_t reserved;
  uint8_t image[0x10000 - 0x100];  // the image bytes
};

}  // namespace native
