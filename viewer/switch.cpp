// The command-line switch and the /h hard copy.
#include "viewer.h"

namespace viewer {

// Reads the command tail at 0x80: empty or a single blank is no switch;
// otherwise character 2 must be the slash and character 3 one of s, c, p,
// h. /s, /c and /p set their flags and return; /h prints and ends the run;
// anything else is a bad argument: banner, message, exit code 1.
void parse_switch() {
  Variables& v = vars();
  DocumentImage& im = image();
  uint8_t length = byte_at(kTailOffset);
  uint8_t first = byte_at(kTailOffset + 1);
  if ((length == 0 && first == 0x0D) || (length == 1 && first == ' ')) return;
  if (byte_at(kTailOffset + 2) == '/') {
    switch (byte_at(kTailOffset + 3)) {
      case 's':
        v.direct_video = 0;
        return;
      case 'c':
        v.no_retrace_wait = 0;  // the drawing into video memory waits for the retrace
        return;
      case 'p':
        v.pause_mode = 1;
        v.direct_video = 0;
        return;
      case 'h':
        // The hard copy: the lines as stored, tabs kept, then two form feeds.
        write_stdout(offset_of(im.printer_prompt), kPrinterPromptSize);
        restore_cursor_shape();
        if (is_yes(read_key())) {
          write_lines(kPrinterHandle, false);
          write_checked(kPrinterHandle, offset_of(v.form_feeds), 2);
        }
        terminate_viewer(0);
    }
  }
  write_stdout(offset_of(im.usage_banner), im.usage_banner_length);
  write_stdout(offset_of(im.unknown_parameter_message), im.unknown_parameter_length);
  terminate_viewer(1);
}

}  // namespace viewer
