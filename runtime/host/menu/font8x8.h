// The 8 x 8 bitmap font of the on-screen messages and the host's panels:
// the public-domain glyphs of the IBM PC character set for the code points
// 32 to 126, 8 rows each (top row first), bit 0 of a row its leftmost
// pixel.
#pragma once
#include <stdint.h>

extern const uint8_t kFont8x8[95][8];

// The glyph of a byte; bytes outside 32..126 get the glyph of "?".
inline const uint8_t* font8x8_glyph(unsigned char c) { return kFont8x8[(c >= 32 && c <= 126 ? c : '?') - 32]; }
