// The entry stub, first in the code at 0x5D7 where the image's entry jump
// leads: one segment for code, data and stack, a 16-bit stack pointer in a
// clean ESP (the compiled code addresses the stack through ESP), string
// operations forward, then the viewer.
asm(".section .text.dos_entry,\"ax\",@progbits\n"
    ".globl dos_entry\n"
    "dos_entry:\n"
    "\tmovw %cs, %ax\n"
    "\tmovw %ax, %ds\n"
    "\tmovw %ax, %es\n"
    "\tmovw %ax, %ss\n"
    "\tmovzwl %sp, %esp\n"
    "\tcld\n"
    "\tcalll _ZN6viewer11viewer_mainEv\n"
    ".previous\n");
