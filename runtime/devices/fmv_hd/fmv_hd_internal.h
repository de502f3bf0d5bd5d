// State of the HD movie-frame replacement shared by its units: the loaded
// movies (fmv_hd_pack.cpp), the signature and matching rules
// (fmv_hd_signature.cpp, fmv_hd_match.cpp), the ring of decoded frames with
// its decoder threads (fmv_hd_ring.cpp) and the lookup (fmv_hd.cpp).
//
// The movies are written only while loading and shutting down (no decoder
// runs then); the ring, the decode budget, the stamps and the stopping flag
// are shared with the decoders and touched only under `s_lock`. Everything
// else belongs to the presenting thread.
#pragma once
#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/fmv_hd/fmv_hd.h"
#include "devices/fmv_hd/fmv_hd_format.h"

namespace fmvhd {

constexpr int kMaxMovies = 16;
constexpr int kRingSlots = 32;
constexpr int kDecoders = 6;
constexpr int kPrefetch = 28;
constexpr uint64_t kDecodeBudget = 0x10000000; // 256 MiB of decoded pixels
constexpr uint64_t kIndexBudget = 0x4000000;   // 64 MiB of signatures and LBA tables
constexpr int kMaxImageDim = 8192;
constexpr size_t kMaxFolderPath = 1024; // folder paths stay below this
constexpr size_t kMaxFilePath = 1100;

struct Movie {
    std::string path; // movie folder
    uint32_t header[16];
    std::vector<uint8_t> signatures;
    std::vector<int32_t> lba; // empty in legacy
    int32_t dy;               // remembered vertical offset, reference units
    bool version3;

    uint32_t word(int i) const { return header[i]; }
    int32_t sword(int i) const { return (int32_t)header[i]; }
    uint32_t frames() const { return header[FMVHD_FRAME_COUNT]; }
    uint32_t hd_per_frame() const { return header[FMVHD_HD_PER_FRAME]; }
    uint32_t cells() const { return header[FMVHD_SIG_W] * header[FMVHD_SIG_H]; }
};

enum SlotState : int32_t { kEmpty = 0, kQueued = 1, kReady = 2, kFailed = 3, kDecoding = 4 };

struct Slot {
    int32_t movie = -1;
    int32_t frame = -1; // HD frame index
    int32_t state = kEmpty;
    uint8_t* pixels = nullptr; // RGBA8 from the image library
    int32_t width = 0, height = 0;
    uint64_t stamp = 0;
    uint64_t charged = 0; // bytes charged to the decode budget
};

// ---- loaded packs ----
extern Movie s_movies[kMaxMovies];
extern int s_nmovies;
extern uint64_t s_index_bytes;
extern bool s_init;    // loading attempted
extern bool s_enabled; // packs loaded and decoders running

// ---- ring and decoders (under s_lock) ----
extern std::mutex s_lock;
extern std::condition_variable s_wake;
extern Slot s_ring[kRingSlots];
extern uint64_t s_decoded_bytes;
extern uint64_t s_clock;
extern bool s_stopping;
extern std::vector<std::thread> s_workers;

// ---- shown copy ----
extern std::vector<uint8_t> s_shown;
extern int32_t s_shown_w, s_shown_h, s_shown_movie, s_shown_frame;
extern uint64_t s_shown_serial;

// ---- tracking and counters ----
extern int32_t s_cur_movie, s_cur_src;
extern uint64_t s_cur_since;
extern FmvHdTimeline s_last_timeline;
extern bool s_have_timeline;
extern uint64_t s_queries, s_hd_frames, s_misses;
extern int32_t s_dbg_src_w, s_dbg_src_h, s_dbg_frame;
extern uint32_t s_dbg_best;

// Reads a pack file of 1 byte to 64 MiB whole: 1; -1 when it cannot be
// opened, 0 when it is empty, too large or unreadable.
int read_pack_file(const std::string& path, std::vector<uint8_t>* data);
// Loads the packs once (s_init); starts the decoders when a movie loaded.
void load_packs(void);
// Stops and joins the decoders and frees every frame (s_lock not held).
void stop_decoders(void);
// Starts the decoders; false (nothing left running) when one cannot start.
bool start_decoders(void);

// The picture's signature for movie m at vertical offset dy; false when the
// window does not fit the picture.
struct Picture {
    const uint32_t* pixels;
    int stride, height, width;
};
bool signature(const Movie& m, const Picture& pic, int32_t dy, uint8_t* out);
// Mean absolute difference to source frame k's stored signature.
uint32_t distance(const Movie& m, const uint8_t* sig, uint32_t k);

// The matching passes: 1 with the movie and source frame that won.
struct Match {
    int movie;
    uint32_t frame;
};
bool match_picture(const Picture& pic, const FmvHdTimeline& tl, Match* out);

// Queues the frames ahead of HD frame n of movie m and delivers the best
// ready one into `out` (s_lock held by the caller).
int deliver(int m, uint32_t n, uint32_t per, FmvHdFrame* out);

void reset_tracking(void);

} // namespace fmvhd
