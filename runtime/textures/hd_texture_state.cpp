// The HDT1 tracking blob; see hd_texture_state.h.
#include "textures/hd_texture_state.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <unordered_set>

#include "textures/hd_texture_pack.h"

namespace hd_texture {

namespace {

constexpr uint8_t kMagic[4] = {'H', 'D', 'T', '1'};

void append_u16_le(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back((uint8_t)value);
    bytes.push_back((uint8_t)(value >> 8));
}

// Low half first, so 0x12345678 is stored as 78 56 34 12.
void append_u32_le(std::vector<uint8_t>& bytes, uint32_t value)
{
    append_u16_le(bytes, value & 0xFFFF);
    append_u16_le(bytes, value >> 16);
}

void append_u64_le(std::vector<uint8_t>& bytes, uint64_t value)
{
    append_u32_le(bytes, (uint32_t)value);
    append_u32_le(bytes, (uint32_t)(value >> 32));
}

bool take_u16_le(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    // Compares the bytes left rather than forming cursor + 2, which could point beyond the buffer.
    if (end - cursor < 2)
        return false;
    value = (uint32_t)cursor[0] | (uint32_t)cursor[1] << 8;
    cursor += 2;
    return true;
}

// A failure on the second half leaves the cursor two bytes further on. That does no harm as long
// as the caller gives up the parse, as parse_tracking_state does.
bool take_u32_le(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    uint32_t lo, hi;
    if (!take_u16_le(cursor, end, lo) || !take_u16_le(cursor, end, hi))
        return false;
    value = lo | hi << 16;
    return true;
}

bool take_u64_le(const uint8_t*& cursor, const uint8_t* end, uint64_t& value)
{
    uint32_t lo, hi;
    if (!take_u32_le(cursor, end, lo) || !take_u32_le(cursor, end, hi))
        return false;
    value = lo | (uint64_t)hi << 32;
    return true;
}

// The fragment must lie inside the 1024x512 VRAM, and its source rectangle inside the upload. In
// an upload 64 wide, source_x 48 with width 16 ends at 64 and fits; width 17 does not.
bool fragment_fits(const Fragment& f, uint32_t upload_width, uint32_t upload_height)
{
    return f.x <= 1023 && f.y <= 511 && f.width >= 1 && f.x + f.width <= 1024 && f.height >= 1 &&
           f.y + f.height <= 512 && f.source_x < upload_width && f.source_x + f.width <= upload_width &&
           f.source_y < upload_height && f.source_y + f.height <= upload_height;
}

// The save's counterpart to the parser's limits on a single upload; the caller compares the serial
// with next_serial itself.
bool upload_fits(const Upload& u)
{
    return u.serial && u.width >= 1 && u.width <= 1024 && u.height >= 1 && u.height <= 512 && !u.fragments.empty();
}

// VRAM pixels held by the fragments of the upload being read: one blob
// may hold 262,144 fragments in one upload, too many to compare in pairs.
struct Occupancy {
    // One bit per pixel: 16 words of 64 bits cover a 1024-pixel row, and 512 rows take 64 KiB.
    std::vector<uint64_t> bits = std::vector<uint64_t>(512 * 16);

    // Walks the fragment row by row in pieces that each stay inside one word, and stops as soon as
    // op returns false. With x 60 and width 10, the first piece has 4 bits at bit 60 and the
    // second 6 bits at bit 0 of the next word.
    template <typename Op>
    bool rows(const Fragment& f, Op op)
    {
        for (uint32_t y = f.y; y < f.y + f.height; ++y)
            for (uint32_t x = f.x; x < f.x + f.width;) {
                const uint32_t bit = x & 63, n = std::min<uint32_t>(64 - bit, f.x + f.width - x);
                // A full word is handled apart because shifting a 64-bit value by 64 is undefined.
                const uint64_t mask = (n == 64 ? ~0ull : ((1ull << n) - 1)) << bit;
                if (!op(bits[y * 16 + x / 64], mask))
                    return false;
                x += n;
            }
        return true;
    }
    // false when a pixel is held already (the fragment is then left half
    // claimed; the parse fails anyway)
    bool claim(const Fragment& f)
    {
        return rows(f, [](uint64_t& w, uint64_t m) {
            if (w & m)
                return false;
            w |= m;
            return true;
        });
    }
    void release(const Fragment& f)
    {
        rows(f, [](uint64_t& w, uint64_t m) {
            w &= ~m;
            return true;
        });
    }
};

} // namespace

// Reads the whole blob into local variables and assigns next_serial and *uploads only after the
// last check, so a refused blob leaves both untouched. A null uploads validates without handing
// over the list.
bool parse_tracking_state(const uint8_t* data, size_t size, uint64_t& next_serial, std::vector<Upload>* uploads)
{
    if (!data || size < kStateHeaderBytes || size > kStateMaxBytes)
        return false;
    // Starts behind the four magic bytes, which are compared directly from data.
    const uint8_t* cursor = data + 4;
    const uint8_t* const end = data + size;
    uint32_t version, count, reserved;
    uint64_t next;
    if (memcmp(data, kMagic, 4) != 0 || !take_u32_le(cursor, end, version) || !take_u64_le(cursor, end, next) ||
        !take_u32_le(cursor, end, count) || !take_u32_le(cursor, end, reserved))
        return false;
    if (version != 1 || !next || reserved || count > kStateMaxUploads)
        return false;
    std::vector<Upload> list;
    std::unordered_set<uint64_t> seen;
    Occupancy taken;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Upload u;
        uint32_t width, height, fragments;
        if (!take_u64_le(cursor, end, u.serial) || !take_u32_le(cursor, end, u.crc) ||
            !take_u16_le(cursor, end, width) || !take_u16_le(cursor, end, height) ||
            !take_u32_le(cursor, end, fragments))
            return false;
        u.width = (uint16_t)width;
        u.height = (uint16_t)height;
        // Serials must be non-zero, unique and below next: with next 5, only 1 to 4 are accepted.
        // This keeps the next serial to be given out from matching a loaded one.
        if (!u.serial || u.serial >= next || !seen.insert(u.serial).second || !width || width > 1024 || !height ||
            height > 512 || !fragments)
            return false;
        // Summed over all uploads, so the limit applies to the whole blob and not to each upload.
        total += fragments;
        // the count alone must not make us reserve memory the data cannot hold
        if (total > kStateMaxFragments || (uint64_t)(end - cursor) < 12ull * fragments)
            return false;
        u.fragments.reserve(fragments);
        for (uint32_t k = 0; k < fragments; ++k) {
            uint32_t v[6];
            for (uint32_t& field : v)
                if (!take_u16_le(cursor, end, field))
                    return false;
            const Fragment f = {v[0], v[1], v[2], v[3], v[4], v[5]};
            if (!fragment_fits(f, width, height))
                return false;
            if (!taken.claim(f))
                return false;
            u.fragments.push_back(f);
        }
        // Overlap is refused only within one upload. Clearing just the claimed bits readies the
        // bitmap for the next upload without wiping all 64 KiB.
        for (const Fragment& f : u.fragments)
            taken.release(f);
        // The bounds are not stored in the blob, so they are worked out again from the fragments.
        u.bounds = union_of(u.fragments);
        list.push_back(std::move(u));
    }
    // Bytes left over after the last upload make the blob invalid.
    if (cursor != end)
        return false;
    next_serial = next;
    if (uploads)
        *uploads = std::move(list);
    return true;
}

} // namespace hd_texture

using namespace hd_texture;

int hd_texture_pack_tracking_state_save(const HdTexturePack* pack, uint8_t** out_data, size_t* out_size)
{
    if (!out_data || !out_size)
        return 0;
    *out_data = nullptr;
    *out_size = 0;
    try {
        const Tracking empty;
        // A null pack is saved as a default-constructed Tracking.
        const Tracking& t = pack ? pack->tracking : empty;
        if (!t.next_serial || t.uploads.size() > kStateMaxUploads)
            return 0;
        uint64_t fragments = 0;
        for (const Upload& u : t.uploads) {
            if (!upload_fits(u) || u.serial >= t.next_serial)
                return 0;
            fragments += u.fragments.size();
            if (fragments > kStateMaxFragments)
                return 0;
            for (const Fragment& f : u.fragments)
                if (!fragment_fits(f, u.width, u.height))
                    return 0;
        }
        // An upload takes 8+4+2+2+4 = 20 bytes before its fragments, and a fragment is six 16-bit
        // values, 12 bytes. Two uploads with three fragments in total add 76 bytes to the header.
        // A change to the layout must be made here, in the writes below and in the parser.
        const uint64_t size = kStateHeaderBytes + 20ull * t.uploads.size() + 12ull * fragments;
        if (size > kStateMaxBytes)
            return 0;
        std::vector<uint8_t> bytes(kMagic, kMagic + 4);
        bytes.reserve(size);
        append_u32_le(bytes, 1);
        append_u64_le(bytes, t.next_serial);
        append_u32_le(bytes, (uint32_t)t.uploads.size());
        // The reserved word; the parser refuses anything but zero.
        append_u32_le(bytes, 0);
        for (const Upload& u : t.uploads) {
            append_u64_le(bytes, u.serial);
            append_u32_le(bytes, u.crc);
            append_u16_le(bytes, u.width);
            append_u16_le(bytes, u.height);
            append_u32_le(bytes, (uint32_t)u.fragments.size());
            for (const Fragment& f : u.fragments)
                for (uint32_t v : {f.x, f.y, f.width, f.height, f.source_x, f.source_y})
                    append_u16_le(bytes, v);
        }
        // The result is a malloc'ed block because callers release it with free. The outputs are
        // set only once the copy is complete, so failures leave them null and 0.
        uint8_t* block = (uint8_t*)malloc(bytes.size());
        if (!block)
            return 0;
        memcpy(block, bytes.data(), bytes.size());
        *out_data = block;
        *out_size = bytes.size();
        return 1;
    } catch (...) {
        return 0;
    }
}

// Runs the same parser as the load but drops the result, so a blob can be tested without a pack.
int hd_texture_pack_tracking_state_check(const uint8_t* data, size_t size)
{
    uint64_t next;
    try {
        return parse_tracking_state(data, size, next, nullptr) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int hd_texture_pack_tracking_state_load(HdTexturePack* pack, const uint8_t* data, size_t size)
{
    try {
        uint64_t next;
        std::vector<Upload> uploads;
        // With a null pack the blob is only validated, and a valid one still returns 1.
        if (!parse_tracking_state(data, size, next, pack ? &uploads : nullptr))
            return 0;
        if (pack) {
            Tracking& t = pack->tracking;
            // Nothing in the pack changes until the parse has succeeded. The swap leaves the old
            // uploads in the local vector, which frees them on return, and the index is rebuilt
            // last because it must match the new list.
            t.uploads.swap(uploads);
            t.next_serial = next;
            upload_index_rebuild(t);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}
