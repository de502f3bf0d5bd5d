// Media feature operations of the cartridge profiles over the model.
#include "launcher/launcher_model_media.h"

#include <stdio.h>

#include "launcher/launcher_media.h"
#include "launcher/msu1_copy.h"
#include "launcher/password_store.h"
#include "launcher/rom_patch_cache.h"
#include "launcher/sram_backup.h"

namespace {

// Connects the model's password, battery save, ROM patch and MSU-1 fields to the helpers that do
// the file work. Password calls gather their paths here, and a successful commit reloads the shown
// text from the store. Edits to the patch row discard the prepared result, which
// launcher_model_prepare_rom_patch builds again before the game starts. The MSU-1 offer is closed
// either by skipping it or by making the copy and selecting that as the ROM.
PasswordStorePaths password_paths(const LauncherModel* m)
{
    return {m->password_save_path, m->password_save_size, m->password_offset, m->password_text_path};
}

bool has(const char* s) { return s && *s; }

// The size comes from the array type, so a plain pointer does not compile here. Longer text is cut
// to N - 1 characters, and null empties the field.
template <size_t N>
void set_text(char (&field)[N], const char* text)
{
    snprintf(field, N, "%s", text ? text : "");
}

// Path and SHA-1 are dropped together, so neither can describe a patch that is no longer selected.
void forget_prepared(LauncherModel* m)
{
    m->rom_patch_prepared_path[0] = 0;
    m->rom_patch_prepared_sha1[0] = 0;
}

}  // namespace

void launcher_model_password_reload(LauncherModel* model)
{
    if (!model) return;
    const PasswordStorePaths paths = password_paths(model);
    password_store_reload(&paths, model->password_text, sizeof model->password_text);
}

void launcher_model_password_commit(LauncherModel* model, const char* text)
{
    if (!model) return;
    const PasswordStorePaths paths = password_paths(model);
    // Reloads only after a successful commit, so a refused password leaves the shown text as it
    // was.
    if (password_store_commit(&paths, text)) launcher_model_password_reload(model);
}

void launcher_model_import_sram(LauncherModel* model, const char* path)
{
    if (model && has(model->sram_path) && has(path)) launcher_sram_import(model->sram_path, path);
}

void launcher_model_clear_sram(LauncherModel* model)
{
    if (model && has(model->sram_path)) launcher_sram_clear(model->sram_path);
}

void launcher_model_set_rom_patch(LauncherModel* model, const char* path)
{
    if (!model || !model->rom_patch_offered) return;
    set_text(model->settings.rom_patch_path, path);
    // Tests the stored field rather than the argument, so a null or empty path switches the patch
    // off.
    model->settings.rom_patch_enabled = model->settings.rom_patch_path[0] ? 1 : 0;
    forget_prepared(model);
    model->rom_patch_status[0] = 0;
}

// Works even when the patch row is not offered, and also forgets the recorded source and
// checksums.
void launcher_model_clear_rom_patch(LauncherModel* model)
{
    if (!model) return;
    DeduzoLauncherCSettings& s = model->settings;
    s.rom_patch_enabled = 0;
    s.rom_patch_path[0] = s.rom_patch_source[0] = s.rom_patch_sha1[0] = s.rom_patch_crc32[0] = 0;
    forget_prepared(model);
    model->rom_patch_status[0] = 0;
}

void launcher_model_toggle_rom_patch(LauncherModel* model)
{
    if (!model || !model->rom_patch_offered) return;
    if (model->settings.rom_patch_path[0]) {
        model->settings.rom_patch_enabled = model->settings.rom_patch_enabled ? 0 : 1;
        // The prepared copy is dropped on either change, so switching back on requires a new
        // preparation.
        forget_prepared(model);
    } else {
        // Without a path the patch cannot be switched on; the row shows the reason instead.
        model->settings.rom_patch_enabled = 0;
        set_text(model->rom_patch_status, "Select a patch file first.");
    }
}

void launcher_model_skip_msu1_patch(LauncherModel* model)
{
    if (!model || !model->msu1_patch_available) return;
    // With the offer withdrawn, a later apply call returns at its first check.
    model->msu1_patch_available = 0;
    model->msu1_patch_done = 1;
}

void launcher_model_apply_msu1_patch(LauncherModel* model)
{
    if (!model || !model->msu1_patch_available || !model->media_loaded || !has(model->msu1_patch_path)) return;
    char copy[512];
    // the copy's own messages go to the error stream; the offer stays open
    // when it fails
    if (!launcher_msu1_copy(model->media_path, model->msu1_patch_path, copy, sizeof copy)) return;
    model->msu1_patch_done = 1;
    launcher_model_set_rom(model, copy);
}

int launcher_model_prepare_rom_patch(LauncherModel* model)
{
    if (!model) return 0;
    DeduzoLauncherCSettings& s = model->settings;
    // With no patch in use, the plain ROM is recorded as the source, old checksums are cleared and
    // the launch may go on.
    if (!model->rom_patch_offered || !s.rom_patch_enabled) {
        forget_prepared(model);
        set_text(s.rom_patch_source, model->media_path);
        s.rom_patch_sha1[0] = s.rom_patch_crc32[0] = 0;
        return 1;
    }
    const RomPatchRequest request = {model->media_path, model->media_sha1, launcher_model_rom_verified(model),
                                     s.rom_patch_path, model->rom_patch_cache_dir, model->rom_patch_expected_sha1};
    RomPatchPrepared prepared = {};
    // Path and checksums are copied only after success; a failure passes on just the status text.
    if (!rom_patch_prepare(&request, &prepared)) {
        set_text(model->rom_patch_status, prepared.status);
        return 0;
    }
    set_text(model->rom_patch_prepared_path, prepared.path);
    set_text(model->rom_patch_prepared_sha1, prepared.sha1);
    set_text(s.rom_patch_sha1, prepared.sha1);
    set_text(s.rom_patch_crc32, prepared.crc32);
    // The source is the unpatched ROM, while the prepared path names the patched copy.
    set_text(s.rom_patch_source, model->media_path);
    set_text(model->rom_patch_status, prepared.status);
    return 1;
}
