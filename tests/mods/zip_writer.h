// Test archives: a small ZIP writer over zlib's raw deflate, with knobs for
// the odd shapes the installer must handle or refuse.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

struct Entry {
    std::string name;
    std::string data;
    // When false the data is stored as it is, with method 0.
    bool deflate = true;
    bool descriptor = false; // flag bit 3, zero sizes in the local header
    // Falsifies the stated size and leaves the data alone: 10 bytes with a delta of -3 are
    // announced as 7.
    int32_t size_delta = 0;  // added to the stated uncompressed size
    uint32_t unix_mode = 0;  // st_mode bits: the entry made on Unix
};

inline std::string raw_deflate(const std::string& in)
{
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, the form
    // ZIP entries hold.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so a single deflate call with Z_FINISH can complete the stream.
    std::string out(deflateBound(&z, uLong(in.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Appends the lowest byte first: 0x04034b50 in 4 bytes becomes 50 4B 03 04, which begins with
// "PK".
inline void le(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) s += char((v >> (8 * i)) & 0xFF);
}

inline std::string zip(const std::vector<Entry>& entries, const std::string& comment = "")
{
    std::string out, dir;
    for (const Entry& e : entries) {
        const std::string payload = e.deflate ? raw_deflate(e.data) : e.data;
        // Taken over the uncompressed data, also for deflated entries.
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        // Where this entry's local header starts; the directory record points back to it.
        const uint32_t offset = uint32_t(out.size());
        const uint16_t flags = e.descriptor ? 8 : 0;
        const uint32_t size = uint32_t(int64_t(e.data.size()) + e.size_delta);
        le(out, 0x04034b50, 4);
        le(out, 20, 2);
        le(out, flags, 2);
        le(out, e.deflate ? 8 : 0, 2);
        le(out, 0, 4);
        le(out, e.descriptor ? 0 : crc, 4);
        le(out, e.descriptor ? 0 : uint32_t(payload.size()), 4);
        le(out, e.descriptor ? 0 : size, 4);
        le(out, uint32_t(e.name.size()), 2);
        le(out, 0, 2);
        out += e.name + payload;
        // The real values follow the payload when the local header holds zeros.
        if (e.descriptor) {
            le(out, 0x08074b50, 4);
            le(out, crc, 4);
            le(out, uint32_t(payload.size()), 4);
            le(out, size, 4);
        }
        le(dir, 0x02014b50, 4);
        // The high byte 3 says that the entry was made on Unix, which gives the mode below its
        // meaning; 20 stands for version 2.0.
        le(dir, e.unix_mode ? (3u << 8 | 20) : 20, 2);
        le(dir, 20, 2);
        le(dir, flags, 2);
        le(dir, e.deflate ? 8 : 0, 2);
        le(dir, 0, 4);
        le(dir, crc, 4);
        le(dir, uint32_t(payload.size()), 4);
        le(dir, size, 4);
        le(dir, uint32_t(e.name.size()), 2);
        le(dir, 0, 2);
        le(dir, 0, 2);
        le(dir, 0, 2);
        le(dir, 0, 2);
        // Unix mode bits occupy the upper half of the external attributes: 0x81A4 becomes
        // 0x81A40000.
        le(dir, e.unix_mode << 16, 4);
        le(dir, offset, 4);
        dir += e.name;
    }
    // Must be taken before the directory is appended, as the end record states where it begins.
    const uint32_t dir_offset = uint32_t(out.size());
    out += dir;
    le(out, 0x06054b50, 4);
    le(out, 0, 4);
    le(out, uint32_t(entries.size()), 2);
    le(out, uint32_t(entries.size()), 2);
    le(out, uint32_t(dir.size()), 4);
    le(out, dir_offset, 4);
    le(out, uint32_t(comment.size()), 2);
    return out + comment;
}

} // namespace ziptest
