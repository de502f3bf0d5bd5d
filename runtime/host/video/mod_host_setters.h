// Host behaviour the mods chose: the texture filter that overrides the host
// look, the bezel artwork, and the disc speed they asked for. The setters
// themselves are in psx_mod_host.h.
#pragma once
#include <stdint.h>

#include <string>

extern int32_t g_mod_texfilter; // -1 none
extern std::string g_bezel_path;
extern int32_t g_mod_disc_divisor;        // 0 instant reads or none
extern int32_t g_mod_disc_instant_budget; // sectors per frame, -1 none

// Forgets what the mods chose (a new session).
void mod_host_setters_reset(void);
