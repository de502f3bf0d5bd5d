// Colour look-up tables that show the console's 15-bit colours as a chosen
// kind of television would have, for a modern display: the screen's
// phosphor gamut, gamma, gain and black lift, converted into the target's
// primaries and encoded with the sRGB curve. Every table is its own heap
// object; the module keeps no state.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 0 raw, 1 crt, 2 composite, 3 trinitron
enum { SCREEN_KIND_RAW = 0, SCREEN_KIND_CRT = 1, SCREEN_KIND_COMPOSITE = 2, SCREEN_KIND_TRINITRON = 3 };

typedef struct ColorLut ColorLut;

typedef struct ColorLutConfig {
    int32_t kind;
    double strength; // negative: the kind's default
    int32_t target;  // 1 Display P3, anything else sRGB
} ColorLutConfig;

// Exact, case-sensitive "raw", "crt", "composite", "trinitron"; false (the
// kind untouched) for any other name or a null argument.
int screen_kind_from_name(const char* name, int* kind);
// Null when memory runs out; a null config (or kind 0) is the pass-through.
ColorLut* color_lut_create(const ColorLutConfig* config);
void color_lut_destroy(ColorLut* lut);
int color_lut_is_passthrough(const ColorLut* lut);
// The entry of (colour & 0x7FFF): bits 0-4 red, 5-9 green, 10-14 blue.
void color_lut_map555(const ColorLut* lut, uint16_t colour, uint8_t* r, uint8_t* g, uint8_t* b);

#ifdef __cplusplus
}
#endif
