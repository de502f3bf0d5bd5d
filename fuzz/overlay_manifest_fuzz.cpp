// Overlay ".ranges" manifests and cache file names as outside input: a
// usable manifest holds only records the loader can register (1 to 16 ranges
// each inside the 8 MiB space holding its entry, the last one structurally
// valid, no two entries at one physical address, every entry in the
// manifest's segment), and the name reader never reads past its text.
#include <stdint.h>
#include <stdlib.h>

#include <set>
#include <string>

#include "overlay/overlay_cache_paths.h"
#include "overlay/overlay_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    overlay_manifest m;
    const int usable = overlay_manifest_parse(text, size, &m);
    if (!usable) {
        if (!m.records.empty()) abort();
    } else {
        if (m.records.empty() || !man_structurally_valid(&m.records.back())) abort();
        if (m.segment != 0x00000000u && m.segment != 0x80000000u && m.segment != 0xA0000000u) abort();
        if (m.provenance < -1 || m.provenance > 2) abort();
        std::set<uint32_t> entries;
        for (const overlay_manifest_entry& e : m.records) {
            if (e.count < 1 || e.count > OVERLAY_MAX_RANGES || e.valid != 1) abort();
            if ((e.address & 0xE0000000u) != m.segment) abort();
            const uint32_t entry = e.address & 0x1FFFFFFFu;
            if (!entries.insert(entry).second) abort();
            bool holds = false;
            for (uint32_t r = 0; r < e.count; ++r) {
                const uint32_t start = e.start[r] & 0x1FFFFFFFu;
                if (e.length[r] == 0 || (uint64_t)start + e.length[r] > OVERLAY_PHYS_LIMIT) abort();
                if (start <= entry && entry < start + e.length[r]) holds = true;
            }
            if (!holds) abort();
        }
    }

    // the same bytes as a file name, cut at the first NUL
    const std::string name(text, size);
    uint32_t base = 0, identity = 0;
    if (psx_overlay_cache_name_parse(name.c_str(), &base, &identity)) {
        const size_t n = name.find('\0') == std::string::npos ? name.size() : name.find('\0');
        if (n != 20 && n != 29) abort();
    }
    char out[128];
    cache_companion_path(name.c_str(), ".ranges", out, sizeof out);
    cache_seg_from_path(name.c_str());
    return 0;
}
