// The inspection server's commands over the host's video settings that
// live above the diagnostics: "scanline" and "ws_nw".
#pragma once

extern "C" {

void handle_scanline(int id, const char* request);
void handle_ws_nw(int id, const char* request);
// Registers the table (once), from psx_runtime_install.
void video_look_commands_install(void);

} // extern "C"
