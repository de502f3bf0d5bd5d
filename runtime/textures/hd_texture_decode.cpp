// Decode cache and worker of CRC-named packs; see hd_texture_decode.h.
#include "textures/hd_texture_decode.h"

#include <string.h>

#include <new>

#include "platform/psx_thread.h"
#include "textures/hd_texture_names.h"
#include "textures/hd_texture_pack.h"
#include "textures/pack_files.h"
#include "textures/texture_image.h"

namespace hd_texture {

namespace {

// Replacement images are decoded on a thread started by the first request that has to queue one.
// Requests and the thread meet in the DecodeCache, whose mutex guards the items, queue, budget and
// byte count; it is released while a file is read and decoded. An item goes from queued to running
// and then to ready or failed, and callers learn of it by asking again. Acquired pixels carry
// their own reference, so eviction does not pull them away from a caller.
void decode_worker(DecodeCache* cache)
{
    psx_thread_set_name("hdtex-decode");
    psx_thread_lower_priority();
    DecodeCache& c = *cache;
    std::unique_lock<std::mutex> lock(c.mutex);
    for (;;) {
        // The condition is tested before sleeping as well, so a key queued before the thread got
        // here is not missed.
        c.wake.wait(lock, [&] { return c.stop || !c.queue.empty(); });
        if (c.stop)
            return;
        const uint64_t key = c.queue.front();
        c.queue.pop_front();
        const auto found = c.items.find(key);
        if (found == c.items.end())
            continue;
        found->second.state = DECODE_RUNNING;
        // Path and budget are copied while locked, since other threads may change both the items
        // and the budget during decoding.
        const std::string path = found->second.path;
        const uint64_t budget = c.budget;
        lock.unlock();

        // the header is checked against the budget before any pixel is
        // decoded, so a small file cannot demand gigabytes
        std::shared_ptr<DecodedImage> image;
        try {
            std::vector<uint8_t> bytes;
            DecodedTextureImage decoded;
            std::string error;
            if (read_replacement_file(path, bytes) &&
                texture_image_decode(bytes.data(), bytes.size(), budget, decoded, error)) {
                image = std::make_shared<DecodedImage>();
                image->rgba = std::move(decoded.rgba);
                image->width = decoded.width;
                image->height = decoded.height;
            }
        } catch (...) {
            image.reset();
        }

        lock.lock();
        // The map may have been changed while unlocked, so the earlier iterator is not used again.
        const auto item = c.items.find(key);
        if (item == c.items.end())
            continue;
        // Widened before multiplying: 32768 x 32768 x 4 is 2^32, which would wrap to 0 in 32 bits.
        const uint64_t size = image ? (uint64_t)image->width * image->height * 4 : 0;
        // The budget may have been lowered during decoding. Testing the size first keeps an image
        // that cannot fit from emptying the cache for nothing.
        if (image && c.budget >= size) {
            // This item is still marked running, so it cannot be the victim, and erasing others
            // leaves its iterator valid.
            evict_decode_cache(c, size);
            // Needed because eviction stops early when only preloaded images are left.
            if (c.budget >= size + c.used) {
                item->second.image = std::move(image);
                item->second.bytes = size;
                item->second.last_use = ++c.uses;
                item->second.state = DECODE_READY;
                c.used += size;
                continue;
            }
        }
        item->second.state = DECODE_FAILED;
    }
}

} // namespace

DecodeCache::~DecodeCache()
{
    {
        // Set under the mutex so that the change cannot fall between the worker's test and its
        // sleep. The join below comes before the members the thread uses are destroyed.
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void evict_decode_cache(DecodeCache& c, uint64_t incoming)
{
    // Called with the mutex held. With a budget of 100, 90 used and 30 incoming, ready images go,
    // oldest use first, until 70 or less is used.
    while (c.used + incoming > c.budget) {
        auto victim = c.items.end();
        for (auto it = c.items.begin(); it != c.items.end(); ++it)
            if (it->second.state == DECODE_READY && !it->second.preloaded &&
                (victim == c.items.end() || it->second.last_use < victim->second.last_use))
                victim = it;
        if (victim == c.items.end())
            return;
        c.used -= victim->second.bytes;
        c.items.erase(victim);
    }
}

bool read_replacement_file(const std::string& utf8_path, std::vector<uint8_t>& bytes)
{
    return texture_pack::read_whole_file(utf8_path, kMaxImageFileBytes, bytes);
}

} // namespace hd_texture

using namespace hd_texture;

int hd_texture_pack_request_decode(HdTexturePack* pack, uint32_t hash, uint32_t clut)
{
    if (!pack)
        return -1;
    const uint64_t key = entry_key(hash, clut);
    const auto entry = pack->entries.find(key);
    if (entry == pack->entries.end() || entry->second.duplicate)
        return -1;
    DecodeCache& c = pack->decode;
    std::lock_guard<std::mutex> lock(c.mutex);
    const auto found = c.items.find(key);
    if (found != c.items.end()) {
        if (found->second.state == DECODE_READY) {
            // Asking counts as a use, so images still being drawn are the last to be evicted.
            found->second.last_use = ++c.uses;
            return 1;
        }
        return found->second.state == DECODE_FAILED ? -1 : 0;
    }
    if (!c.budget)
        return -1;
    // No item is added when the queue is full, so the next request for this image tries again.
    if (c.queue.size() >= kDecodeQueueMax)
        return 0;
    DecodeItem item;
    item.path = entry->second.path;
    c.items.emplace(key, std::move(item));
    c.queue.push_back(key);
    if (!c.worker_started) {
        // The mutex is held here, so the new thread waits at its first lock until this call is
        // done.
        c.worker = std::thread(decode_worker, &c); // a failure to start propagates
        c.worker_started = true;
    }
    c.wake.notify_one();
    return 0;
}

int hd_texture_pack_acquire_decoded(HdTexturePack* pack, uint32_t hash, uint32_t clut, HdTexturePixels* out)
{
    if (!out)
        return -1;
    memset(out, 0, sizeof *out);
    if (!pack)
        return -1;
    DecodeCache& c = pack->decode;
    std::lock_guard<std::mutex> lock(c.mutex);
    const auto found = c.items.find(entry_key(hash, clut));
    // Acquire does not queue anything: an image that was evicted or never requested gives 0 until
    // a request brings it in.
    if (found == c.items.end())
        return 0;
    DecodeItem& item = found->second;
    if (item.state == DECODE_FAILED)
        return -1;
    if (item.state != DECODE_READY || !item.image)
        return 0;
    // A heap copy of the shared pointer serves as the handle; release must cast it back to exactly
    // this type to delete it.
    auto* handle = new (std::nothrow) std::shared_ptr<const DecodedImage>(item.image);
    if (!handle)
        return -1;
    item.last_use = ++c.uses;
    out->pixels = item.image->rgba.data();
    out->width = item.image->width;
    out->height = item.image->height;
    out->stride = item.image->width * 4;
    out->handle = handle;
    return 1;
}

void hd_texture_pixels_release(HdTexturePixels* pixels)
{
    if (!pixels)
        return;
    delete static_cast<std::shared_ptr<const DecodedImage>*>(pixels->handle);
    memset(pixels, 0, sizeof *pixels);
}

void hd_texture_pack_set_decode_budget(HdTexturePack* pack, uint64_t bytes)
{
    if (!pack)
        return;
    std::lock_guard<std::mutex> lock(pack->decode.mutex);
    pack->decode.budget = bytes;
    // Nothing is incoming, so this only trims to the new limit; a budget of 0 drops each ready
    // image that is not preloaded and holds bytes.
    evict_decode_cache(pack->decode, 0);
}
