// The preload of a pack's replacement images; see duck_texture_preload.h.
#include "textures/duck_texture_preload.h"

#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "platform/psx_thread.h"
#include "textures/duck_texture_pack_record.h"
#include "textures/texture_image.h"

namespace psx_texpreload {

uint32_t run(size_t count, int threads, const std::function<void(size_t)>& step)
{
    std::atomic<size_t> next{0};
    std::atomic<uint32_t> errors{0};
    auto loop = [&] {
        // fetch_add hands out each index once, so no two threads run the same step; a thread stops
        // at its first index that is not below count.
        for (size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                step(i);
            } catch (...) {
                errors.fetch_add(1);
            }
        }
    };
    const unsigned hardware = std::thread::hardware_concurrency();
    // The smallest of the three wins: 8 hardware threads, 4 asked for and 3 steps give 3. An
    // unknown hardware count gives 1, and threads below 1 counts as 1.
    size_t n = hardware == 0 ? 1 : std::min<size_t>({hardware, (size_t)std::max(threads, 1), count});
    std::vector<std::thread> extra;
    for (size_t t = 1; t < n; ++t) {
        try {
            extra.emplace_back([&] {
                psx_thread_set_name("texpack-preload");
                loop();
            });
        } catch (...) {
            break; // the threads we have do the work
        }
    }
    loop();
    // The threads use next, errors and step by reference, so all must have ended before this
    // returns.
    for (std::thread& t : extra)
        t.join();
    return errors.load();
}

} // namespace psx_texpreload

using namespace duck_texture;

namespace {

enum : uint8_t { NOT_STARTED = 0, DECODED = 1, STARTED = 2, OVER_CAP = 3 };

// Failed is whatever remains: 10 candidates, 7 preloaded and 2 over the cap leave 1.
void fill(DuckTexturePreloadStats* stats, uint32_t candidates, uint32_t preloaded, uint32_t over_cap,
          uint32_t errors, uint64_t bytes)
{
    if (stats)
        *stats = {candidates, preloaded, over_cap, candidates - preloaded - over_cap, errors, bytes};
}

} // namespace

// Works in three phases: list what is missing under the worker's lock, decode without it so the
// worker can go on, then merge under it again. The decoding reads pack->entries unlocked, so the
// entries must not change during the call.
int duck_texture_pack_preload(DuckTexturePack* pack, uint64_t cap, int threads, DuckTexturePreloadStats* stats)
{
    if (stats)
        *stats = DuckTexturePreloadStats{};
    if (!pack)
        return -1;
    Worker& w = pack->worker;
    uint64_t budget = 0, bytes = 0;
    uint32_t candidates = 0, preloaded = 0;
    std::vector<uint64_t> todo;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        budget = w.budget;
        for (const auto& [entry, d] : w.cache)
            if (d.preloaded && d.image)
                bytes += d.image->rgba.size();
        for (size_t i = 0; i < pack->entries.size(); ++i) {
            if (pack->entries[i].ambiguous)
                continue;
            ++candidates;
            const auto found = w.cache.find(i + 1);
            if (found != w.cache.end() && found->second.preloaded)
                ++preloaded;
            else
                todo.push_back(i + 1);
        }
    }
    // Checked before the subtraction below, which would otherwise wrap to a huge allowance.
    if (cap < bytes) {
        fill(stats, candidates, preloaded, 0, 0, bytes);
        return -1;
    }
    const uint64_t cap_left = cap - bytes;
    std::vector<uint8_t> status(todo.size(), NOT_STARTED);
    std::vector<std::shared_ptr<Image>> images(todo.size());
    std::atomic<uint64_t> reserved{0};
    const uint32_t errors = psx_texpreload::run(todo.size(), threads, [&](size_t k) {
        status[k] = STARTED;
        std::vector<uint8_t> file;
        if (!read_image_file(pack->entries[todo[k] - 1].path, file))
            return;
        TextureImageProbe probe;
        std::string text;
        if (!texture_image_probe(file.data(), file.size(), budget, probe, text))
            return;
        const uint64_t need = (uint64_t)probe.width * probe.height * 4;
        // Bytes are reserved before decoding, so the threads together cannot pass the cap. With
        // 1,000,000 left and 800,000 reserved, a 256x256 image (262,144 bytes) is over, while a
        // smaller one may still fit. A failed exchange reloads seen, so the limit is tested again
        // with the current sum.
        uint64_t seen = reserved.load();
        do {
            if (seen + need > cap_left) {
                status[k] = OVER_CAP;
                return;
            }
        } while (!reserved.compare_exchange_weak(seen, seen + need));
        DecodedTextureImage decoded;
        // A failed decode, or one whose size differs from the probe's, returns its reservation for
        // later images to use.
        if (!texture_image_decode(file.data(), file.size(), need, decoded, text) || decoded.rgba.size() != need) {
            reserved.fetch_sub(need);
            return;
        }
        auto image = std::make_shared<Image>();
        image->width = decoded.width;
        image->height = decoded.height;
        image->rgba = std::move(decoded.rgba);
        // Each step writes only its own slot k, so these vectors need no lock; the joins in run
        // make the results visible to the merge.
        images[k] = std::move(image);
        status[k] = DECODED;
    });

    uint32_t over_cap = 0;
    try {
        std::lock_guard<std::mutex> lock(w.mutex);
        for (size_t k = 0; k < todo.size(); ++k) {
            if (status[k] == OVER_CAP) {
                ++over_cap;
                continue;
            }
            if (status[k] != DECODED)
                continue;
            // Looked up again because the worker may have changed the cache while the lock was
            // free.
            const auto found = w.cache.find(todo[k]);
            if (found != w.cache.end()) {
                const Decode& old = found->second;
                // preloaded meanwhile, or the worker is filling it
                if (old.preloaded || old.state == DECODE_QUEUED || old.state == DECODE_BUSY)
                    continue;
            }
            Decode& d = found != w.cache.end() ? found->second : w.cache[todo[k]];
            // An ordinary decoded image is replaced, so its bytes leave decoded_bytes. The
            // preloaded image is not added there; it counts in bytes instead.
            if (d.state == DECODE_READY && d.image)
                w.decoded_bytes -= d.image->rgba.size();
            d.state = DECODE_READY;
            d.path = pack->entries[todo[k] - 1].path;
            d.image = std::move(images[k]);
            d.last_use = ++w.use_clock;
            d.preloaded = true;
            ++preloaded;
            bytes += d.image->rgba.size();
            ++w.images_preloaded;
            ++w.images_decoded;
        }
    } catch (...) {
        // Images merged before the exception stay in the cache and are reported.
        fill(stats, candidates, preloaded, over_cap, errors, bytes);
        return -1;
    }
    fill(stats, candidates, preloaded, over_cap, errors, bytes);
    // A pack with no candidates also gives 1.
    return preloaded == candidates ? 1 : 0;
}
