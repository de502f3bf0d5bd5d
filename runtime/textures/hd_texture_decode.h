// Decoding the replacement images of a CRC-named pack away from the
// drawing threads: a cache from entry key to decoded RGBA8 pixels with a
// byte budget and least-recently-used eviction, a queue of at most 32 keys
// and one worker thread below normal priority. Pixels are handed out under
// shared handles that outlive the cache and the pack.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct HdTexturePack;

namespace hd_texture {

struct DecodedImage {
    std::vector<uint8_t> rgba; // width x height x 4, rows packed, top first
    uint32_t width = 0, height = 0;
};

enum : uint32_t { DECODE_QUEUED = 0, DECODE_RUNNING = 1, DECODE_READY = 2, DECODE_FAILED = 3 };

struct DecodeItem {
    uint32_t state = DECODE_QUEUED;
    std::string path;
    std::shared_ptr<const DecodedImage> image;
    uint64_t bytes = 0; // counted in used unless preloaded
    uint64_t last_use = 0;
    bool preloaded = false; // never evicted, not counted in used
};

constexpr size_t kDecodeQueueMax = 32;
constexpr uint64_t kMaxImageFileBytes = 64ull << 20;

struct DecodeCache {
    std::mutex mutex; // guards everything below
    std::condition_variable wake;
    std::unordered_map<uint64_t, DecodeItem> items;
    std::deque<uint64_t> queue;
    std::thread worker;
    uint64_t budget = 64ull << 20;
    uint64_t used = 0;
    uint64_t uses = 0; // use counter for last_use stamps
    bool worker_started = false;
    bool stop = false;

    DecodeCache() = default;
    DecodeCache(const DecodeCache&) = delete;
    DecodeCache& operator=(const DecodeCache&) = delete;
    // stops the worker, letting the file it is on finish
    ~DecodeCache();
};

// With the mutex held: drops the least recently used ready, non-preloaded
// images until used + incoming fits the budget or none is left.
void evict_decode_cache(DecodeCache& cache, uint64_t incoming);
// The whole file, 1 byte to 64 MiB; false otherwise.
bool read_replacement_file(const std::string& utf8_path, std::vector<uint8_t>& bytes);

} // namespace hd_texture

struct HdTexturePixels {
    const uint8_t* pixels;
    uint32_t width, height;
    uint32_t stride; // width x 4
    void* handle; // owned reference, released by hd_texture_pixels_release
};

// 1 ready; 0 pending (queued, decoding, or the queue is full: ask again);
// -1 unavailable (null pack, no or ambiguous entry, failed, budget 0).
int hd_texture_pack_request_decode(HdTexturePack* pack, uint32_t hash, uint32_t clut);
// 1 with out filled; 0 not ready; -1 null pack or out, failed decode, or
// no handle. out is zeroed first.
int hd_texture_pack_acquire_decoded(HdTexturePack* pack, uint32_t hash, uint32_t clut, HdTexturePixels* out);
// Releases the handle and zeroes the record; null is ignored.
void hd_texture_pixels_release(HdTexturePixels* pixels);
// Sets the budget and evicts down to it; null is ignored.
void hd_texture_pack_set_decode_budget(HdTexturePack* pack, uint64_t bytes);
