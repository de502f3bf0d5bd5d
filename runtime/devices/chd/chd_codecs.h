// The CD codecs of CHD hunks: cdzl (deflate), cdlz (LZMA), cdfl (FLAC) and
// cdzs (zstd). A hunk holds whole 2448-byte frames (2352 sector bytes and 96
// subcode bytes); the codecs store all sector bytes first and all subcode
// bytes after them, and the deflate, LZMA and zstd forms strip sync and ECC
// from sectors whose ECC can be rebuilt.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "devices/chd/chd_reader.h"

#define CHD_CD_FRAME_BYTES 2448u
#define CHD_CD_SECTOR_BYTES 2352u
#define CHD_CD_SUBCODE_BYTES 96u

// Decoder objects kept between hunks; created on first use.
struct ChdCodecState {
    void* inflater = nullptr;  // z_stream
    void* lzma = nullptr;      // lzma_stream
    void* flac = nullptr;      // FLAC__StreamDecoder
    void* zstd = nullptr;      // ZSTD_DCtx
    std::vector<uint8_t> planes;  // sector and subcode planes of one hunk
};

// 1 for the codec tags this reader decodes.
int chd_codec_supported(uint32_t codec);
// Four printable characters of a tag ("cdlz"), for messages.
void chd_tag_text(uint32_t tag, char out[5]);

// Decodes `src_len` bytes of one hunk compressed with `codec` into `dest`,
// `dest_len` bytes that must be a whole number of frames. Sectors stored
// without sync and ECC get their sync back; their ECC is rebuilt at once
// when `ecc_pending` is null, else left zero with the frame's bit set there
// (one bit per frame, LSB first, (frames + 7) / 8 bytes).
chd_error chd_cd_decompress(ChdCodecState* state, uint32_t codec, const uint8_t* src,
                            uint32_t src_len, uint8_t* dest, uint32_t dest_len, uint8_t* ecc_pending,
                            char* error, size_t error_len);

void chd_codecs_release(ChdCodecState* state);
