// The launch commit the run loop carries: Play (or the idle preparation
// check) arms the mod commit job, the loop starts its worker after the
// frame, shows the "Preparing game" window instead of the pages while it
// runs, and collects it (playing, or showing the failure on the Mods
// page). Providers without a preparation callback commit synchronously on
// Play instead (mod_commit_launch). UI thread only.
#pragma once

#include "launcher/launcher_model.h"
#include "launcher/launcher_platform.h"
#include "launcher/launcher_theme.h"

// Whether a commit runs; while it does the loop draws only its window.
bool launcher_launch_commit_running();
// Play pressed: true when the game may start now; false when a commit was
// armed (the game starts when it succeeds) or the commit failed (the
// reason in mod_status and the Mods view shown).
bool launcher_launch_commit_play(LauncherModel* model);
// The loop's stop test while a commit runs: collects a finished one. True
// when the loop leaves now. `close_when_done` is the loop's deferred close.
bool launcher_launch_commit_poll(LauncherModel* model, LauncherPlatform* platform, bool& close_when_done);
// After rendering: the idle preparation check, then starting an armed job.
void launcher_launch_commit_after_frame(LauncherModel* model, LauncherPlatform* platform, bool& close_when_done);
void launcher_launch_commit_draw(const LauncherTheme& theme, bool close_when_done);
// Leaving the loop: a worker still running is joined; the state is reset.
void launcher_launch_commit_reset();
