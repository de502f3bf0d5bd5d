// PNG pictures of the launcher window for its UI test script: the current
// GL framebuffer read as RGBA, made RGB and turned top row first, written
// as one file.
#pragma once
#include <stdint.h>

// Saves the current framebuffer of w x h; 0 for a side below 1 or on failure.
int launcher_capture_png(const char* path, int width, int height);
// The encoding step alone: rgba holds GL's rows (bottom row first) and is
// reused in place. 1 when the PNG was written to path.
int launcher_write_gl_rows_png(const char* path, uint8_t* rgba, int width, int height);
