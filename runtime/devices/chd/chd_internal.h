// What the CHD reader's files share: the handle, the byte source behind it,
// the decoded map and the helpers for error text and big-endian fields.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <fstream>
#include <vector>

#include "devices/chd/chd_codecs.h"
#include "devices/chd/chd_reader.h"

// Map entry kinds of a compressed v5 map, as stored in the first byte of
// each 12-byte decoded entry.
enum {
    CHD_COMP_TYPE0 = 0,  // codecs 0..3 of the header
    CHD_COMP_TYPE3 = 3,
    CHD_COMP_NONE = 4,
    CHD_COMP_SELF = 5,
    CHD_COMP_PARENT = 6,
    CHD_COMP_RLE_SMALL = 7,
    CHD_COMP_RLE_LARGE = 8,
    CHD_COMP_SELF_0 = 9,
    CHD_COMP_SELF_1 = 10,
    CHD_COMP_PARENT_SELF = 11,
    CHD_COMP_PARENT_0 = 12,
    CHD_COMP_PARENT_1 = 13,
};

#define CHD_MAP_ENTRY_BYTES 12u

struct ChdMetaEntry {
    uint64_t offset;  // of the data
    uint32_t tag;
    uint32_t length;
    uint8_t flags;
};

struct chd_file {
    // Exactly one of the two sources is in use.
    std::ifstream stream;
    const uint8_t* memory = nullptr;
    uint64_t file_size = 0;

    chd_header header{};
    bool compressed = false;      // the map is the Huffman-coded form
    std::vector<uint8_t> map;     // 12 bytes per hunk (compressed) or 4 (plain)
    // File sources read ahead: consecutive hunks come from one system read.
    std::vector<uint8_t> ahead;
    uint64_t ahead_at = 0;
    ChdCodecState codecs;

    // The metadata chain, walked on first use.
    bool meta_loaded = false;
    std::vector<ChdMetaEntry> meta;
    chd_error meta_error = CHDERR_NONE;  // the chain breaks after the entries in `meta`
    char meta_text[160] = "";

    // One-hunk cache of the CD frame reads; a set bit of frame_ecc_pending
    // marks a frame whose ECC bytes are still to be rebuilt.
    std::vector<uint8_t> frame_hunk;
    std::vector<uint8_t> frame_ecc_pending;
    int64_t frame_hunk_index = -1;
};

// Copies `bytes` at `offset` of the source; false when they are not all there.
bool chd_source_read(chd_file* chd, uint64_t offset, void* out, size_t bytes);
// The same bytes in place, valid until the next read of the source; null
// when they are not all there.
const uint8_t* chd_source_view(chd_file* chd, uint64_t offset, size_t bytes);

// Opens an image held in memory (the bytes must outlive the handle); the
// file form is chd_open. Used by the fuzz target.
chd_error chd_open_memory(const uint8_t* data, size_t size, chd_file** chd, char* error,
                          size_t error_len);

// chd_read for the CD frame reads: on a CD image, ECC the codec left out
// is not rebuilt but marked in `ecc_pending` (see chd_cd_decompress); the
// CRC is checked all the same.
chd_error chd_read_hunk_frames(chd_file* chd, uint32_t hunknum, uint8_t* buffer, uint8_t* ecc_pending, char* error,
                               size_t error_len);

// Decodes the v5 map of an opened header into chd->map.
chd_error chd_map_load(chd_file* chd, char* error, size_t error_len);

// CRC-16 (polynomial 0x1021, initial 0xFFFF) used by the map and the hunks.
uint16_t chd_crc16(const uint8_t* data, size_t size);
// What the ECC bytes of the frames marked in `pending` (one bit per frame,
// LSB first) add to the CRC-16 of a hunk of `frames` CD frames whose ECC
// bytes are still zero: the CRC of the hunk with its ECC rebuilt is
// chd_crc16(hunk) ^ this.
uint16_t chd_cd_ecc_crc_share(const uint8_t* hunk, uint32_t frames, const uint8_t* pending);

// printf-style error text into a caller buffer; returns `code` for chaining.
chd_error chd_fail(char* error, size_t error_len, chd_error code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The same for the 1/0 functions; returns 0.
int chd_fail_text(char* error, size_t error_len, const char* format, ...) __attribute__((format(printf, 3, 4)));

inline uint16_t chd_be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t chd_be24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
inline uint32_t chd_be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint64_t chd_be48(const uint8_t* p) { return (uint64_t(chd_be16(p)) << 32) | chd_be32(p + 2); }
inline uint64_t chd_be64(const uint8_t* p) { return (uint64_t(chd_be32(p)) << 32) | chd_be32(p + 4); }
