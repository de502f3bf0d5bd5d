// BIOS selection, verdicts and the play gates of the model.
#include "launcher/launcher_bios.h"

#include <stdio.h>
#include <string.h>

#include "launcher/launcher_jobs.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_values.h"
#include "launcher/launcher_roster.h"
#include "launcher/media_sidecars.h"

namespace {

using launcher_values::put;

// Decides which BIOS image the model uses and whether play, set-up, mods and netplay may go ahead.
// Requested paths are checked with the host's verifier, then adopted, rejected, held for
// confirmation or written as a tentative switch. continue_setup turns a tentative switch or a
// regeneration request into a job, or rolls the switch back when no job can start. The gates read
// the flags cached by launcher_model_refresh_bios_status and do not verify again, so
// settings.bios_path must be followed by a refresh whenever it changes.
bool has(const char* s) { return s && *s; }
bool is_disc_profile(const LauncherModel* m) { return m->profile && m->profile->disc_based; }
// Any verdict other than none or rejected passes, so a disc short of DEDUZO_DISC_VERIFIED can
// still be played. The mods and netplay gates compare with DEDUZO_DISC_VERIFIED themselves.
bool disc_accepted(const LauncherModel* m)
{
    return m->disc_verdict.verdict != DEDUZO_DISC_NONE && m->disc_verdict.verdict != DEDUZO_DISC_REJECTED;
}

// Asks the host about a BIOS path; false when there is no verifier.
bool verify(LauncherModel* m, const char* path, DeduzoLauncherCBiosVerify* r, int* answer)
{
    // Zeroed first, so fields a callback leaves alone read as 0 and the message as empty.
    memset(r, 0, sizeof *r);
    // The callback with a context wins when both are set, and it also gets the media path, or ""
    // while no media is loaded. Returning true means only that a verifier was asked; its result is
    // in answer.
    if (m->bios_verify_with)
        *answer = m->bios_verify_with(m->bios_verify_context, path, m->media_loaded ? m->media_path : "", r);
    else if (m->bios_verify)
        *answer = m->bios_verify(path, r);
    else
        return false;
    return true;
}

// Settles on a path and closes any open switch. The path must be in the settings before the
// refresh, which reads it from there.
void adopt(LauncherModel* m, const char* path)
{
    put(m->settings.bios_path, path);
    m->bios_pending_path[0] = 0;
    m->bios_switch_tentative = 0;
    m->bios_previous_path[0] = 0;
    launcher_model_refresh_bios_status(m);
    lm_persist_setup_sidecars(m);
}

// The wizard's and the prompts' next step once a BIOS needs a job.
void continue_setup(LauncherModel* m)
{
    // Without set-up there is no job to wait for, so a tentative path goes back to the previous
    // one.
    if (!m->setup_offered) {
        if (m->bios_switch_tentative) lm_bios_undo_tentative(m);
        m->bios_regen_from_setup = 0;
        return;
    }
    m->setup_wizard_open = m->bios_switch_confirm = m->bios_play_prompt = 0;
    // The host's own preparation is tried first, ahead of the toolchain and disc checks, because
    // it needs neither.
    if (m->bios_prepare && m->settings.bios_path[0]) {
        launcher_model_begin_bios_prepare(m);
        return;
    }
    if (m->toolchain_offered) {
        // The probe can only raise toolchain_ready; a 0 from it does not clear a flag that is
        // already set.
        if (m->toolchain_is_ready && m->toolchain_is_ready()) m->toolchain_ready = 1;
        if (!m->toolchain_ready) {
            // With no toolchain, a request from the wizard or a required set-up returns to step 0
            // and keeps the tentative path. Otherwise the switch is undone.
            if (m->bios_regen_from_setup || m->setup_required) {
                m->setup_wizard_open = 1;
                m->setup_step = 0;
                m->bios_regen_from_setup = 0;
            } else if (m->bios_switch_tentative) {
                lm_bios_undo_tentative(m);
            }
            return;
        }
    }
    // bios_switch_tentative stays set while this job runs; the end of the job decides between
    // keeping and undoing the path.
    if (m->media_loaded && m->media_path[0] && (m->prepare_generate || m->prepare_disc)) {
        lm_persist_setup_sidecars(m);
        launcher_model_start_prepare_disc(m, m->media_path);
        return;
    }
    // No job could be started, so the switch is undone and the wizard takes over at step 1.
    if (m->bios_switch_tentative) lm_bios_undo_tentative(m);
    const bool asked = m->bios_regen_from_setup || m->setup_required;
    if (asked || !m->setup_wizard_open) {
        m->setup_wizard_open = 1;
        m->setup_step = 1;
    }
    m->bios_regen_from_setup = 0;
}

bool regen_wanted(const LauncherModel* m)
{
    return m->setup_offered && m->bios_required && m->settings.bios_path[0] && m->bios_needs_prepare;
}

} // namespace

void launcher_model_refresh_bios_status(LauncherModel* m)
{
    if (!m) return;
    // Every flag is cleared first, so each early return below leaves the ones it does not set at 0
    // and no older verdict survives.
    m->bios_usable = m->bios_crc_mismatch = m->bios_needs_prepare = m->bios_not_needed = m->bios_rejected = 0;
    m->bios_message[0] = 0;
    // A profile without a BIOS counts as usable, which lets the gates test bios_usable alone.
    if (!m->bios_required) {
        m->bios_usable = 1;
        return;
    }
    const char* path = m->settings.bios_path;
    DeduzoLauncherCBiosVerify r;
    int answer = 0;
    // With no verifier the only test is whether the file opens. An empty path stands for OpenBIOS
    // and passes.
    if (!verify(m, path, &r, &answer)) {
        if (!*path) {
            m->bios_usable = 1;
            put(m->bios_message, "Using OpenBIOS.");
        } else if (lm_path_opens(path)) {
            m->bios_usable = 1;
        } else {
            put(m->bios_message, "BIOS file not found.");
        }
        return;
    }
    // A zero answer means the check itself failed. bios_usable stays 0, even for an empty path.
    if (!answer) {
        put(m->bios_message, "BIOS verification failed.");
        return;
    }
    m->bios_not_needed = r.not_needed ? 1 : 0;
    m->bios_usable = r.usable || r.not_needed ? 1 : 0;
    m->bios_crc_mismatch = r.crc_mismatch ? 1 : 0;
    // An empty path never needs preparing, whatever the verifier reports.
    m->bios_needs_prepare = *path && r.needs_prepare ? 1 : 0;
    snprintf(m->bios_message, sizeof m->bios_message, "%.159s", r.message);
    if (!*path && !m->bios_message[0] && m->bios_usable && !has(m->bios_name))
        put(m->bios_message, "Using OpenBIOS.");
}

void launcher_model_set_bios_path(LauncherModel* m, const char* path)
{
    if (!m) return;
    // Unlike a request, this stores the path whatever the verdict; the refresh in adopt then
    // records whether it is usable.
    m->bios_not_needed = m->bios_rejected = 0;
    adopt(m, path);
}

void launcher_model_request_bios_path(LauncherModel* m, const char* path)
{
    if (!m) return;
    char next[512];
    put(next, path);
    // Paths compare exactly: on this system two files that differ only in
    // letter case are two files.
    if (strcmp(next, m->settings.bios_path) == 0) return;
    DeduzoLauncherCBiosVerify r;
    int answer = 0;
    if (!verify(m, next, &r, &answer)) {
        adopt(m, next);
        return;
    }
    // A failed check on a non-empty path is treated as needing preparation, not as a rejection, so
    // it goes on to the confirm or tentative route below. The struct is cleared again to drop
    // anything the callback had filled in.
    if (!answer) {
        memset(&r, 0, sizeof r);
        r.needs_prepare = next[0] ? 1 : 0;
        put(r.message, "BIOS verification failed.");
    }
    // An empty path is adopted whatever the verdict. A BIOS that is usable but still needs
    // preparing is not adopted here.
    if (!next[0] || (r.usable && !r.needs_prepare)) {
        adopt(m, next);
        return;
    }
    // Neither usable nor preparable: the stored path stays as it was, and only the message and
    // bios_rejected change.
    if (!r.needs_prepare) {
        put(m->bios_message, r.message[0] ? r.message : "That file is not a usable BIOS.");
        m->bios_rejected = 1;
        return;
    }
    put(m->bios_pending_path, next);
    const char* why = r.message[0] ? r.message
                                   : "This retail BIOS is not compiled into the current build. Generate & rebuild to "
                                     "add it (or Use OpenBIOS).";
    char message[256];
    put(message, why);
    // Outside the wizard the settings are not touched yet; the path waits in bios_pending_path
    // until the user confirms or cancels.
    if (!m->setup_wizard_open) {
        put(m->bios_message, message);
        m->bios_switch_confirm = 1;
        return;
    }
    // Only the first tentative step saves the old path. Going from A to B and then to C without a
    // job still returns to A.
    if (!m->bios_switch_tentative) put(m->bios_previous_path, m->settings.bios_path);
    put(m->settings.bios_path, next);
    m->bios_switch_tentative = 1;
    // The refresh verifies the stored path again and overwrites bios_message, so the earlier text
    // is put back only if that left it empty.
    launcher_model_refresh_bios_status(m);
    if (!m->bios_message[0]) put(m->bios_message, message);
}

// Call only while bios_switch_tentative is set. Otherwise bios_previous_path is empty, and
// adopting it would select OpenBIOS.
void lm_bios_undo_tentative(LauncherModel* m)
{
    char back[512];
    put(back, m->bios_previous_path);
    adopt(m, back);
}

// The settings already hold the new path, so only the way back is dropped. The status flags are
// not refreshed here.
void lm_bios_keep_tentative(LauncherModel* m)
{
    m->bios_pending_path[0] = 0;
    m->bios_switch_tentative = 0;
    m->bios_previous_path[0] = 0;
    lm_persist_setup_sidecars(m);
}

// The stored path needs no restoring, as asking never changed it. The refresh replaces the
// question's text in bios_message with the status of the current path.
void launcher_model_bios_confirm_cancel(LauncherModel* m)
{
    if (!m) return;
    m->bios_switch_confirm = 0;
    m->bios_pending_path[0] = 0;
    if (m->bios_regen_from_setup) {
        m->bios_regen_from_setup = 0;
        m->setup_wizard_open = 1;
    }
    launcher_model_refresh_bios_status(m);
}

void launcher_model_bios_confirm_accept(LauncherModel* m)
{
    // While a job runs the question simply stays open.
    if (!m || m->job_running) return;
    m->bios_switch_confirm = 0;
    char pending[512];
    // bios_pending_path is not cleared here; that happens when the switch is kept or undone.
    put(pending, m->bios_pending_path);
    if (!m->bios_switch_tentative) put(m->bios_previous_path, m->settings.bios_path);
    put(m->settings.bios_path, pending);
    m->bios_switch_tentative = 1;
    launcher_model_refresh_bios_status(m);
    continue_setup(m);
}

void launcher_model_setup_start_bios_regen(LauncherModel* m)
{
    if (!launcher_model_can_start_bios_regen(m)) return;
    // Must be noted before continue_setup, which closes the wizard and later uses this flag to
    // decide whether to reopen it.
    if (m->setup_wizard_open) m->bios_regen_from_setup = 1;
    continue_setup(m);
}

void launcher_model_bios_play_prompt(LauncherModel* m)
{
    if (m) m->bios_play_prompt = 1;
}

void launcher_model_bios_play_cancel(LauncherModel* m)
{
    if (m) m->bios_play_prompt = 0;
}

void launcher_model_bios_play_use_openbios(LauncherModel* m)
{
    if (!m) return;
    m->bios_play_prompt = 0;
    // The request adopts an empty path without a question, and does nothing if the path is already
    // empty.
    launcher_model_request_bios_path(m, "");
}

void launcher_model_bios_play_generate(LauncherModel* m)
{
    if (!m || m->job_running) return;
    m->bios_play_prompt = 0;
    continue_setup(m);
}

int launcher_model_bios_applies(const LauncherModel* m) { return m && m->bios_required && !m->bios_not_needed; }

int launcher_model_bios_missing(const LauncherModel* m) { return launcher_model_bios_applies(m) && !m->bios_usable; }

// Answers 1 only when the BIOS is what stands in the way. Missing media, an unaccepted disc, an
// empty path or a running job give 0, so 0 does not mean that play is allowed;
// launcher_model_can_launch decides that.
int launcher_model_bios_blocks_play(const LauncherModel* m)
{
    if (!m || !m->bios_required || m->job_running || !lm_media_sized(m)) return 0;
    if ((is_disc_profile(m) && !disc_accepted(m)) || !m->settings.bios_path[0]) return 0;
    // Blocks even when bios_usable is set, a case launcher_model_can_launch lets through.
    if (m->bios_needs_prepare) return 1;
    return !has(m->bios_name) && !m->bios_usable ? 1 : 0;
}

int launcher_model_setup_needs_bios_regen(const LauncherModel* m) { return m && regen_wanted(m); }

int launcher_model_bios_prepare_available(const LauncherModel* m) { return m && m->setup_offered && m->bios_prepare; }

const char* launcher_model_bios_prepare_title(const LauncherModel* m)
{
    if (!m) return nullptr;
    return has(m->bios_prepare_title) ? m->bios_prepare_title : "Prepare this BIOS";
}

const char* launcher_model_bios_prepare_note(const LauncherModel* m)
{
    if (!m) return nullptr;
    return has(m->bios_prepare_note)
               ? m->bios_prepare_note
               : "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image on this "
                 "machine, once; no disc or rebuild is needed. Or switch back to OpenBIOS to play now.";
}

const char* launcher_model_bios_prepare_button(const LauncherModel* m)
{
    if (!m) return nullptr;
    return has(m->bios_prepare_button) ? m->bios_prepare_button : "Prepare BIOS";
}

// Returns the first obstacle in order. Null means either no obstacle or nothing to regenerate,
// which is why launcher_model_can_start_bios_regen tests regen_wanted as well.
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* m)
{
    if (!m || !regen_wanted(m)) return nullptr;
    if (m->job_running) return "Wait for the current job to finish";
    // The host's own preparation needs no disc, so the media checks below are skipped.
    if (m->bios_prepare) return nullptr;
    if (!m->prepare_generate && !m->prepare_disc) return "Generate is unavailable (project/SDK not found)";
    if (!lm_media_sized(m)) return "Select a disc image first";
    if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count)
        return "Locate every disc of the set first";
    if (is_disc_profile(m) && !disc_accepted(m)) return "Disc image not accepted";
    return nullptr;
}

int launcher_model_can_start_bios_regen(const LauncherModel* m)
{
    return m && regen_wanted(m) && !launcher_model_setup_bios_regen_blocker(m);
}

int launcher_model_setup_media_confirm_only(const LauncherModel* m)
{
    return m && m->setup_offered && !m->setup_required && (m->prepare_generate || m->prepare_disc);
}

int launcher_model_can_finish_setup(const LauncherModel* m)
{
    if (!m || m->job_running || !m->media_loaded || !m->media_path[0]) return 0;
    if (m->bios_required && !m->bios_usable) return 0;
    if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count) return 0;
    if (m->setup_required && !m->sources_generated) return 0;
    // The disc layout matters only with netplay on; without it an accepted disc is enough.
    if (is_disc_profile(m) && (!disc_accepted(m) || (m->netplay_enabled && !m->disc_verdict.layout_ok))) return 0;
    return 1;
}

void launcher_model_finish_setup(LauncherModel* m)
{
    if (!launcher_model_can_finish_setup(m)) return;
    lm_persist_setup_sidecars(m);
    m->setup_wizard_open = 0;
    m->job_status[0] = 0;
    m->job_message[0] = 0;
}

// Stricter than launching for disc profiles, which need a verified disc. Other profiles pass even
// with no media loaded.
int launcher_model_can_open_mods(const LauncherModel* m)
{
    if (!m || m->quit_now || m->job_running) return 0;
    if (is_disc_profile(m))
        return m->media_loaded && m->media_path[0] && m->disc_verdict.verdict == DEDUZO_DISC_VERIFIED;
    return 1;
}

int launcher_model_can_launch(const LauncherModel* m)
{
    if (!m || !lm_media_sized(m) || m->job_running) return 0;
    // An enabled patch with no file chosen blocks the launch.
    if (m->rom_patch_offered && m->settings.rom_patch_enabled && !m->settings.rom_patch_path[0]) return 0;
    if (is_disc_profile(m)) {
        if (!disc_accepted(m)) return 0;
    } else if (launcher_model_rom_has_fingerprint(m) && m->media_verdict != 1) {
        return 0;
    }
    if (m->bios_required && !m->bios_usable) return 0;
    return 1;
}

int launcher_model_netplay_disc_ok(const LauncherModel* m)
{
    if (!m || !m->netplay_enabled) return 0;
    // Profiles without a disc have nothing to compare, so netplay being enabled is enough.
    if (!is_disc_profile(m)) return 1;
    return m->media_loaded && m->disc_verdict.verdict == DEDUZO_DISC_VERIFIED && m->disc_verdict.layout_ok &&
           m->disc_verdict.fingerprint[0];
}
