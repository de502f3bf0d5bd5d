// The host's own enhancements offered as mod features: each built-in
// plug-in reads its options when a committed plan activates it and turns
// them into a host mod service call or an entry of the host enhancement
// request record. Three also take live option changes.
#include "mods/mod_builtin_plugins.h"

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devices/pgxp/pgxp.h"
#include "mods/mod_host_calls.h"
#include "psx_host_enh.h"
#include "psx_memory.h"
#include "psx_mod_options.h"

namespace KelvaniteV4 {

namespace {

// A fixed-size read: a missing or too-long value leaves the buffer empty.
template <size_t N> struct Opt {
    char text[N] = {};
    Opt(const char* package, const char* feature, const char* option)
    {
        psx_mod_option_value(package, feature, option, text, N);
    }
    // The match is exact: "True", "1" and an empty buffer all count as false.
    bool is_true() const { return std::strcmp(text, "true") == 0; }
};

// The whole text has to be a decimal number: "12" passes, while "12x" and an empty string return
// false and leave *out untouched. A minus sign is accepted, so callers check the range themselves.
bool int_value(const char* text, long* out)
{
    if (!*text)
        return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end)
        return false;
    // past 32 bits stays out of range, so the host service refuses it
    *out = v > long(UINT32_MAX) ? long(UINT32_MAX) : v;
    return true;
}

constexpr const char* kCdSpeed = "psx.enhancement.cd-speed";
constexpr const char* kFastLoading = "psx.enhancement.fast-loading";
constexpr const char* kPgxp = "psx.enhancement.pgxp";
constexpr const char* kCrt = "psx.enhancement.crt-filter";
constexpr const char* kImage = "psx.enhancement.image-filtering";
constexpr const char* kRewind = "psx.feature.rewind";
constexpr const char* kResolution = "psx.enhancement.internal-resolution";

} // namespace

void builtin_cd_speed_activate()
{
    // Instant mode wins: when it is on, the multiplier option is not even read. The host call gets
    // a zero in the slot of whichever mode is not in use.
    if (Opt<16>(kCdSpeed, "cd-speed", "instant").is_true()) {
        long budget = 0;
        // The temporary Opt lives until the end of this full expression, so its text is still
        // valid while int_value parses it. A budget of "150" is passed on as 150; "0", "-5" or
        // "abc" falls back to 32.
        const bool ok = int_value(Opt<32>(kCdSpeed, "cd-speed", "instant_budget").text, &budget) && budget > 0;
        mod_host_calls().set_disc_speed(0, ok ? uint32_t(budget) : 32u);
        return;
    }
    long multiplier = 0;
    const bool ok = int_value(Opt<32>(kCdSpeed, "cd-speed", "multiplier").text, &multiplier) && multiplier >= 1;
    mod_host_calls().set_disc_speed(ok ? uint32_t(multiplier) : 4u, 0);
}

void builtin_fast_loading_activate()
{
    // Uncapped is sent as a multiplier of 0. That is why the capped path below replaces a typed
    // "0" with 4 instead of passing it through, where it would mean uncapped.
    if (Opt<16>(kFastLoading, "fast-loading", "uncapped").is_true()) {
        mod_host_calls().set_load_acceleration(0, 0);
        return;
    }
    long multiplier = 0;
    const bool ok = int_value(Opt<32>(kFastLoading, "fast-loading", "multiplier").text, &multiplier) && multiplier > 0;
    mod_host_calls().set_load_acceleration(ok ? uint32_t(multiplier) : 4u, 0);
}

// Activation itself is the request, hence the fixed first argument; missing options turn into 0.
// The call takes the CPU mode before culling, the reverse of the order they are read in.
void builtin_pgxp_activate()
{
    const bool culling = Opt<16>(kPgxp, "pgxp", "culling").is_true();
    const bool cpu = Opt<16>(kPgxp, "pgxp", "cpu_mode").is_true();
    pgxp_mod_request(1, cpu ? 1 : 0, culling ? 1 : 0);
}

void builtin_bezel_activate()
{
    char path[1024] = {};
    // Without an image the feature stays harmlessly active: a message is printed and the artwork
    // setter is not called.
    if (psx_mod_current_resource_path("artwork", path, sizeof path))
        mod_host_calls().set_bezel_artwork(path);
    else
        std::printf("kelvanite: bezel artwork enabled with no image selected\n");
}

void builtin_8mb_ram_activate() { psx_mod_set_main_ram_8mb(1); }

// The two options have opposite defaults. With neither set, replacing is 1 and dumping is 0,
// because a missing "replacements" value counts as on while a missing "dump" leaves the zeroed
// buffer, which does not equal "true".
void builtin_hd_textures_activate()
{
    char dump[16] = {}, replacements[16] = {};
    psx_mod_current_option_value("dump", dump, sizeof dump);
    const bool has_replacements = psx_mod_current_option_value("replacements", replacements, sizeof replacements);
    const bool dumping = std::strcmp(dump, "true") == 0;
    const bool replacing = !has_replacements || std::strcmp(replacements, "true") == 0;
    psx_mod_set_hd_texture_pack("pack", replacing ? 1 : 0, dumping ? 1 : 0);
}

// Shared by activation and live changes. It reads all three options afresh, so one changed option
// still produces a complete request, and a missing value reaches its parser as empty text.
static void crt_request()
{
    const Opt<32> model(kCrt, "crt-filter", "screen_model");
    const Opt<16> scanlines(kCrt, "crt-filter", "scanlines");
    const Opt<16> strength(kCrt, "crt-filter", "scanline_strength");
    psx_host_enh_request_crt(psx_host_enh_parse_screen_kind(model.text), psx_host_enh_parse_tristate(scanlines.text),
                             psx_host_enh_parse_strength(strength.text));
}

static void image_request()
{
    const Opt<16> smoothing(kImage, "image-filtering", "smoothing");
    const Opt<16> texture(kImage, "image-filtering", "texture_filtering");
    const Opt<16> fmv(kImage, "image-filtering", "fmv_filtering");
    psx_host_enh_request_image(psx_host_enh_parse_smoothing(smoothing.text),
                               psx_host_enh_parse_texture_filter(texture.text),
                               psx_host_enh_parse_fmv_filter(fmv.text));
}

// Returns the parsed value so that the live path applies exactly what was just put in the request.
static int resolution_request()
{
    const int lines =
        psx_host_enh_parse_internal_resolution(Opt<16>(kResolution, "internal-resolution", "resolution").text);
    psx_host_enh_request_resolution(lines);
    return lines;
}

void builtin_crt_filter_activate() { crt_request(); }
// The option name and value passed in are ignored and the request is rebuilt through Opt, so the
// new value must already be readable there when this is called.
int builtin_crt_filter_option_changed(const char*, const char*)
{
    crt_request();
    return psx_host_enh_apply_live();
}

void builtin_image_filtering_activate() { image_request(); }
int builtin_image_filtering_option_changed(const char*, const char*)
{
    image_request();
    return psx_host_enh_apply_live();
}

void builtin_enhanced_audio_activate() { psx_host_enh_request_audio(); }

// There is no option-changed callback for rewind here, so a new buffer or interval is read at the
// next activation.
void builtin_rewind_activate()
{
    const Opt<16> buffer(kRewind, "rewind", "buffer");
    const Opt<16> interval(kRewind, "rewind", "interval");
    psx_host_enh_request_rewind(psx_host_enh_parse_rewind_depth(buffer.text),
                                psx_host_enh_parse_rewind_interval(interval.text));
}

void builtin_internal_resolution_activate() { resolution_request(); }
int builtin_internal_resolution_option_changed(const char*, const char*)
{
    // The inner call runs first as the argument, so the request is updated before the live change
    // is attempted.
    return psx_host_enh_apply_resolution_live(resolution_request());
}

} // namespace KelvaniteV4
