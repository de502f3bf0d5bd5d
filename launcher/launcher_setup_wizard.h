// The first-run setup wizard: the build-tools step (a portable toolchain
// pack), then the media step (BIOS, one disc or a disc set, and the
// generate-from-disc job), drawn as a modal that stays open until set-up
// is finished or the player quits; while a set-up job runs, a small
// progress modal stands in its place. It reads the model and changes it
// through the model's operations, and polls the job once per frame.
#pragma once
#include <stddef.h>

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme& th);
void draw_setup_progress_modal(LauncherModel* model, const LauncherTheme& th);

// ASCII-only case folding: part occurs in text (the texts' equality is
// the host's lps_streq_ci).
bool setup_plat_contains_ci(const char* text, const char* part);
// 1 PlayStation, 2 Game Boy Advance, 3 Super Nintendo, 0 anything else.
int setup_plat_class(const char* system_title);

// The media step's heading and footer (the table of confirm, generate and
// regen).
enum SetupHeading { kHeadingConfirm, kHeadingSetupRequired, kHeadingBios };
enum SetupFooter { kFooterConfirm, kFooterRegen, kFooterContinue };
struct SetupMediaLayout {
    SetupHeading heading;
    SetupFooter footer;
};
SetupMediaLayout setup_media_layout(const LauncherModel* model);
// The disabled finish button's hover text, or null.
const char* setup_finish_tooltip(const LauncherModel* model, char* buf, size_t size);
// The track-image extension (".bin", ".img" in the path's case) the
// PlayStation media row warns about, or null.
const char* setup_track_image_ext(const LauncherModel* model);
bool setup_find_other_discs_enabled(const LauncherModel* model);
// The progress status cut to fit: the byte count of the longest prefix
// that fits with "…" appended under height h (never inside a UTF-8
// character), or -1 when the whole text fits. measure gives a text's
// wrapped height.
int setup_progress_fit(const char* text, float h, float (*measure)(const char* text, void* ctx), void* ctx);
bool setup_status_is_warning(const char* status);
