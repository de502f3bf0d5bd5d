// A capture file (overlay_captures.json or a file of its history folder) as
// the overlay form of our generator reads it back: refused with a reason,
// or read into regions that are translated and described by a manifest;
// never a crash or a hang.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cg_overlay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20) return 0;
    std::vector<CgCaptureRegion> regions;
    std::string error;
    if (!cg_captures_parse(std::string(reinterpret_cast<const char*>(data), size), regions, error)) {
        if (error.empty()) abort();
        return 0;
    }
    for (const CgCaptureRegion& r : regions) {
        if (r.bytes.size() < r.guard + 4) abort();
        const CgProgram p = cg_overlay_analyse(r);
        const std::string manifest = cg_overlay_manifest(p);
        if (manifest.rfind("# kelvanite overlay provenance hosted-v1\n", 0) != 0) abort();
        if (cg_overlay_module_stem(r).size() != 17) abort();
        if (r.bytes.size() <= 4096 + 4) cg_emit_overlay_module(p);
    }
    return 0;
}
