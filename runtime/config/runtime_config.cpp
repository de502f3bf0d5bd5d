// The run-time block of game.toml: the frame that reads the eight runtime
// tables in their fixed order, and the [runtime] table itself with its warm
// CD routes, capture folder and overlay-region floor checks.
#include <cstdio>
#include <stdexcept>

#include <fmt/format.h>

#include "config/config_toml.h"
#include "config/host_paths.h"

namespace KelvaniteV4 {

// Turns the parsed game.toml document into one RuntimeConfig. parse_runtime_block starts from a
// default-built object and hands it by reference to one reader per top-level table, so a reader
// changes just the fields whose keys it finds. The [runtime] reader lives here and passes its
// harder values to helpers for CD routes, the capture folder and the region floor. A rejected
// value throws, which drops the half-filled object, so a caller gets either a complete
// configuration or an exception.
void read_localization_table(const toml::value& t, RuntimeConfig& rc);
void read_tamboro_timing_table(const toml::value& t, RuntimeConfig& rc);
void read_timing_table(const toml::value& t, RuntimeConfig& rc);
void read_runtime_video_table(const toml::value& t, const std::filesystem::path& project_root,
                              RuntimeConfig& rc);
void read_launcher_table(const toml::value& t, RuntimeConfig& rc);
void read_audio_table(const toml::value& t, RuntimeConfig& rc);
void read_controller_table(const toml::value& t, RuntimeConfig& rc);

namespace {

// Marked noreturn because callers rely on it as a guard: the narrowing casts and front() calls
// after a check are reached only when the check passed.
[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error(msg); }

// Reads one route table and appends it to rc.warm_cd_routes. ctx is the prefix of the error
// messages, so the same code serves the single-table form and the array form.
void read_route(const toml::value& t, const std::string& ctx, RuntimeConfig& rc)
{
    if (!t.contains("arm_lba") || !t.contains("lbas"))
        fail(ctx + " arm_lba and lbas are required");
    RuntimeConfig::WarmCdRoute route;
    const int64_t arm = toml::find(t, "arm_lba").as_integer();
    // The upper limit is the largest int32, so the value survives both the uint32_t cast here and
    // the int32_t cast in the duplicate message without changing.
    if (arm < 0 || arm > 0x7FFFFFFF)
        fail(fmt::format("{} arm_lba out of range: {}", ctx, arm));
    route.arm_lba = uint32_t(arm);
    const toml::array& lbas = toml::find(t, "lbas").as_array();
    // The lower bound matters beyond this check: the duplicate test calls front() on this route
    // and on the stored ones, which is undefined for an empty vector.
    if (lbas.empty() || lbas.size() > 64)
        fail(ctx + " lbas must contain 1..64 entries");
    for (const toml::value& v : lbas) {
        const int64_t lba = v.as_integer();
        if (lba < 0 || lba > 0x7FFFFFFF)
            fail(fmt::format("{} LBA out of range: {}", ctx, lba));
        route.lbas.push_back(uint32_t(lba));
    }
    // Without this key the route keeps the default that WarmCdRoute gives the field; the
    // table-wide key of the same name is not consulted here.
    if (const toml::value* v = toml_opt(t, "instant_max_per_frame")) {
        const int64_t n = toml_int(*v);
        if (n < 1 || n > 4096)
            fail(fmt::format("{} instant_max_per_frame out of range (1..4096): {}", ctx, n));
        route.instant_max_per_frame = uint32_t(n);
    }
    // A route is identified by its arm LBA together with its first LBA. With {arm 100, lbas [200,
    // 201]} stored, {100, [200, 300]} is refused, while {100, [201]} is accepted.
    for (const RuntimeConfig::WarmCdRoute& r : rc.warm_cd_routes)
        if (r.arm_lba == route.arm_lba && r.lbas.front() == route.lbas.front())
            fail(fmt::format("{} duplicates route arm {} / first LBA {}", ctx,
                             int32_t(route.arm_lba), int32_t(route.lbas.front())));
    rc.warm_cd_routes.push_back(std::move(route));
}

// Checks the text alone and never touches the disk, so the folder need not exist. Both slash
// styles and drive letters are tested on every host, which makes a game.toml pass or fail the same
// way everywhere.
void check_persist_dir(const std::string& text)
{
    const char* n = "runtime.overlay_capture_persist_dir";
    if (text.find('\0') != std::string::npos)
        fail(fmt::format("{} must not contain a NUL byte", n));
    // The letter and colon are enough, so "C:caps" is refused as well as "C:/caps".
    const bool drive = text.size() >= 2 && text[1] == ':' &&
                       ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if ((!text.empty() && (text[0] == '/' || text[0] == '\\')) || drive)
        fail(fmt::format("{} must be project-relative", n));
    size_t start = 0;
    // Walks the components between separators. For "a/../b" the first pass sees "a" (0 to 1), the
    // second sees ".." (2 to 4) and fails. A name such as "a..b" passes, as only a whole component
    // counts. The last component sets end to the text size, so start becomes size + 1 and the loop
    // ends; empty text makes one harmless pass.
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0 && end - start == 2)
            fail(fmt::format("{} must stay inside the project", n));
        start = end + 1;
    }
}

// Accepts the address as a hex string or as a TOML integer. The range is tested on the physical
// address, but the value returned keeps whatever segment prefix was written.
uint32_t read_region_floor(const toml::value& v)
{
    uint32_t floor;
    if (v.is_string()) {
        floor = toml_hex(v, "runtime.overlay_region_floor");
    } else {
        const int64_t n = v.as_integer();
        // Must come before the cast: 0x100010000 would otherwise wrap to 0x10000 and pass the
        // range test below.
        if (n < 0 || n > 0xFFFFFFFFll)
            fail(fmt::format("[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF "
                             "physical, KSEG0/KSEG1 prefix allowed): {}",
                             n));
        floor = uint32_t(n);
    }
    if (phys(floor) < 0x10000u || phys(floor) > 0x7FFFFFu)
        fail(fmt::format("[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF "
                         "physical, KSEG0/KSEG1 prefix allowed): 0x{:08X}",
                         floor));
    return floor;
}

void read_runtime_table(const toml::value& t, const std::filesystem::path& root, RuntimeConfig& rc)
{
    // For plain switches: an absent key leaves the field as it was. Settings that also need to
    // record that the file named them are written out with a has_ field instead.
    const auto flag = [&](const char* key, bool& out) {
        if (const toml::value* v = toml_opt(t, key))
            out = toml_bool(*v);
    };
    if (const toml::value* v = toml_opt(t, "language"))
        rc.language = toml_str(*v);
    if (const toml::value* v = toml_opt(t, "debug_port")) {
        const int64_t port = toml_int(*v);
        // Port 0 is accepted, so has_debug_port is what tells a written 0 from no key. The check
        // precedes the 16-bit cast, where 65536 would turn into 0.
        if (port < 0 || port > 65535)
            fail(fmt::format("[runtime] debug_port out of range (0..65535): {}", port));
        rc.debug_port = uint16_t(port);
        rc.has_debug_port = true;
    }
    if (const toml::value* v = toml_opt(t, "window_title")) {
        rc.window_title = toml_str(*v);
        rc.has_window_title = true;
    }
    if (const toml::value* v = toml_opt(t, "controller")) {
        // Matching ignores ASCII case and the lower-case form is stored, so "DualShock" becomes
        // "dualshock"; the error message shows the lowered text too.
        const std::string c = lower_ascii(toml_str(*v));
        if (c != "digital" && c != "dualshock")
            fail(fmt::format("[runtime] controller must be 'digital' or 'dualshock', got '{}'", c));
        rc.controller = c;
        rc.has_controller = true;
    }
    if (const toml::value* v = toml_opt(t, "memcard_dir")) {
        // Resolved against the project root here, unlike overlay_capture_persist_dir, which is
        // stored as written.
        rc.memcard_dir = host_resolve(root, toml_str(*v));
        rc.has_memcard_dir = true;
    }
    if (const toml::value* v = toml_opt(t, "disc_speed")) {
        rc.disc_speed = toml_str(*v);
        rc.has_disc_speed = true;
    }
    if (const toml::value* v = toml_opt(t, "instant_max_per_frame")) {
        const int64_t n = toml_int(*v);
        if (n < 1 || n > 4096)
            fail(fmt::format("[runtime] instant_max_per_frame out of range (1..4096): {}", n));
        rc.instant_max_per_frame = int32_t(n);
        rc.has_instant_max_per_frame = true;
    }
    // The old single-table form still works. Its route is stored first, so an array entry that
    // repeats it is the one reported as the duplicate.
    if (const toml::value* v = toml_opt(t, "warm_cd_route")) {
        std::fputs("kelvanite: warning: [runtime.warm_cd_route] is deprecated; use "
                   "[[runtime.warm_cd_routes]]\n",
                   stderr);
        read_route(*v, "[runtime.warm_cd_route]", rc);
    }
    if (const toml::value* v = toml_opt(t, "warm_cd_routes")) {
        // An empty array is an error; leaving the key out is how to have no routes. The limit
        // counts the array alone, so the old form can bring the total to 17.
        if (!v->is_array() || v->as_array().empty() || v->as_array().size() > 16)
            fail("[[runtime.warm_cd_routes]] must contain 1..16 routes");
        size_t i = 0;
        for (const toml::value& e : v->as_array()) {
            if (!e.is_table())
                fail("[[runtime.warm_cd_routes]] entries must be tables");
            // Entries are numbered from 0 in the messages.
            read_route(e, fmt::format("[[runtime.warm_cd_routes]] entry {}", i++), rc);
        }
    }
    flag("fast_boot", rc.fast_boot);
    flag("openbios", rc.openbios);
    flag("bios_hle", rc.bios_hle);
    flag("bios_hle_keep_intro", rc.bios_hle_keep_intro);
    flag("hide_hidden_mod_features", rc.hide_hidden_mod_features);
    flag("hle_scheduler", rc.hle_scheduler);
    flag("overlay_cache", rc.overlay_cache);
    flag("overlay_capture_history", rc.overlay_capture_history);
    if (const toml::value* v = toml_opt(t, "overlay_capture_persist_dir")) {
        rc.overlay_capture_persist_dir = toml_str(*v);
        // Runs after the store, which is harmless because a failure throws and the whole
        // configuration is discarded.
        check_persist_dir(rc.overlay_capture_persist_dir);
    }
    if (const toml::value* v = toml_opt(t, "turbo_loads")) {
        rc.turbo_loads = toml_bool(*v);
        rc.has_turbo_loads = true;
    }
    if (const toml::value* v = toml_opt(t, "offer_turbo_loads")) {
        rc.offer_turbo_loads = toml_bool(*v);
        rc.has_offer_turbo_loads = true;
    }
    flag("turbo_audio_sink", rc.turbo_audio_sink);
    flag("idle_skip_store_counters", rc.idle_skip_store_counters);
    for (uint32_t site : opt_hex_list(t, "idle_skip_store_counter_sites",
                                      "runtime.idle_skip_store_counter_sites"))
        rc.idle_skip_store_counter_sites.push_back(site);
    flag("idle_skip", rc.idle_skip);
    // Kept exactly as written; whoever runs it must not hand it to a shell.
    if (const toml::value* v = toml_opt(t, "overlay_autocompile_cmd")) {
        rc.overlay_autocompile_cmd = toml_str(*v);
        // An empty command is kept but counts as not given, unlike the other has_ fields here,
        // which are set whenever the key exists.
        rc.has_overlay_autocompile_cmd = !rc.overlay_autocompile_cmd.empty();
    }
    if (const toml::value* v = toml_opt(t, "overlay_autocompile_cmd_tcc")) {
        rc.overlay_autocompile_cmd_tcc = toml_str(*v);
        rc.has_overlay_autocompile_cmd_tcc = !rc.overlay_autocompile_cmd_tcc.empty();
    }
    if (const toml::value* v = toml_opt(t, "overlay_backend"))
        rc.overlay_backend = toml_str(*v);
    if (const toml::value* v = toml_opt(t, "overlay_region_floor")) {
        rc.overlay_region_floor = read_region_floor(*v);
        rc.has_overlay_region_floor = true;
    }
    for (uint32_t a : opt_hex_list(t, "overlay_native_block", "runtime.overlay_native_block"))
        rc.overlay_native_block.push_back(a);
}

} // namespace

// Tables are read in this order whatever their order in the file, so with several bad tables the
// error comes from the earliest one here. A missing table is no error. The project root goes just
// to the two readers that take it.
RuntimeConfig parse_runtime_block(const toml::value& document,
                                  const std::filesystem::path& project_root)
{
    RuntimeConfig rc;
    if (const toml::value* t = toml_opt(document, "localization"))
        read_localization_table(*t, rc);
    if (const toml::value* t = toml_opt(document, "runtime"))
        read_runtime_table(*t, project_root, rc);
    if (const toml::value* t = toml_opt(document, "tamboro_timing"))
        read_tamboro_timing_table(*t, rc);
    if (const toml::value* t = toml_opt(document, "timing"))
        read_timing_table(*t, rc);
    if (const toml::value* t = toml_opt(document, "video"))
        read_runtime_video_table(*t, project_root, rc);
    if (const toml::value* t = toml_opt(document, "launcher"))
        read_launcher_table(*t, rc);
    if (const toml::value* t = toml_opt(document, "audio"))
        read_audio_table(*t, rc);
    if (const toml::value* t = toml_opt(document, "controller"))
        read_controller_table(*t, rc);
    return rc;
}

} // namespace KelvaniteV4
