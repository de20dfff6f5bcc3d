/* The DOS link: one flat image from offset 0x100 of the program segment.
   The fixed part of the image (entry jump up to the two blanks) comes first,
   the entry stub right behind it, then all code and data, zero-filled data
   included, so that the line records can follow the last byte directly. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(dos_entry)

SECTIONS
{
  /* Byte 0 of the segment: the program segment prefix. */
  dos_segment_start = 0;

  . = 0x100;
  .image : {
    KEEP(*(.image))
  }

  /* The stub alone, so that no alignment of the code moves it. */
  .entry : {
    dos_stub_start = .;
    KEEP(*(.text.dos_entry))
  }

  .text : {
    *(.text .text.*)
    *(.rodata .rodata.* .rodata1)
    *(.data .data.* .data1)
    /* Zero-filled data lies inside the file: the records follow it. */
    *(.bss .bss.* COMMON)
    dos_code_end = .;
  }

  /* Constructors would never run: there must be none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  /* Nothing is relocated or linked at load time: these stay empty. */
  .dynamic_parts : { *(.got .got.* .plt .plt.* .iplt .igot .igot.* .rel.* .rela.*) }

  /DISCARD/ : {
    *(.eh_frame*) *(.comment) *(.note*) *(.debug*) *(.gnu.attributes)
    *(.fini_array*) *(.dtors*)
  }
}

ASSERT(ADDR(.image) == 0x100, "the image must start at 0x100")
ASSERT(SIZEOF(.image) == 0x4D7, "the fixed part of the image must be 0x4D7 bytes")
ASSERT(dos_stub_start == 0x5D7, "the entry stub must lie at 0x5D7")
ASSERT(SIZEOF(.init_array) == 0, "static constructors are not allowed in the DOS build")
ASSERT(SIZEOF(.dynamic_parts) == 0, "the DOS build has no load-time linking")
ASSERT(dos_code_end < 0xFFFE, "the code runs into the stack")
