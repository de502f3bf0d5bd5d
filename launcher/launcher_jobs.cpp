// Set-up jobs on a worker thread. The worker and the UI thread share only
// the job record, always under its lock; the worker never touches the
// model (the starter copies the host's callback into the record).
#include "launcher/launcher_jobs.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <system_error>
#include <thread>

#include "launcher/launcher_bios.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_values.h"

namespace {

using launcher_values::put;
bool has(const char* s) { return s && *s; }
const char* text_or(const char* host, const char* fallback) { return has(host) ? host : fallback; }

// The starter fills in kind, mode, paths and callbacks; prep_progress_cb writes progress,
// stage_text and updated; the end of the worker writes output_path, message, ok and done.
// launcher_model_poll_prepare_disc reads the last two groups. Every member is plain data, which is
// what lets start() clear the record with memset.
struct PrepJob {
    LauncherModel* model; // null once the result was taken
    char input_path[512];
    char output_path[512];
    char message[256];
    char stage_text[256];
    char zip_path[512];
    // Negative while no progress is known; the poll then leaves the model's value alone.
    float progress;
    int32_t kind;
    // Used by the toolchain job only: 0 installs from the zip, 1 downloads, 2 downloads an update.
    int32_t mode;
    int32_t ok;
    int32_t done;
    int32_t updated;
    // the host's callback of this kind, copied by the starter
    DeduzoLauncherCJobFn job_fn;
    int (*prepare_disc)(const char*, char*, int, char*, int);
    int (*ensure_toolchain)(int, const char*, char*, int, DeduzoLauncherCProgressFn, void*);
    int (*bios_prepare)(const char*, char*, int, DeduzoLauncherCProgressFn, void*);
};

// There is a single record, hence one job at a time. The model pointer in it tells the poll whose
// job it is.
PrepJob g_prep_job;
std::mutex g_prep_lock;
// Must be joined before a new thread is assigned to it: assigning over, or destroying, a joinable
// std::thread ends the program.
std::thread g_prep_thread;

// Handed to the host's callbacks with the record as its context. It takes the lock itself, so it
// must not be called with the lock held. An empty text keeps the previous stage text.
void prep_progress_cb(void* job, float progress, const char* text)
{
    if (!job) return;
    PrepJob* j = static_cast<PrepJob*>(job);
    std::lock_guard<std::mutex> hold(g_prep_lock);
    j->progress = progress;
    if (has(text)) put(j->stage_text, text);
    j->updated = 1;
}

// Copies its inputs under the lock, runs the host's callback without it, and publishes under it
// again. Holding the lock during the callback would deadlock on the first progress report, as the
// mutex is not recursive. The callback pointers are read unlocked: they are set before the thread
// starts, and start() joins the worker before it clears them.
void prep_thread_main(PrepJob* j)
{
    int32_t kind, mode;
    char input[512], zip[512];
    {
        std::lock_guard<std::mutex> hold(g_prep_lock);
        // A kind outside 0 to 5 counts as 0, here and in the poll, so that both ends treat the job
        // alike.
        kind = j->kind < 0 || j->kind > 5 ? 0 : j->kind;
        mode = j->mode;
        put(input, j->input_path);
        put(zip, j->zip_path);
    }
    // Zeroed so that a callback which writes nothing leaves empty strings behind. The poll and
    // fail() test for that.
    char output[512] = {}, message[256] = {};
    int answer = 0;
    const char* missing = nullptr;
    switch (kind) {
    // The callback with progress is preferred; prepare_disc is the fallback and reports none. With
    // neither, answer stays 0 and the job ends as a failure with the text in missing.
    case kPrepJobDisc:
        if (j->job_fn)
            answer = j->job_fn(input, output, sizeof output, message, sizeof message, prep_progress_cb, j);
        else if (j->prepare_disc)
            answer = j->prepare_disc(input, output, sizeof output, message, sizeof message);
        else
            missing = "No prepare callback.";
        break;
    case kPrepJobRebuild:
    case kPrepJobPgo:
    case kPrepJobFmvTiming:
        if (j->job_fn)
            answer = j->job_fn(input, output, sizeof output, message, sizeof message, prep_progress_cb, j);
        else
            missing = kind == kPrepJobRebuild ? "No rebuild callback."
                      : kind == kPrepJobPgo   ? "No PGO optimize callback."
                                              : "No FMV timing optimize callback.";
        break;
    case kPrepJobToolchain:
        // An empty zip path is passed on as null.
        if (j->ensure_toolchain)
            answer = j->ensure_toolchain(mode, zip[0] ? zip : nullptr, message, sizeof message, prep_progress_cb, j);
        else
            missing = "No toolchain ensure callback.";
        break;
    case kPrepJobBios:
        if (j->bios_prepare) {
            answer = j->bios_prepare(input, message, sizeof message, prep_progress_cb, j);
            if (answer) put(output, "ok");
        } else {
            missing = "No BIOS prepare callback.";
        }
        break;
    }
    if (missing) put(message, missing);
    // Result, message, ok and done change in one locked step, so a poll that sees done also sees
    // the rest.
    std::lock_guard<std::mutex> hold(g_prep_lock);
    put(j->output_path, output);
    put(j->message, message);
    j->ok = answer ? 1 : 0;
    j->done = 1;
}

// Blocks the caller until the host's callback has returned; does nothing when no thread was
// started or it was already joined.
void join_worker()
{
    if (g_prep_thread.joinable()) g_prep_thread.join();
}

// Steps 1-4 of every starter; the caller has set title and status.
void start(LauncherModel* m, int32_t kind, int32_t mode, const char* input, const char* zip)
{
    // the record is never handed on while an earlier worker may write it
    join_worker();
    {
        std::lock_guard<std::mutex> hold(g_prep_lock);
        // Also clears done, updated and ok of the previous job, which the next poll would
        // otherwise take for the new job's result.
        memset(&g_prep_job, 0, sizeof g_prep_job);
        g_prep_job.model = m;
        g_prep_job.kind = kind;
        g_prep_job.mode = mode;
        g_prep_job.progress = -1.0f;
        if (kind == kPrepJobToolchain)
            put(g_prep_job.zip_path, zip);
        else
            put(g_prep_job.input_path, input);
        // Only the callbacks of this kind are copied. The others remain null from the memset.
        switch (kind) {
        case kPrepJobDisc:
            g_prep_job.job_fn = m->prepare_generate;
            g_prep_job.prepare_disc = m->prepare_disc;
            break;
        case kPrepJobRebuild: g_prep_job.job_fn = m->rebuild; break;
        case kPrepJobPgo: g_prep_job.job_fn = m->pgo_optimize; break;
        case kPrepJobFmvTiming: g_prep_job.job_fn = m->fmv_timing_optimize; break;
        case kPrepJobToolchain: g_prep_job.ensure_toolchain = m->ensure_toolchain; break;
        case kPrepJobBios: g_prep_job.bios_prepare = m->bios_prepare; break;
        }
    }
    // job_running is the gate: idle() refuses new jobs while it is set, and the poll does nothing
    // until it is.
    m->job_running = 1;
    m->job_spinner = 0.0f;
    m->job_progress = -1.0f;
    m->job_message[0] = 0;
    // The std::thread constructor throws when no thread can be created. The handler takes back
    // job_running and the record's model, so the launcher is idle again and shows the message.
    try {
        g_prep_thread = std::thread(prep_thread_main, &g_prep_job);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> hold(g_prep_lock);
        g_prep_job.model = nullptr;
        m->job_running = 0;
        m->job_status[0] = 0;
        put(m->job_message, "Failed to start prepare thread.");
    }
}

// False for a null model too, so the starters that test it need no null check of their own.
bool idle(const LauncherModel* m) { return m && !m->job_running; }

void start_optimise(LauncherModel* m, int32_t kind, const char* empty_media, const char* title, const char* progress,
                    const char* fallback)
{
    // Without a disc image no job starts and only the message changes; title and status stay as
    // they were.
    if (!m->media_path[0]) {
        put(m->job_message, empty_media);
        return;
    }
    put(m->job_title, title);
    put(m->job_status, text_or(progress, fallback));
    start(m, kind, 0, m->media_path, nullptr);
}

// Brings the set-up wizard back at step 1 if the BIOS work began there or set-up is still
// required. The flag is used up either way.
void reopen_wizard_after_job(LauncherModel* m)
{
    if (m->bios_regen_from_setup || m->setup_required) {
        m->setup_wizard_open = 1;
        m->setup_step = 1;
    }
    m->bios_regen_from_setup = 0;
}

void fail(LauncherModel* m, int32_t kind, const char* message)
{
    // Indexed by the job kind, so the order of the texts must follow the values of the kPrepJob
    // constants.
    static const char* const kDefaults[] = {"Disc prepare failed.",       "Rebuild failed.",
                                            "Toolchain install failed.",  "FMV optimize failed.",
                                            "FMV timing apply failed.",   "BIOS prepare failed."};
    if (kind == kPrepJobToolchain || kind == kPrepJobBios) m->job_title[0] = 0;
    // A failed job takes back a BIOS switch that was only tentative. A toolchain job has no
    // bearing on it and leaves it pending.
    if (kind != kPrepJobToolchain && m->bios_switch_tentative) lm_bios_undo_tentative(m);
    m->job_status[0] = 0;
    put(m->job_message, has(message) ? message : kDefaults[kind]);
    if (kind != kPrepJobToolchain) reopen_wizard_after_job(m);
}

void succeed(LauncherModel* m, int32_t kind, const char* output)
{
    switch (kind) {
    case kPrepJobDisc: {
        char path[512];
        put(path, output);
        launcher_model_set_rom(m, path);
        m->job_message[0] = 0;
        // Goes from the disc job straight into the rebuild. The poll has already joined the
        // worker, released the lock and cleared job_running, so start() can run from here. The
        // tentative switch is left open: a failed rebuild still undoes it.
        if (m->rebuild_after_generate && m->rebuild) {
            // the rebuild decides the tentative BIOS switch
            launcher_model_begin_rebuild_locked(m);
            return;
        }
        if (m->bios_switch_tentative) lm_bios_keep_tentative(m);
        m->bios_regen_from_setup = 0;
        m->sources_generated = 1;
        put(m->job_status, text_or(m->generate_done, "Disc ready."));
        return;
    }
    case kPrepJobRebuild:
    case kPrepJobPgo:
    case kPrepJobFmvTiming: {
        put(m->generated_path, output);
        if (m->bios_switch_tentative) lm_bios_keep_tentative(m);
        m->bios_regen_from_setup = 0;
        lm_persist_setup_sidecars(m);
        m->sources_generated = 1;
        // Position in the three tables below: 0 rebuild, 1 PGO, 2 FMV timing.
        const int i = kind == kPrepJobRebuild ? 0 : kind == kPrepJobPgo ? 1 : 2;
        const char* notes[] = {m->rebuild_exit_note, m->pgo_exit_note, m->fmv_timing_exit_note};
        static const char* const kDone[] = {"Build complete.", "FMV optimize complete.", "FMV timing applied."};
        static const char* const kRestart[] = {"Build complete \xE2\x80\x94 restarting\xE2\x80\xA6",
                                               "FMV optimize complete \xE2\x80\x94 restarting\xE2\x80\xA6",
                                               "FMV timing applied \xE2\x80\x94 restarting\xE2\x80\xA6"};
        put(m->job_status, text_or(notes[i], kDone[i]));
        m->job_message[0] = 0;
        // Here the restart text replaces the status just set, the host's exit note included, and
        // launch_action becomes 3.
        if (m->rebuild_exits) {
            put(m->job_status, kRestart[i]);
            m->launch_action = 3;
        }
        return;
    }
    case kPrepJobToolchain:
        m->job_title[0] = 0;
        // Both update flags are cleared, so update_pending() is false again and the toolchain step
        // no longer holds the wizard back.
        m->toolchain_update_skipped = 0;
        m->toolchain_ready = 1;
        m->toolchain_update_offered = 0;
        m->setup_step = 1;
        m->job_message[0] = 0;
        put(m->job_status, "Build tools ready \xE2\x80\x94 continue with BIOS and disc.");
        return;
    case kPrepJobBios:
        m->job_title[0] = 0;
        if (m->bios_switch_tentative) lm_bios_keep_tentative(m);
        launcher_model_refresh_bios_status(m);
        m->job_message[0] = 0;
        put(m->job_status, text_or(m->bios_prepare_done, "BIOS ready."));
        reopen_wizard_after_job(m);
        return;
    }
}

bool update_pending(const LauncherModel* m) { return m->toolchain_update_offered && !m->toolchain_update_skipped; }

void toolchain_step_done(LauncherModel* m)
{
    m->toolchain_ready = 1;
    m->setup_step = 1;
    m->job_message[0] = 0;
    put(m->job_status, "Using existing portable toolchain.");
}

} // namespace

void launcher_model_start_prepare_disc(LauncherModel* m, const char* path)
{
    if (!idle(m) || !(m->prepare_generate || m->prepare_disc) || !has(path)) return;
    char input[512];
    // The same copy serves the comparison, the model and the job, so all three work with one path.
    // launcher_model_set_rom is called only when that path differs from the current one.
    put(input, path);
    if (!m->media_path[0] || strcmp(m->media_path, input) != 0) launcher_model_set_rom(m, input);
    lm_persist_setup_sidecars(m);
    m->job_title[0] = 0;
    put(m->job_status, text_or(m->generate_progress, "Preparing disc image\xE2\x80\xA6"));
    start(m, kPrepJobDisc, 0, input, nullptr);
}

void launcher_model_start_rebuild(LauncherModel* m)
{
    if (!idle(m) || !m->rebuild) return;
    if (!m->media_path[0]) {
        put(m->job_message, "Select a ROM before rebuilding.");
        return;
    }
    m->job_title[0] = 0;
    launcher_model_begin_rebuild_locked(m);
}

// Does not check for a running job, a callback or a disc image; launcher_model_start_rebuild does
// that first. It must be called without g_prep_lock held, since start() takes it.
void launcher_model_begin_rebuild_locked(LauncherModel* m)
{
    if (!m) return;
    put(m->job_status, text_or(m->rebuild_progress, "Building game\xE2\x80\xA6"));
    start(m, kPrepJobRebuild, 0, m->media_path, nullptr);
}

// Tries the ways that need no job first: no toolchain offered, one known to be ready, one that
// toolchain_is_ready finds. A pending update rules out the last two. What remains needs the
// install callback and a source.
void launcher_model_start_ensure_toolchain(LauncherModel* m)
{
    if (!idle(m)) return;
    if (!m->toolchain_offered) {
        m->toolchain_ready = 1;
        m->setup_step = 1;
        return;
    }
    const bool pending = update_pending(m);
    if (!pending && m->toolchain_ready) {
        toolchain_step_done(m);
        return;
    }
    if (!m->toolchain_ready && m->toolchain_is_ready && m->toolchain_is_ready() && !pending) {
        toolchain_step_done(m);
        return;
    }
    if (!m->ensure_toolchain) {
        put(m->job_message, "Toolchain install is not available in this build.");
        return;
    }
    int32_t mode;
    const char* status;
    // Download takes precedence over a chosen zip. With it, a pending update gives mode 2 and a
    // first install mode 1. From a zip the mode is 0 in both cases, and only then is the zip path
    // passed on.
    if (m->toolchain_download) {
        mode = pending ? 2 : 1;
        status = pending ? "Downloading toolchain update\xE2\x80\xA6" : "Downloading portable cmake/clang\xE2\x80\xA6";
    } else if (m->toolchain_zip_path[0]) {
        mode = 0;
        status = "Installing toolchain from zip\xE2\x80\xA6";
    } else {
        put(m->job_message, "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
        return;
    }
    put(m->job_title, pending ? "Updating build tools\xE2\x80\xA6" : "Installing build tools\xE2\x80\xA6");
    put(m->job_status, status);
    start(m, kPrepJobToolchain, mode, nullptr, mode == 0 ? m->toolchain_zip_path : nullptr);
}

void launcher_model_skip_toolchain_update(LauncherModel* m)
{
    // An update can be declined only when a working toolchain is there to fall back on.
    if (!m || !m->toolchain_offered || !m->toolchain_ready || !m->toolchain_update_offered) return;
    m->toolchain_update_skipped = 1;
    m->setup_step = 1;
    m->job_message[0] = 0;
    put(m->job_status, "Keeping current toolchain \xE2\x80\x94 continue with BIOS and disc.");
}

int launcher_model_can_advance_toolchain(const LauncherModel* m)
{
    if (!m || !m->toolchain_offered) return 1;
    if (m->job_running) return 0;
    const bool source = m->toolchain_download || m->toolchain_zip_path[0];
    // A pending update needs a source even if the present toolchain is ready. Ready, with neither
    // download nor zip, gives 0; once the update is skipped, the same state gives 1.
    if (update_pending(m)) return source;
    return m->toolchain_ready || source;
}

void launcher_model_request_pgo_optimize(LauncherModel* m)
{
    if (m && m->pgo_optimize) m->pgo_confirm_open = 1;
}

void launcher_model_pgo_confirm_cancel(LauncherModel* m)
{
    if (m && m->pgo_optimize) m->pgo_confirm_open = 0;
}

void launcher_model_pgo_confirm_accept(LauncherModel* m)
{
    // While another job runs this returns before the flag is cleared, so the confirmation stays
    // open. A missing disc image, in contrast, closes it and leaves a message.
    if (!idle(m) || !m->pgo_optimize) return;
    m->pgo_confirm_open = 0;
    start_optimise(m, kPrepJobPgo, "Select a disc image before optimizing FMV.", "Optimize FMV Playback",
                   m->pgo_progress,
                   "Optimizing FMV (instrument \xE2\x86\x92 train \xE2\x86\x92 rebuild)\xE2\x80\xA6");
}

void launcher_model_request_fmv_timing_optimize(LauncherModel* m)
{
    if (m && m->fmv_timing_optimize) m->fmv_timing_confirm_open = 1;
}

void launcher_model_fmv_timing_confirm_cancel(LauncherModel* m)
{
    if (m && m->fmv_timing_optimize) m->fmv_timing_confirm_open = 0;
}

void launcher_model_fmv_timing_confirm_accept(LauncherModel* m)
{
    if (!idle(m) || !m->fmv_timing_optimize) return;
    m->fmv_timing_confirm_open = 0;
    start_optimise(m, kPrepJobFmvTiming, "Select a disc image before applying FMV timing.", "Apply FMV Timing Opt",
                   m->fmv_timing_progress, "Regenerating sources and rebuilding\xE2\x80\xA6");
}

void launcher_model_begin_bios_prepare(LauncherModel* m)
{
    // Uses the BIOS path in the settings; with none set, or no callback, nothing happens and no
    // message appears.
    if (!idle(m) || !m->bios_prepare || !m->settings.bios_path[0]) return;
    put(m->job_title, text_or(m->bios_prepare_title, "Prepare this BIOS"));
    put(m->job_status, text_or(m->bios_prepare_progress, "Compiling your BIOS for this build\xE2\x80\xA6"));
    start(m, kPrepJobBios, 0, m->settings.bios_path, nullptr);
}

// Meant to be called over and over while a job runs. Each call moves the spinner by 0.02, about 50
// calls a turn, and copies fresh progress into the model. The first call that finds the job done
// takes the result and hands it to succeed() or fail().
void launcher_model_poll_prepare_disc(LauncherModel* m)
{
    if (!m || !m->job_running) return;
    m->job_spinner += 0.02f;
    if (m->job_spinner > 1.0f) m->job_spinner = 0.0f;
    int32_t kind, ok;
    char output[512], message[256];
    {
        std::lock_guard<std::mutex> hold(g_prep_lock);
        if (g_prep_job.model != m) return;
        if (g_prep_job.updated) {
            // A negative report keeps the last known progress instead of resetting it.
            if (g_prep_job.progress >= 0.0f) m->job_progress = g_prep_job.progress;
            if (g_prep_job.stage_text[0]) put(m->job_status, g_prep_job.stage_text);
            g_prep_job.updated = 0;
        }
        if (!g_prep_job.done) return;
        kind = g_prep_job.kind < 0 || g_prep_job.kind > 5 ? 0 : g_prep_job.kind;
        ok = g_prep_job.ok;
        put(output, g_prep_job.output_path);
        put(message, g_prep_job.message);
        // Marks the result as taken, so it cannot be delivered twice.
        g_prep_job.model = nullptr;
    }
    // the worker has published its result and is ending
    join_worker();
    // Must come before succeed(), which may start the follow-up rebuild and set job_running again.
    // Clearing it afterwards would hide that job from the poll.
    m->job_running = 0;
    m->job_progress = -1.0f;
    // Disc, rebuild, PGO and FMV timing jobs must name an output. If the callback reports success
    // with an empty one, the job counts as failed.
    const bool needs_output = kind != kPrepJobToolchain && kind != kPrepJobBios;
    if (ok && (!needs_output || output[0]))
        succeed(m, kind, output);
    else
        fail(m, kind, message);
}

void launcher_jobs_wait(void)
{
    // Joined before the lock is taken: the worker needs the lock to publish its result, so waiting
    // with it held would never end.
    join_worker();
    // the result is never taken: the record belongs to no model now
    std::lock_guard<std::mutex> hold(g_prep_lock);
    g_prep_job.model = nullptr;
}
