// The HD movie pack format: the movie list "liste.txt" and the per-movie
// "index.bin" ("FMVHD003", or the legacy "FMVHD002" without disc sectors).
// Both are outside input; these parsers check every rule before anything is
// used and never read past the bytes they are given.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Header words, by 32-bit index into the 64-byte version-3 header (the
// legacy header is the first 56 bytes; its words 14 and 15 read as 0).
enum FmvHdHeaderWord {
    FMVHD_FRAME_COUNT = 2,
    FMVHD_SIG_W = 3,
    FMVHD_SIG_H = 4,
    FMVHD_HD_PER_FRAME = 5,
    FMVHD_RATE_NUM = 6,
    FMVHD_RATE_DEN = 7,
    FMVHD_CROP_W = 8,
    FMVHD_CROP_H = 9,
    FMVHD_REF_W = 10,
    FMVHD_REF_H = 11,
    FMVHD_CROP_X = 12, // signed
    FMVHD_CROP_Y = 13, // signed
    FMVHD_LBA_FIRST = 14,
    FMVHD_LBA_LAST = 15,
};

constexpr size_t FMVHD_MAX_FILE = 0x4000000; // 64 MiB

// A checked index, pointing into the caller's bytes.
struct FmvHdIndexView {
    uint32_t header[16];
    int version3;
    const uint8_t* signatures; // frame_count * sig_w * sig_h bytes
    size_t signature_bytes;
    const uint8_t* lba_table; // frame_count little-endian i32; null in legacy
};

// 1 when `data` is a valid index (legacy accepted only with `legacy_ok`);
// 0 with `out` untouched otherwise.
int fmv_hd_parse_index(const uint8_t* data, size_t size, int legacy_ok, FmvHdIndexView* out);

// The next usable movie folder name of "liste.txt" from *pos on: lines split
// at CR and LF, empty lines, comments ("#..."), names with "/", "\" or ":"
// and "." / ".." skipped, the rest verbatim. 1 with the name's start and
// length, 0 at the end of the text.
int fmv_hd_list_next(const char* text, size_t size, size_t* pos, const char** name, size_t* length);
