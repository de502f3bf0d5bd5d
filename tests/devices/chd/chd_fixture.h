// Fixtures of the CHD tests and benchmark: made-up CD sectors (Mode 1 and
// Mode 2 Form 1 with real EDC and ECC, a stereo tone), a CHD v5 writer for
// images chdman cannot make (zstd hunks, damaged maps and metadata), and a
// runner for chdman itself.
#pragma once
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace chdtest {

using Bytes = std::vector<uint8_t>;

// One raw 2352-byte sector at `lba`; the user data follows from `seed`.
Bytes mode1_sector(uint32_t lba, uint32_t seed);
Bytes mode2_form1_sector(uint32_t lba, uint32_t seed);
// A 2352-byte frame of a 16-bit little-endian stereo tone.
Bytes audio_frame(uint32_t frame);

// Big-endian `bytes`-byte value `v` over out[at...].
void put_be_at(Bytes& out, size_t at, uint64_t v, int bytes);

// Bits most significant first, as CHD maps hold them.
struct BitWriter {
    Bytes bytes;
    int used = 8;  // bits used of the last byte
    void put(uint64_t v, int count);
};

bool write_file(const std::string& path, const Bytes& data);
Bytes read_file(const std::string& path);

// Runs chdman with `args`; its output goes to `log_path`. True when it
// exited with 0. `why` gets the reason otherwise.
bool run_chdman(const std::vector<std::string>& args, const std::string& log_path, std::string* why);

// A hunk of a hand-made image.
struct Hunk {
    enum Kind { Codec0, Stored, Copy } kind = Stored;
    Bytes data;           // Codec0: the compressed bytes; Stored: hunkbytes raw bytes
    uint32_t source = 0;  // Copy: the hunk copied
    uint16_t crc = 0;     // CRC-16 of the decoded hunk (Codec0, Stored)
};

struct Image {
    uint32_t codec0 = 0;  // tag of codec slot 0; 0 = a plain (uncompressed) image
    uint32_t hunkbytes = 8 * 2448;
    uint32_t unitbytes = 2448;
    uint64_t logicalbytes = 0;  // 0: hunks * hunkbytes
    std::vector<Hunk> hunks;
    std::vector<std::pair<uint32_t, std::string>> metadata;  // tag, text (stored with its NUL)
};

struct Built {
    Bytes file;
    uint64_t metaoffset = 0;
    uint64_t mapoffset = 0;
    uint64_t first_hunk_offset = 0;  // where hunk data begins (after the map)
};

// Header, metadata chain, map, then the hunks.
Built build_image(const Image& image);

// A CD hunk in the zstd CD form: frames whose bit is set in `strip` have
// their sync and ECC dropped before compressing. `frames` is hunkbytes long.
Hunk cdzs_hunk(const Bytes& frames, uint32_t strip);

// A CHT2 metadata text.
std::string cht2(int track, const char* type, uint32_t frames, uint32_t pregap = 0, const char* pgtype = "MODE1",
                 uint32_t postgap = 0);

}  // namespace chdtest
