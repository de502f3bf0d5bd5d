// The settings page's DISPLAY card: the video rows the host offers, in a
// short form (window, filtering and presentation basics) or, when the host
// offers a renderer choice or any richer video setting, a long form. It
// edits the model's working settings only.
#pragma once
#include <string>
#include <vector>

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

enum class DisplayRow {
    WindowScale,
    WindowSize,
    RenderPipeline, // render thread, present thread, smooth motion
    Fullscreen,
    ScreenLayout,
    Aspect,
    IntegerScale,
    ScalingFilter,
    TextureFilter,
    LinearFilter,
    AffineFilter,
    FrameBlend,
    RunAhead,
    Vsync, // checkbox (short form), combo (long form), or the forced-off row
    Shader,
    HdPack,
    Renderer,
    InternalResolution,
    Supersampling,
    Antialiasing,
    FmvFilter,
    ScreenModel,
    Scanlines,
    FrameInterp,
    SkipFmv,
    Rewind,
};

// Whether the host's offers call for the long form.
bool display_long_form(const LauncherModel* m);
// The rows of the card, in order, for the model's offers.
std::vector<DisplayRow> display_rows(const LauncherModel* m);
// The long form's HD-pack folder name: what follows the last '/' or '\'
// that is not the path's last byte (so "…/packs/hd/" gives "hd/").
std::string hd_pack_folder_name(const char* path);

void panel_video_draw(LauncherModel* model, const LauncherTheme& theme);
void draw_display_controls(LauncherModel* model, const LauncherTheme& theme);
