// The moment the viewer first changes the screen.
//
// The executable is linked with the machine's screen operations wrapped
// (ld --wrap): every store into video memory, BIOS clear or character
// write, border change and port write calls the hook before it is carried
// out. The cursor operations are not among them: hiding or reading the
// cursor changes nothing the user sees.
#pragma once

namespace frontend {

// Called before each screen operation; null: nothing to tell.
extern void (*screen_operation_hook)();

}  // namespace frontend
