// Preloading of CRC-named packs; see hd_texture_preload.h.
#include "textures/hd_texture_preload.h"

#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "textures/duck_texture_preload.h"
#include "textures/hd_texture_decode.h"
#include "textures/hd_texture_pack.h"
#include "textures/texture_image.h"

using namespace hd_texture;

namespace {

// A job starts as JOB_NONE and preload_one gives it its final state. JOB_NONE and JOB_NO_RESULT
// add to no counter of their own, so in the report such jobs fall under on_demand.
enum : uint8_t { JOB_NONE = 0, JOB_DECODED = 1, JOB_NO_RESULT = 2, JOB_OVER_CAP = 3 };

struct Job {
    uint64_t key;
    std::string path;
    uint8_t state = JOB_NONE;
    std::shared_ptr<const DecodedImage> image;
};

struct Run {
    std::vector<Job> jobs;
    uint64_t cap = 0; // for new images
    uint64_t budget = 0;
    std::atomic<uint64_t> reserved{0};
};

// Claims size bytes of the cap before anything is decoded, so threads working at once cannot
// exceed it together. The limit is tested by subtraction because now + size could wrap. With cap
// 100, 70 reserved and size 40, 60 < 70 refuses the claim. A failed exchange reloads now, and the
// test then runs again on the fresh value.
bool reserve(Run& run, uint64_t size)
{
    uint64_t now = run.reserved.load();
    do {
        if (run.cap < size || run.cap - size < now)
            return false;
    } while (!run.reserved.compare_exchange_weak(now, now + size));
    return true;
}

void preload_one(Run& run, Job& job)
{
    // Set first, so each early return below leaves the job marked as having no result.
    job.state = JOB_NO_RESULT;
    std::vector<uint8_t> bytes;
    if (!read_replacement_file(job.path, bytes))
        return;
    TextureImageProbe probe;
    std::string error;
    if (!texture_image_probe(bytes.data(), bytes.size(), run.budget, probe, error))
        return;
    // Four bytes per RGBA pixel, so a 256x256 image reserves 262,144 bytes. The cast makes the
    // product 64-bit.
    const uint64_t size = (uint64_t)probe.width * probe.height * 4;
    if (!reserve(run, size)) {
        job.state = JOB_OVER_CAP;
        return;
    }
    DecodedTextureImage decoded;
    // The reservation was computed from the probed size, so a decoded image of another size is
    // dropped. Its bytes go back to the cap for the jobs still to come.
    if (!texture_image_decode(bytes.data(), bytes.size(), run.budget, decoded, error) ||
        decoded.width != probe.width || decoded.height != probe.height) {
        run.reserved -= size;
        return;
    }
    auto image = std::make_shared<DecodedImage>();
    image->rgba = std::move(decoded.rgba);
    image->width = decoded.width;
    image->height = decoded.height;
    job.image = std::move(image);
    job.state = JOB_DECODED;
}

void fill(HdTexturePreloadReport* report, uint32_t entries, uint32_t preloaded, uint32_t over_cap,
          uint32_t errors, uint64_t bytes)
{
    if (!report)
        return;
    report->entries = entries;
    report->preloaded = preloaded;
    report->over_cap = over_cap;
    // Whatever is neither preloaded nor over the cap, failed decodes included: 10 entries with 6
    // preloaded and 1 over the cap leave 3.
    report->on_demand = entries - preloaded - over_cap;
    report->worker_errors = errors;
    report->bytes = bytes;
}

} // namespace

int hd_texture_pack_preload(HdTexturePack* pack, uint64_t cap_bytes, int threads, HdTexturePreloadReport* report)
{
    if (report)
        memset(report, 0, sizeof *report);
    if (!pack)
        return -1;
    DecodeCache& c = pack->decode;
    uint32_t entries = 0, preloaded = 0, over_cap = 0, errors = 0;
    uint64_t bytes = 0;
    try {
        Run run;
        {
            // The lock covers only the snapshot taken here. Jobs carry their own copy of key and
            // path, so the decoding below runs without holding up other users of the cache.
            std::lock_guard<std::mutex> lock(c.mutex);
            run.budget = c.budget;
            for (const auto& [key, item] : c.items)
                if (item.preloaded)
                    bytes += item.bytes;
            for (const auto& [key, entry] : pack->entries) {
                if (entry.duplicate)
                    continue;
                ++entries;
                const auto item = c.items.find(key);
                if (item != c.items.end() && item->second.preloaded)
                    ++preloaded;
                else
                    run.jobs.push_back({key, entry.path, JOB_NONE, nullptr});
            }
        }
        // The cap covers images pinned by earlier calls too. Testing it first keeps the unsigned
        // subtraction below from wrapping.
        if (cap_bytes < bytes) {
            fill(report, entries, preloaded, 0, 0, bytes);
            return -1;
        }
        run.cap = cap_bytes - bytes;
        // Each call writes only its own Job and shares nothing but the atomic reservation. The
        // cache itself is filled afterwards, under the lock.
        errors = psx_texpreload::run(run.jobs.size(), threads, [&](size_t i) { preload_one(run, run.jobs[i]); });

        std::lock_guard<std::mutex> lock(c.mutex);
        for (Job& job : run.jobs) {
            if (job.state == JOB_OVER_CAP)
                ++over_cap;
            if (job.state != JOB_DECODED)
                continue;
            // The cache was unlocked during decoding, so the key may have gained an item since the
            // snapshot.
            const auto found = c.items.find(job.key);
            if (found != c.items.end()) {
                const DecodeItem& old = found->second;
                // the worker's own decoding goes on; what it holds is not ours to replace
                if (old.preloaded || old.state == DECODE_QUEUED || old.state == DECODE_RUNNING)
                    continue;
                // Pinned images are not counted in used, so an on-demand image replaced by one
                // takes its bytes out of that sum.
                if (old.state == DECODE_READY)
                    c.used -= old.bytes;
            }
            DecodeItem& item = c.items[job.key];
            item.state = DECODE_READY;
            item.path = job.path;
            item.bytes = (uint64_t)job.image->width * job.image->height * 4;
            item.image = std::move(job.image);
            item.last_use = ++c.uses;
            item.preloaded = true;
            ++preloaded;
            bytes += item.bytes;
        }
    } catch (...) {
        fill(report, entries, preloaded, over_cap, errors, bytes);
        return -1;
    }
    fill(report, entries, preloaded, over_cap, errors, bytes);
    // A pack without usable entries also returns 1, since 0 equals 0.
    return preloaded == entries ? 1 : 0;
}
