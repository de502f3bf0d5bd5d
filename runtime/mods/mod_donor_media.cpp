// Donor media loading: disc images through the disc reader, ROMs and plain
// files through a stream, every form hashed after normalisation.
#include "mods/mod_donor_media.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "config/host_paths.h"
#include "core/psx_sha256.h"
#include "devices/disc/disc_iso_reader.h"

namespace KelvaniteV4 {

namespace {

// Turns a donor file into one canonical byte vector and hands it out only when its size and
// SHA-256 match the request. load_mod_media checks the request, picks load_disc or load_file by
// format, hashes the result and publishes it last. load_file puts a ROM into big-endian order
// before the hash, so one digest covers all three accepted byte orders. Refusals are thrown by
// fail and become a false return with a message in load_mod_media.
constexpr size_t kRawSector = 2352;
constexpr size_t kUserSector = 2048;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// Upper-case digits are refused, since the digest is later compared as lower-case text and they
// could never match.
bool lower_hex_digest(const std::string& text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The mode byte at offset 15 of a raw sector tells where the 2048 user bytes start: at 16 in mode
// 1, at 24 in mode 2, past its 8-byte sub-header. When no raw sector can be read, ReadSector
// supplies the user data instead.
void read_disc_sector(PS1::ISOReader& reader, uint32_t lba, uint8_t* out)
{
    uint8_t raw[kRawSector] = {};
    if (reader.ReadRawSector(lba, raw)) {
        // mode 2 is copied from its user data whatever the sub-header says
        if (raw[15] == 1)
            std::memcpy(out, raw + 16, kUserSector);
        else if (raw[15] == 2)
            std::memcpy(out, raw + 24, kUserSector);
        else
            fail("donor volume contains a non-data sector");
        return;
    }
    if (!reader.ReadSector(lba, out))
        fail("cannot read donor volume sector");
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t be32(const uint8_t* p) { return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24; }

void load_disc(const std::filesystem::path& path, uint64_t size, std::vector<uint8_t>& bytes)
{
    PS1::ISOReader reader;
    if (!reader.Open(path_utf8(path)))
        fail("cannot open donor disc");
    uint8_t pvd[kUserSector] = {};
    read_disc_sector(reader, 16, pvd);
    // An ISO9660 primary descriptor has type 1, "CD001" and version 1. Bytes 128 to 131 give the
    // block size 2048 (0x0800) in both byte orders: 00 08, then 08 00.
    if (pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0 || pvd[6] != 1 || pvd[128] != 0x00 ||
        pvd[129] != 0x08 || pvd[130] != 0x08 || pvd[131] != 0x00)
        fail("donor disc is not a 2048-byte ISO9660 volume");
    const uint32_t volume_le = le32(pvd + 80), volume_be = be32(pvd + 84);
    // With more than one track the data ends where the pregap of track 2 begins, so audio sectors
    // are never counted.
    const uint32_t track = reader.TrackCount() > 1 ? reader.TrackPregapLBA(2) : reader.GetSectorCount();
    // The product is 64-bit so that it cannot wrap. Matching it to the size, which the caller has
    // limited, also bounds the resize below: 1000 sectors need a size of exactly 2048000.
    if (reader.TrackIsAudio(1) || reader.TrackStartLBA(1) != 0 || volume_le != volume_be || volume_le < track ||
        track <= 16 || uint64_t(track) * kUserSector != size)
        fail("donor data-track size does not match");
    bytes.resize(size);
    for (uint32_t n = 0; n < track; n++)
        read_disc_sector(reader, n, bytes.data() + size_t(n) * kUserSector);
    reader.Close();
}

// Reads four bytes unchecked; load_file has ensured at least 64 and a multiple of 4, so no tail
// stays unswapped.
void normalise_n64(std::vector<uint8_t>& b)
{
    const uint8_t* h = b.data();
    if (h[0] == 0x80 && h[1] == 0x37 && h[2] == 0x12 && h[3] == 0x40)
        return;
    // Swapped in pairs: 37 80 40 12 becomes 80 37 12 40.
    if (h[0] == 0x37 && h[1] == 0x80 && h[2] == 0x40 && h[3] == 0x12) {
        for (size_t i = 0; i + 1 < b.size(); i += 2)
            std::swap(b[i], b[i + 1]);
        return;
    }
    // Reversed in fours: 40 12 37 80 becomes 80 37 12 40.
    if (h[0] == 0x40 && h[1] == 0x12 && h[2] == 0x37 && h[3] == 0x80) {
        for (size_t i = 0; i + 3 < b.size(); i += 4) {
            std::swap(b[i], b[i + 3]);
            std::swap(b[i + 1], b[i + 2]);
        }
        return;
    }
    fail("unrecognized N64 ROM byte order");
}

void load_file(const std::filesystem::path& path, bool rom, uint64_t size, std::vector<uint8_t>& bytes)
{
    if (std::filesystem::file_size(path) != size)
        fail("donor file size does not match");
    if (rom && (size < 64 || size > kModN64RomSizeLimit || size % 4 != 0))
        fail("invalid N64 ROM size");
    std::ifstream in(path, std::ios::binary);
    bytes.resize(size);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    // A file that shrank after the size test fails the read, and one that grew still has a byte
    // for peek to find.
    if (!in || in.peek() != std::ifstream::traits_type::eof())
        fail("cannot read complete donor file");
    if (rom)
        normalise_n64(bytes);
}

} // namespace

bool load_mod_media(const std::filesystem::path& path, const std::string& format, uint64_t size,
                    const std::string& sha256, ModMediaBytes& bytes, std::string* error)
{
    bytes.reset();
    if (error)
        error->clear();
    // Library exceptions, such as a filesystem error from file_size or a failed allocation, also
    // end here as a false return.
    try {
        if (size < 1 || size > kModMediaSizeLimit || !lower_hex_digest(sha256))
            fail("invalid donor size or SHA-256");
        // Filled apart from `bytes`, so a throw at any step leaves the caller's result empty.
        auto loaded = std::make_shared<std::vector<uint8_t>>();
        if (format == "psx-disc")
            load_disc(path, size, *loaded);
        else if (format == "file" || format == "n64-rom")
            load_file(path, format == "n64-rom", size, *loaded);
        else
            fail("unsupported donor media format");
        static const char hex[] = "0123456789abcdef";
        uint8_t digest[32];
        psx_sha256_compute(loaded->data(), loaded->size(), digest);
        std::string text(64, '0');
        for (size_t i = 0; i < 32; i++) {
            text[2 * i] = hex[digest[i] >> 4];
            text[2 * i + 1] = hex[digest[i] & 15u];
        }
        if (text != sha256)
            fail("donor SHA-256 does not match");
        bytes = std::move(loaded);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

} // namespace KelvaniteV4
