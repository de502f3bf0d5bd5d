// The blob writer's sink and section records: a memory buffer that doubles
// as it fills, and each section stored raw or as one zlib stream behind its
// raw length.
#include <stdlib.h>
#include <string.h>

#include <zlib.h>

#include "state/boot_state_internal.h"

namespace boot_state {

// Stores the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void put_u32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

void put_u64(uint8_t* p, uint64_t v)
{
    put_u32(p, (uint32_t)v);
    put_u32(p + 4, (uint32_t)(v >> 32));
}

uint32_t get_u32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint64_t get_u64(const uint8_t* p) { return (uint64_t)get_u32(p) | ((uint64_t)get_u32(p + 4) << 32); }

// The count grows before any check, so a pass with a null position measures the size that a second
// pass will fill. With a buffer, 0 means fewer than 4 bytes were left.
int cursor_put(PstCursor& c, uint32_t word)
{
    c.bytes += 4;
    if (!c.pos)
        return 1;
    if (c.end - c.pos < 4)
        return 0;
    put_u32(c.pos, word);
    c.pos += 4;
    return 1;
}

namespace {

int write_header(BsWriter* w, uint32_t id, uint32_t compressed, uint64_t length)
{
    uint8_t h[16];
    put_u32(h, id);
    put_u32(h + 4, compressed);
    put_u64(h + 8, length);
    return bs_writer_put(w, h, sizeof h);
}

} // namespace

// Compression is an attempt: if the buffer cannot be allocated or zlib fails, nothing has been
// written yet and the section goes out raw. A sink failure, by contrast, is returned at once.
int write_section(BsWriter* w, uint32_t id, const void* data, size_t size)
{
    if (!w->raw && size >= kCompressMin && size <= 0xFFFFFFFFu) {
        // compressBound gives the worst-case stream size, and the extra 4 bytes hold the raw
        // length that the loader reads first. That prefix counts towards the section's length.
        const uLong bound = compressBound((uLong)size);
        uint8_t* packed = (uint8_t*)malloc((size_t)bound + 4);
        if (packed) {
            uLongf stream = bound;
            put_u32(packed, (uint32_t)size);
            if (compress2(packed + 4, &stream, (const Bytef*)data, (uLong)size, 1) == Z_OK) {
                // kept compressed even when it came out larger
                const int ok = write_header(w, id, 1, 4 + (uint64_t)stream) &&
                               bs_writer_put(w, packed, 4 + (size_t)stream);
                free(packed);
                return ok;
            }
            free(packed);
        }
    }
    if (!write_header(w, id, 0, size))
        return 0;
    return size == 0 || bs_writer_put(w, data, size);
}

} // namespace boot_state

extern "C" int bs_writer_put(BsWriter* w, const void* bytes, size_t n)
{
    if (!w)
        return 0;
    if (n == 0)
        return 1;
    // An unsigned sum smaller than used means the addition wrapped.
    const uint64_t need = w->used + n;
    if (need < w->used)
        return 0;
    if (need > w->capacity) {
        // From an empty sink, a need of 300,000 bytes starts at 262,144 and doubles once to
        // 524,288.
        uint64_t cap = w->capacity ? w->capacity * 2 : 256u * 1024u;
        while (cap < need) {
            if (cap > (uint64_t)INT64_MAX / 2)
                return 0;
            cap *= 2;
        }
        if (cap > (uint64_t)INT64_MAX || cap > (uint64_t)SIZE_MAX)
            return 0;
        // When realloc fails the old block remains valid and w->data still points to it, so the
        // sink's owner can free it.
        uint8_t* grown = (uint8_t*)realloc(w->data, (size_t)cap);
        if (!grown)
            return 0;
        w->data = grown;
        w->capacity = cap;
    }
    memcpy(w->data + w->used, bytes, n);
    w->used = need;
    return 1;
}
