// How a requested change of the live video settings is classified: what
// can apply at once and what only takes effect at the next launch.
#pragma once
#include <stdint.h>

#include "psx_menu_host.h"

#ifdef __cplusplus
extern "C" {
#endif

// PSX_VIDEO_LIVE_* bits of what differs; 0 when either record is null.
uint32_t psx_host_video_live_changes(const PsxHostVideoSettings* current, const PsxHostVideoSettings* requested);
// PSX_VIDEO_RESTART_* bits of renderer, scale and thread differences.
uint32_t psx_host_video_restart_bits(const PsxHostVideoSettings* base, const PsxHostVideoSettings* requested);
// The same; with `live` 0 a resolution or supersampling difference also
// needs a restart (PSX_VIDEO_RESTART_SCALE).
uint32_t psx_host_video_restart_bits_backend(const PsxHostVideoSettings* base, const PsxHostVideoSettings* requested,
                                             int live);

#ifdef __cplusplus
}
#endif
