// The model's BIOS: its verdict from the host's verifier, the choose /
// confirm / revert flow of a new image (a switch that needs a set-up job
// stays tentative until the job ends), and the gates that combine the
// media, disc and BIOS verdicts into may-play, may-finish-setup,
// may-open-mods and netplay-disc answers.
#pragma once
#include "launcher/launcher_model.h"

void launcher_model_refresh_bios_status(LauncherModel* model);
void launcher_model_set_bios_path(LauncherModel* model, const char* path);
void launcher_model_request_bios_path(LauncherModel* model, const char* path);
void launcher_model_bios_confirm_accept(LauncherModel* model);
void launcher_model_bios_confirm_cancel(LauncherModel* model);
void launcher_model_setup_start_bios_regen(LauncherModel* model);
void launcher_model_bios_play_prompt(LauncherModel* model);
void launcher_model_bios_play_cancel(LauncherModel* model);
void launcher_model_bios_play_use_openbios(LauncherModel* model);
void launcher_model_bios_play_generate(LauncherModel* model);
// A tentative switch ends: kept after a job succeeded, undone otherwise.
void lm_bios_keep_tentative(LauncherModel* model);
void lm_bios_undo_tentative(LauncherModel* model);

int launcher_model_bios_applies(const LauncherModel* model);
int launcher_model_bios_missing(const LauncherModel* model);
int launcher_model_bios_blocks_play(const LauncherModel* model);
int launcher_model_setup_needs_bios_regen(const LauncherModel* model);
int launcher_model_bios_prepare_available(const LauncherModel* model);
const char* launcher_model_bios_prepare_title(const LauncherModel* model);
const char* launcher_model_bios_prepare_note(const LauncherModel* model);
const char* launcher_model_bios_prepare_button(const LauncherModel* model);
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* model);
int launcher_model_can_start_bios_regen(const LauncherModel* model);
int launcher_model_setup_media_confirm_only(const LauncherModel* model);
int launcher_model_can_finish_setup(const LauncherModel* model);
void launcher_model_finish_setup(LauncherModel* model);
int launcher_model_can_open_mods(const LauncherModel* model);
int launcher_model_can_launch(const LauncherModel* model);
int launcher_model_netplay_disc_ok(const LauncherModel* model);
