// The host enhancement request record the built-in plug-ins fill, the
// parsers of their option texts, the host's live appliers and the
// internal-resolution request of native mod code. Plain process-wide data:
// everything runs on the main thread.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "config/runtime_config.h"
#include "psx_host_enh.h"

namespace {

// Requests are kept apart from the appliers and mod_lines, so each can be reset on its own. A null
// applier means the host has installed none.
struct EnhState {
    HostEnhancementRequests requests{};
    void (*look_applier)(void) = nullptr;
    int (*resolution_applier)(int) = nullptr;
    uint32_t mod_lines = 0;
};

EnhState& es()
{
    static EnhState s;
    return s;
}

// Base 10 with optional leading space and sign; nothing may follow the digits.
bool parse_int(const char* text, long* out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE)
        return false;
    *out = v;
    return true;
}

// Exact, case-sensitive match; names and values run in parallel and must both hold count entries.
// Null text gives the fallback too.
int pick(const char* text, const char* const* names, const int* values, int count, int fallback)
{
    if (!text)
        return fallback;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(text, names[i]) == 0)
            return values[i];
    return fallback;
}

// Nothing is rounded to the nearest allowed value: a number outside the list gets the fallback,
// just like text that is not a number.
int one_of(const char* text, const int* allowed, int count, int fallback)
{
    long v = 0;
    if (!parse_int(text, &v))
        return fallback;
    for (int i = 0; i < count; ++i)
        if (v == allowed[i])
            return allowed[i];
    return fallback;
}

} // namespace

extern "C" {

// Drops the requests alone; the installed appliers and the line count set by mod code stay.
void psx_host_enh_reset(void) { es().requests = HostEnhancementRequests{}; }

// The flag tells a request whose values are all 0 from no request at all. Values are stored
// unchecked, and a later call replaces the earlier one.
void psx_host_enh_request_crt(int screen_kind, int scanlines, int strength)
{
    HostEnhancementRequests& r = es().requests;
    r.crt_requested = 1;
    r.crt_screen_kind = screen_kind;
    r.crt_scanlines = scanlines;
    r.crt_strength = strength;
}

void psx_host_enh_request_image(int smoothing, int texture_filter, int fmv_filter)
{
    HostEnhancementRequests& r = es().requests;
    r.image_requested = 1;
    r.image_smoothing = smoothing;
    r.image_texture_filter = texture_filter;
    r.image_fmv_filter = fmv_filter;
}

void psx_host_enh_request_audio(void) { es().requests.audio_requested = 1; }

void psx_host_enh_request_rewind(int depth, int interval)
{
    HostEnhancementRequests& r = es().requests;
    r.rewind_requested = 1;
    r.rewind_depth = depth;
    r.rewind_interval = interval;
}

void psx_host_enh_request_resolution(int lines)
{
    es().requests.resolution_requested = 1;
    es().requests.resolution_lines = lines;
}

// Hands out a copy, so requests made afterwards do not show in it.
void psx_host_enh_requests(HostEnhancementRequests* out)
{
    if (out)
        *out = es().requests;
}

void psx_host_enh_set_live_applier(void (*applier)(void)) { es().look_applier = applier; }

// Returns 1 if an applier was called, which says nothing about its outcome, as it returns none.
int psx_host_enh_apply_live(void)
{
    if (!es().look_applier)
        return 0;
    es().look_applier();
    return 1;
}

void psx_host_enh_set_resolution_applier(int (*applier)(int lines)) { es().resolution_applier = applier; }

// Gives 1 only if an applier is installed and itself reports success; any nonzero answer becomes
// 1.
int psx_host_enh_apply_resolution_live(int lines)
{
    return es().resolution_applier && es().resolution_applier(lines) ? 1 : 0;
}

int psx_host_enh_parse_screen_kind(const char* text)
{
    static const char* const names[] = {"crt", "composite", "trinitron"};
    static const int values[] = {1, 2, 3};
    return pick(text, names, values, 3, -1);
}

// The third state is -1, for null or any other text, so callers can tell an unset option from
// "off".
int psx_host_enh_parse_tristate(const char* text)
{
    static const char* const names[] = {"on", "off"};
    static const int values[] = {1, 0};
    return pick(text, names, values, 2, -1);
}

// Takes 1 to 100. "80" gives 80, while "0", "101", "80%" and null all give 50.
int psx_host_enh_parse_strength(const char* text)
{
    long v = 0;
    return parse_int(text, &v) && v >= 1 && v <= 100 ? int(v) : 50;
}

int psx_host_enh_parse_smoothing(const char* text)
{
    static const char* const names[] = {"smooth", "sharp"};
    static const int values[] = {1, 0};
    return pick(text, names, values, 2, -1);
}

// The values are not list positions: "xbr" gives 3, and 2 is never returned.
int psx_host_enh_parse_texture_filter(const char* text)
{
    static const char* const names[] = {"nearest", "bilinear", "xbr"};
    static const int values[] = {0, 1, 3};
    return pick(text, names, values, 3, -1);
}

int psx_host_enh_parse_fmv_filter(const char* text)
{
    static const char* const names[] = {"nearest", "bilinear", "sharp", "bicubic"};
    static const int values[] = {0, 1, 2, 3};
    return pick(text, names, values, 4, -1);
}

// Only the listed depths count: "150" gives 150, but "75" falls back to 50.
int psx_host_enh_parse_rewind_depth(const char* text)
{
    static const int allowed[] = {50, 100, 150, 200};
    return one_of(text, allowed, 4, 50);
}

int psx_host_enh_parse_rewind_interval(const char* text)
{
    static const int allowed[] = {1, 4, 8, 12};
    return one_of(text, allowed, 4, 15);
}

// Matches preset keys and returns the preset's line count, so a plain number works only if it is
// itself a key.
int psx_host_enh_parse_internal_resolution(const char* text)
{
    if (!text)
        return 0;
    for (const PsxIrPreset& p : k_psx_ir_presets)
        if (std::strcmp(text, p.key) == 0)
            return p.lines;
    return 0; // "default", numbers and anything else: no change
}

// Accepts 0, which withdraws the request, or 120 to 8192 lines. A refused value such as 100 leaves
// the earlier request standing. The value is only stored here; psx_mod_internal_resolution_request
// reads it back.
int psx_mod_set_internal_resolution(uint32_t lines)
{
    if (lines != 0 && (lines < 120 || lines > 8192))
        return 0;
    es().mod_lines = lines;
    return 1;
}

uint32_t psx_mod_internal_resolution_request(void) { return es().mod_lines; }

void psx_mod_internal_resolution_reset(void) { es().mod_lines = 0; }

} // extern "C"
