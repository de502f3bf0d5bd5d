// The settings rows' operations: cycles, labels, the renderer choice, the
// view switch, restoring defaults and the label enumeration.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "launcher/launcher_settings_model.h"

namespace {

// Gives each test its own initialised model. Without a description it uses one that sets only the
// system title, so every offer, mask and list is zero or null.
std::unique_ptr<LauncherModel> model(const DeduzoLauncherCGameInfo* g = nullptr)
{
    auto m = std::make_unique<LauncherModel>();
    DeduzoLauncherCGameInfo psx{};
    psx.system_title = "PLAYSTATION";
    launcher_model_init(m.get(), nullptr, g ? g : &psx, nullptr);
    return m;
}

// Three features: enabled without the flag, forcing but off, and forcing
// and enabled with no display name.
int fake_feature_count(void*) { return 3; }
// Only index 2 passes both conditions, being enabled and forcing vsync off. Its name is left
// unwritten, so the id can stand in for it only if the caller's record arrives with an empty name.
int fake_feature_get(void*, int index, DeduzoLauncherCModFeature* out)
{
    if (index < 0 || index > 2) return 0;
    snprintf(out->id, sizeof out->id, "f%d", index);
    if (index < 2) snprintf(out->name, sizeof out->name, "Feature %d", index);
    out->enabled = index != 1;
    out->forces_vsync_off = index != 0;
    return 1;
}

TEST(LauncherSettingsModel, VsyncForcedOffNamesTheFirstEnabledFeatureThatForcesIt)
{
    auto m = model();
    EXPECT_EQ(launcher_model_vsync_forced_off_by(m.get()), nullptr) << "no provider";
    DeduzoLauncherCModProvider p{};
    p.feature_count = fake_feature_count;
    // The model holds a pointer to p, so the feature_get assigned further down is seen without
    // setting the provider again.
    m->mod_provider = &p;
    EXPECT_EQ(launcher_model_vsync_forced_off_by(m.get()), nullptr) << "no feature_get";
    p.feature_get = fake_feature_get;
    const char* name = launcher_model_vsync_forced_off_by(m.get());
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "f2") << "the id stands in for an empty name";
}

TEST(LauncherSettingsModel, CyclesStepAndRestart)
{
    auto m = model();
    DeduzoLauncherCSettings& s = m->settings;
    // The rows cover a plain step, the wrap from the last value to the first, and values that are
    // not in the list. An unlisted value does not always restart at zero: interpolation 100 goes
    // to 90, the stop after 0, and supersampling 0 goes to 2 just as 1x would.
    const struct {
        const char* name;
        // Points into the model's own settings, so writing through it sets the start value that
        // the cycle then reads.
        int32_t* field;
        // A plain function pointer; the lambdas in the table convert to it because they capture
        // nothing.
        void (*cycle)(LauncherModel*);
        int32_t from, to;
    } cases[] = {
        {"audio rate", &s.audio_rate, [](LauncherModel* x) { launcher_model_cycle_freq(x); }, 22050, 32000},
        {"audio rate", &s.audio_rate, [](LauncherModel* x) { launcher_model_cycle_freq(x); }, 48000, 32040},
        {"audio rate", &s.audio_rate, [](LauncherModel* x) { launcher_model_cycle_freq(x); }, 32040, 32000},
        {"window", &s.window_width, [](LauncherModel* x) { launcher_model_cycle_window_size(x); }, 800, 1280},
        {"window", &s.window_width, [](LauncherModel* x) { launcher_model_cycle_window_size(x); }, 1920, 960},
        {"scale", &s.window_scale, launcher_model_cycle_scale, 6, 1},
        {"supersampling", &s.supersampling, [](LauncherModel* x) { launcher_model_cycle_supersampling(x); }, 0, 2},
        {"supersampling", &s.supersampling, [](LauncherModel* x) { launcher_model_cycle_supersampling(x); }, 4, 1},
        {"supersampling", &s.supersampling, [](LauncherModel* x) { launcher_model_cycle_supersampling(x); }, 7, 1},
        {"antialiasing", &s.antialiasing, launcher_model_cycle_aa, 3, 0},
        {"antialiasing", &s.antialiasing, launcher_model_cycle_aa, 4, 8},
        {"interpolation", &s.interp_fps, launcher_model_cycle_interp_fps, 240, 0},
        {"interpolation", &s.interp_fps, launcher_model_cycle_interp_fps, 100, 90},
    };
    for (const auto& c : cases) {
        *c.field = c.from;
        c.cycle(m.get());
        EXPECT_EQ(*c.field, c.to) << c.name << " from " << c.from;
    }
    // The step is worked out from the first player's 47, which moves up to 50, and the result is
    // written to both entries. 50 is the last stop, so the next call wraps to 0.
    s.deadzone[0] = 47;
    s.deadzone[1] = 0;
    EXPECT_EQ(launcher_model_cycle_deadzone_pct(m.get()), 50);
    EXPECT_EQ(s.deadzone[1], 50) << "both players";
    EXPECT_STREQ(launcher_model_deadzone_pct_label(m.get()), "50%");
    EXPECT_EQ(launcher_model_cycle_deadzone_pct(m.get()), 0);
}

TEST(LauncherSettingsModel, Labels)
{
    auto m = model();
    DeduzoLauncherCSettings& s = m->settings;
    // The height in the label is derived from the width and the aspect. Aspect 1 is 16:9, so 1280
    // * 9 / 16 = 720.
    s.window_width = 1280;
    s.aspect = 1;
    EXPECT_STREQ(launcher_model_window_size_label(m.get()), "1280 \xC3\x97 720");
    // A width of 0 falls back to 960. Aspect 2 is 21:9, and 960 * 9 / 21 = 411.4 is cut to 411.
    s.window_width = 0;
    s.aspect = 2;
    EXPECT_STREQ(launcher_model_window_size_label(m.get()), "960 \xC3\x97 411");
    // A label must also cope with values the cycle would never store: supersampling 7 reads as the
    // top step, 4x, and further down antialiasing 3 reads "On" and a rewind interval of 7 reads
    // "15".
    s.supersampling = 7;
    EXPECT_STREQ(launcher_model_supersampling_label(m.get()), "4x");
    s.supersampling = 1;
    EXPECT_STREQ(launcher_model_supersampling_label(m.get()), "1x");
    s.antialiasing = 3;
    EXPECT_STREQ(launcher_model_aa_label(m.get()), "On");
    s.rewind_interval = 30;
    EXPECT_STREQ(launcher_model_rewind_interval_label(m.get()), "30");
    s.rewind_interval = 7;
    EXPECT_STREQ(launcher_model_rewind_interval_label(m.get()), "15");
    s.audio_rate = 44100;
    EXPECT_STREQ(launcher_model_freq_label(m.get()), "44100 Hz");
    // This label accepts a null model and answers with the default state.
    EXPECT_STREQ(launcher_model_vsync_label(nullptr), "On");
}

TEST(LauncherSettingsModel, AspectFollowsTheMask)
{
    DeduzoLauncherCGameInfo g{};
    g.system_title = "PLAYSTATION";
    // Bit n of the mask allows aspect n, so 0x4 allows aspect 2. Aspect 0, the native shape, stays
    // in the cycle although its bit is clear, which is why the values seen alternate 2, 0, 2.
    g.aspect_mask = 0x4; // 21:9 only
    auto m = model(&g);
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        launcher_model_cycle_aspect(m.get());
        seen.push_back(m->settings.aspect);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 0, 2}));
    g.aspect_mask = 0;
    auto none = model(&g);
    launcher_model_cycle_aspect(none.get());
    EXPECT_EQ(none->settings.aspect, 0) << "no list and no mask: nothing changes";
}

TEST(LauncherSettingsModel, RendererChoice)
{
    const char* const labels[] = {"Software", "OpenGL 3.3"};
    const char* const ids[] = {"soft", "gl", "vk"};
    DeduzoLauncherCGameInfo g{};
    g.system_title = "PLAYSTATION";
    g.renderer_offered = 1;
    g.renderer_labels = labels;
    g.renderer_count = 2;
    auto m = model(&g);
    // Index 5 is outside the two labels and there are no ids to look up, so the label text decides
    // and "OpenGL 3.3" at index 1 is taken.
    m->settings.renderer_index = 5;
    launcher_model_apply_renderer_settings(m.get());
    EXPECT_EQ(m->settings.renderer_index, 1) << "the first label naming OpenGL";

    const char* const id_labels[] = {"Software", "", "Vulkan"};
    g.renderer_labels = id_labels;
    g.renderer_ids = ids;
    g.renderer_count = 3;
    auto with_ids = model(&g);
    // With ids present the saved id decides the index: "vk" is the third id, so applying the
    // settings gives index 2.
    snprintf(with_ids->settings.renderer_id, sizeof with_ids->settings.renderer_id, "vk");
    launcher_model_apply_renderer_settings(with_ids.get());
    EXPECT_EQ(with_ids->settings.renderer_index, 2);
    // A direct choice beyond the end is held at the last entry, whereas the toggle after it wraps
    // from 2 to 0. Both index and id have to move together, since the id is what a later apply
    // looks up.
    launcher_model_set_renderer(with_ids.get(), 9);
    EXPECT_EQ(with_ids->settings.renderer_index, 2) << "clamped";
    launcher_model_toggle_renderer(with_ids.get());
    EXPECT_EQ(with_ids->settings.renderer_index, 0);
    EXPECT_STREQ(with_ids->settings.renderer_id, "soft") << "the id follows the index";
    launcher_model_set_renderer_id(with_ids.get(), "gl");
    EXPECT_STREQ(launcher_model_renderer_label(with_ids.get()), "gl") << "an empty label shows the id";
    launcher_model_set_renderer_id(with_ids.get(), "dx");
    EXPECT_EQ(with_ids->settings.renderer_index, 1) << "an unknown id changes nothing";
    // An id missing from the list does not leave the earlier index 1 in place. The choice falls
    // back to entry 0 and the stored id is rewritten to match, so the unknown id does not linger.
    snprintf(with_ids->settings.renderer_id, sizeof with_ids->settings.renderer_id, "gone");
    launcher_model_apply_renderer_settings(with_ids.get());
    EXPECT_EQ(with_ids->settings.renderer_index, 0);
    EXPECT_STREQ(with_ids->settings.renderer_id, "soft");
}

TEST(LauncherSettingsModel, ViewModeCycles)
{
    DeduzoLauncherCGameInfo g{};
    g.system_title = "PLAYSTATION";
    g.widescreen_offered = 1;
    g.adaptive_view_offered = 1;
    auto m = model(&g);
    // The list starts with the label before any step, so three steps give four entries and the
    // last shows that the cycle has closed.
    std::vector<std::string> seen{launcher_model_view_mode_label(m.get())};
    for (int i = 0; i < 3; ++i) {
        launcher_model_cycle_view_mode(m.get());
        seen.push_back(launcher_model_view_mode_label(m.get()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Native", "16:9 fixed", "Adaptive", "Native"}));
    // Mask 0x2 allows aspect 1, which is 16:9. The cycle keeps its three stops, but the first two
    // captions take the aspect row's wording.
    g.aspect_mask = 0x2;
    auto masked = model(&g);
    seen = {launcher_model_view_mode_label(masked.get())};
    for (int i = 0; i < 3; ++i) {
        launcher_model_cycle_view_mode(masked.get());
        seen.push_back(launcher_model_view_mode_label(masked.get()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"4:3 (Native)", "16:9 (Widescreen)", "Adaptive", "4:3 (Native)"}));
    EXPECT_EQ(masked->settings.widescreen, 0) << "entering Adaptive clears 16:9 fixed";
}

TEST(LauncherSettingsModel, FiltersShaderAndScanlines)
{
    const char* const tf_labels[] = {"Nearest", "xBR", "Bilinear"};
    // Values are paired with labels by position and are not positions themselves: 7 belongs to
    // "xBR" at index 1. Code that used the stored value as an index would read past the three
    // labels.
    const int32_t tf_values[] = {0, 7, 3};
    DeduzoLauncherCGameInfo g{};
    g.system_title = "PLAYSTATION";
    g.shader_offered = 1;
    g.scanlines_offered = 1;
    g.scaling_filter_offered = 1;
    g.renderer_offered = 1;
    g.texture_filter_labels = tf_labels;
    g.texture_filter_values = tf_values;
    g.texture_filter_count = 3;
    auto m = model(&g);
    DeduzoLauncherCSettings& s = m->settings;
    // Choosing a shader changes more than the path: it also moves the renderer to index 1 and the
    // output method to 2. The renderer id stays empty, because this host lists no ids to copy
    // from.
    launcher_model_set_shader_path(m.get(), "crt/lottes.glslp");
    EXPECT_EQ(s.renderer_index, 1);
    EXPECT_EQ(s.output_method, 2);
    EXPECT_STREQ(s.renderer_id, "") << "no renderer ids";
    std::vector<std::string> filters;
    // The model starts at "Nearest", so that name comes last, after the wrap.
    for (int i = 0; i < 3; ++i) {
        launcher_model_cycle_scaling_filter(m.get());
        filters.push_back(launcher_model_scaling_filter_label(m.get()));
    }
    EXPECT_EQ(filters, (std::vector<std::string>{"Linear", "Sharp fractional", "Nearest"}));
    // 5 is not among 0, 7 and 3. The first toggle therefore lands on 0, and the second takes the
    // next listed value, 7, not the next larger one.
    s.texture_filter = 5;
    launcher_model_toggle_texture_filter(m.get());
    EXPECT_EQ(s.texture_filter, 0) << "an unlisted value restarts at the first";
    launcher_model_toggle_texture_filter(m.get());
    EXPECT_EQ(s.texture_filter, 7);
    EXPECT_STREQ(launcher_model_texture_filter_label(m.get()), "xBR");
    // An unlisted value normalises to the list's first entry, here 0. Without a model there is no
    // list to consult, and the answer is 1.
    EXPECT_EQ(launcher_model_normalize_texture_filter(m.get(), 9), 0);
    EXPECT_EQ(launcher_model_normalize_texture_filter(nullptr, 9), 1);
    // Toggling from 0 needs a strength to switch on with, and that is 50. Setting a percentage
    // directly is clamped, so 400 reads back as 100.
    s.scanline_strength = 0;
    launcher_model_toggle_scanlines(m.get());
    EXPECT_EQ(s.scanline_strength, 50);
    launcher_model_set_scanline_strength_pct(m.get(), 400);
    EXPECT_EQ(launcher_model_scanline_strength_pct(m.get()), 100);
    g.shader_offered = 0;
    auto plain = model(&g);
    launcher_model_set_shader_path(plain.get(), "x.glslp");
    EXPECT_STREQ(plain->settings.shader_path, "") << "not offered, nothing changes";
}

// Slot 1 records entering and slot 0 leaving. The view is stored plus one, so a call for view 0
// leaves 1 and can be told from no call at all. These are globals because the callback has no user
// pointer, so the test must clear them before use.
int g_notified[2];
void notify(int entered, int view) { g_notified[entered ? 1 : 0] = view + 1; }

TEST(LauncherSettingsModel, ViewSwitch)
{
    auto m = model();
    launcher_model_set_view(m.get(), 12);
    EXPECT_EQ(m->view, 0) << "views above 9 are ignored";
    m->netplay_enabled = 1;
    m->netplay_view_notify = notify;
    g_notified[0] = g_notified[1] = 0;
    // View 3 is the netplay page. Entering it with netplay enabled marks netplay active and
    // notifies with view 3, stored as 4.
    launcher_model_set_view(m.get(), 3);
    EXPECT_EQ(m->netplay_view_active, 1);
    EXPECT_EQ(g_notified[1], 4);
    m->netplay_autostart = 1;
    launcher_model_set_view(m.get(), 1);
    EXPECT_EQ(m->netplay_autostart, 0) << "leaving the netplay page";
    EXPECT_EQ(m->netplay_view_active, 1) << "only the dashboard leaves netplay";
    // View 0 is the dashboard. Going there ends the netplay state and sends the leaving notice
    // with view 0, stored as 1.
    launcher_model_set_view(m.get(), 0);
    EXPECT_EQ(m->netplay_view_active, 0);
    EXPECT_EQ(g_notified[0], 1);
    // The player number is clamped to 0..7, so 11 becomes 7, and view 2 is the controller
    // configuration it opens.
    launcher_model_open_config(m.get(), 11);
    EXPECT_EQ(m->view, 2);
    EXPECT_EQ(m->config_player, 7);
}

TEST(LauncherSettingsModel, RestoreDefaults)
{
    // Several defaults lie outside what the settings allow, to show that restoring normalises them
    // and does not just copy: a depth of 75 becomes 50 and a run-ahead of 9 becomes 4. The volume
    // of 64 is in range and arrives unchanged.
    DeduzoLauncherCSettings defaults{};
    defaults.rewind_interval = 30;
    defaults.rewind_depth = 75;
    defaults.run_ahead = 9;
    defaults.volume = 64;
    DeduzoLauncherCGameInfo g{};
    g.system_title = "PLAYSTATION";
    auto without = model(&g);
    launcher_model_request_restore_defaults(without.get());
    EXPECT_EQ(without->restore_defaults_confirm, 0) << "no defaults, no question";
    g.defaults = &defaults;
    auto m = model(&g);
    ASSERT_TRUE(launcher_model_can_restore_defaults(m.get()));
    launcher_model_request_restore_defaults(m.get());
    EXPECT_EQ(m->restore_defaults_confirm, 1);
    launcher_model_restore_defaults(m.get());
    EXPECT_EQ(m->settings.volume, 64);
    EXPECT_EQ(m->settings.rewind_interval, 15) << "30 comes back as 15";
    EXPECT_EQ(m->settings.rewind_depth, 50);
    EXPECT_EQ(m->settings.run_ahead, 4);
    EXPECT_EQ(m->restore_defaults_confirm, 0);
    // The description points to this same block, so the new value reaches the next model.
    // Restoring works here without the confirmation having been requested first, and a negative
    // run-ahead is raised to 0.
    defaults.run_ahead = -3;
    auto low = model(&g);
    launcher_model_restore_defaults(low.get());
    EXPECT_EQ(low->settings.run_ahead, 0);
}

// The user pointer must be a vector of strings. Each label is copied into it at once, because a
// label function may reuse its buffer on the next call, as the volume one below does.
void collect(const char* label, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(label); }

TEST(LauncherSettingsModel, EachCycleLabel)
{
    auto m = model();
    m->settings.frame_interp = 0;
    m->settings.interp_fps = 144;
    std::vector<std::string> labels;
    // The walk reports the current label first, then steps until that label comes round again.
    // From 144 it passes 165, 240, the display refresh rate (stored as 0), 90 and 120, which makes
    // six.
    EXPECT_EQ(launcher_model_each_cycle_label(m.get(), launcher_model_cycle_interp_fps,
                                              launcher_model_interp_fps_label, collect, &labels),
              6);
    EXPECT_EQ(labels, (std::vector<std::string>{"144 fps", "165 fps", "240 fps", "Display refresh", "90 fps",
                                                "120 fps"}));
    EXPECT_EQ(m->settings.interp_fps, 144) << "the real model is untouched";
    labels.clear();
    EXPECT_EQ(launcher_model_each_cycle_label(
                  m.get(), [](LauncherModel* x) { launcher_model_toggle_fullscreen(x); },
                  launcher_model_fullscreen_label, collect, &labels),
              2);
    // a cycle whose label never repeats stops at 64
    labels.clear();
    EXPECT_EQ(launcher_model_each_cycle_label(
                  m.get(), [](LauncherModel* x) { launcher_model_volume_delta(x, 1); },
                  [](const LauncherModel* x) {
                      // The string is static so that the returned pointer outlives the call. The
                      // next call overwrites it, so a caller must copy or compare the text before
                      // asking again.
                      static std::string t;
                      t = std::to_string(x->settings.volume);
                      return t.c_str();
                  },
                  collect, &labels),
              64);
    // Without a cycle function there is nothing to walk, and not even the current label is
    // reported.
    EXPECT_EQ(launcher_model_each_cycle_label(m.get(), nullptr, launcher_model_aa_label, collect, &labels), 0);
}

} // namespace
