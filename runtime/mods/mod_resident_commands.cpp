// Serves the resident reports to the inspection server, growing the report
// buffer fourfold until the text fits.
#include "mods/mod_resident_commands.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "mods/psx_resident.h"

namespace {

// The report in a buffer of start bytes, then 4x larger up to `sizes` tries;
// false with the error sent when none fits.
template <typename Report>
bool fetch(int id, uint32_t start, int sizes, const char* too_large, Report report, std::string& out)
{
    uint64_t size = start;
    for (int i = 0; i < sizes; ++i, size *= 4) {
        std::vector<char> buf;
        try {
            buf.resize(size_t(size));
        } catch (const std::bad_alloc&) {
            debug_server_send_error(id, "alloc failed");
            return false;
        }
        if (report(buf.data(), uint32_t(size))) {
            out = buf.data();
            return true;
        }
    }
    debug_server_send_error(id, too_large);
    return false;
}

} // namespace

extern "C" {

void handle_resident_status(int id, const char* request)
{
    (void)request;
    std::string text;
    if (!fetch(id, 4096, 6, "resident status too large", psx_resident_status_json, text))
        return;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"packs\":%s}", id, text.c_str());
}

void handle_resident_events(int id, const char* request)
{
    const int lo = json_get_int(request, "frame_lo", 0);
    const int hi = json_get_int(request, "frame_hi", -1);
    const int count = json_get_int(request, "count", 4096);
    if (count < 1) {
        debug_server_send_error(id, "count must be positive");
        return;
    }
    const uint64_t first = lo < 0 ? 0 : uint64_t(lo);
    const uint64_t last = hi < 0 ? UINT64_MAX : uint64_t(hi);
    std::string text;
    auto report = [&](char* buf, uint32_t size) {
        return psx_resident_events_json(buf, size, first, last, uint32_t(count));
    };
    if (!fetch(id, 65536, 5, "resident events too large", report, text))
        return;
    // the report's own members follow the envelope's
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,%s", id, text.c_str() + 1);
}

const DebugCommandRow g_mod_resident_commands[] = {
    {"resident_status", handle_resident_status},
    {"resident_events", handle_resident_events},
    {nullptr, nullptr},
};

} // extern "C"
