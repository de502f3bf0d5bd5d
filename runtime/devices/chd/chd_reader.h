// Read-only access to CHD ("MComprHD") version 5 images: the header, the hunk
// map (plain or Huffman-coded with its CRC-16), the metadata chain and hunk
// reads through the CD codecs (cdzl, cdlz, cdfl, cdzs) or stored hunks, each
// checked against its CRC-16. Parent images are not supported.
//
// Every call that can fail returns a chd_error; when `error` is given (with
// room for `error_len` bytes) it also receives one sentence saying what was
// wrong, so a truncated or damaged file can be reported as such. A handle
// serves one thread at a time.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Numbered as CHD readers commonly number them, so that 19 stays
// "metadata not found" for callers that test the value.
enum chd_error {
    CHDERR_NONE = 0,
    CHDERR_OUT_OF_MEMORY = 2,
    CHDERR_INVALID_FILE = 3,
    CHDERR_INVALID_PARAMETER = 4,
    CHDERR_INVALID_DATA = 5,
    CHDERR_FILE_NOT_FOUND = 6,
    CHDERR_REQUIRES_PARENT = 7,
    CHDERR_READ_ERROR = 9,
    CHDERR_CODEC_ERROR = 11,
    CHDERR_HUNK_OUT_OF_RANGE = 13,
    CHDERR_DECOMPRESSION_ERROR = 14,
    CHDERR_NOT_SUPPORTED = 18,
    CHDERR_METADATA_NOT_FOUND = 19,
    CHDERR_UNSUPPORTED_VERSION = 21,
    CHDERR_INVALID_METADATA = 23,
};

#define CHD_OPEN_READ 1

#define CHD_MAKE_TAG(a, b, c, d) \
    ((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d)))

// CD track metadata: the current text form and the older one without gaps.
#define CDROM_TRACK_METADATA2_TAG CHD_MAKE_TAG('C', 'H', 'T', '2')
#define CDROM_TRACK_METADATA_TAG CHD_MAKE_TAG('C', 'H', 'T', 'R')

#define CHD_CODEC_NONE 0u
#define CHD_CODEC_CD_ZLIB CHD_MAKE_TAG('c', 'd', 'z', 'l')
#define CHD_CODEC_CD_LZMA CHD_MAKE_TAG('c', 'd', 'l', 'z')
#define CHD_CODEC_CD_FLAC CHD_MAKE_TAG('c', 'd', 'f', 'l')
#define CHD_CODEC_CD_ZSTD CHD_MAKE_TAG('c', 'd', 'z', 's')

// Upper bounds checked before anything is allocated from header values.
#define CHD_MAX_HUNK_BYTES (1u << 20)
#define CHD_MAX_HUNKS (1u << 22)

#define CHD_V5_HEADER_BYTES 124u

struct chd_header {
    uint32_t length;          // header bytes (124)
    uint32_t version;         // 5
    uint32_t compression[4];  // codec tags in map order, 0 = unused
    uint64_t logicalbytes;    // size of the uncompressed image
    uint64_t mapoffset;       // file offset of the hunk map
    uint64_t metaoffset;      // file offset of the first metadata entry, 0 = none
    uint32_t hunkbytes;       // bytes per hunk
    uint32_t totalhunks;      // hunks in the image
    uint32_t unitbytes;       // bytes per unit (a CD frame: 2448)
    uint64_t unitcount;       // units in the image
    uint8_t rawsha1[20];      // SHA-1 of the raw data
    uint8_t sha1[20];         // SHA-1 of data and metadata
    uint8_t parentsha1[20];   // all zero when the image has no parent
};

struct chd_file;

// Opens `filename` (UTF-8) read-only. `mode` must be CHD_OPEN_READ and
// `parent` null. On success *chd holds the handle, else it is set to null.
chd_error chd_open(const char* filename, int mode, chd_file* parent, chd_file** chd,
                   char* error = nullptr, size_t error_len = 0);
// Closes the handle; null is accepted.
void chd_close(chd_file* chd);
// The parsed header, or null for a null handle.
const chd_header* chd_get_header(const chd_file* chd);
// Decompresses hunk `hunknum` into `buffer` (hunkbytes long) and checks it.
// A failed read leaves the handle usable.
chd_error chd_read(chd_file* chd, uint32_t hunknum, void* buffer, char* error = nullptr,
                   size_t error_len = 0);
// Finds the `searchindex`-th metadata entry with tag `searchtag` and copies
// up to `outputlen` bytes of it to `output`; `resultlen` gets its full length.
// CHDERR_METADATA_NOT_FOUND means the chain holds no such entry; any other
// error means the chain itself is damaged.
chd_error chd_get_metadata(chd_file* chd, uint32_t searchtag, uint32_t searchindex, void* output,
                           uint32_t outputlen, uint32_t* resultlen, uint32_t* resulttag,
                           uint8_t* resultflags, char* error = nullptr, size_t error_len = 0);
// A short fixed text for a code.
const char* chd_error_string(chd_error err);
