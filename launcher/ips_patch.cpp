// IPS/IPS32 and BPS appliers. Both check every length against the patch
// and the images before touching a byte, so a damaged or hostile patch
// fails cleanly instead of reading or writing out of bounds.
#include "ips_patch.h"

#include <stdlib.h>
#include <string.h>

#include "core/crc32.h"

namespace {

// A growing output image; capacity doubles, bytes past the old end are zero.
struct Image {
    // Owned by this object until hand_over. Bytes from size up to capacity are zero, so a write
    // that starts past the end leaves a zero-filled gap.
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;

    // Each early return in the appliers relies on this to release a half-built image.
    ~Image() { free(data); }
    // Grows from 4096 by doubling: wanting 10000 bytes gives 16384. A growth can move the buffer,
    // so pointers from earlier span calls must not be used afterwards.
    bool reserve(size_t want)
    {
        if (want <= capacity) return true;
        if (want > ROM_PATCH_MAX_OUTPUT) return false;
        // want is already known to be within the maximum, so the loop ends at the latest when cap
        // is clamped to it; the clamp also keeps the doubling from overflowing.
        size_t cap = capacity ? capacity : 4096;
        while (cap < want) cap = cap > ROM_PATCH_MAX_OUTPUT / 2 ? ROM_PATCH_MAX_OUTPUT : cap * 2;
        uint8_t* grown = static_cast<uint8_t*>(realloc(data, cap));
        // A failed realloc leaves the old block valid and still held in data, so the destructor
        // frees it.
        if (!grown) return false;
        memset(grown + capacity, 0, cap - capacity);
        data = grown;
        capacity = cap;
        return true;
    }
    // Makes [offset, offset + length) writable and part of the image.
    uint8_t* span(size_t offset, size_t length)
    {
        // Compares by subtraction because offset + length could wrap around for a large offset.
        if (offset > ROM_PATCH_MAX_OUTPUT || length > ROM_PATCH_MAX_OUTPUT - offset) return nullptr;
        if (!reserve(offset + length)) return nullptr;
        if (offset + length > size) size = offset + length;
        return data + offset;
    }
    void hand_over(uint8_t** out, size_t* out_size)
    {
        if (!data) data = static_cast<uint8_t*>(malloc(1));  // an empty image is still a buffer
        *out = data;
        *out_size = size;
        // Ownership passes to the caller, who releases the buffer with free(). The null stops the
        // destructor from freeing it too.
        data = nullptr;
    }
};

bool starts_with(const uint8_t* p, size_t size, const char* magic)
{
    const size_t n = strlen(magic);
    return size >= n && memcmp(p, magic, n) == 0;
}

// Clears both outputs before the other checks, so any later failure leaves the caller with null
// and 0. A null source is accepted only with size 0.
bool arguments_ok(const uint8_t* source, size_t source_size, const uint8_t* patch, uint8_t** out,
                  size_t* out_size)
{
    if (!out || !out_size) return false;
    *out = nullptr;
    *out_size = 0;
    return patch && (source || source_size == 0);
}

uint32_t read_le32(const uint8_t* p)
{
    // Each byte is widened before shifting; as a plain int, a high byte of 0x80 or more would not
    // fit after a shift by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// BPS numbers: 7 bits a byte, the high bit ends the number, each further
// byte adds the next power of 128 (so every value has one encoding).
bool read_number(const uint8_t* patch, size_t end, size_t& pos, uint64_t& value)
{
    uint64_t data = 0;
    uint64_t shift = 1;
    for (int i = 0; i < 10; i++) {
        if (pos >= end) return false;
        const uint8_t x = patch[pos++];
        const uint64_t part = uint64_t(x & 0x7F);
        // part is tested first so that a zero digit does not divide by zero.
        if (part && shift > UINT64_MAX / part) return false;
        if (data > UINT64_MAX - part * shift) return false;
        data += part * shift;
        if (x & 0x80) {
            value = data;
            return true;
        }
        if (shift > UINT64_MAX >> 7) return false;
        shift <<= 7;
        if (data > UINT64_MAX - shift) return false;
        data += shift;
    }
    return false;
}

// A signed relative step: bit 0 the sign, the rest the distance.
bool step(uint64_t& offset, uint64_t encoded)
{
    // An encoded 5 moves back by 2 and a 4 moves forward by 2. A step below zero or past 64 bits
    // is refused and leaves the offset as it was.
    const uint64_t distance = encoded >> 1;
    if (encoded & 1) {
        if (distance > offset) return false;
        offset -= distance;
    } else {
        if (distance > UINT64_MAX - offset) return false;
        offset += distance;
    }
    return true;
}

}  // namespace

extern "C" {

int ips_detect_format(const uint8_t* patch, size_t size)
{
    if (!patch || size < 4) return ROM_PATCH_UNKNOWN;
    if (size > 4 && starts_with(patch, size, "PATCH")) return ROM_PATCH_IPS;
    if (size > 4 && starts_with(patch, size, "IPS32")) return ROM_PATCH_IPS32;
    if (starts_with(patch, size, "BPS1")) return ROM_PATCH_BPS;
    return ROM_PATCH_UNKNOWN;
}

int ips_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
              uint8_t** out, size_t* out_size)
{
    if (!arguments_ok(source, source_size, patch, out, out_size)) return 0;
    const int format = ips_detect_format(patch, patch_size);
    if (format != ROM_PATCH_IPS && format != ROM_PATCH_IPS32) return 0;
    const bool wide = format == ROM_PATCH_IPS32;
    // The smallest patch is the five-byte magic plus the terminator, which also makes the
    // subtraction of pos in the loop start from a valid value.
    if (patch_size < (wide ? 9u : 8u)) return 0;
    const size_t offset_bytes = wide ? 4 : 3;
    const char* terminator = wide ? "EEOF" : "EOF";

    Image image;
    // The source is copied in first because the records only describe changes to it; an empty
    // source gets a buffer for the records to fill.
    if (source_size) {
        uint8_t* dst = image.span(0, source_size);
        if (!dst) return 0;
        memcpy(dst, source, source_size);
    } else if (!image.reserve(4096)) {
        return 0;
    }
    size_t pos = 5;
    while (patch_size - pos >= offset_bytes) {
        // Tested before the offset is read, since the terminator stands where the next record's
        // offset would be.
        if (starts_with(patch + pos, patch_size - pos, terminator)) break;
        size_t offset = 0;
        // Offsets are big-endian: 00 12 34 gives 0x1234.
        for (size_t i = 0; i < offset_bytes; i++) offset = offset << 8 | patch[pos++];
        if (patch_size - pos < 2) return 0;
        const size_t length = size_t(patch[pos]) << 8 | patch[pos + 1];
        pos += 2;
        if (length) {
            if (patch_size - pos < length) return 0;
            uint8_t* dst = image.span(offset, length);
            if (!dst) return 0;
            memcpy(dst, patch + pos, length);
            pos += length;
        } else {
            // Length 0 marks a run: a two-byte count and one fill byte. 00 10 00, 00 00, 00 08, FF
            // writes eight FF bytes from offset 4096. A count of 0 writes nothing and does not
            // extend the image.
            if (patch_size - pos < 3) return 0;
            const size_t run = size_t(patch[pos]) << 8 | patch[pos + 1];
            const uint8_t fill = patch[pos + 2];
            pos += 3;
            if (run) {
                uint8_t* dst = image.span(offset, run);
                if (!dst) return 0;
                memset(dst, fill, run);
            }
        }
    }
    image.hand_over(out, out_size);
    return 1;
}

int bps_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
              uint8_t** out, size_t* out_size)
{
    if (!arguments_ok(source, source_size, patch, out, out_size)) return 0;
    // 19 bytes is the least possible: four of magic, three one-byte numbers and the twelve-byte
    // footer.
    if (patch_size <= 18 || !starts_with(patch, patch_size, "BPS1")) return 0;
    // The footer holds three CRC32 values: source, target, then the patch itself up to its last
    // four bytes. The first two checks reject a damaged patch or the wrong source before any
    // command is decoded.
    const size_t footer = patch_size - 12;
    if (crc32_compute(patch, patch_size - 4) != read_le32(patch + patch_size - 4)) return 0;
    if (crc32_compute(source, source_size) != read_le32(patch + footer)) return 0;

    size_t pos = 4;
    uint64_t declared_source = 0, target_size = 0, metadata = 0;
    if (!read_number(patch, footer, pos, declared_source) || declared_source != source_size) return 0;
    if (!read_number(patch, footer, pos, target_size) || target_size > ROM_PATCH_MAX_OUTPUT) return 0;
    if (!read_number(patch, footer, pos, metadata) || metadata > footer - pos) return 0;
    pos += size_t(metadata);

    Image image;
    // The full size is reserved once, so target stays valid through the loop. Target size 0 leaves
    // it null and skips the loop.
    uint8_t* target = target_size ? image.span(0, size_t(target_size)) : nullptr;
    if (target_size && !target) return 0;
    uint64_t written = 0, source_rel = 0, target_rel = 0;
    while (written < target_size) {
        uint64_t action = 0;
        if (!read_number(patch, footer, pos, action)) return 0;
        // The low two bits choose the action and the rest is the length minus one, so no action is
        // empty. 13 means action 1 with length 4.
        const uint64_t length = (action >> 2) + 1;
        // Bounds every write below, whichever action follows, and keeps written + length from
        // overflowing.
        if (length > target_size - written) return 0;
        switch (action & 3) {
        case 0:  // source read: the same offset of the source
            if (written + length > source_size) return 0;
            memcpy(target + written, source + written, size_t(length));
            break;
        case 1:  // target read: bytes from the patch
            if (length > footer - pos) return 0;
            memcpy(target + written, patch + pos, size_t(length));
            pos += size_t(length);
            break;
        case 2: {  // source copy: from a moving source cursor
            uint64_t rel = 0;
            if (!read_number(patch, footer, pos, rel) || !step(source_rel, rel)) return 0;
            if (source_rel > source_size || length > source_size - source_rel) return 0;
            memcpy(target + written, source + source_rel, size_t(length));
            // The cursor stays after the copied bytes, and the next source copy steps relative to
            // that point; target_rel works the same way but is kept apart.
            source_rel += length;
            break;
        }
        default: {  // target copy: from what is already written, byte by byte (runs may overlap)
            uint64_t rel = 0;
            if (!read_number(patch, footer, pos, rel) || !step(target_rel, rel)) return 0;
            if (target_rel >= written) return 0;
            // memcpy may not overlap, and memmove would not repeat fresh bytes. With one byte
            // written, target_rel 0 and length 5, each step copies the byte just stored, filling
            // five more with the same value.
            for (uint64_t i = 0; i < length; i++) target[written + i] = target[target_rel + i];
            target_rel += length;
            break;
        }
        }
        written += length;
    }
    // The actions must use up the patch exactly to the footer; leftover bytes count as failure
    // even when the target is full.
    if (pos != footer) return 0;
    if (crc32_compute(target, size_t(target_size)) != read_le32(patch + footer + 4)) return 0;
    image.hand_over(out, out_size);
    return 1;
}

// Anything not recognised as BPS goes to ips_apply, which checks the format again, so an unknown
// or null patch still gets its outputs cleared and returns 0.
int rom_patch_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                    uint8_t** out, size_t* out_size)
{
    if (ips_detect_format(patch, patch_size) == ROM_PATCH_BPS)
        return bps_apply(source, source_size, patch, patch_size, out, out_size);
    return ips_apply(source, source_size, patch, patch_size, out, out_size);
}

}  // extern "C"
