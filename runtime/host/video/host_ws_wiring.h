// Wiring of the widescreen engine into the host: the video and frame rows'
// widescreen entries, and the title configuration's widescreen values and
// site lists handed to the engine once at start-up.
#pragma once

namespace KelvaniteV4 {
struct GameConfig;
}

void host_ws_rows_install(void);
void host_ws_apply_title(const KelvaniteV4::GameConfig& title);
