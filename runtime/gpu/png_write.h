// The program's one PNG writer: 8-bit RGB or RGBA pictures, rows packed and
// top row first, as one IDAT of stored (uncompressed) deflate blocks. It
// needs no compression library and costs a copy and two checksums, which
// is what screenshots and dumps read back from the renderer want.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Receives the file's bytes in order; 1 when they were taken, 0 on error.
typedef int (*PngSink)(void* ctx, const void* data, size_t len);

// Bytes the file will hold; 0 when the picture cannot be a PNG (a zero
// size, channels not 3 or 4, or an IDAT past the format's 2^31-1 limit).
uint64_t png_file_size(uint32_t width, uint32_t height, int channels);

// 1 when the whole file went to the sink, 0 on a sink error or a picture
// png_file_size refuses.
int png_write_image(PngSink sink, void* ctx, const uint8_t* pixels, uint32_t width, uint32_t height, int channels);

// RGB to a stream the caller opened for writing bytes (and closes).
int png_write_channels(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height);

#ifdef __cplusplus
}
#endif
