// Fixture sectors, the hand-made CHD writer and the chdman runner.
#include "devices/chd/chd_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include <zstd.h>

#include "devices/disc/cd_sector_ecc.h"
#include "devices/chd/chd_internal.h"

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawnp so that
// chdman runs with the test's own environment.
extern char** environ;

namespace chdtest {

namespace {

// A reflected CRC-32 that starts at 0 and has no final inversion, so empty or all-zero input gives
// 0.
uint32_t edc(const uint8_t* p, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ ((crc & 1) ? 0xD8018001u : 0);
    }
    return crc;
}

// The sector checksum is stored low byte first (0x12345678 becomes 78 56 34 12), unlike the CHD
// fields, which put_be writes high byte first.
void put_le32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint8_t bcd(uint32_t v) { return uint8_t(((v / 10) << 4) | (v % 10)); }

Bytes sector_head(uint32_t lba, uint8_t mode)
{
    Bytes s(2352, 0);
    memcpy(s.data(), cd_sector_sync, 12);
    // LBA 0 lies at 00:02:00, hence the 150 frames; LBA 16 becomes 00:02:16.
    const uint32_t msf = lba + 150;
    s[12] = bcd(msf / 4500);
    s[13] = bcd(msf / 75 % 60);
    s[14] = bcd(msf % 75);
    s[15] = mode;
    return s;
}

void fill(uint8_t* p, size_t n, uint32_t seed)
{
    // Xorshift never leaves the state 0, so the + 1 keeps seed 0 from filling the buffer with
    // zeroes.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        p[i] = uint8_t(x);
    }
}

void put_be(Bytes& out, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

// Overwrites bytes that already exist and does not grow the buffer. build_image uses it to fill in
// offsets that are known only after later parts have been appended.
void put_be_at(Bytes& out, size_t at, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) out[at + size_t(i)] = uint8_t(v);
}

// Writes the low count bits of v, highest first. When used is 8 the last byte is full, so a new
// byte is added only once a bit needs it; putting 4 in four bits twice gives the byte 0x44.
void BitWriter::put(uint64_t v, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        if ((v >> i) & 1) bytes.back() |= uint8_t(0x80 >> used);
        ++used;
    }
}

Bytes mode1_sector(uint32_t lba, uint32_t seed)
{
    Bytes s = sector_head(lba, 1);
    fill(s.data() + 16, 2048, seed);
    // The checksum covers sync, header and data, bytes 0 to 2063. It must be in place before the
    // parity is generated, because the parity covers it too.
    put_le32(s.data() + 2064, edc(s.data(), 2064));
    cd_sector_ecc_generate(s.data());
    return s;
}

Bytes mode2_form1_sector(uint32_t lba, uint32_t seed)
{
    Bytes s = sector_head(lba, 2);
    const uint8_t sub[4] = {0, 0, 0x08, 0};  // data submode
    memcpy(s.data() + 16, sub, 4);
    memcpy(s.data() + 20, sub, 4);
    fill(s.data() + 24, 2048, seed);
    // Form 1 leaves the sync and header out of the checksum: it covers the 8 subheader bytes and
    // 2048 data bytes from offset 16.
    put_le32(s.data() + 2072, edc(s.data() + 16, 2056));
    cd_sector_ecc_generate(s.data());
    return s;
}

Bytes audio_frame(uint32_t frame)
{
    Bytes s(2352);
    for (uint32_t i = 0; i < 588; ++i) {
        // Time runs on from frame to frame, so consecutive frames join into unbroken tones. The
        // channels differ in pitch and level, which makes swapped channels visible.
        const double t = double(frame * 588 + i) / 44100.0;
        const int16_t l = int16_t(12000 * std::sin(2 * M_PI * 440 * t));
        const int16_t r = int16_t(9000 * std::sin(2 * M_PI * 660 * t));
        s[i * 4 + 0] = uint8_t(l);
        s[i * 4 + 1] = uint8_t(uint16_t(l) >> 8);
        s[i * 4 + 2] = uint8_t(r);
        s[i * 4 + 3] = uint8_t(uint16_t(r) >> 8);
    }
    return s;
}

bool write_file(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return bool(out);
}

Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool run_chdman(const std::vector<std::string>& args, const std::string& log_path, std::string* why)
{
    std::vector<char*> argv;
    std::string prog = "chdman";
    argv.push_back(prog.data());
    // argv needs writable strings, so the arguments are copied. The copy must stay unchanged and
    // alive until the spawn, since argv only points into it.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the opening of descriptor 1, so that stderr goes to the same log, which
    // becomes the failure text.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno, which is why rc goes to strerror.
    int rc = posix_spawnp(&pid, "chdman", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *why = "chdman (package mame-tools) cannot be started: " + std::string(strerror(rc));
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            *why = "waiting for chdman failed";
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    Bytes log = read_file(log_path);
    *why = "chdman failed: " + std::string(log.begin(), log.end());
    return false;
}

Built build_image(const Image& image)
{
    Built b;
    Bytes& f = b.file;
    f.assign(CHD_V5_HEADER_BYTES, 0);
    memcpy(f.data(), "MComprHD", 8);
    put_be_at(f, 8, CHD_V5_HEADER_BYTES, 4);
    put_be_at(f, 12, 5, 4);
    put_be_at(f, 16, image.codec0, 4);
    // A nonzero logicalbytes overrides the computed size, so an image can state a size that does
    // not match its hunks.
    const uint64_t logical = image.logicalbytes ? image.logicalbytes : uint64_t(image.hunks.size()) * image.hunkbytes;
    put_be_at(f, 32, logical, 8);
    put_be_at(f, 56, image.hunkbytes, 4);
    put_be_at(f, 60, image.unitbytes, 4);

    // Metadata chain right after the header.
    b.metaoffset = image.metadata.empty() ? 0 : f.size();
    put_be_at(f, 48, b.metaoffset, 8);
    for (size_t i = 0; i < image.metadata.size(); ++i) {
        const std::string& text = image.metadata[i].second;
        const size_t at = f.size();
        put_be(f, image.metadata[i].first, 4);
        // The top byte holds the flags and the lower three the length, which includes the
        // terminating zero added below.
        put_be(f, (uint32_t(0x01) << 24) | uint32_t(text.size() + 1), 4);
        put_be(f, 0, 8);
        f.insert(f.end(), text.begin(), text.end());
        f.push_back(0);
        // Each entry's link is filled in once its end, where the next entry starts, is known. The
        // last link stays 0 and ends the chain.
        if (i + 1 < image.metadata.size()) put_be_at(f, at + 8, f.size(), 8);
    }

    b.mapoffset = f.size();
    put_be_at(f, 40, b.mapoffset, 8);
    if (!image.codec0) {
        // Plain map: offsets in hunks, so the data starts on a hunk boundary.
        const size_t map_end = f.size() + image.hunks.size() * 4;
        uint64_t next = (map_end + image.hunkbytes - 1) / image.hunkbytes;
        // Rounding up puts the data on the first hunk boundary after the map: a map ending at 200
        // with 4096-byte hunks gives slot 1. Every stored hunk must be exactly hunkbytes long, or
        // the slots after it no longer match.
        b.first_hunk_offset = next * image.hunkbytes;
        for (const Hunk& h : image.hunks) put_be(f, h.kind == Hunk::Stored ? next++ : 0, 4);
        f.resize(b.first_hunk_offset, 0);
        for (const Hunk& h : image.hunks)
            if (h.kind == Hunk::Stored) f.insert(f.end(), h.data.begin(), h.data.end());
        return b;
    }

    // Compressed map with every one of the 16 kinds coded in 4 bits.
    const int length_bits = 24, self_bits = 32;
    BitWriter bits;
    // Sixteen codes of 4 bits fill the code space completely, so each kind's code equals its own
    // number and the kinds can be written below as plain 4-bit values.
    for (int i = 0; i < 16; ++i) bits.put(4, 4);
    for (const Hunk& h : image.hunks)
        bits.put(h.kind == Hunk::Codec0 ? CHD_COMP_TYPE0 : h.kind == Hunk::Stored ? CHD_COMP_NONE : CHD_COMP_SELF, 4);
    Bytes decoded;
    uint64_t offset = 0;  // relative to the first hunk, fixed up below
    std::vector<uint64_t> offsets;
    // The fields follow after all the kinds. A stored hunk writes no length, since it is always a
    // full hunk, and a copy writes just its source and takes no room in the file.
    for (const Hunk& h : image.hunks) {
        offsets.push_back(offset);
        if (h.kind == Hunk::Copy) {
            bits.put(h.source, self_bits);
        } else {
            if (h.kind == Hunk::Codec0) bits.put(h.data.size(), length_bits);
            bits.put(h.crc, 16);
            offset += h.data.size();
        }
    }
    // The 16 bytes are the map header written below: 4 + 6 + 2 and four single bytes. The sum must
    // equal the file size at the point where the hunk data is appended.
    const uint64_t first = f.size() + 16 + bits.bytes.size();
    for (size_t i = 0; i < image.hunks.size(); ++i) {
        const Hunk& h = image.hunks[i];
        // Builds the 12-byte entries a reader should hold after decoding the map. They are not
        // written to the file; only their CRC goes into the map header.
        decoded.push_back(h.kind == Hunk::Codec0 ? CHD_COMP_TYPE0 : h.kind == Hunk::Stored ? CHD_COMP_NONE : CHD_COMP_SELF);
        put_be(decoded, h.kind == Hunk::Copy ? 0 : h.data.size(), 3);
        put_be(decoded, h.kind == Hunk::Copy ? h.source : first + offsets[i], 6);
        put_be(decoded, h.kind == Hunk::Copy ? 0 : h.crc, 2);
    }
    put_be(f, bits.bytes.size(), 4);
    put_be(f, first, 6);
    put_be(f, chd_crc16(decoded.data(), decoded.size()), 2);
    f.push_back(uint8_t(length_bits));
    f.push_back(uint8_t(self_bits));
    f.push_back(0);
    f.push_back(0);
    f.insert(f.end(), bits.bytes.begin(), bits.bytes.end());
    b.first_hunk_offset = f.size();
    for (const Hunk& h : image.hunks)
        if (h.kind != Hunk::Copy) f.insert(f.end(), h.data.begin(), h.data.end());
    return b;
}

// Splits 2448-byte frames into 2352 sector bytes and 96 subcode bytes and compresses the two
// streams separately. Bit i of strip selects frame i, so a hunk can have at most 32 frames.
Hunk cdzs_hunk(const Bytes& frames, uint32_t strip)
{
    const size_t count = frames.size() / 2448;
    Bytes sectors, subcode;
    for (size_t i = 0; i < count; ++i) {
        Bytes s(frames.begin() + long(i * 2448), frames.begin() + long(i * 2448 + 2352));
        // A stripped frame loses its sync and parity, which a reader has to rebuild from the rest
        // of the sector.
        if (strip & (1u << i)) {
            memset(s.data(), 0, 12);
            memset(s.data() + CD_SECTOR_ECC_P_OFFSET, 0, 2352 - CD_SECTOR_ECC_P_OFFSET);
        }
        sectors.insert(sectors.end(), s.begin(), s.end());
        subcode.insert(subcode.end(), frames.begin() + long(i * 2448 + 2352), frames.begin() + long(i * 2448 + 2448));
    }
    auto pack = [](const Bytes& in) {
        Bytes out(ZSTD_compressBound(in.size()));
        out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3));
        return out;
    };
    const Bytes base = pack(sectors), sub = pack(subcode);
    Hunk h;
    h.kind = Hunk::Codec0;
    for (size_t i = 0; i < (count + 7) / 8; ++i) h.data.push_back(uint8_t(strip >> (8 * i)));
    // The width of the length field depends on the uncompressed hunk: 8 frames are 19584 bytes and
    // use 2 bytes, 27 frames are 66096 and use 3. The subcode needs no length, as it takes the
    // rest of the hunk.
    put_be(h.data, base.size(), frames.size() < 65536 ? 2 : 3);
    h.data.insert(h.data.end(), base.begin(), base.end());
    h.data.insert(h.data.end(), sub.begin(), sub.end());
    // Taken over the full frames before stripping, so it matches only if the reader restores sync
    // and parity exactly.
    h.crc = chd_crc16(frames.data(), frames.size());
    return h;
}

// Returns the text without a terminating zero, because build_image adds that byte and counts it in
// the entry's length.
std::string cht2(int track, const char* type, uint32_t frames, uint32_t pregap, const char* pgtype, uint32_t postgap)
{
    return "TRACK:" + std::to_string(track) + " TYPE:" + type + " SUBTYPE:NONE FRAMES:" + std::to_string(frames) +
           " PREGAP:" + std::to_string(pregap) + " PGTYPE:" + pgtype + " PGSUB:NONE POSTGAP:" +
           std::to_string(postgap);
}

}  // namespace chdtest
