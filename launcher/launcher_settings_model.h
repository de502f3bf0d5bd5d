// The settings rows' operations on the model's working settings block:
// setters clamp, toggles flip, cycles step through a fixed order (a value
// outside it restarts at a fixed value), labels give the row's text. An
// operation of a feature the host does not offer does nothing. A returned
// label stays valid until the same label operation is called again.
#pragma once
#include <stdint.h>

#include "launcher/launcher_model.h"

// window and picture
void launcher_model_set_scale(LauncherModel* m, int32_t scale);
void launcher_model_cycle_scale(LauncherModel* m);
const char* launcher_model_scale_label(const LauncherModel* m);
int32_t launcher_model_cycle_window_size(LauncherModel* m);
const char* launcher_model_window_size_label(const LauncherModel* m);
void launcher_model_set_fullscreen(LauncherModel* m, int32_t mode);
int32_t launcher_model_cycle_fullscreen(LauncherModel* m);
void launcher_model_toggle_fullscreen(LauncherModel* m);
const char* launcher_model_fullscreen_label(const LauncherModel* m);
int launcher_model_aspect_offered(const LauncherModel* m, int kind);
void launcher_model_cycle_aspect(LauncherModel* m);
const char* launcher_model_aspect_label(const LauncherModel* m);
int32_t launcher_model_cycle_supersampling(LauncherModel* m);
const char* launcher_model_supersampling_label(const LauncherModel* m);
void launcher_model_cycle_aa(LauncherModel* m);
const char* launcher_model_aa_label(const LauncherModel* m);
void launcher_model_cycle_fmv_filter(LauncherModel* m);
const char* launcher_model_fmv_filter_label(const LauncherModel* m);
void launcher_model_cycle_interp_fps(LauncherModel* m);
const char* launcher_model_interp_fps_label(const LauncherModel* m);
int32_t launcher_model_toggle_frame_interp(LauncherModel* m);
void launcher_model_set_vsync(LauncherModel* m, int32_t vsync);
void launcher_model_toggle_vsync(LauncherModel* m);
void launcher_model_cycle_vsync(LauncherModel* m);
const char* launcher_model_vsync_label(const LauncherModel* m);
// The name of the first enabled mod feature that forces vsync off (its id
// when it has no name), or null.
const char* launcher_model_vsync_forced_off_by(const LauncherModel* m);

int32_t launcher_model_toggle_filter(LauncherModel* m);
void launcher_model_cycle_scaling_filter(LauncherModel* m);
const char* launcher_model_scaling_filter_label(const LauncherModel* m);
void launcher_model_toggle_affine_filter(LauncherModel* m);
void launcher_model_toggle_frame_blend(LauncherModel* m);
void launcher_model_set_run_ahead(LauncherModel* m, int32_t frames);
void launcher_model_toggle_widescreen(LauncherModel* m);
void launcher_model_toggle_adaptive_view(LauncherModel* m);
void launcher_model_cycle_view_mode(LauncherModel* m);
const char* launcher_model_view_mode_label(const LauncherModel* m);
void launcher_model_cycle_display_layout(LauncherModel* m);
const char* launcher_model_display_layout_label(const LauncherModel* m);
void launcher_model_ws_cells_delta(LauncherModel* m, int32_t delta);
const char* launcher_model_ws_cells_label(const LauncherModel* m);
int launcher_model_internal_resolution_offered(const LauncherModel* m);
int32_t launcher_model_internal_resolution_count(const LauncherModel* m);
const char* launcher_model_internal_resolution_label_at(const LauncherModel* m, int32_t index);
int32_t launcher_model_internal_resolution_index(const LauncherModel* m);
const char* launcher_model_internal_resolution_label(const LauncherModel* m);
void launcher_model_set_internal_resolution(LauncherModel* m, int32_t index);
const char* launcher_model_internal_resolution_note(const LauncherModel* m);
void launcher_model_apply_internal_resolution_settings(LauncherModel* m);
void launcher_model_toggle_texture_filter(LauncherModel* m);
const char* launcher_model_texture_filter_label(const LauncherModel* m);
int32_t launcher_model_normalize_texture_filter(const LauncherModel* m, int32_t value);
void launcher_model_set_shader_path(LauncherModel* m, const char* path);
void launcher_model_clear_shader_path(LauncherModel* m);
void launcher_model_cycle_screen_kind(LauncherModel* m);
int32_t launcher_model_screen_kind_count(const LauncherModel* m);
const char* launcher_model_screen_kind_name(const LauncherModel* m, int32_t index);
void launcher_model_set_screen_kind(LauncherModel* m, int32_t kind);
const char* launcher_model_screen_kind_label(const LauncherModel* m);
void launcher_model_toggle_scanlines(LauncherModel* m);
void launcher_model_set_scanline_strength_pct(LauncherModel* m, int32_t pct);
int32_t launcher_model_scanline_strength_pct(const LauncherModel* m);
int launcher_model_render_pipeline_offered(const LauncherModel* m);
int launcher_model_render_pipeline_children_enabled(const LauncherModel* m);

// renderer
int32_t launcher_model_renderer_count(const LauncherModel* m);
int launcher_model_renderer_offered(const LauncherModel* m);
void launcher_model_apply_renderer_settings(LauncherModel* m);
void launcher_model_set_renderer(LauncherModel* m, int32_t index);
void launcher_model_set_renderer_id(LauncherModel* m, const char* id);
void launcher_model_toggle_renderer(LauncherModel* m);
const char* launcher_model_renderer_id(const LauncherModel* m);
const char* launcher_model_renderer_note(const LauncherModel* m);
const char* launcher_model_renderer_label_at(const LauncherModel* m, int32_t index);
const char* launcher_model_renderer_label(const LauncherModel* m);

// audio, input, system
int32_t launcher_model_cycle_freq(LauncherModel* m);
const char* launcher_model_freq_label(const LauncherModel* m);
int32_t launcher_model_volume_delta(LauncherModel* m, int32_t delta);
int32_t launcher_model_cycle_deadzone_pct(LauncherModel* m);
const char* launcher_model_deadzone_pct_label(const LauncherModel* m);
void launcher_model_toggle_rewind_enabled(LauncherModel* m);
void launcher_model_cycle_rewind_depth(LauncherModel* m);
const char* launcher_model_rewind_depth_label(const LauncherModel* m);
void launcher_model_cycle_rewind_interval(LauncherModel* m);
const char* launcher_model_rewind_interval_label(const LauncherModel* m);
int32_t launcher_model_toggle_skip_fmv(LauncherModel* m);
int32_t launcher_model_toggle_turbo_loads(LauncherModel* m);
int32_t launcher_model_toggle_spu_hq(LauncherModel* m);
void launcher_model_cycle_language(LauncherModel* m);
const char* launcher_model_language_label(const LauncherModel* m);

// pages and defaults
void launcher_model_set_view(LauncherModel* m, int32_t view);
void launcher_model_open_config(LauncherModel* m, int32_t player);
int launcher_model_can_restore_defaults(const LauncherModel* m);
void launcher_model_request_restore_defaults(LauncherModel* m);
void launcher_model_cancel_restore_defaults(LauncherModel* m);
void launcher_model_restore_defaults(LauncherModel* m);

// Visits every label a cycling setting can show, on a scratch copy of the
// model (the real one is never changed): emit gets each distinct label
// once, at most 64; the result is how many (0 when an argument is null).
// Not re-entrant.
typedef void (*LauncherCycleFn)(LauncherModel* m);
typedef const char* (*LauncherLabelFn)(const LauncherModel* m);
int launcher_model_each_cycle_label(const LauncherModel* m, LauncherCycleFn cycle, LauncherLabelFn label,
                                    void (*emit)(const char* label, void* user), void* user);
