// Which movie and source frame is on screen: a tracking pass around the
// current match (one offset, 20 candidates, limit 14), and when it finds
// nothing a search pass over every movie and frame at up to seven vertical
// offsets (limit 9). Version-3 movies only take part while the drive streams
// their sectors, and only the frame whose sectors were delivered last is
// compared.
#include "devices/fmv_hd/fmv_hd_internal.h"

namespace fmvhd {

namespace {

constexpr uint32_t kTrackLimit = 14, kSearchLimit = 9;
constexpr uint32_t kAbandon = 27; // after the first offset of the search pass
constexpr uint32_t kGoodEnough = 4;
constexpr int32_t kOffsets[] = {0, -8, 8, -16, 16, -4, 4};

struct Best {
    uint32_t dist = UINT32_MAX;
    uint32_t frame = 0;
    int32_t dy = 0;
};

// Version 3: k is the frame whose sectors hold the last delivered one.
bool frame_on_disc(const Movie& m, uint32_t k, int32_t delivered)
{
    if (!m.version3) return true;
    if (m.lba[k] > delivered) return false;
    return k + 1 == m.frames() || delivered < m.lba[k + 1];
}

bool movie_streaming(const Movie& m, int32_t stream_lba)
{
    return !m.version3 || (stream_lba >= m.sword(FMVHD_LBA_FIRST) && stream_lba <= m.sword(FMVHD_LBA_LAST));
}

// Compares frames [first, last] of movie m at the given offsets.
Best compare_movie(const Movie& m, const Picture& pic, const FmvHdTimeline& tl, uint32_t first, uint32_t last,
                   const int32_t* offsets, int noffsets, bool search)
{
    Best best;
    uint8_t sig[64 * 64];
    for (int o = 0; o < noffsets; ++o) {
        if (o > 0) {
            if (best.dist > kAbandon) break;
            if (best.dist <= kGoodEnough) break;
        }
        const int32_t dy = offsets[o];
        if (signature(m, pic, dy, sig)) {
            for (uint32_t k = first; k <= last; ++k) {
                if (!frame_on_disc(m, k, tl.delivered_lba)) continue;
                const uint32_t d = distance(m, sig, k);
                if (d < best.dist) best = {d, k, dy};
            }
        }
        if (!search) break;
    }
    return best;
}

// One pass: the last accepted movie (smallest distance, earlier on ties).
bool run_pass(const Picture& pic, const FmvHdTimeline& tl, bool search, Match* out)
{
    bool accepted = false;
    uint32_t accepted_dist = UINT32_MAX;
    const uint32_t limit = search ? kSearchLimit : kTrackLimit;
    for (int i = 0; i < s_nmovies; ++i) {
        if (!search && i != s_cur_movie) continue;
        Movie& m = s_movies[i];
        if (!movie_streaming(m, tl.stream_lba)) continue;
        Best best;
        if (search) {
            int32_t offsets[7];
            for (int o = 0; o < 7; ++o) offsets[o] = m.dy + kOffsets[o];
            best = compare_movie(m, pic, tl, 0, m.frames() - 1, offsets, 7, true);
        } else {
            const uint32_t first = s_cur_src >= 3 ? (uint32_t)s_cur_src - 3 : 0;
            uint32_t last = (uint32_t)s_cur_src + 16;
            if (last > m.frames() - 1) last = m.frames() - 1;
            best = compare_movie(m, pic, tl, first, last, &m.dy, 1, false);
        }
        if (best.dist == UINT32_MAX) continue;
        if (s_dbg_best == UINT32_MAX || best.dist < s_dbg_best) {
            s_dbg_best = best.dist;
            s_dbg_frame = (int32_t)best.frame;
        }
        if (best.dist <= limit && best.dist < accepted_dist) {
            accepted = true;
            accepted_dist = best.dist;
            m.dy = best.dy;
            *out = {i, best.frame};
        }
    }
    return accepted;
}

} // namespace

bool match_picture(const Picture& pic, const FmvHdTimeline& tl, Match* out)
{
    if (s_cur_movie >= 0 && s_cur_movie < s_nmovies && s_cur_src >= 0 &&
        (uint32_t)s_cur_src < s_movies[s_cur_movie].frames() && run_pass(pic, tl, false, out))
        return true;
    return run_pass(pic, tl, true, out);
}

} // namespace fmvhd
