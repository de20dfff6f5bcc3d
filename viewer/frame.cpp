// The frame: start-up, display set-up, the main loop and every end of a run.
#include "viewer.h"

namespace viewer {

void viewer_main() { terminate_viewer(); }
void init_screen() {}
void detect_display() {}
EgaAnswer probe_ega() { return {false, 0}; }
void fill_video_memory() {}
void clear_screen_bios() {}
void exit_viewer() { terminate_viewer(); }
void terminate_viewer(uint8_t exit_code) { dos_exit(exit_code); }
void hide_cursor() {}
void restore_cursor_shape() {}
void set_cursor(uint8_t row, uint8_t col) { bios_set_cursor(row, col); }
void wait_retrace() {}

}  // namespace viewer
