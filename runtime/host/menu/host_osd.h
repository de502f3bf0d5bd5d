// The on-screen display: the text box in the top-left corner of the game
// picture (one transient message, a status line, two diagnostics lines)
// and the volume bar at the right edge, shown after a volume change. It
// owns the master volume the audio output applies. The pictures are
// composed into ARGB images (0xAARRGGBB, rows packed) that every presenter
// fetches, scales and places; a presenter asks whether an overlay-only
// frame is due and reports each presented frame, so that exactly one clean
// frame follows the last element. The SDL software path draws them itself
// (host_osd_draw_sdl). Times are SDL milliseconds compared as signed
// 32-bit differences. Emulation thread.
#pragma once
#include <stdint.h>

#include "platform/psx_sdl_video.h"

#ifdef __cplusplus
extern "C" {
#endif

// At most 63 characters; below 1 ms means 2000. Null or "" does nothing.
void host_osd_push(const char* text, int ms);
// Null or "" clears the status line.
void host_osd_set_status(const char* text);
// 1 when either line is non-empty; 0 (and nothing redrawn) when both are
// the lines already shown.
int host_osd_set_diagnostics(const char* line1, const char* line2);
// The bar shows percent (clamped to 0..100) for ms (below 1: 2000).
void host_osd_show_volume(int percent, int ms);

// The master volume in percent (0..100, 100 at start).
int host_volume_get(void);
void host_volume_set(int percent); // clamped; shows no bar
int host_volume_adjust(int delta); // clamped; the bar shows it for 2 s; the new volume

// 1 when a presenter should present an overlay frame now, even without a
// new game picture.
int host_osd_needs_present(void);
// The text box and the bar: 1 with the image, 0 with null and zero outputs
// when there is nothing to show. The pixels stay valid until the next call.
int host_osd_image(const uint32_t** pixels, int* width, int* height);
int host_osd_volume_image(const uint32_t** pixels, int* width, int* height);
// After a presented frame carrying the overlay: 1 while anything is shown.
int host_osd_present_done(void);

// Over the game picture on the SDL renderer: the text box, the bar, and
// the in-game menu's image over the whole output.
void host_osd_draw_sdl(PsxSdlRenderer* renderer);

// The millisecond clock (null: SDL's ticks), for tests.
void host_osd_set_tick_source(uint32_t (*ticks)(void));
// Everything back to the start: nothing shown, volume 100, SDL's clock.
void host_osd_reset(void);

#ifdef __cplusplus
}
#endif
