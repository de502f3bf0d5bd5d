// What the built-in enhancement plug-ins ask of the host's mod services,
// which sit above the mods area: disc speed, load acceleration and bezel
// artwork. The neutral row refuses each (a build without the host); the
// host installs its row at start-up.
#pragma once
#include <cstdint>

namespace KelvaniteV4 {

struct ModHostRow {
    int (*set_disc_speed)(uint32_t multiplier, uint32_t instant_budget);
    int (*set_load_acceleration)(uint32_t multiplier, uint32_t release_frames);
    int (*set_bezel_artwork)(const char* path);
};

const ModHostRow& mod_host_row();
void mod_host_row_set(const ModHostRow* row); // null: the neutral row

} // namespace KelvaniteV4
