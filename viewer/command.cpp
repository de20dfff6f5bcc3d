// Command keys and the find prompt: the first stop of every key event.
#include "viewer.h"

namespace viewer {

// Acts on the command keys (none in pause mode). Reports a search for a find
// with a pattern, Repeat, F2 and F3; otherwise hands back the value that
// handle_key dispatches as the key: the key itself (a small letter as its
// capital), or what the help box, the copy or the printout hands back.
CommandResult command_key(KeyCode key) {
  Variables& v = vars();
  if (v.pause_mode == 1) return {false, key};
  uint8_t code = uint8_t(key);
  if (key >> 8) {
    if (is_small_letter(code)) {
      code = uint8_t(code & ~0x20);
      key = KeyCode((key & 0xFF00) | code);
    }
    if (code == 'R') return {true, key};
    if (code != 'F') return {false, key};
    code = kKeyF7;
  }
  switch (code) {
    case kKeyF1:
      return {false, show_help()};
    case kKeyAltF:
      return {false, clone_to_disk()};
    case kKeyAltH:
      return {false, print_document()};
    case kKeyF8:
      return {true, key};
    case kKeyF2:
    case kKeyF3:
      start_chapter_search(code == kKeyF2 ? 0x00 : 0xFF);
      break;
    case kKeyF7: {
      // The find prompt over columns 34-53 of the status line, the pattern from column 40.
      set_cursor(kStatusRow, 34);
      write_stdout(offset_of(image().find_prompt), kFindPromptSize);
      restore_cursor_shape();
      set_cursor(kStatusRow, 40);
      read_input_field(v.find_field);  // ESC ends the input as ENTER does
      hide_cursor();
      draw_status_line();
      if (v.find_field.count == 0) return {false, 0x0720};  // an ordinary blank
      lowercase_pattern(v.find_field);
      break;
    }
    default:
      return {false, key};
  }
  // The search set-up: from the line below the top line to the end, then the wrap.
  v.search_to = header().line_count;
  v.search_from = v.top_line;
  v.wrap_to = v.top_line;
  if (v.top_line != 0) v.wrap_allowed = 1;
  return {true, key};
}

// The capitals A-Z among the field's first count characters to small letters, in place.
void lowercase_pattern(FindField& field) {
  for (uint8_t i = 0; i != field.count; ++i) field.chars[i] = fold_letter(field.chars[i]);
}

}  // namespace viewer
