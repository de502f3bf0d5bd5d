// Byte codec of ".dss" data-shard files (little-endian; header, read
// ranges, read bytes, write ranges, write bytes).
#include "overlay/data_shard_file.h"

#include <stdio.h>
#include <string.h>

#include "core/crc32.h"

namespace {

// Converts a shard between its in-memory form and its file bytes, and derives the file's name from
// its contents. The parser first proves that the header's counts account for the exact file size,
// then walks the sections with a plain pointer, checking each range list on the way. The
// serializer writes the same sections in the same order, so the two must change together. The CRC
// of the read bytes is not stored in the file; parsing computes it again.
uint32_t get32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((uint8_t)(v >> (8 * i)));
}

// Returns false in every case, so a check can report and leave in one statement; a null error
// drops the text.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Reads n ranges at p: each non-empty, inside the space, ascending and not
// overlapping, their lengths adding up to total.
bool read_ranges(const uint8_t* p, uint32_t n, uint32_t total, const char* what, std::vector<DsRange>* out,
                 std::string* error) {
    out->clear();
    // The caller has matched n against the file size, so a damaged count cannot ask for a huge
    // reservation here.
    out->reserve(n);
    uint64_t sum = 0, floor = 0;
    for (uint32_t i = 0; i < n; ++i, p += 8) {
        const DsRange r{get32(p), get32(p + 4)};
        if (r.length == 0) return fail(error, std::string("A ") + what + " range is empty.");
        // The sum is widened to 64 bits, as address 0xFFFFFFFF with length 2 would wrap to 1 in 32
        // bits and pass.
        if ((uint64_t)r.address + r.length > DS_SPACE_SIZE)
            return fail(error, std::string("A ") + what + " range lies outside guest memory.");
        // floor is the end of the previous range, so touching ranges are accepted: after address
        // 0x100 with length 0x10, the next may start at 0x110.
        if (r.address < floor) return fail(error, std::string("The ") + what + " ranges overlap or are not ascending.");
        floor = (uint64_t)r.address + r.length;
        sum += r.length;
        out->push_back(r);
    }
    if (sum != total) return fail(error, std::string("The ") + what + " ranges do not add up to their byte count.");
    return true;
}

} // namespace

bool ds_shard_parse(const uint8_t* data, size_t size, uint32_t expected_key, DsShard* out, std::string* error) {
    if (!data || size < DS_HEADER_SIZE) return fail(error, "The file is shorter than a shard header.");
    if (get32(data) != DS_MAGIC) return fail(error, "The file does not start with \"PDS1\".");
    const uint32_t key = get32(data + 0x04);
    if (expected_key != 0 && key != expected_key) return fail(error, "The file holds a shard of another function.");
    const uint32_t nr = get32(data + 0x10), nw = get32(data + 0x14);
    const uint32_t rb = get32(data + 0x18), wb = get32(data + 0x1C);
    // Every section must fit the file exactly; 64-bit sums cannot wrap.
    const uint64_t need = DS_HEADER_SIZE + 8ull * nr + rb + 8ull * nw + wb;
    // Equality, not just a minimum, keeps the pointer walk below in bounds and rejects trailing
    // bytes.
    if (need != size) return fail(error, "The file size does not match its header's counts.");
    if (rb > DS_SPACE_SIZE || wb > DS_SPACE_SIZE) return fail(error, "The shard touches more bytes than guest memory holds.");

    out->next = nullptr;
    out->key = key;
    out->cycles = (uint64_t)get32(data + 0x08) | (uint64_t)get32(data + 0x0C) << 32;
    for (int i = 0; i < 4; ++i) out->args[i] = get32(data + 0x20 + 4 * i);
    // The 19 result words start at 0x30 and end at 0x30 + 76 = 0x7C, exactly the header size.
    for (int i = 0; i < DS_RESULT_REGS; ++i) out->regs[i] = get32(data + 0x30 + 4 * i);
    out->replays = 0;
    const uint8_t* p = data + DS_HEADER_SIZE;
    // The output is already partly filled when a range check fails, so a caller must discard it on
    // false.
    if (!read_ranges(p, nr, rb, "read", &out->reads, error)) return false;
    p += 8ull * nr;
    out->read_bytes.assign(p, p + rb);
    p += rb;
    if (!read_ranges(p, nw, wb, "write", &out->writes, error)) return false;
    p += 8ull * nw;
    out->write_bytes.assign(p, p + wb);
    out->read_crc = crc32_compute(out->read_bytes.data(), out->read_bytes.size());
    return true;
}

std::vector<uint8_t> ds_shard_serialize(const DsShard& s) {
    std::vector<uint8_t> out;
    out.reserve(DS_HEADER_SIZE + 8 * (s.reads.size() + s.writes.size()) + s.read_bytes.size() + s.write_bytes.size());
    put32(out, DS_MAGIC);
    put32(out, s.key);
    put32(out, (uint32_t)s.cycles);
    put32(out, (uint32_t)(s.cycles >> 32));
    put32(out, (uint32_t)s.reads.size());
    put32(out, (uint32_t)s.writes.size());
    put32(out, (uint32_t)s.read_bytes.size());
    put32(out, (uint32_t)s.write_bytes.size());
    for (uint32_t a : s.args) put32(out, a);
    for (uint32_t r : s.regs) put32(out, r);
    for (const DsRange& r : s.reads) {
        put32(out, r.address);
        put32(out, r.length);
    }
    out.insert(out.end(), s.read_bytes.begin(), s.read_bytes.end());
    for (const DsRange& r : s.writes) {
        put32(out, r.address);
        put32(out, r.length);
    }
    out.insert(out.end(), s.write_bytes.begin(), s.write_bytes.end());
    return out;
}

std::string ds_shard_file_name(const DsShard& shard) {
    uint8_t args[16];
    // Lays the argument words out low byte first whatever the host's byte order: 0x11223344 gives
    // 44 33 22 11.
    for (int i = 0; i < 16; ++i) args[i] = (uint8_t)(shard.args[i / 4] >> (8 * (i % 4)));
    // The running CRC is inverted only after the second buffer, which gives the CRC of both as if
    // they were joined.
    uint32_t crc = crc32_update(0xFFFFFFFFu, shard.read_bytes.data(), shard.read_bytes.size());
    crc = ~crc32_update(crc, args, sizeof args);
    // The name takes 8 + 1 + 8 + 4 = 21 characters and a terminator, so it fits.
    char name[32];
    snprintf(name, sizeof name, "%08X_%08X.dss", shard.key, crc);
    return name;
}
