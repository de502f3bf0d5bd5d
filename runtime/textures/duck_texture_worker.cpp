// The pack's worker thread and its decode side: requests, hand-outs with
// their own image references, the least-recently-used cache within the
// decode budget; see duck_texture_worker.h.
#include "textures/duck_texture_worker.h"

#include <exception>
#include <string>

#include "platform/psx_thread.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/pack_files.h"
#include "textures/texture_dump_png.h"
#include "textures/texture_image.h"

namespace duck_texture {

namespace {

// Decoding runs on one thread per pack, so a caller that asks for an image waits neither for the
// file nor for the decoder. A request adds a cache record and queues its number; the thread marks
// the record busy, then ready or failed, and a later request reads the outcome. Acquire hands out
// the pixels with a reference of their own, which release drops. The worker's mutex guards the
// cache, queues, budget and counters, and is let go while files are read, decoded or written.
// Eviction compares decoded_bytes with the budget, and images living on only through hand-outs are
// no longer counted there.
constexpr size_t kMaxQueuedDecodes = 32;
constexpr size_t kMaxCachedDecodes = 511; // besides the preloaded ones
constexpr uint64_t kMaxImageFile = 67108864;

// The object behind the handle of DuckTexturePixels. Its share of the image keeps the pixels in
// memory after the cache record is evicted, until the release call deletes it.
struct Handout {
    ImageRef image;
};

// The ready, non-preloaded record used longest ago (or failed too, when
// `failed` is set); end() when none.
std::unordered_map<uint64_t, Decode>::iterator least_used(Worker& w, bool failed)
{
    auto best = w.cache.end();
    for (auto it = w.cache.begin(); it != w.cache.end(); ++it) {
        const Decode& d = it->second;
        // Queued and busy records are passed over because the worker still has to fill them. A
        // failed record holds no image, so dropping one frees a cache slot but no bytes; callers
        // working towards the byte budget therefore pass false.
        if (d.preloaded || !(d.state == DECODE_READY || (failed && d.state == DECODE_FAILED)))
            continue;
        if (best == w.cache.end() || d.last_use < best->second.last_use)
            best = it;
    }
    return best;
}

void drop(Worker& w, std::unordered_map<uint64_t, Decode>::iterator it)
{
    if (it->second.state == DECODE_READY && it->second.image)
        w.decoded_bytes -= it->second.image->rgba.size();
    w.cache.erase(it);
}

void write_dump(Worker& w, std::unique_lock<std::mutex>& lock)
{
    Dump dump = std::move(w.dump_queue.front());
    w.dump_queue.pop_front();
    // Set in the same locked stretch as the pop: an empty queue alone would look finished while
    // the PNG is still being written.
    w.busy = true;
    w.wake.notify_all();
    lock.unlock();
    std::string failure;
    try {
        write_dump_png(dump.target, dump.image->rgba.data(), dump.image->width, dump.image->height);
    } catch (const std::exception& e) {
        // An exception with empty text gets the fallback, since an empty string below means that
        // nothing failed.
        failure = e.what()[0] ? e.what() : "texture dump allocation failed";
    } catch (...) {
        failure = "texture dump allocation failed";
    }
    lock.lock();
    if (!failure.empty())
        w.error = failure;
    w.busy = false;
    // The bytes count as queued until now because the image stays in memory throughout the write.
    w.queued_dump_bytes -= dump.image->rgba.size();
    // Notifying without the lock lets a woken thread take it at once; it is taken back because
    // worker_main expects to hold it on return.
    lock.unlock();
    w.wake.notify_all();
    lock.lock();
}

void decode_next(Worker& w, std::unique_lock<std::mutex>& lock)
{
    const uint64_t entry = w.decode_queue.front();
    w.decode_queue.pop_front();
    auto it = w.cache.find(entry);
    if (it == w.cache.end())
        return; // evicted while queued
    it->second.state = DECODE_BUSY;
    const std::string path = it->second.path;
    const uint64_t budget = w.budget;
    lock.unlock();
    std::shared_ptr<Image> image;
    try {
        std::vector<uint8_t> bytes;
        DecodedTextureImage decoded;
        std::string text;
        if (read_image_file(path, bytes) && texture_image_decode(bytes.data(), bytes.size(), budget, decoded, text)) {
            image = std::make_shared<Image>();
            image->width = decoded.width;
            image->height = decoded.height;
            image->rgba = std::move(decoded.rgba);
        }
    } catch (...) {
        // Any exception, running out of memory included, ends as a missing image and so a failed
        // record instead of ending the thread.
        image.reset();
    }
    lock.lock();
    // Searched again because the map may have changed while unlocked: a new request can rehash it,
    // which invalidates the earlier iterator, and the record itself may be gone.
    it = w.cache.find(entry);
    if (it == w.cache.end())
        return;
    if (!image) {
        it->second.state = DECODE_FAILED;
        return;
    }
    const uint64_t bytes = image->rgba.size();
    // With a budget of 100, images of 30 (oldest) and 50 cached and 50 arriving, dropping the 30
    // gives 50 + 50 = 100, which fits.
    while (w.decoded_bytes + bytes > w.budget) {
        auto victim = least_used(w, false);
        if (victim == w.cache.end())
            break;
        drop(w, victim);
        ++w.images_evicted;
    }
    if (w.decoded_bytes + bytes > w.budget) {
        it->second.state = DECODE_FAILED;
        return;
    }
    it->second.image = std::move(image);
    it->second.state = DECODE_READY;
    it->second.last_use = ++w.use_clock;
    w.decoded_bytes += bytes;
    ++w.images_decoded;
}

void worker_main(Worker* w)
{
    psx_thread_set_name("texpack-worker");
    psx_thread_lower_priority();
    std::unique_lock<std::mutex> lock(w->mutex);
    for (;;) {
        // Stopping still writes the queued dumps, while queued decodes are abandoned.
        if (w->stop && w->dump_queue.empty())
            return;
        if (!w->dump_queue.empty())
            write_dump(*w, lock);
        else if (!w->decode_queue.empty() && !w->stop)
            decode_next(*w, lock);
        else
            w->wake.wait(lock);
    }
}

} // namespace

Worker::~Worker() { stop_worker(*this); }

void stop_worker(Worker& w)
{
    {
        // The worker tests stop and goes to sleep under this mutex, so the flag cannot change
        // between its test and its wait and leave it asleep.
        std::lock_guard<std::mutex> lock(w.mutex);
        w.stop = true;
    }
    w.wake.notify_all();
    if (w.thread.joinable())
        w.thread.join();
}

void start_worker(DuckTexturePack& pack)
{
    if (!pack.worker.thread.joinable())
        pack.worker.thread = std::thread(worker_main, &pack.worker);
}

void evict_to_fit(Worker& w, uint64_t bytes)
{
    // May end above the limit when nothing but preloaded images is left. The caller holds the
    // mutex.
    while (w.decoded_bytes > bytes) {
        auto victim = least_used(w, false);
        if (victim == w.cache.end())
            return;
        drop(w, victim);
        ++w.images_evicted;
    }
}

bool read_image_file(const std::string& utf8_path, std::vector<uint8_t>& bytes)
{
    return texture_pack::read_whole_file(utf8_path, kMaxImageFile, bytes);
}

} // namespace duck_texture

using namespace duck_texture;

int duck_texture_pack_request_decode(DuckTexturePack* pack, uint64_t entry)
{
    // Entry numbers start at 1: with 3 entries, 1 to 3 are valid and 3 is read from entries[2].
    if (!pack || entry == 0 || entry > pack->entries.size() || pack->entries[entry - 1].ambiguous)
        return -1;
    Worker& w = pack->worker;
    try {
        std::lock_guard<std::mutex> lock(w.mutex);
        const auto found = w.cache.find(entry);
        if (found != w.cache.end()) {
            found->second.last_use = ++w.use_clock;
            return found->second.state == DECODE_READY ? 1 : found->second.state == DECODE_FAILED ? -1 : 0;
        }
        // Tested after the lookup, so an image already in the cache is still reported with
        // decoding off.
        if (w.budget == 0)
            return -1;
        if (w.decode_queue.size() >= kMaxQueuedDecodes)
            return 0;
        if (w.cache.size() - w.images_preloaded > kMaxCachedDecodes) {
            // Failed records may go here too; once dropped, such an entry is decoded afresh when
            // next requested.
            auto victim = least_used(w, true);
            if (victim == w.cache.end())
                return 0;
            drop(w, victim);
        }
        start_worker(*pack);
        Decode d;
        d.path = pack->entries[entry - 1].path;
        w.cache.emplace(entry, std::move(d));
        w.decode_queue.push_back(entry);
        w.wake.notify_all();
        return 0;
    } catch (...) {
        return 0; // no room now; asked again on a later draw
    }
}

int duck_texture_pack_acquire_decoded(DuckTexturePack* pack, uint64_t entry, DuckTexturePixels* pixels)
{
    if (!pixels)
        return -1;
    *pixels = DuckTexturePixels{};
    if (!pack)
        return -1;
    Worker& w = pack->worker;
    std::lock_guard<std::mutex> lock(w.mutex);
    const auto found = w.cache.find(entry);
    if (found == w.cache.end())
        return 0;
    Decode& d = found->second;
    if (d.state == DECODE_FAILED)
        return -1;
    if (d.state != DECODE_READY || !d.image)
        return 0;
    Handout* handout = new (std::nothrow) Handout{d.image};
    if (!handout)
        return 0;
    d.last_use = ++w.use_clock;
    pixels->rgba = d.image->rgba.data();
    pixels->width = d.image->width;
    pixels->height = d.image->height;
    pixels->stride = d.image->width * 4;
    pixels->handle = handout;
    return 1;
}

void duck_texture_pixels_release(DuckTexturePixels* pixels)
{
    if (!pixels)
        return;
    // Deleting null does nothing, so releasing a zeroed record again is harmless. A copied record
    // shares the handle, so only one of the copies may be released.
    delete static_cast<Handout*>(pixels->handle);
    *pixels = DuckTexturePixels{};
}

void duck_texture_pack_set_decode_budget(DuckTexturePack* pack, uint64_t bytes)
{
    if (!pack)
        return;
    std::lock_guard<std::mutex> lock(pack->worker.mutex);
    pack->worker.budget = bytes;
    evict_to_fit(pack->worker, bytes);
}
