// Colour emoji in user text: the scanner that finds emoji sequences in
// UTF-8, the rasteriser back end (FreeType with a colour emoji font; "none"
// without one), and the flag sheet that draws regional-indicator pairs from
// a picture of 26 x 26 cells. UI thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Straight RGBA, rows top to bottom; release with deduzo_emoji_free.
struct DeduzoEmojiImage {
    int32_t width, height;
    uint8_t* rgba;
};

// The length in bytes of the emoji element that starts at text (n bytes
// left), 0 when none does.
size_t deduzo_emoji_element(const uint8_t* text, size_t n);
// The first emoji sequence (elements joined by ZWJ) at or after `start`;
// 1 with its offset and length, 0 when there is none.
int deduzo_emoji_scan(const char* text, size_t length, size_t start, size_t* out_offset, size_t* out_length);

int deduzo_emoji_backend_available(void);
const char* deduzo_emoji_backend_name(void);
// One sequence at a pixel height: a flag from the sheet when the text is
// two regional indicators with a cell there, else the rasteriser.
int deduzo_emoji_render(const char* text, size_t length, int pixel_height, DeduzoEmojiImage* image);
void deduzo_emoji_free(DeduzoEmojiImage* image);
int deduzo_emoji_render_freetype(const char* text, size_t length, int pixel_height, DeduzoEmojiImage* image);
const char* deduzo_emoji_freetype_name(void);

int deduzo_emoji_flags_load(const char* path);
// The same over a decoded RGBA picture (copied).
int deduzo_emoji_flags_load_rgba(const uint8_t* rgba, int32_t w, int32_t h);
int deduzo_emoji_flags_available(void);
// Cell size of the loaded sheet (0 x 0 without one).
void deduzo_emoji_flags_cell(int32_t* w, int32_t* h);
int deduzo_emoji_flags_has(char first, char second);
int deduzo_emoji_flags_code(const char* text, size_t length, char* first_out, char* second_out);
int deduzo_emoji_flags_render(char first, char second, int pixel_height, DeduzoEmojiImage* image);
