// The per-movie "index.bin": a 64-byte header (56 in the legacy form), one
// signature per source frame and, in version 3, the disc sector at which
// each source frame begins. Every count, range and size is checked before
// the caller sees anything.
#include <string.h>

#include <initializer_list>

#include "devices/fmv_hd/fmv_hd_format.h"

namespace {

// Parsing works on a local copy of the header words and fills the view only after the last check
// has passed. The view's pointers lead into the caller's buffer, which therefore has to outlive
// it.
constexpr size_t kHeader3 = 64, kHeaderLegacy = 56;
constexpr uint32_t kMaxDim = 8192;

// Building the word from bytes needs no alignment; the cast keeps a high top byte from shifting
// into int's sign bit.
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

bool in_range(uint32_t v, int32_t lo, int32_t hi) { return (int32_t)v >= lo && (int32_t)v <= hi; }

} // namespace

int fmv_hd_parse_index(const uint8_t* data, size_t size, int legacy_ok, FmvHdIndexView* out)
{
    if (!data || !out || size < 8) return 0;
    const bool v3 = memcmp(data, "FMVHD003", 8) == 0;
    if (!v3 && !(legacy_ok && memcmp(data, "FMVHD002", 8) == 0)) return 0;
    const size_t header_bytes = v3 ? kHeader3 : kHeaderLegacy;
    if (size < header_bytes) return 0;
    uint32_t h[16] = {};
    for (size_t i = 0; i < header_bytes / 4; ++i) h[i] = get32(data + 4 * i);

    const uint32_t frames = h[FMVHD_FRAME_COUNT];
    if (frames == 0) return 0;
    // compare_movie relies on this limit, as its signature buffer holds 64 * 64 bytes.
    if (h[FMVHD_SIG_W] < 1 || h[FMVHD_SIG_W] > 64 || h[FMVHD_SIG_H] < 1 || h[FMVHD_SIG_H] > 64) return 0;
    const uint32_t per = h[FMVHD_HD_PER_FRAME];
    // The product is taken in 64 bits so it cannot wrap, and its cap lets HD frame numbers fit the
    // int32_t of Slot::frame.
    if (per == 0 || per >= 0x40000000u || (uint64_t)frames * per > 0x7FFFFFDFull) return 0;
    for (int w : {FMVHD_CROP_W, FMVHD_CROP_H, FMVHD_REF_W, FMVHD_REF_H})
        if (h[w] > kMaxDim) return 0;
    if (!in_range(h[FMVHD_CROP_X], -1, kMaxDim) || !in_range(h[FMVHD_CROP_Y], -1, kMaxDim)) return 0;
    if (v3 && ((int32_t)h[FMVHD_LBA_FIRST] < 0 || (int32_t)h[FMVHD_LBA_LAST] < (int32_t)h[FMVHD_LBA_FIRST]))
        return 0;

    const uint64_t sig_bytes = (uint64_t)frames * h[FMVHD_SIG_W] * h[FMVHD_SIG_H];
    // Subtracting from the limit is sound because the header is far smaller than it.
    if (sig_bytes > FMVHD_MAX_FILE - header_bytes) return 0;
    const uint64_t lba_bytes = v3 ? 4ull * frames : 0;
    const uint64_t total = header_bytes + sig_bytes + lba_bytes;
    // Bytes beyond the computed total are accepted and ignored.
    if (total > FMVHD_MAX_FILE || size < total) return 0;

    const uint8_t* lba = v3 ? data + header_bytes + sig_bytes : nullptr;
    if (lba) {
        int64_t prev = -1;
        for (uint32_t k = 0; k < frames; ++k) {
            const int32_t v = (int32_t)get32(lba + 4ull * k);
            // Sectors must rise strictly so that frame_on_disc finds at most one frame: with 100,
            // 110, 120, delivered sector 115 belongs to frame 1.
            if (v < 0 || v > 0x40000000 || v <= prev) return 0;
            prev = v;
        }
    }
    memcpy(out->header, h, sizeof h);
    out->version3 = v3;
    out->signatures = data + header_bytes;
    out->signature_bytes = (size_t)sig_bytes;
    out->lba_table = lba;
    return 1;
}
