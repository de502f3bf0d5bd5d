// The set-up jobs (prepare or generate from the disc, rebuild, toolchain,
// movie-playback optimisation, movie timing, BIOS preparation): each runs
// the host's long operation on one worker thread while the window keeps
// drawing; the per-frame poll takes its progress and, once it ended,
// applies its outcome to the model. At most one job exists at a time.
#pragma once
#include "launcher/launcher_model.h"

enum PrepJobKind {
    kPrepJobDisc = 0,
    kPrepJobRebuild = 1,
    kPrepJobToolchain = 2,
    kPrepJobPgo = 3,
    kPrepJobFmvTiming = 4,
    kPrepJobBios = 5,
};

void launcher_model_start_prepare_disc(LauncherModel* model, const char* path);
void launcher_model_start_rebuild(LauncherModel* model);
void launcher_model_begin_rebuild_locked(LauncherModel* model);
void launcher_model_start_ensure_toolchain(LauncherModel* model);
void launcher_model_skip_toolchain_update(LauncherModel* model);
int launcher_model_can_advance_toolchain(const LauncherModel* model);
void launcher_model_request_pgo_optimize(LauncherModel* model);
void launcher_model_pgo_confirm_cancel(LauncherModel* model);
void launcher_model_pgo_confirm_accept(LauncherModel* model);
void launcher_model_request_fmv_timing_optimize(LauncherModel* model);
void launcher_model_fmv_timing_confirm_cancel(LauncherModel* model);
void launcher_model_fmv_timing_confirm_accept(LauncherModel* model);
void launcher_model_begin_bios_prepare(LauncherModel* model);
// Once per frame: progress, and the outcome of a finished job.
void launcher_model_poll_prepare_disc(LauncherModel* model);
// Waits for a running worker to end (the launcher closes): no worker is
// left writing files after the window is gone. Its result is not taken.
void launcher_jobs_wait(void);
