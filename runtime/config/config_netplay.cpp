// Per-title facts outside the code generator: the disc a netplay game
// expects and its split-screen local viewport ([netplay]), the Vulkan offer
// ([video]) and the guest addresses of the VSync query routine
// ([load_accel.vsync_query]).
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "config/config_toml.h"

namespace KelvaniteV4 {

namespace {

// Copies optional per-title settings into the configuration and throws when a value or a
// combination of values is not allowed. An absent table or key leaves the corresponding default in
// place. The viewport settings depend on one another, so they are read in an order that lets later
// checks look at fields already stored in cfg. The VSync query addresses form a group that must be
// given whole or not at all.
[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error(msg); }

// Looks at the stored renderer as well as the sites, so both must have been read before the call.
// An empty list needs no renderer.
void check_width_sites(const GameConfig& cfg)
{
    if (cfg.local_viewport_width_sites.empty())
        return;
    if (cfg.local_viewport_renderer != "projection")
        fail("[netplay] local_viewport_width_sites requires projection renderer");
    if (cfg.local_viewport_width_sites.size() > 16)
        fail("[netplay] local_viewport_width_sites supports at most 16 sites");
    std::set<uint32_t> seen;
    for (uint32_t a : cfg.local_viewport_width_sites) {
        // One mask does two checks: the low two bits catch misalignment, as in 0x80012342, and the
        // high bits catch addresses outside main RAM, as in 0x1F801810.
        if (a & 0x1F800003u)
            fail("[netplay] local_viewport_width_sites requires aligned main RAM addresses");
        // Compares masked addresses, so the same word reached through another segment counts as a
        // repeat.
        if (!seen.insert(phys(a)).second)
            fail("[netplay] duplicate local_viewport_width_sites address");
    }
}

} // namespace

void read_netplay_table(const toml::value& root, GameConfig& cfg)
{
    const toml::value* n = toml_opt(root, "netplay");
    if (!n)
        return;
    if (const toml::value* v = toml_opt(*n, "content_negotiation"))
        cfg.content_negotiation = toml_bool(*v);
    if (const toml::value* v = toml_opt(*n, "require_cue"))
        cfg.require_cue = toml_bool(*v);
    if (const toml::value* v = toml_opt(*n, "required_tracks"))
        cfg.required_tracks = int32_t(toml_int(*v));
    // The separate flag lets a required lead-out of 0 be told apart from no requirement.
    if (const toml::value* v = toml_opt(*n, "required_leadout_lba")) {
        cfg.required_leadout_lba = int32_t(toml_int(*v));
        cfg.has_required_leadout_lba = true;
    }
    if (const toml::value* v = toml_opt(*n, "required_disc_fp"))
        cfg.required_disc_fp = lower_ascii(toml_str(*v));
    // Kept apart from the single required_disc_fp; the two keys may be used together and are not
    // merged here.
    if (const toml::value* v = toml_opt(*n, "required_disc_fps"))
        for (const toml::value& e : v->as_array())
            cfg.required_disc_fps.push_back(lower_ascii(toml_str(e)));

    if (const toml::value* v = toml_opt(*n, "local_viewport")) {
        cfg.local_viewport = lower_ascii(toml_str(*v));
        // An empty string is accepted and means the same as leaving the key out. Lower-casing
        // comes first, so "Vertical_Split" is valid too.
        if (!cfg.local_viewport.empty() && cfg.local_viewport != "vertical_split")
            fail(fmt::format("[netplay] local_viewport must be \"vertical_split\", got '{}'",
                             cfg.local_viewport));
    }
    if (const toml::value* v = toml_opt(*n, "local_viewport_aspect")) {
        cfg.local_viewport_aspect = lower_ascii(toml_str(*v));
        const std::string& a = cfg.local_viewport_aspect;
        // An empty aspect skips both checks, so it is allowed without a local_viewport.
        if (!a.empty()) {
            if (a != "16:9" && a != "21:9" && a != "fixed" && a != "adaptive")
                fail(fmt::format("[netplay] local_viewport_aspect must be \"16:9\", \"21:9\", "
                                 "\"fixed\", or \"adaptive\", got '{}'",
                                 a));
            // Relies on local_viewport having been stored above.
            if (cfg.local_viewport.empty())
                fail("[netplay] local_viewport_aspect requires local_viewport");
        }
    }
    // Only read here; its rules are checked further down, once the renderer is known.
    cfg.local_viewport_width_sites = opt_hex_list(*n, "local_viewport_width_sites",
                                                  "netplay.local_viewport_width_sites");
    if (const toml::value* v = toml_opt(*n, "local_viewport_renderer")) {
        cfg.local_viewport_renderer = lower_ascii(toml_str(*v));
        const std::string& r = cfg.local_viewport_renderer;
        // An empty string matches neither name and is refused, unlike an empty local_viewport or
        // aspect.
        if (r != "native_wide" && r != "projection")
            fail(fmt::format("[netplay] local_viewport_renderer must be \"native_wide\" or "
                             "\"projection\", got '{}'",
                             r));
        if (cfg.local_viewport.empty())
            fail("[netplay] local_viewport_renderer requires local_viewport");
    }
    // Has to follow the renderer key, since sites are valid only with "projection". Called
    // earlier, it would judge them by the default renderer.
    check_width_sites(cfg);

    const toml::value* addr = toml_opt(*n, "local_viewport_state_addr");
    const toml::value* values = toml_opt(*n, "local_viewport_state_values");
    // The pointers are compared as booleans, so the test fires when exactly one of the two keys is
    // present. Below it, a non-null addr implies a non-null values.
    if (bool(addr) != bool(values))
        fail("[netplay] local_viewport_state_addr and local_viewport_state_values must be set "
             "together");
    if (addr) {
        if (cfg.local_viewport.empty())
            fail("[netplay] local_viewport_state_addr requires local_viewport");
        cfg.local_viewport_state_addr = toml_hex(*addr, "netplay.local_viewport_state_addr");
        cfg.local_viewport_state_values =
            toml_hex_list(*values, "netplay.local_viewport_state_values");
        // The list may be present and still hold no entries, which the pairing test above cannot
        // notice.
        if (cfg.local_viewport_state_values.empty())
            fail("[netplay] local_viewport_state_values must not be empty");
    }
}

void read_video_offer(const toml::value& root, GameConfig& cfg)
{
    // Without the key, offer_vulkan keeps the value it already had.
    if (const toml::value* video = toml_opt(root, "video"))
        if (const toml::value* v = toml_opt(*video, "offer_vulkan"))
            cfg.offer_vulkan = toml_bool(*v);
}

void read_load_accel_table(const toml::value& root, const std::string& path_text, GameConfig& cfg)
{
    const toml::value* la = toml_opt(root, "load_accel");
    if (!la)
        return;
    const toml::value* q = toml_opt(*la, "vsync_query");
    if (!q)
        return;
    // Order matters: entry i names the key whose value goes into entry i of members below.
    static const char* const keys[5] = {"func", "counter_addr", "gpustat_ptr_addr",
                                        "timer1_ptr_addr", "timer1_cache_addr"};
    int present = 0;
    for (const char* k : keys)
        present += q->contains(k) ? 1 : 0;
    // Leaves before the event_horizon keys, so these are read only when the five addresses are
    // given.
    if (present == 0)
        return;
    // Between one and four keys is an error. With func and counter_addr alone, present is 2 and
    // the load stops here.
    if (present < 5)
        fail(fmt::format("{}: [load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, "
                         "timer1_ptr_addr, and timer1_cache_addr must be set together",
                         path_text));
    // Must stay parallel to keys: index 1 pairs "counter_addr" with vsync_query_counter_addr. A
    // swap would still compile and store addresses in the wrong fields.
    uint32_t* const members[5] = {&cfg.vsync_query_func, &cfg.vsync_query_counter_addr,
                                  &cfg.vsync_query_gpustat_ptr_addr,
                                  &cfg.vsync_query_timer1_ptr_addr,
                                  &cfg.vsync_query_timer1_cache_addr};
    for (int i = 0; i < 5; i++)
        *members[i] = toml_hex(toml::find(*q, keys[i]),
                               std::string("load_accel.vsync_query.") + keys[i]);
    // The remaining keys are optional one by one and not part of the all-or-none count.
    cfg.event_horizon_sites = opt_hex_list(*q, "event_horizon_sites",
                                           "load_accel.vsync_query.event_horizon_sites");
    cfg.event_horizon_extra_sites = opt_hex_list(
        *q, "event_horizon_extra_sites", "load_accel.vsync_query.event_horizon_extra_sites");
    if (const toml::value* v = toml_opt(*q, "event_horizon_any"))
        cfg.event_horizon_any = toml_bool(*v);
}

} // namespace KelvaniteV4
