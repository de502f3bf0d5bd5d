// The HD movie-frame replacement's entry points: the per-present lookup
// (timeline continuity, matching, the sub-frame of the match and delivery),
// the tracking reset, shut-down, statistics and the inspection JSON.
#include <stdio.h>

#include "devices/fmv_hd/fmv_hd_internal.h"
#include "psx_guest_clock.h"

namespace fmvhd {

// Each lookup carries its match over to the next through these statics. Continuity with the last
// timeline is judged first, then match_picture names a movie and source frame, guest time picks
// the HD frame within it, and deliver supplies the pixels. The presenting thread uses the tracking
// values without a lock, while the ring shared with the decoder threads needs s_lock.
Movie s_movies[kMaxMovies];
int s_nmovies;
uint64_t s_index_bytes;
bool s_init, s_enabled;

std::mutex s_lock;
std::condition_variable s_wake;
Slot s_ring[kRingSlots];
uint64_t s_decoded_bytes, s_clock;
bool s_stopping;
std::vector<std::thread> s_workers;

std::vector<uint8_t> s_shown;
int32_t s_shown_w, s_shown_h, s_shown_movie = -1, s_shown_frame = -1;
uint64_t s_shown_serial;

int32_t s_cur_movie = -1, s_cur_src = -1;
uint64_t s_cur_since;
FmvHdTimeline s_last_timeline;
bool s_have_timeline;
uint64_t s_queries, s_hd_frames, s_misses;
int32_t s_dbg_src_w, s_dbg_src_h, s_dbg_frame = -1;
uint32_t s_dbg_best = UINT32_MAX;

// Decoders still running at exit are joined before the state they use goes.
struct JoinAtExit {
    // Statics of one file are destroyed in reverse order, so this object, declared last, goes
    // before the ring, the mutex and s_workers. Destroying a std::thread that is still joinable
    // would terminate the process.
    ~JoinAtExit() { stop_decoders(); }
} s_join_at_exit;

void reset_tracking(void)
{
    // The last timeline and each movie's remembered dy stay, so a later search still starts from
    // the offset that matched before.
    s_cur_movie = s_cur_src = -1;
    s_shown_movie = s_shown_frame = -1;
    s_cur_since = 0;
}

namespace {

constexpr int kMaxSide = 16384;

bool continues(const FmvHdTimeline& now)
{
    // Equal counters still count as continuing, so presenting the same moment twice keeps the
    // match. Refusing a guest_cycle that went back also keeps the unsigned subtraction in
    // sub_frame from wrapping.
    const FmvHdTimeline& last = s_last_timeline;
    return now.epoch == last.epoch && now.stream_generation == last.stream_generation &&
           now.guest_cycle >= last.guest_cycle && now.presented_frames >= last.presented_frames;
}

// Which HD frame of source frame k is due: with several HD frames to a
// source frame, by the guest time since the match began.
uint32_t sub_frame(const Movie& m, uint64_t guest_cycle)
{
    const uint32_t p = m.hd_per_frame();
    const uint32_t num = m.word(FMVHD_RATE_NUM), den = m.word(FMVHD_RATE_DEN);
    if (p <= 1 || num == 0) return 0;
    // With 2 HD frames per source frame at rate 15/1, 0.05 s gives 0.75 source frames, then 1.5,
    // so sub-frame 1. At 0.1 s the result is 3 and is held at 1 until a new match or decode
    // restarts the clock. A zero denominator counts as 1.
    double t = (double)(guest_cycle - s_cur_since) / (double)PSX_CYCLES_PER_SECOND * num;
    if (den) t /= den;
    t *= p;
    if (t >= p) return p - 1;
    return t > 0 ? (uint32_t)t : 0;
}

} // namespace

} // namespace fmvhd

using namespace fmvhd;

int gpu_fmv_hd_lookup(const uint32_t* pixels, int stride, int height, int active_width,
                      const FmvHdTimeline* timeline, FmvHdFrame* out)
{
    if (!pixels || !out || !timeline || stride < 1 || stride > kMaxSide || height < 1 || height > kMaxSide)
        return 0;
    load_packs();
    if (!s_enabled) return 0;
    const FmvHdTimeline& tl = *timeline;

    // Both comparisons need the previous timeline, so they come before it is overwritten.
    if (s_have_timeline && !continues(tl)) reset_tracking();
    const bool new_decode = !s_have_timeline || tl.decode_serial != s_last_timeline.decode_serial;
    s_last_timeline = tl;
    s_have_timeline = true;
    ++s_queries;
    s_dbg_src_w = stride;
    s_dbg_src_h = height;
    s_dbg_best = UINT32_MAX;

    const Picture pic{pixels, stride, height, (active_width < 1 || active_width >= stride) ? stride : active_width};
    Match match;
    if (!match_picture(pic, tl, &match)) {
        // With no current match, the next lookup skips the tracking pass and searches every movie.
        ++s_misses;
        reset_tracking();
        return 0;
    }
    // A new decode restarts the sub-frame clock even if the same source frame matches again;
    // repeated presents of one decode keep the old start, which lets later sub-frames come due.
    if (match.movie != s_cur_movie || (int32_t)match.frame != s_cur_src || new_decode) {
        s_cur_movie = match.movie;
        s_cur_src = (int32_t)match.frame;
        s_shown_movie = s_shown_frame = -1;
        s_cur_since = tl.guest_cycle;
    }
    const Movie& m = s_movies[match.movie];
    const uint32_t per = m.hd_per_frame();
    // With 2 HD frames per source frame, source frame 10 covers HD frames 20 and 21.
    const uint32_t wanted = per * match.frame + sub_frame(m, tl.guest_cycle);
    std::lock_guard<std::mutex> g(s_lock);
    return deliver(match.movie, wanted, per, out);
}

void gpu_fmv_hd_reset_tracking(void) { reset_tracking(); }

void gpu_fmv_hd_shutdown(void)
{
    // The decoders go first because the movies may change only while none runs; s_lock must not be
    // held here.
    stop_decoders();
    for (Movie& m : s_movies) m = Movie{};
    s_nmovies = 0;
    s_index_bytes = 0;
    s_init = s_enabled = false;
    // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
    std::vector<uint8_t>().swap(s_shown);
    s_shown_w = s_shown_h = 0;
    s_shown_serial = 0;
    reset_tracking();
    s_last_timeline = FmvHdTimeline{};
    s_have_timeline = false;
    s_queries = s_hd_frames = s_misses = 0;
    s_dbg_src_w = s_dbg_src_h = 0;
    s_dbg_frame = -1;
    s_dbg_best = UINT32_MAX;
}

void gpu_fmv_hd_stats(uint64_t* hd_frames, uint64_t* queries, uint64_t* misses)
{
    if (hd_frames) *hd_frames = s_hd_frames;
    if (queries) *queries = s_queries;
    if (misses) *misses = s_misses;
}

int gpu_fmv_hd_debug_json(char* buf, size_t size)
{
    // Without a match s_cur_movie is -1 and must not index the array, so dy is reported as 0.
    const int32_t dy = (s_cur_movie >= 0 && s_cur_movie < s_nmovies) ? s_movies[s_cur_movie].dy : 0;
    const FmvHdTimeline& t = s_last_timeline;
    // A result of `size` or more means the text was cut short.
    return snprintf(buf, size,
                    "\"init\":%d,\"enabled\":%d,\"movies\":%d,\"queries\":%llu,\"hd_frames\":%llu,"
                    "\"misses\":%llu,\"last_src\":[%d,%d],\"last_best_dist\":%u,\"last_best_frame\":%d,"
                    "\"cur_src\":%d,\"dy\":%d,\"guest_cycle\":%llu,\"epoch\":%llu,\"stream_generation\":%llu,"
                    "\"stream_lba\":%d,\"delivered_lba\":%d,\"decode_serial\":%u",
                    s_init ? 1 : 0, s_enabled ? 1 : 0, s_nmovies, (unsigned long long)s_queries,
                    (unsigned long long)s_hd_frames, (unsigned long long)s_misses, s_dbg_src_w, s_dbg_src_h,
                    s_dbg_best, s_dbg_frame, s_cur_src, dy, (unsigned long long)t.guest_cycle,
                    (unsigned long long)t.epoch, (unsigned long long)t.stream_generation, t.stream_lba,
                    t.delivered_lba, t.decode_serial);
}
