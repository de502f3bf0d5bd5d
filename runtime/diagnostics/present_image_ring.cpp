// Present image ring (see present_image_ring.h).
#include "diagnostics/present_image_ring.h"

#include "config/psx_switches.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Stores presented frames as RGB565 thumbnails in a ring of fixed slots and hands them back as
// RGB. Both push functions check the arguments, the freeze and ready(), claim the next slot
// through take_entry(), fill its pixels and set valid last. Lookups scan the slots for a frame or
// sequence number and expand the match into a new buffer. Freezing stops pushes while the stored
// pictures stay readable.
constexpr int kEntries = PRESENT_IMAGE_RING_ENTRIES;
constexpr int kRows = PRESENT_IMAGE_RING_HEIGHT;
constexpr int kMaxW = PRESENT_IMAGE_RING_MAX_WIDTH;

// Pixel rows are packed at the entry's own width, not at the maximum, so width is needed to find a
// row.
struct Entry {
    uint32_t frame, sequence;
    uint16_t width;
    uint8_t valid;
    uint16_t *pixels;
};

Entry s_ring[kEntries];
uint16_t *s_pixels = nullptr;
// s_head is the slot to be overwritten next. s_sequence counts pushes from 1, which lets 0 stand
// for none.
uint32_t s_head = 0, s_sequence = 0;
int s_frozen = 0;
// -1 until the switch has been asked, then 0 or 1; the answer is kept for the rest of the run.
int s_enabled = -1;

bool ready() {
    if (s_enabled < 0) s_enabled = psx_switch(PSX_SW_PRESENT_IMAGE_RING) != 0;
    if (!s_enabled) return false;
    if (!s_pixels) {
        // 600 slots of 720 x 120 pixels at 2 bytes each are 103,680,000 bytes, taken in one block
        // and kept.
        s_pixels = static_cast<uint16_t *>(std::calloc(size_t(kEntries) * kMaxW * kRows, sizeof(uint16_t)));
        if (!s_pixels) {
            s_enabled = 0;  // no memory for it: off for the rest of the run
            return false;
        }
        // Each slot owns a fixed slice large enough for the widest thumbnail, so a push needs no
        // allocation.
        for (int i = 0; i < kEntries; ++i) s_ring[i].pixels = s_pixels + size_t(i) * kMaxW * kRows;
    }
    return true;
}

inline uint16_t pack565(uint32_t r, uint32_t g, uint32_t b) {
    // Keeps the top 5, 6 and 5 bits: 200, 100, 50 become 25, 25, 6 and pack to 52006.
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

Entry &take_entry(uint32_t frame, int width) {
    Entry &e = s_ring[s_head];
    s_head = (s_head + 1) % kEntries;
    // Invalid while it is rewritten, so lookups pass over it; the caller must set valid again
    // after the last pixel. The width must already be within 1 to 720, or the rows would run out
    // of the slice.
    e.valid = 0;
    e.frame = frame;
    e.sequence = ++s_sequence;
    e.width = static_cast<uint16_t>(width);
    return e;
}

// R, G, B, X bytes read as one little-endian word: R in bits 0..7.
inline uint32_t word565(uint32_t p) { return ((p & 0xF8u) << 8) | ((p >> 5) & 0x7E0u) | ((p >> 19) & 0x1Fu); }

// Sixteen lanes each: 64 bytes of 32-bit pixels narrow to 32 bytes of 16-bit ones. These are GCC
// and Clang vector extensions.
typedef uint32_t U32x16 __attribute__((vector_size(64)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));

void convert_row(uint16_t *__restrict dst, const uint8_t *__restrict src, int width) {
    int x = 0;
    // A width of 100 takes six steps for 96 pixels, and the loop below converts the other 4.
    for (; x + 16 <= width; x += 16) {  // 16 pixels per step in vector registers
        U32x16 p;
        // memcpy allows a source address that is not aligned for the vector type.
        std::memcpy(&p, src + 4 * x, sizeof p);
        // Must stay the same formula as word565(), or the last pixels of a row would differ in
        // colour from the rest.
        const U32x16 v = ((p & 0xF8u) << 8) | ((p >> 5) & 0x7E0u) | ((p >> 19) & 0x1Fu);
        const U16x16 o = __builtin_convertvector(v, U16x16);
        std::memcpy(dst + x, &o, sizeof o);
    }
    for (; x < width; ++x) {
        uint32_t p;
        std::memcpy(&p, src + 4 * x, sizeof p);
        dst[x] = static_cast<uint16_t>(word565(p));
    }
}

int find(bool by_sequence, uint32_t key) {
    if (!s_pixels) return -1;
    for (int i = 0; i < kEntries; ++i)
        if (s_ring[i].valid && (by_sequence ? s_ring[i].sequence : s_ring[i].frame) == key) return i;
    return -1;
}

int expand(int slot, uint8_t **pixels, int *width, int *height) {
    const Entry &e = s_ring[slot];
    const size_t n = size_t(e.width) * kRows;
    uint8_t *out = static_cast<uint8_t *>(std::malloc(n * 3));
    if (!out) return 0;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t v = e.pixels[i];
        // The dropped low bits come back as 0, so white returns as 248, 252, 248.
        out[3 * i] = static_cast<uint8_t>((v >> 11) << 3);
        out[3 * i + 1] = static_cast<uint8_t>(((v >> 5) & 63) << 2);
        out[3 * i + 2] = static_cast<uint8_t>((v & 31) << 3);
    }
    *pixels = out;
    if (width) *width = e.width;
    if (height) *height = kRows;
    return 1;
}

}  // namespace

extern "C" {

int present_image_ring_thumb_w(int width, int height) {
    if (width < 1 || height < 1) return 0;
    // Keeps the aspect ratio, rounded to the nearest: 256 x 240 gives (30720 + 120) / 240 = 128. A
    // very wide frame is limited to 720 and so appears squeezed.
    const long long w = (static_cast<long long>(width) * kRows + height / 2) / height;
    return static_cast<int>(w < 1 ? 1 : w > kMaxW ? kMaxW : w);
}

// Asking can itself read the switch and allocate the pixel store, because ready() does both when
// first needed; while frozen it is not reached.
int present_image_ring_accepting(void) { return !s_frozen && ready(); }

void present_image_ring_push(uint32_t frame, const uint8_t *rgba, int width, int stride_bytes, int flip) {
    // ready() is tested last, so a rejected call does not cause the allocation.
    if (!rgba || width < 1 || width > kMaxW || s_frozen || !ready()) return;
    Entry &e = take_entry(frame, width);
    for (int i = 0; i < kRows; ++i) {
        const int row = flip ? kRows - 1 - i : i;
        convert_row(e.pixels + size_t(i) * width, rgba + static_cast<ptrdiff_t>(stride_bytes) * row, width);
    }
    e.valid = 1;
}

void present_image_ring_push_argb(uint32_t frame, const uint32_t *argb, int width, int height, int stride_pixels) {
    if (!argb || width < 1 || height < 1 || s_frozen || !ready()) return;
    const int tw = present_image_ring_thumb_w(width, height);
    Entry &e = take_entry(frame, tw);
    for (int r = 0; r < kRows; ++r) {
        // Source rows covered by thumbnail row r: at height 480, row 1 averages rows 4 to 7.
        const int y0 = static_cast<int>(static_cast<long long>(r) * height / kRows);
        int y1 = static_cast<int>(static_cast<long long>(r + 1) * height / kRows);
        // A frame with fewer than 120 rows can give an empty range; one row is then taken and
        // source rows repeat. The columns below follow the same rule.
        if (y1 < y0 + 1) y1 = y0 + 1;
        if (y1 > height) y1 = height;
        for (int x = 0; x < tw; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * width / tw);
            int x1 = static_cast<int>(static_cast<long long>(x + 1) * width / tw);
            if (x1 < x0 + 1) x1 = x0 + 1;
            if (x1 > width) x1 = width;
            uint64_t sr = 0, sg = 0, sb = 0;
            for (int y = y0; y < y1; ++y) {
                const uint32_t *row = argb + static_cast<ptrdiff_t>(stride_pixels) * y;
                for (int xx = x0; xx < x1; ++xx) {
                    sr += (row[xx] >> 16) & 0xFF;
                    sg += (row[xx] >> 8) & 0xFF;
                    sb += row[xx] & 0xFF;
                }
            }
            // At least 1, because both ranges were widened to one pixel, so the divisions below
            // cannot be by zero.
            const uint64_t n = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
            e.pixels[size_t(r) * tw + x] =
                pack565(static_cast<uint32_t>(sr / n), static_cast<uint32_t>(sg / n), static_cast<uint32_t>(sb / n));
        }
    }
    e.valid = 1;
}

int present_image_ring_set_frozen(int frozen) {
    s_frozen = frozen ? 1 : 0;
    return s_frozen;
}

int present_image_ring_frozen(void) { return s_frozen; }

void present_image_ring_span(uint32_t *min_frame, uint32_t *max_frame, uint32_t *count) {
    uint32_t lo = 0, hi = 0, n = 0;
    for (const Entry &e : s_ring) {
        if (!e.valid) continue;
        // The count decides whether lo and hi are set yet, since 0 is a possible frame number.
        if (n == 0 || e.frame < lo) lo = e.frame;
        if (n == 0 || e.frame > hi) hi = e.frame;
        ++n;
    }
    if (min_frame) *min_frame = lo;
    if (max_frame) *max_frame = hi;
    if (count) *count = n;
}

void present_image_ring_sequence_span(uint32_t *min_seq, uint32_t *max_seq) {
    uint32_t lo = 0, hi = 0;
    bool any = false;
    for (const Entry &e : s_ring) {
        if (!e.valid) continue;
        if (!any || e.sequence < lo) lo = e.sequence;
        if (e.sequence > hi) hi = e.sequence;
        any = true;
    }
    // Sequence numbers start at 1, so a highest of 0 means that no entry is valid.
    if (min_seq) *min_seq = hi ? lo : 0;
    if (max_seq) *max_seq = hi;
}

int present_image_ring_get_rgb(uint32_t frame, uint8_t **pixels, int *width, int *height) {
    if (!pixels) return 0;
    const int slot = find(false, frame);
    // When nothing matches or memory runs out, the result is 0 and the outputs are left untouched.
    return slot < 0 ? 0 : expand(slot, pixels, width, height);
}

int present_image_ring_get_sequence_rgb(uint32_t sequence, uint8_t **pixels, int *width, int *height,
                                        uint32_t *frame) {
    if (!pixels) return 0;
    const int slot = find(true, sequence);
    if (slot < 0 || !expand(slot, pixels, width, height)) return 0;
    // Frame numbers may repeat between pushes; the sequence number picks one exact push and this
    // tells which frame it showed.
    if (frame) *frame = s_ring[slot].frame;
    return 1;
}

}  // extern "C"
