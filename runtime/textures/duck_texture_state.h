// The run-time state of a hash-named pack beside its index: the VRAM
// source tracking with its caches and the dump records on each source, and
// the worker (decode cache, queues, thread). Plain records here; the units
// that own each piece declare their functions below.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "textures/duck_texture_match.h"
#include "textures/hd_texture_draw_query.h"

struct DuckTexturePack;

namespace duck_texture {

constexpr uint64_t kVramWords = 1024 * 512;
constexpr size_t kMaxSources = 8192;
constexpr size_t kMaxUploads = 8192;
constexpr uint64_t kMaxPaletteRecords = 8192;

// Texels per VRAM word of a depth or format (0 4-bit, 1 8-bit, 2 16-bit),
// and the width in words of a texture page of that depth.
inline uint32_t texels_per_word(uint8_t depth) { return depth == 0 ? 4 : depth == 1 ? 2 : 1; }
inline uint32_t page_words(uint8_t depth) { return depth == 0 ? 64 : depth == 1 ? 128 : 256; }

struct Rect {
    uint32_t x = 0, y = 0, w = 0, h = 0;
};

// Non-empty intersection of the half-open areas.
inline bool overlaps(const Rect& a, const Rect& b)
{
    return a.w && a.h && b.w && b.h && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

inline bool contains(const Rect& outer, const Rect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

inline Rect bounding(const Rect& a, const Rect& b)
{
    const uint32_t x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
    const uint32_t x1 = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
    const uint32_t y1 = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
    return {x0, y0, x1 - x0, y1 - y0};
}

// One texture usage kind on a source: format, palette and CLUT position,
// and the bounding box of every draw that used it.
struct PaletteRecord {
    uint32_t x = 0, y = 0, w = 0, h = 0; // inside the source, words and rows
    uint16_t palette[256] = {};
    uint64_t palette_hash = 0;
    uint16_t entry_count = 0;
    uint16_t clut_x = 0, clut_y = 0;
    uint8_t format = 0;
    bool semi = false;
};

struct Source {
    Rect rect;
    uint64_t hash = 0;
    std::vector<uint16_t> words; // rect.w x rect.h, never changed after capture
    std::vector<PaletteRecord> records;
    const DuckTexturePack* owner = nullptr;
    uint8_t kind = 0; // DUCK_KIND_TEXUPLOAD or DUCK_KIND_TEXPAGE
    bool seen = false;
    bool dirty = false;
    uint64_t bytes() const { return 2ull * rect.w * rect.h; }
};
using SourceRef = std::shared_ptr<Source>;

struct Upload {
    SourceRef source;
    Rect rect; // inside source->rect: the VRAM still holding its words
    uint32_t splits = 0;
};

struct PageSource {
    SourceRef source;
    uint8_t format = 0;
    uint16_t clut_x = 0, clut_y = 0;
};

struct PendingCopy {
    Rect capture;
    Rect upload;
    uint32_t splits = 0;
};

struct HashCacheEntry {
    Rect rect;
    uint64_t hash = 0;
    const uint16_t* vram = nullptr;
};

struct MatchCache {
    HdTextureDrawQuery query;
    uint32_t semi = 0;
    int result = 0;
    std::vector<DuckTextureMatch> parts;
};

struct DumpHistory {
    std::unordered_set<std::string> names;
    std::deque<std::string> order;
};

// A superset of the VRAM tiles (64 words by 32 rows) that tracked
// rectangles touch, so a GPU write beside them all (most draws) costs no
// scan. Marked as rectangles are added, rebuilt after a scan.
struct TileMask {
    uint64_t bits[4] = {}; // 16 tiles a band, four bands a word
};

struct Tracking {
    TileMask tiles;
    std::vector<Upload> uploads;
    std::vector<PageSource> pages;
    std::deque<SourceRef> sources; // capture order, every live source
    uint64_t snapshot_bytes = 0;
    uint64_t palette_records = 0;
    std::vector<PendingCopy> pending;
    bool copy_pending = false;
    std::deque<HashCacheEntry> hash_cache;
    std::deque<MatchCache> match_cache;
    std::shared_ptr<DumpHistory> history = std::make_shared<DumpHistory>();
    std::string error; // sticky until the dump state is reset
    bool matcher_noted = false;
    uint32_t dump_draws = 0;
    uint64_t next_checkpoint_ns = 0;
};

struct Image {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
};
using ImageRef = std::shared_ptr<const Image>;

enum : uint32_t { DECODE_QUEUED = 0, DECODE_BUSY = 1, DECODE_READY = 2, DECODE_FAILED = 3 };

struct Decode {
    uint32_t state = DECODE_QUEUED;
    std::string path;
    ImageRef image;
    uint64_t last_use = 0;
    bool preloaded = false;
};

struct Dump {
    std::filesystem::path target;
    ImageRef image;
};

struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::unordered_map<uint64_t, Decode> cache;
    std::deque<uint64_t> decode_queue;
    std::deque<Dump> dump_queue;
    std::thread thread;
    uint64_t budget = 64ull << 20;
    uint64_t decoded_bytes = 0;
    uint64_t queued_dump_bytes = 0;
    uint64_t dumps_queued = 0;
    uint64_t use_clock = 0;
    uint64_t images_decoded = 0;
    uint64_t images_evicted = 0;
    uint64_t images_preloaded = 0;
    bool stop = false;
    bool busy = false;
    std::string error;

    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker(); // stops and joins the thread
};

// tracking
SourceRef capture_source(DuckTexturePack& pack, const Rect& rect, const uint16_t* vram, uint8_t kind);
void retire_unused(DuckTexturePack& pack);
void invalidate(DuckTexturePack& pack, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
void reset_tracking(DuckTexturePack& pack);
// The entry list changed: cached matches may name entries that are gone.
void entries_changed(DuckTexturePack& pack);
// Every rectangle added to the tracking is marked here first.
void mark_tiles(Tracking& t, const Rect& r);
// The page area and CLUT row of a cached match.
void mark_query(Tracking& t, const HdTextureDrawQuery& q);
void rebuild_tiles(Tracking& t);

// dump records
bool record_usage(DuckTexturePack& pack, Source& source, const Rect& rect, const HdTextureDrawQuery& query,
                  bool semi);
bool finalize_source(DuckTexturePack& pack, Source& source, bool keep);

// matching
bool query_rect(const HdTextureDrawQuery& query, Rect& rect);

// worker; the caller holds worker.mutex
void start_worker(DuckTexturePack& pack);
void evict_to_fit(Worker& worker, uint64_t bytes);
// Reads a file whole: false when missing, empty, above 64 MiB or unreadable.
bool read_image_file(const std::string& utf8_path, std::vector<uint8_t>& bytes);
// Stops the thread after it wrote every queued dump.
void stop_worker(Worker& worker);

} // namespace duck_texture
