// The small run-time tables of game.toml: [localization], [tamboro_timing],
// [timing] with its RAM gates, [launcher], [audio] and [controller]; and the
// pad-mode text converters shared with settings.toml.
#include <stdexcept>

#include <fmt/format.h>

#include "config/config_toml.h"

namespace KelvaniteV4 {

namespace {

[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error(msg); }

// Checks the whole predicate before appending it, so a bad gate never reaches
// rc.guest_cycle_scale_gates. addr and value are required, since toml::find throws on a missing
// key; size and mask keep the defaults of the gate type when absent.
void read_gate(const toml::value& g, RuntimeConfig& rc)
{
    const auto word = [&](const char* key) {
        const int64_t v = toml::find(g, key).as_integer();
        // Tested on the signed 64-bit value before narrowing, so -1 or 0x100000000 is refused
        // instead of wrapping to another word.
        if (v < 0 || v > 0xFFFFFFFFll)
            fail(fmt::format("[timing] guest_cycle_scale_gate: {} must be 0..0xFFFFFFFF", key));
        return uint32_t(v);
    };
    RuntimeConfig::GuestCycleScaleGate gate;
    gate.addr = word("addr");
    gate.value = word("value");
    if (g.contains("size"))
        gate.size = word("size");
    if (g.contains("mask"))
        gate.mask = word("mask");
    const bool size_ok = gate.size == 1 || gate.size == 2 || gate.size == 4;
    // size_ok must come first, because a size of 0 would make the modulo divide by zero. The top
    // three address bits are ignored and bits 23 to 28 must be clear, so the remaining offset is
    // below 0x800000. For example 0x80012346 passes with size 2 but fails with size 4, as 0x12346
    // % 4 is 2.
    if (!size_ok || (gate.addr & 0x1FFFFFFFu) % gate.size != 0 || (gate.addr & 0x1F800000u))
        fail("[timing] guest_cycle_scale_gate: addr must be an aligned main-RAM address and size "
             "1, 2 or 4");
    rc.guest_cycle_scale_gates.push_back(gate);
}

} // namespace

// Returns 1 for analog and 2 for digital, in any letter case. Unknown or empty text gives the
// fallback without an error; only "hybrid" throws.
int pad_mode_from_string(const std::string& text, int fallback)
{
    const std::string t = lower_ascii(text);
    if (t == "analog")
        return 1;
    if (t == "digital")
        return 2;
    if (t == "hybrid")
        fail("[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod "
             "policy, not a game.toml value. Use \"analog\" or \"digital\" here.");
    return fallback;
}

// Differs from pad_mode_from_string in one case: "hybrid" is accepted here and becomes 1 instead
// of throwing.
int pad_mode_from_settings_string(const std::string& text, int fallback)
{
    const std::string t = lower_ascii(text);
    if (t == "hybrid" || t == "analog")
        return 1;
    if (t == "digital")
        return 2;
    return fallback;
}

// Any code other than 2 is written as "analog", so a settings text of "hybrid" is read as 1 and
// comes back as "analog".
const char* pad_mode_to_string(int code) { return code == 2 ? "digital" : "analog"; }

void read_localization_table(const toml::value& t, RuntimeConfig& rc)
{
    if (const toml::value* v = toml_opt(t, "language"))
        rc.language = toml_str(*v);
    // Read after "language" into the same member, so "default" wins when both keys are present.
    if (const toml::value* v = toml_opt(t, "default"))
        rc.language = toml_str(*v);
    const toml::value* langs = toml_opt(t, "languages");
    if (!langs || !langs->is_array())
        return;
    for (const toml::value& e : langs->as_array()) {
        const toml::value* code = toml_opt(e, "code");
        // An entry with no code is skipped, not treated as an error; one with an empty code is
        // dropped further down.
        if (!code)
            continue;
        RuntimeConfig::LanguageOption opt;
        opt.code = toml_str(*code);
        const toml::value* label = toml_opt(e, "label");
        // The code doubles as the label when none is given, so code "fr" alone is listed as "fr".
        opt.label = label ? toml_str(*label) : opt.code;
        if (!opt.code.empty())
            rc.language_options.push_back(std::move(opt));
    }
}

void read_tamboro_timing_table(const toml::value& t, RuntimeConfig& rc)
{
    // Set as soon as the table is read, even if it holds no keys, so the presence of the table is
    // itself recorded.
    rc.has_tamboro_timing = true;
    if (const toml::value* v = toml_opt(t, "mode"))
        rc.tamboro_mode = lower_ascii(toml_str(*v));
    const auto extra = [&](const char* key, int32_t& out) {
        if (const toml::value* v = toml_opt(t, key)) {
            const int64_t n = toml_int(*v);
            if (n < 0 || n > 60)
                fail(fmt::format("[tamboro_timing] {} out of range (0..60): {}", key, n));
            out = int32_t(n);
        }
    };
    extra("extra_early", rc.tamboro_extra_early);
    extra("extra_late", rc.tamboro_extra_late);
}

void read_timing_table(const toml::value& t, RuntimeConfig& rc)
{
    if (const toml::value* v = toml_opt(t, "guest_cycle_scale")) {
        const int64_t n = toml_int(*v);
        if (n < 1 || n > 64)
            fail("[timing] guest_cycle_scale must be 1..64");
        rc.guest_cycle_scale = uint32_t(n);
    }
    if (const toml::value* v = toml_opt(t, "guest_cycle_scale_gated"))
        rc.guest_cycle_scale_gated = toml_bool(*v);
    if (const toml::value* v = toml_opt(t, "guest_cycle_scale_batch"))
        rc.guest_cycle_scale_batch = toml_bool(*v);
    if (const toml::value* v = toml_opt(t, "guest_cycle_scale_gate")) {
        // One gate may be written as a plain table, several as an array of tables. Anything else
        // makes as_array throw.
        if (v->is_table()) {
            read_gate(*v, rc);
        } else {
            const toml::array& gates = v->as_array();
            // The limit is checked before the first gate is read, so an array of nine adds none of
            // them.
            if (gates.size() > 8)
                fail("[timing] guest_cycle_scale_gate: at most 8 predicates");
            for (const toml::value& g : gates)
                read_gate(g, rc);
        }
    }
}

void read_launcher_table(const toml::value& t, RuntimeConfig& rc)
{
    if (const toml::value* v = toml_opt(t, "quick_controls"))
        rc.quick_controls = toml_bool(*v);
}

void read_audio_table(const toml::value& t, RuntimeConfig& rc)
{
    if (const toml::value* v = toml_opt(t, "buffer_ms")) {
        const int64_t ms = toml_int(*v);
        if (ms < 30 || ms > 500)
            fail(fmt::format("[audio] buffer_ms out of range (30..500): {}", ms));
        rc.audio_buffer_ms = int32_t(ms);
    }
    if (const toml::value* v = toml_opt(t, "spu_hq"))
        rc.spu_hq = toml_bool(*v);
}

void read_controller_table(const toml::value& t, RuntimeConfig& rc)
{
    // Returns whether the key was present, and leaves `out` untouched when it was not. Callers use
    // the result to set the matching has_ member or to know that `b` holds a value.
    const auto flag = [&](const char* key, bool& out) {
        if (const toml::value* v = toml_opt(t, key)) {
            out = toml_bool(*v);
            return true;
        }
        return false;
    };
    const auto both_modes = [&](int mode) {
        rc.p1_mode = rc.p2_mode = mode;
        rc.has_pad_modes = true;
    };
    // Has no initial value, so it may be read only after flag() returned true.
    bool b;
    if (flag("default_analog", b))
        both_modes(b ? 1 : 2);
    if (flag("p1_analog", b)) {
        rc.p1_mode = b ? 1 : 2;
        rc.has_pad_modes = true;
    }
    if (flag("p2_analog", b)) {
        rc.p2_mode = b ? 1 : 2;
        rc.has_pad_modes = true;
    }
    // The mode texts are read after the older booleans and overwrite them, and within each group
    // the per-port keys come after the default. With p1_analog = false and default_mode =
    // "analog", port 1 ends as 1; adding p1_mode = "digital" makes it 2.
    if (const toml::value* v = toml_opt(t, "default_mode"))
        both_modes(pad_mode_from_string(toml_str(*v), 1));
    if (const toml::value* v = toml_opt(t, "p1_mode")) {
        rc.p1_mode = pad_mode_from_string(toml_str(*v), 1);
        rc.has_pad_modes = true;
    }
    if (const toml::value* v = toml_opt(t, "p2_mode")) {
        rc.p2_mode = pad_mode_from_string(toml_str(*v), 1);
        rc.has_pad_modes = true;
    }
    if (const toml::value* v = toml_opt(t, "p1_device")) {
        rc.p1_device = toml_str(*v);
        // An empty device text counts as not set, even though the key is present.
        rc.has_p1_device = !rc.p1_device.empty();
    }
    if (const toml::value* v = toml_opt(t, "p2_device")) {
        rc.p2_device = toml_str(*v);
        rc.has_p2_device = !rc.p2_device.empty();
    }
    flag("lock_mode", rc.lock_mode);
    flag("lock_device", rc.lock_device);
    flag("supports_ps_mouse", rc.supports_ps_mouse);
    const auto stick = [&](const char* key, int32_t& out, bool& has) {
        if (const toml::value* v = toml_opt(t, key)) {
            const int64_t n = toml_int(*v);
            // Checked before narrowing to int32_t; 32767 is the largest positive signed 16-bit
            // value.
            if (n < 0 || n > 32767)
                fail(fmt::format("[controller] {} out of range (0..32767): {}", key, n));
            out = int32_t(n);
            has = true;
        }
    };
    stick("deadzone", rc.deadzone, rc.has_deadzone);
    if (const toml::value* v = toml_opt(t, "multitap_port")) {
        const int64_t port = toml_int(*v);
        if (port != 1 && port != 2)
            fail(fmt::format("[controller] multitap_port must be 1 or 2, got {}", port));
        rc.multitap_port = int32_t(port);
        rc.has_multitap_port = true;
    }
    if (flag("multitap", rc.multitap))
        rc.has_multitap = true;
    if (flag("multitap_analog", rc.multitap_analog))
        rc.has_multitap_analog = true;
    flag("legacy_pad_config", rc.legacy_pad_config);
    if (const toml::value* v = toml_opt(t, "direct_shortcut")) {
        rc.direct_shortcut = toml_str(*v);
        const std::string& s = rc.direct_shortcut;
        if (s != "rewind" && s != "save_state_menu" && s != "fast_forward" &&
            s != "fast_forward_toggle")
            fail(fmt::format("[controller] direct_shortcut must be rewind, save_state_menu, "
                             "fast_forward or fast_forward_toggle, got '{}'",
                             s));
        // The button is required only together with a shortcut. Without direct_shortcut, the
        // button key is not looked at.
        const toml::value* button = toml_opt(t, "direct_shortcut_button");
        if (!button)
            fail("[controller] direct_shortcut needs direct_shortcut_button");
        rc.direct_shortcut_button = toml_str(*button);
    }
    flag("experimental_jogcon_force_feedback", rc.experimental_jogcon_force_feedback);
    flag("experimental_jogcon_force_feedback_invert", rc.experimental_jogcon_force_feedback_invert);
    stick("anti_deadzone", rc.anti_deadzone, rc.has_anti_deadzone);
}

} // namespace KelvaniteV4
