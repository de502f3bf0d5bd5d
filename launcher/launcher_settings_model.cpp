// The settings rows' setters, toggles, cycles and labels.
#include "launcher/launcher_settings_model.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "launcher/launcher_values.h"

namespace {

using launcher_values::clamp;
// Flags count as on for a nonzero value, so a stored 5 flips to 0, and 0 flips to 1.
int32_t flip(int32_t v) { return v == 0 ? 1 : 0; }

// The entry after v in the order, or restart when v is not in it.
int32_t next_in(int32_t v, std::initializer_list<int32_t> order, int32_t restart)
{
    // The first match wins and the modulo wraps the last entry to the first. With {0, 2, 4, 8}, 4
    // gives 8, 8 gives 0, and an unlisted 3 gives restart. Callers pick restart to fit what their
    // label shows for an unlisted value.
    const int32_t* first = order.begin();
    const size_t n = order.size();
    for (size_t i = 0; i < n; ++i)
        if (first[i] == v) return first[(i + 1) % n];
    return restart;
}


// Indexed by the aspect setting, 0 to 2. The same number k is bit 1 << k of aspect_mask, so the
// order here must match the mask tests below.
const char* const kLabels[3] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
// Indexed by the fullscreen setting, 0 to 2.
const char* const kNames[3] = {"Off", "Borderless", "Exclusive"};

// Ignores renderer_count on purpose of its callers' tests: a table with no entries still selects
// the id branch, where the count and offered queries report no renderers instead of the built-in
// pair.
bool has_ids(const LauncherModel* m) { return m->renderer_ids != nullptr; }
// Unlike has_ids this needs at least one entry, so code behind it can clamp to renderer_count - 1
// and take a modulo by the count.
bool has_labels(const LauncherModel* m) { return m->renderer_labels && m->renderer_count >= 1; }

// Keeps settings.renderer_id in step with a chosen index. An index outside the table, a missing
// table or a null entry stores an empty id; a long id is cut to the field with its terminator
// kept. m must not be null.
void copy_id(LauncherModel* m, int32_t index)
{
    const char* id = m->renderer_count >= 1 && m->renderer_ids && index >= 0 && index < m->renderer_count
                         ? m->renderer_ids[index]
                         : nullptr;
    snprintf(m->settings.renderer_id, sizeof m->settings.renderer_id, "%s", id ? id : "");
}

// The views that count as one netplay session in launcher_model_set_view; moving between them does
// not notify again.
bool netplay_view(int32_t v) { return v == 3 || v == 7 || v == 8 || v == 9; }

} // namespace

// ---- window and picture ----

void launcher_model_set_scale(LauncherModel* m, int32_t scale)
{
    if (m) m->settings.window_scale = clamp(scale, 1, 6);
}

void launcher_model_cycle_scale(LauncherModel* m)
{
    if (!m) return;
    const int32_t v = m->settings.window_scale;
    // Testing v > 5 before adding keeps v + 1 from overflowing on a huge stored value. 3 gives 4,
    // 6 gives 1, and zero or a negative value ends at 1 through the next line.
    const int32_t next = v > 5 ? 1 : v + 1;
    m->settings.window_scale = next < 1 ? 1 : next;
}

const char* launcher_model_scale_label(const LauncherModel* m)
{
    // The text lives in a static buffer that the next call overwrites, so a caller that keeps it
    // must copy it. The 999 cap keeps the digits, the x and the terminator within 8 bytes.
    static char buf[8];
    const int32_t v = m ? m->settings.window_scale : 1;
    snprintf(buf, sizeof buf, "%dx", v < 1 ? 1 : clamp(v, 1, 999));
    return buf;
}

int32_t launcher_model_cycle_window_size(LauncherModel* m)
{
    if (!m) return 0;
    // An unlisted width restarts at 1280. A width of 0, which the label shows as 960, therefore
    // steps to 1280 just as 960 itself does.
    return m->settings.window_width = next_in(m->settings.window_width, {960, 1280, 1600, 1920}, 1280);
}

const char* launcher_model_window_size_label(const LauncherModel* m)
{
    static char buf[32];
    int32_t w = m ? m->settings.window_width : 0;
    if (w <= 0) w = 960;
    const int32_t aspect = m ? m->settings.aspect : 0;
    // The height is derived from the width and the aspect, rounded down: 1280 gives 960 at aspect
    // 0, 720 at 1 and 548 at 2 or above. The product is taken in 64 bits because a large width
    // times 9 would overflow 32.
    const int64_t h = aspect == 1 ? int64_t(w) * 9 / 16 : (aspect >= 2 ? int64_t(w) * 9 / 21 : int64_t(w) * 3 / 4);
    snprintf(buf, sizeof buf, "%d \xC3\x97 %lld", w, (long long)h);
    return buf;
}

void launcher_model_set_fullscreen(LauncherModel* m, int32_t mode)
{
    if (m) m->settings.fullscreen = clamp(mode, 0, 2);
}

int32_t launcher_model_cycle_fullscreen(LauncherModel* m)
{
    if (!m) return 0;
    // Clamping first makes a bad stored mode act like the nearest valid one: 7 counts as 2 and
    // wraps to 0, and -1 counts as 0 and moves to 1.
    return m->settings.fullscreen = (clamp(m->settings.fullscreen, 0, 2) + 1) % 3;
}

void launcher_model_toggle_fullscreen(LauncherModel* m)
{
    // Switches between windowed and mode 1. From mode 2 it goes to 0, and the next toggle gives 1,
    // so Exclusive is not restored.
    if (m) m->settings.fullscreen = m->settings.fullscreen == 0 ? 1 : 0;
}

const char* launcher_model_fullscreen_label(const LauncherModel* m)
{
    return kNames[clamp(m ? m->settings.fullscreen : 0, 0, 2)];
}

int launcher_model_aspect_offered(const LauncherModel* m, int kind)
{
    if (!m) return 0;
    // Kind 0 is offered whatever the mask says; kinds 1 and 2 need their bits, 2 and 4. A mask of
    // 4 thus offers 0 and 2 but not 1.
    switch (kind) {
    case 0: return 1;
    case 1: return (m->aspect_mask & 2u) ? 1 : 0;
    case 2: return (m->aspect_mask & 4u) ? 1 : 0;
    default: return 0;
    }
}

void launcher_model_cycle_aspect(LauncherModel* m)
{
    if (!m) return;
    DeduzoLauncherCSettings& s = m->settings;
    // In fullscreen with adaptive view on, the aspect setting is left as it is. In a window it
    // still cycles.
    if (m->adaptive_view_offered && s.adaptive_view && s.fullscreen != 0) return;
    // A supplied label list takes precedence over aspect_mask, and the aspect is then an index
    // into that list, which may run past 2.
    if (m->aspect_labels && m->aspect_count > 0) {
        s.aspect = (clamp(s.aspect, 0, m->aspect_count - 1) + 1) % m->aspect_count;
        return;
    }
    if (!m->aspect_mask) return;
    const bool wide = m->aspect_mask & 2u, ultra = m->aspect_mask & 4u;
    // Steps to the next offered aspect and wraps to 0. With both bits the order is 0, 1, 2, 0;
    // with the ultrawide bit alone it is 0, 2, 0; with neither bit it stays at 0.
    switch (clamp(s.aspect, 0, 2)) {
    case 0: s.aspect = wide ? 1 : (ultra ? 2 : 0); break;
    case 1: s.aspect = ultra ? 2 : 0; break;
    default: s.aspect = 0; break;
    }
}

const char* launcher_model_aspect_label(const LauncherModel* m)
{
    // The same precedence as the cycle, so the index is read against the list it was stepped
    // through. A null entry gives an empty string, not a null pointer.
    if (m && m->aspect_labels && m->aspect_count > 0) {
        const char* l = m->aspect_labels[clamp(m->settings.aspect, 0, m->aspect_count - 1)];
        return l ? l : "";
    }
    return kLabels[clamp(m ? m->settings.aspect : 0, 0, 2)];
}

int32_t launcher_model_cycle_supersampling(LauncherModel* m)
{
    if (!m) return 0;
    const int32_t v = m->settings.supersampling;
    // Values below 1 are shown as 1x, so they step to 2 as 1 does. From 2 the order is 3, 4, then
    // back to 1.
    return m->settings.supersampling = v < 1 ? 2 : (v >= 4 ? 1 : v + 1);
}

const char* launcher_model_supersampling_label(const LauncherModel* m)
{
    static char buf[24];
    const int32_t v = m ? m->settings.supersampling : 1;
    if (v <= 1) return "1x";
    snprintf(buf, sizeof buf, "%dx", v > 4 ? 4 : v);
    return buf;
}

void launcher_model_cycle_aa(LauncherModel* m)
{
    // An unlisted level such as 3, which the label shows as On, restarts at 0, Off.
    if (m) m->settings.antialiasing = next_in(m->settings.antialiasing, {0, 2, 4, 8}, 0);
}

const char* launcher_model_aa_label(const LauncherModel* m)
{
    switch (m ? m->settings.antialiasing : 0) {
    case 0: return "Off";
    case 2: return "2x";
    case 4: return "4x";
    case 8: return "8x";
    default: return "On";
    }
}

void launcher_model_cycle_fmv_filter(LauncherModel* m)
{
    if (!m || !m->fmv_filter_offered) return;
    const int32_t v = m->settings.fmv_filter;
    // Valid filters run 1 to 4: 3 % 4 + 1 gives 4 and 4 % 4 + 1 gives 1. Values outside that range
    // start at 1.
    m->settings.fmv_filter = v < 1 || v > 4 ? 1 : v % 4 + 1;
}

const char* launcher_model_fmv_filter_label(const LauncherModel* m)
{
    switch (m ? m->settings.fmv_filter : 0) {
    case 1: return "Nearest";
    case 2: return "Bilinear";
    case 3: return "Sharp";
    // Filter 4 and values outside 1 to 3 share this label, as does a null model.
    default: return "Bicubic";
    }
}

void launcher_model_cycle_interp_fps(LauncherModel* m)
{
    // 0 stands for the display's refresh rate and is part of the cycle, after 240. An unlisted
    // rate such as 60 moves to 90.
    if (m) m->settings.interp_fps = next_in(m->settings.interp_fps, {0, 90, 120, 144, 165, 240}, 90);
}

const char* launcher_model_interp_fps_label(const LauncherModel* m)
{
    static char buf[24];
    const int32_t v = m ? m->settings.interp_fps : 0;
    if (v == 0) return "Display refresh";
    snprintf(buf, sizeof buf, "%d fps", v);
    return buf;
}

int32_t launcher_model_toggle_frame_interp(LauncherModel* m)
{
    return m ? (m->settings.frame_interp = flip(m->settings.frame_interp)) : 0;
}

void launcher_model_set_vsync(LauncherModel* m, int32_t vsync)
{
    // An out-of-range value is ignored here, not clamped, so the current setting survives it.
    if (m && m->vsync_offered && vsync >= 1 && vsync <= 3) m->settings.vsync = vsync;
}

void launcher_model_toggle_vsync(LauncherModel* m)
{
    // 1 is on, 2 off and 3 adaptive. Both on and adaptive toggle to off, and off always returns to
    // 1, so adaptive is not remembered.
    if (m && m->vsync_offered) m->settings.vsync = m->settings.vsync == 2 ? 1 : 2;
}

// Asks the mod provider for its features in order and returns the name of the first one that is
// enabled and forces vsync off, or null if none does. The vsync setting itself is not changed.
const char* launcher_model_vsync_forced_off_by(const LauncherModel* m)
{
    static char name[128];
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->feature_get) return nullptr;
    const int count = p->feature_count(p->context);
    for (int i = 0; i < count; ++i) {
        DeduzoLauncherCModFeature f;
        // Cleared for each feature, so a field that feature_get leaves unwritten reads as zero or
        // an empty string and not as the previous feature's data.
        memset(&f, 0, sizeof f);
        if (!p->feature_get(p->context, i, &f) || !f.enabled || !f.forces_vsync_off) continue;
        // The feature record is a local, so its text has to be copied out before returning. A
        // feature with an empty name is reported by its id. The static buffer is reused by the
        // next call.
        snprintf(name, sizeof name, "%s", f.name[0] ? f.name : f.id);
        return name;
    }
    return nullptr;
}

void launcher_model_cycle_vsync(LauncherModel* m)
{
    // An unlisted value is labelled On, so it restarts at 2, the entry that follows On.
    if (m && m->vsync_offered) m->settings.vsync = next_in(m->settings.vsync, {1, 2, 3}, 2);
}

const char* launcher_model_vsync_label(const LauncherModel* m)
{
    const int32_t v = m ? m->settings.vsync : 1;
    return v == 2 ? "Off" : (v == 3 ? "Adaptive" : "On");
}

int32_t launcher_model_toggle_filter(LauncherModel* m)
{
    if (!m) return 0;
    m->settings.linear_filtering = flip(m->settings.linear_filtering);
    // Linear and sharp fractional exclude each other. The label tests scaling_filter first, so
    // without this reset it would go on showing Sharp fractional after linear was turned on.
    if (m->settings.linear_filtering && m->scaling_filter_offered) m->settings.scaling_filter = 0;
    return m->settings.linear_filtering;
}

void launcher_model_cycle_scaling_filter(LauncherModel* m)
{
    if (!m || !m->scaling_filter_offered) return;
    DeduzoLauncherCSettings& s = m->settings;
    // Three modes are held in two flags: 0/0 nearest, linear_filtering alone linear,
    // scaling_filter alone sharp fractional. Each branch leaves at most one flag set.
    if (s.scaling_filter) { // sharp fractional -> nearest
        s.scaling_filter = 0;
        s.linear_filtering = 0;
    } else if (s.linear_filtering) { // linear -> sharp fractional
        s.linear_filtering = 0;
        s.scaling_filter = 1;
    } else { // nearest -> linear
        s.linear_filtering = 1;
    }
}

const char* launcher_model_scaling_filter_label(const LauncherModel* m)
{
    if (m && m->settings.scaling_filter) return "Sharp fractional";
    if (m && m->settings.linear_filtering) return "Linear";
    return "Nearest";
}

void launcher_model_toggle_affine_filter(LauncherModel* m)
{
    if (m && m->affine_filter_offered) m->settings.affine_filter = flip(m->settings.affine_filter);
}

void launcher_model_toggle_frame_blend(LauncherModel* m)
{
    if (m && m->frame_blend_offered) m->settings.frame_blend = flip(m->settings.frame_blend);
}

void launcher_model_set_run_ahead(LauncherModel* m, int32_t frames)
{
    if (m && m->run_ahead_offered) m->settings.run_ahead = clamp(frames, 0, 4);
}

void launcher_model_toggle_widescreen(LauncherModel* m)
{
    if (m && m->widescreen_offered) m->settings.widescreen = flip(m->settings.widescreen);
}

void launcher_model_toggle_adaptive_view(LauncherModel* m)
{
    if (m && m->adaptive_view_offered) m->settings.adaptive_view = flip(m->settings.adaptive_view);
}

namespace {

// The stored flag counts only where adaptive view is offered, so a setting carried over from
// elsewhere has no effect on the cycle or the label.
bool adaptive_on(const LauncherModel* m) { return m->adaptive_view_offered && m->settings.adaptive_view; }

// Clears widescreen along with setting adaptive, so the two modes are not both stored. The aspect
// is not touched here; the list and mask branches of the cycle reset it when adaptive is left.
void enter_adaptive(LauncherModel* m)
{
    m->settings.adaptive_view = 1;
    m->settings.widescreen = 0;
}

} // namespace

// Steps one combined row through the fixed views and then adaptive. The fixed views come from the
// first source present: the aspect label list, then aspect_mask, then the widescreen flag.
// launcher_model_view_mode_label tests them in the same order and must stay in step.
void launcher_model_cycle_view_mode(LauncherModel* m)
{
    if (!m) return;
    DeduzoLauncherCSettings& s = m->settings;
    const bool adaptive = adaptive_on(m);
    if (m->aspect_labels && m->aspect_count > 0) {
        // With three labels and adaptive offered the row runs 0, 1, 2, adaptive, 0. Without
        // adaptive the last label wraps straight to 0.
        const int32_t i = clamp(s.aspect, 0, m->aspect_count - 1);
        if (adaptive) {
            s.adaptive_view = 0;
            s.aspect = 0;
        } else if (i + 1 < m->aspect_count) {
            s.aspect = i + 1;
        } else if (m->adaptive_view_offered) {
            enter_adaptive(m);
        } else {
            s.aspect = 0;
        }
        return;
    }
    if (m->aspect_mask) {
        if (adaptive) {
            s.adaptive_view = 0;
            s.aspect = 0;
            return;
        }
        // Looks for the next offered aspect above the current one. With a mask of 4, aspect 0
        // skips 1 and lands on 2; from 2 the loop does not run and control falls to adaptive or
        // back to 0.
        for (int32_t k = clamp(s.aspect, 0, 2) + 1; k <= 2; ++k)
            if (m->aspect_mask & (1u << k)) {
                s.aspect = k;
                return;
            }
        if (m->adaptive_view_offered)
            enter_adaptive(m);
        else
            s.aspect = 0;
        return;
    }
    // With neither list nor mask the order is native, 16:9 fixed, adaptive, native, leaving out
    // what is not offered.
    if (adaptive) { // adaptive -> native
        s.adaptive_view = 0;
        s.widescreen = 0;
    } else if (s.widescreen) { // 16:9 fixed -> adaptive or native
        if (m->adaptive_view_offered)
            enter_adaptive(m);
        else
            s.widescreen = 0;
    } else if (m->widescreen_offered) { // native -> 16:9 fixed
        s.widescreen = 1;
    } else if (m->adaptive_view_offered) {
        enter_adaptive(m);
    }
}

const char* launcher_model_view_mode_label(const LauncherModel* m)
{
    if (!m) return "Native";
    // Adaptive is tested before the aspect because entering it leaves the old aspect stored, which
    // would otherwise be shown.
    if (adaptive_on(m)) return "Adaptive";
    if (m->aspect_labels && m->aspect_count > 0) {
        const char* l = m->aspect_labels[clamp(m->settings.aspect, 0, m->aspect_count - 1)];
        return l ? l : "";
    }
    if (m->aspect_mask) return kLabels[clamp(m->settings.aspect, 0, 2)];
    return m->settings.widescreen ? "16:9 fixed" : "Native";
}

void launcher_model_cycle_display_layout(LauncherModel* m)
{
    if (!m || !m->display_layout_labels || m->display_layout_count <= 0) return;
    // The stored index is clamped before the step, so a value left from a longer list counts as
    // the last entry and wraps to 0.
    m->settings.display_layout =
        (clamp(m->settings.display_layout, 0, m->display_layout_count - 1) + 1) % m->display_layout_count;
}

const char* launcher_model_display_layout_label(const LauncherModel* m)
{
    if (!m || !m->display_layout_labels || m->display_layout_count <= 0) return "Default";
    const char* l = m->display_layout_labels[clamp(m->settings.display_layout, 0, m->display_layout_count - 1)];
    return l ? l : "";
}

void launcher_model_ws_cells_delta(LauncherModel* m, int32_t delta)
{
    if (!m || !m->profile || !m->profile->ws_cells) return;
    // 0 stands for the default of 8 cells, so a delta of 1 from 0 gives 9. The sum is taken in 64
    // bits so an extreme delta cannot overflow before it is limited to 1 to 16.
    const int64_t cells = int64_t(m->settings.ws_cells == 0 ? 8 : m->settings.ws_cells) + delta;
    m->settings.ws_cells = int32_t(cells < 1 ? 1 : (cells > 16 ? 16 : cells));
}

const char* launcher_model_ws_cells_label(const LauncherModel* m)
{
    static char buf[16];
    const int32_t v = m ? m->settings.ws_cells : 0;
    // Uses the same default of 8 for 0 as the delta function, so the shown number is the one the
    // next step starts from.
    snprintf(buf, sizeof buf, "%d cells", v == 0 ? 8 : clamp(v, 1, 16));
    return buf;
}

int launcher_model_internal_resolution_offered(const LauncherModel* m)
{
    // The gate for the whole row: the flag, both tables and a positive count must be present. The
    // functions below reach the tables through this test or the count built on it, and so skip
    // their own null checks.
    return m && m->internal_resolution_offered && m->internal_resolution_labels &&
                   m->internal_resolution_values && m->internal_resolution_count > 0
               ? 1
               : 0;
}

int32_t launcher_model_internal_resolution_count(const LauncherModel* m)
{
    return launcher_model_internal_resolution_offered(m) ? m->internal_resolution_count : 0;
}

const char* launcher_model_internal_resolution_label_at(const LauncherModel* m, int32_t index)
{
    if (index < 0 || index >= launcher_model_internal_resolution_count(m)) return "";
    const char* l = m->internal_resolution_labels[index];
    return l ? l : "";
}

int32_t launcher_model_internal_resolution_index(const LauncherModel* m)
{
    const int32_t n = launcher_model_internal_resolution_count(m);
    // The setting holds a value from the table, not a position. This finds its position, or -1
    // when the value is not listed or the row is not offered.
    for (int32_t i = 0; i < n; ++i)
        if (m->internal_resolution_values[i] == m->settings.internal_resolution) return i;
    return -1;
}

const char* launcher_model_internal_resolution_label(const LauncherModel* m)
{
    // An unlisted value gives index -1, which label_at turns into an empty string.
    return launcher_model_internal_resolution_label_at(m, launcher_model_internal_resolution_index(m));
}

void launcher_model_set_internal_resolution(LauncherModel* m, int32_t index)
{
    // A null model or a row not offered has a count of 0, so no index passes and the tables are
    // not read.
    if (index >= 0 && index < launcher_model_internal_resolution_count(m))
        m->settings.internal_resolution = m->internal_resolution_values[index];
}

const char* launcher_model_internal_resolution_note(const LauncherModel* m)
{
    return launcher_model_internal_resolution_offered(m) ? m->internal_resolution_note : nullptr;
}

void launcher_model_apply_internal_resolution_settings(LauncherModel* m)
{
    // Replaces a stored value only when the table lacks it; a listed value is kept even if its
    // position has changed.
    if (launcher_model_internal_resolution_offered(m) && launcher_model_internal_resolution_index(m) < 0)
        m->settings.internal_resolution = m->internal_resolution_values[0];
}

namespace {

int32_t texture_filter_position(const LauncherModel* m, int32_t value)
{
    // Maps a stored filter value to its table position, -1 when absent. The first of any
    // duplicates is found.
    for (int32_t i = 0; i < m->texture_filter_count; ++i)
        if (m->texture_filter_values[i] == value) return i;
    return -1;
}

bool has_texture_values(const LauncherModel* m) { return m->texture_filter_values && m->texture_filter_count > 0; }

} // namespace

void launcher_model_toggle_texture_filter(LauncherModel* m)
{
    if (!m) return;
    int32_t& v = m->settings.texture_filter;
    // Without a value table the setting is a plain 0 or 1 flag.
    if (!has_texture_values(m)) {
        v = flip(v);
        return;
    }
    const int32_t i = texture_filter_position(m, v);
    // The setting stores the table's value, not its index. With values {3, 7}, 3 gives 7, 7 gives
    // 3, and an unlisted 5 gives 3.
    v = i < 0 ? m->texture_filter_values[0] : m->texture_filter_values[(i + 1) % m->texture_filter_count];
}

const char* launcher_model_texture_filter_label(const LauncherModel* m)
{
    if (m && m->texture_filter_labels && m->texture_filter_count > 0) {
        // Labels without a value table offer no mapping, so the first label is shown. An unlisted
        // value also shows the first, matching where the toggle would restart.
        int32_t i = has_texture_values(m) ? texture_filter_position(m, m->settings.texture_filter) : 0;
        if (i < 0) i = 0;
        const char* l = m->texture_filter_labels[i];
        return l ? l : "";
    }
    return m && m->settings.texture_filter ? "Bilinear" : "Nearest";
}

int32_t launcher_model_normalize_texture_filter(const LauncherModel* m, int32_t value)
{
    // Returns the corrected value without storing it. Without a table nonzero becomes 1; with one,
    // a listed value passes through and others become the first entry.
    if (!m || !has_texture_values(m)) return value != 0 ? 1 : 0;
    return texture_filter_position(m, value) < 0 ? m->texture_filter_values[0] : value;
}

void launcher_model_set_shader_path(LauncherModel* m, const char* path)
{
    if (!m || !m->shader_offered) return;
    DeduzoLauncherCSettings& s = m->settings;
    snprintf(s.shader_path, sizeof s.shader_path, "%s", path ? path : "");
    // An empty or null path just clears the preset; the renderer choice is left alone.
    if (!s.shader_path[0]) return;
    // a shader preset runs on the OpenGL renderer
    s.output_method = 2;
    s.renderer_index = 1;
    // Index 1 needs a second table entry to have an id. Otherwise the old id is emptied, so it
    // does not go on naming a different renderer.
    if (m->renderer_ids && m->renderer_count > 1)
        copy_id(m, 1);
    else
        s.renderer_id[0] = 0;
}

void launcher_model_clear_shader_path(LauncherModel* m)
{
    if (m && m->shader_offered) m->settings.shader_path[0] = 0;
}

namespace {

const char* const kScreenKindNames[4] = {"Raw", "CRT", "Composite", "Trinitron"};

// Picks the profile's own names or the four built-in ones. It fills names and returns at least 1
// even for a null model, which lets callers clamp to n - 1 and take a modulo by n without checks.
int32_t screen_kind_list(const LauncherModel* m, const char* const** names)
{
    const LauncherSystemProfile* p = m ? m->profile : nullptr;
    if (p && p->screen_kinds && p->screen_kind_count > 0) {
        *names = p->screen_kinds;
        return p->screen_kind_count;
    }
    *names = kScreenKindNames;
    return 4;
}

} // namespace

void launcher_model_cycle_screen_kind(LauncherModel* m)
{
    if (!m) return;
    const char* const* names;
    const int32_t n = screen_kind_list(m, &names);
    m->settings.screen_kind = (clamp(m->settings.screen_kind, 0, n - 1) + 1) % n;
}

int32_t launcher_model_screen_kind_count(const LauncherModel* m)
{
    const char* const* names;
    return screen_kind_list(m, &names);
}

const char* launcher_model_screen_kind_name(const LauncherModel* m, int32_t index)
{
    const char* const* names;
    const int32_t n = screen_kind_list(m, &names);
    // The index is clamped, not rejected: with the built-in names, -1 gives Raw and 9 gives
    // Trinitron.
    const char* name = names[clamp(index, 0, n - 1)];
    return name ? name : "";
}

void launcher_model_set_screen_kind(LauncherModel* m, int32_t kind)
{
    if (m && m->screen_kind_offered) m->settings.screen_kind = clamp(kind, 0, launcher_model_screen_kind_count(m) - 1);
}

const char* launcher_model_screen_kind_label(const LauncherModel* m)
{
    return launcher_model_screen_kind_name(m, m ? m->settings.screen_kind : 0);
}

void launcher_model_toggle_scanlines(LauncherModel* m)
{
    if (!m || !m->scanlines_offered) return;
    m->settings.scanlines = flip(m->settings.scanlines);
    // Turning scanlines on with a strength of 0 would draw nothing visible for the setting, so it
    // starts at 50. A strength already chosen is kept across toggles.
    if (m->settings.scanlines && m->settings.scanline_strength == 0) m->settings.scanline_strength = 50;
}

void launcher_model_set_scanline_strength_pct(LauncherModel* m, int32_t pct)
{
    if (m && m->scanlines_offered) m->settings.scanline_strength = clamp(pct, 1, 100);
}

int32_t launcher_model_scanline_strength_pct(const LauncherModel* m)
{
    const int32_t v = m ? m->settings.scanline_strength : 0;
    // Stored values outside 1 to 100 are reported as 50, the same default the toggle uses, without
    // being written back.
    return v >= 1 && v <= 100 ? v : 50;
}

int launcher_model_render_pipeline_offered(const LauncherModel* m)
{
    // Depends on the current renderer as well as the flag, so the row comes and goes as
    // renderer_index moves to or from 1.
    return m && m->render_pipeline_offered && m->settings.renderer_index == 1 ? 1 : 0;
}

int launcher_model_render_pipeline_children_enabled(const LauncherModel* m)
{
    // The offered test comes first and rejects a null model, so m can be read after it.
    return launcher_model_render_pipeline_offered(m) && m->settings.render_thread ? 1 : 0;
}

// ---- renderer ----

int32_t launcher_model_renderer_count(const LauncherModel* m)
{
    if (!m) return 0;
    // With an id table its count is used, a negative one read as 0. Otherwise the labels set the
    // count, and with neither table there are 2 built-in renderers.
    if (has_ids(m)) return m->renderer_count < 0 ? 0 : m->renderer_count;
    return has_labels(m) ? m->renderer_count : 2;
}

int launcher_model_renderer_offered(const LauncherModel* m)
{
    if (!m || !m->renderer_offered) return 0;
    // An id table without entries hides the row. Setters that pass this test with ids can rely on
    // renderer_count being at least 1.
    return has_ids(m) ? (m->renderer_count > 0 ? 1 : 0) : 1;
}

void launcher_model_apply_renderer_settings(LauncherModel* m)
{
    if (!m) return;
    DeduzoLauncherCSettings& s = m->settings;
    // With ids the stored id decides and the index is rebuilt from it, so a reordered table still
    // selects the same renderer. A stored id now found at position 2 sets the index to 2, whatever
    // index was saved; an empty or unmatched id selects entry 0.
    if (has_ids(m)) {
        int32_t index = 0;
        if (s.renderer_id[0])
            for (int32_t i = 0; i < m->renderer_count; ++i)
                if (m->renderer_ids[i] && strncmp(m->renderer_ids[i], s.renderer_id, sizeof s.renderer_id) == 0) {
                    index = i;
                    break;
                }
        s.renderer_index = index;
        // Writes the id back so a fallback to entry 0 changes both fields together.
        copy_id(m, index);
        return;
    }
    if (has_labels(m)) {
        // With labels alone there is no id to match, so an index within range is kept. Otherwise
        // the first label containing OpenGL is chosen, or 0 when none does.
        if (s.renderer_index >= 0 && s.renderer_index < m->renderer_count) return;
        int32_t index = 0;
        for (int32_t i = 0; i < m->renderer_count; ++i)
            if (m->renderer_labels[i] && strstr(m->renderer_labels[i], "OpenGL")) {
                index = i;
                break;
            }
        s.renderer_index = index;
        return;
    }
    // The built-in pair has just two positions, so a nonzero index becomes 1.
    s.renderer_index = s.renderer_index != 0 ? 1 : 0;
}

void launcher_model_set_renderer(LauncherModel* m, int32_t index)
{
    if (!m || !launcher_model_renderer_offered(m)) return;
    DeduzoLauncherCSettings& s = m->settings;
    if (has_ids(m)) {
        s.renderer_index = clamp(index, 0, m->renderer_count - 1);
        copy_id(m, s.renderer_index);
        return;
    }
    s.renderer_index = clamp(index, 0, (has_labels(m) ? m->renderer_count : 2) - 1);
    // Without an id table the index alone names the renderer, so a leftover id is emptied.
    s.renderer_id[0] = 0;
}

void launcher_model_set_renderer_id(LauncherModel* m, const char* id)
{
    if (!m || !launcher_model_renderer_offered(m) || !has_ids(m) || !id || !*id) return;
    // Needs an exact match; an unknown id changes nothing, unlike
    // launcher_model_apply_renderer_settings, which falls back to entry 0.
    for (int32_t i = 0; i < m->renderer_count; ++i)
        if (m->renderer_ids[i] && strcmp(m->renderer_ids[i], id) == 0) {
            m->settings.renderer_index = i;
            copy_id(m, i);
            return;
        }
}

void launcher_model_toggle_renderer(LauncherModel* m)
{
    if (!m) return;
    DeduzoLauncherCSettings& s = m->settings;
    if (has_ids(m) && m->renderer_count >= 1) {
        // Steps the index with wrap-around, then copies the matching id, since
        // launcher_model_apply_renderer_settings goes by the id.
        s.renderer_index = (clamp(s.renderer_index, 0, m->renderer_count - 1) + 1) % m->renderer_count;
        copy_id(m, s.renderer_index);
    } else if (has_labels(m)) {
        s.renderer_index = (clamp(s.renderer_index, 0, m->renderer_count - 1) + 1) % m->renderer_count;
    } else {
        s.renderer_index = s.renderer_index == 0 ? 1 : 0;
    }
}

const char* launcher_model_renderer_id(const LauncherModel* m) { return m ? m->settings.renderer_id : ""; }
const char* launcher_model_renderer_note(const LauncherModel* m) { return m ? m->renderer_note : nullptr; }

const char* launcher_model_renderer_label_at(const LauncherModel* m, int32_t index)
{
    if (!m) return "";
    if (has_ids(m)) {
        if (index < 0 || index >= m->renderer_count) return "";
        // The label table is optional beside ids: a missing, null or empty label falls back to the
        // id itself.
        const char* label = m->renderer_labels ? m->renderer_labels[index] : nullptr;
        if (label && *label) return label;
        return m->renderer_ids[index] ? m->renderer_ids[index] : "";
    }
    if (has_labels(m)) {
        if (index < 0 || index >= m->renderer_count) return "";
        return m->renderer_labels[index] ? m->renderer_labels[index] : "";
    }
    const char* const* names = m->profile ? m->profile->renderer_names : nullptr;
    // Profile names hold a pair, so a nonzero index reads the second.
    if (names) return index != 0 ? names[1] : names[0];
    return index != 0 ? "OpenGL" : "Software";
}

const char* launcher_model_renderer_label(const LauncherModel* m)
{
    if (!m) return "Software";
    int32_t index = m->settings.renderer_index;
    // Clamps only for a table of labels without ids. With ids, an index out of range reaches
    // label_at unchanged and gives an empty string.
    if (!has_ids(m) && has_labels(m)) index = clamp(index, 0, m->renderer_count - 1);
    return launcher_model_renderer_label_at(m, index);
}

// ---- audio, input, system ----

int32_t launcher_model_cycle_freq(LauncherModel* m)
{
    if (!m) return 0;
    // The list sets the order, which is not numeric: 48000 is followed by 32040, then 32000.
    return m->settings.audio_rate = next_in(m->settings.audio_rate, {32000, 44100, 48000, 32040}, 32000);
}

const char* launcher_model_freq_label(const LauncherModel* m)
{
    static char buf[16];
    snprintf(buf, sizeof buf, "%d Hz", m ? m->settings.audio_rate : 0);
    return buf;
}

int32_t launcher_model_volume_delta(LauncherModel* m, int32_t delta)
{
    if (!m) return 0;
    // Summed in 64 bits so a large delta cannot overflow before the limit to 0 to 100: 95 plus 10
    // gives 100.
    const int64_t v = int64_t(m->settings.volume) + delta;
    return m->settings.volume = int32_t(v < 0 ? 0 : (v > 100 ? 100 : v));
}

int32_t launcher_model_cycle_deadzone_pct(LauncherModel* m)
{
    if (!m) return 0;
    // Integer division rounds down to a multiple of 5 before the step, so 12 becomes 10 and then
    // 15. 50 gives 55, which the next line wraps to 0.
    int32_t v = clamp(m->settings.deadzone[0], 0, 50) / 5 * 5 + 5;
    if (v == 55) v = 0;
    // Both entries get the same value; the label and the next step read the first.
    m->settings.deadzone[0] = m->settings.deadzone[1] = v;
    return v;
}

const char* launcher_model_deadzone_pct_label(const LauncherModel* m)
{
    static char buf[8];
    snprintf(buf, sizeof buf, "%d%%", clamp(m ? m->settings.deadzone[0] : 0, 0, 50));
    return buf;
}

void launcher_model_toggle_rewind_enabled(LauncherModel* m)
{
    if (m && m->rewind_offered) m->settings.rewind_enabled = flip(m->settings.rewind_enabled);
}

void launcher_model_cycle_rewind_depth(LauncherModel* m)
{
    // An unlisted depth is labelled 50, so it restarts at 100, the entry after 50.
    if (m && m->rewind_offered) m->settings.rewind_depth = next_in(m->settings.rewind_depth, {50, 100, 150, 200}, 100);
}

const char* launcher_model_rewind_depth_label(const LauncherModel* m)
{
    static char buf[16];
    const int32_t v = m ? m->settings.rewind_depth : 50;
    snprintf(buf, sizeof buf, "%d", launcher_values::one_of(v, {50, 100, 150, 200}) ? v : 50);
    return buf;
}

void launcher_model_cycle_rewind_interval(LauncherModel* m)
{
    if (m && m->rewind_offered)
        m->settings.rewind_interval = next_in(m->settings.rewind_interval, {1, 4, 8, 12, 15, 30}, 30);
}

const char* launcher_model_rewind_interval_label(const LauncherModel* m)
{
    static char buf[16];
    const int32_t v = m ? m->settings.rewind_interval : 15;
    snprintf(buf, sizeof buf, "%d", launcher_values::one_of(v, {1, 4, 8, 12, 15, 30}) ? v : 15);
    return buf;
}

int32_t launcher_model_toggle_skip_fmv(LauncherModel* m)
{
    return m ? (m->settings.skip_fmv = flip(m->settings.skip_fmv)) : 0;
}

int32_t launcher_model_toggle_turbo_loads(LauncherModel* m)
{
    return m ? (m->settings.turbo_loads = flip(m->settings.turbo_loads)) : 0;
}

int32_t launcher_model_toggle_spu_hq(LauncherModel* m)
{
    return m ? (m->settings.spu_hq = flip(m->settings.spu_hq)) : 0;
}

void launcher_model_cycle_language(LauncherModel* m)
{
    if (!m || m->language_count <= 0) return;
    // A stale index past the end counts as the last language and wraps to 0.
    m->settings.language_index = (clamp(m->settings.language_index, 0, m->language_count - 1) + 1) % m->language_count;
}

const char* launcher_model_language_label(const LauncherModel* m)
{
    if (!m || !m->language_labels || m->language_count <= 0) return "";
    const char* l = m->language_labels[clamp(m->settings.language_index, 0, m->language_count - 1)];
    return l ? l : "";
}

// ---- pages and defaults ----

void launcher_model_set_view(LauncherModel* m, int32_t view)
{
    if (!m || view < 0 || view > 9) return;
    // A netplay session starts on the first netplay view and ends only on view 0. Going 3, 7, 0
    // notifies once on entry and once on exit; other views in between leave the session active.
    if (netplay_view(view)) {
        if (m->netplay_enabled && !m->netplay_view_active) {
            // Set before the callback, which therefore sees the session as active while m->view
            // still holds the old page.
            m->netplay_view_active = 1;
            if (m->netplay_view_notify) m->netplay_view_notify(1, view);
        }
    } else if (view == 0 && m->netplay_view_active) {
        m->netplay_view_active = 0;
        if (m->netplay_view_notify) m->netplay_view_notify(0, view);
    }
    // the netplay page connects and lists lobbies afresh on its next visit
    if (m->view == 3 && view != 3) {
        m->netplay_autostart = 0;
        m->np.list_started = 0;
    }
    m->view = view;
}

void launcher_model_open_config(LauncherModel* m, int32_t player)
{
    if (!m) return;
    m->view = 2;
    m->config_player = clamp(player, 0, 7);
}

int launcher_model_can_restore_defaults(const LauncherModel* m) { return m && m->defaults_present ? 1 : 0; }

void launcher_model_request_restore_defaults(LauncherModel* m)
{
    // Raises the confirmation flag and changes no settings; launcher_model_cancel_restore_defaults
    // lowers it, and so does the restore itself.
    if (m && m->defaults_present) m->restore_defaults_confirm = 1;
}

void launcher_model_cancel_restore_defaults(LauncherModel* m)
{
    if (m) m->restore_defaults_confirm = 0;
}

void launcher_model_restore_defaults(LauncherModel* m)
{
    if (!m || !m->defaults_present) return;
    DeduzoLauncherCSettings& s = m->settings;
    // Replaces the whole settings record, so the checks below act on the defaults just copied and
    // m->defaults stays as it was.
    s = m->defaults;
    if (!launcher_values::one_of(s.rewind_depth, {50, 100, 150, 200})) s.rewind_depth = 50;
    if (!launcher_values::one_of(s.rewind_interval, {1, 4, 8, 12, 15})) s.rewind_interval = 15;
    s.run_ahead = clamp(s.run_ahead, 0, 4);
    m->restore_defaults_confirm = 0;
}

// ---- cycle enumeration ----

namespace {

// A scratch model, static like the label table below, so enumeration is not reentrant: a nested
// call from emit would overwrite both.
LauncherModel s_cycle_probe;
// Room for 64 labels of up to 63 characters. Pointers passed to emit point in here and keep their
// text until the next enumeration.
char seen[64][64];

} // namespace

// Lists a row's choices by running its own cycle and label functions on a copy of the model,
// starting at the current choice, until a label comes round again. With the scale at 5 it emits
// 5x, 6x, 1x, 2x, 3x, 4x and returns 6.
int launcher_model_each_cycle_label(const LauncherModel* m, LauncherCycleFn cycle, LauncherLabelFn label,
                                    void (*emit)(const char* label, void* user), void* user)
{
    if (!m || !cycle || !label || !emit) return 0;
    // The cycle changes the copy's settings, so the caller's model keeps its choice. Tables
    // reached through pointers are shared with the original, not copied.
    memcpy(&s_cycle_probe, m, sizeof s_cycle_probe);
    int count = 0;
    const char* text = label(&s_cycle_probe);
    for (;;) {
        // Copied at once because many label functions return a static buffer that their next call
        // rewrites.
        snprintf(seen[count], sizeof seen[count], "%s", text ? text : "");
        emit(seen[count], user);
        ++count;
        cycle(&s_cycle_probe);
        // Stops a row with more than 64 distinct labels before seen is written past its end.
        if (count == 64) break;
        text = label(&s_cycle_probe);
        char next[64];
        snprintf(next, sizeof next, "%s", text ? text : "");
        bool repeated = false;
        // Compares with all earlier labels, not just the first, so a cycle that never returns to
        // its starting value still ends. An unlisted scale of 9 emits 9x, then 1x to 6x, and stops
        // when 1x repeats. Two choices sharing a label also end the list.
        for (int i = 0; i < count && !repeated; ++i) repeated = strcmp(seen[i], next) == 0;
        if (repeated) break;
    }
    return count;
}
