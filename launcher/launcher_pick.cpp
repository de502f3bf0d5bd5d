// File-pick dispatch (see launcher_pick.h).
#include "launcher/launcher_pick.h"

#include <stdio.h>

#include <filesystem>

#include "config/psx_switches.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_file_browser.h"
#include "launcher/launcher_file_picker.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_roster.h"

// Puts each file or folder question to the native dialog first and opens the built-in browser if
// that is unavailable or fails. Builder functions fill a PickRequest with title, patterns and
// starting place, the request functions add a callback that passes a chosen path to the model, and
// ui_pick dispatches it. A native answer reaches the callback before ui_pick returns. The flag
// records a native failure, and nothing here clears it again.
bool g_native_picker_failed = false;

namespace {

// Shared by all native picks. The path given to on_done points into it, so a callback must copy
// what it wants to keep past the next pick.
char g_pick_buf[512];

bool regular_file(const char* path)
{
    if (!path || !*path) return false;
    std::error_code ec;
    // The form with an error code reports failure as false where the other would throw.
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

// The pointer belongs to s and is valid only while s lives unchanged.
const char* or_null(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

std::vector<std::string> pattern_list(const char* const* patterns, int count)
{
    std::vector<std::string> out;
    // Testing patterns in the loop condition makes a null list come out empty; null entries inside
    // a list are dropped.
    for (int i = 0; patterns && i < count; ++i)
        if (patterns[i]) out.emplace_back(patterns[i]);
    return out;
}

// The native layer's answer: 1 chosen, 0 cancelled, anything else failed.
int ask_native(const PickRequest& r)
{
    std::vector<const char*> ptrs;
    // These pointers borrow from the request's strings, so r.patterns must not change before the
    // dialog returns.
    for (const std::string& p : r.patterns) ptrs.push_back(p.c_str());
    const char* const* pats = ptrs.empty() ? nullptr : ptrs.data();
    const int n = int(ptrs.size());
    const char* title = or_null(r.title);
    switch (r.kind) {
    case 0: return launcher_try_pick_file(title, pats, n, or_null(r.label), g_pick_buf, sizeof g_pick_buf);
    case 1: return launcher_try_pick_save_file(title, pats, n, or_null(r.label), g_pick_buf, sizeof g_pick_buf);
    // The starting place is passed on for folders only; the two file dialogs are called without
    // it.
    case 2: return launcher_try_pick_folder_in(title, or_null(r.start), g_pick_buf, sizeof g_pick_buf);
    // An unknown kind counts as a failure and so ends up in the built-in browser.
    default: return -1;
    }
}

} // namespace

void ui_pick(LauncherModel* model, PickRequest request)
{
    if (launcher_native_file_picker_available()) {
        const int got = ask_native(request);
        // Cancelling is an answer too: the callback gets null and no second dialog opens. Any
        // other result falls through to the built-in browser.
        if (got == 1 || got == 0) {
            if (request.on_done) request.on_done(got == 1 ? g_pick_buf : nullptr);
            return;
        }
        g_native_picker_failed = true;
    }
    open_builtin_picker(model, std::move(request));
}

void ui_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns, const char* label,
                  std::function<void(const char*)> on_done)
{
    PickRequest r;
    r.kind = 0;
    r.title = title ? title : "";
    r.patterns = std::move(patterns);
    r.label = label ? label : "";
    r.on_done = std::move(on_done);
    ui_pick(model, std::move(r));
}

void ui_pick_folder(LauncherModel* model, const char* title, std::function<void(const char*)> on_done)
{
    PickRequest r;
    r.kind = 2;
    r.title = title ? title : "";
    r.on_done = std::move(on_done);
    ui_pick(model, std::move(r));
}

PickRequest rom_pick_request(const LauncherModel* model, const char* title, const char* const* patterns, int count,
                             const char* label, bool embedded)
{
    PickRequest r;
    r.kind = 0;
    r.title = title && *title ? title : "Select game file";
    r.patterns = pattern_list(patterns, count);
    r.label = label ? label : "";
    r.embedded = embedded;
    const char* hint = psx_switch_text(PSX_SW_DEDUZO_DISC_HINT);
    // The current media file is preferred as the starting place, then the hint from the switches,
    // each only if it is an existing regular file. Otherwise start stays empty.
    if (model && regular_file(model->media_path))
        r.start = model->media_path;
    else if (regular_file(hint))
        r.start = hint;
    return r;
}

void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int count,
                        const char* label, bool embedded)
{
    PickRequest r = rom_pick_request(model, title ? title : "", patterns, count, label, embedded);
    // The model is captured as a plain pointer, so it must outlive the request. A null path means
    // cancelled and leaves the model as it was.
    r.on_done = [model](const char* path) {
        if (path) launcher_model_set_rom(model, path);
    };
    ui_pick(model, std::move(r));
}

void request_disc_slot_picker(LauncherModel* model, int slot, const char* title, const char* const* patterns,
                              int count, const char* label, bool embedded)
{
    PickRequest r = rom_pick_request(model, title ? title : "", patterns, count, label, embedded);
    r.on_done = [model, slot](const char* path) {
        if (path) launcher_model_set_disc_path(model, slot, path);
    };
    ui_pick(model, std::move(r));
}

PickRequest bios_pick_request(const LauncherModel* model, const char* title, bool embedded)
{
    PickRequest r;
    r.kind = 0;
    r.title = title && *title ? title : "Select BIOS file";
    r.embedded = embedded;
    // The model's label is used only along with its own patterns, so the text can't describe a
    // different filter; the fallback brings its own pair.
    if (model && model->bios_patterns && model->bios_pattern_count > 0) {
        r.patterns = pattern_list(model->bios_patterns, model->bios_pattern_count);
        r.label = model->bios_picker_label ? model->bios_picker_label : "BIOS image";
    } else {
        r.patterns = {"*.bin", "*.rom"};
        r.label = "BIOS image (.bin .rom)";
    }
    if (model && model->settings.bios_path[0]) r.start = model->settings.bios_path;
    return r;
}

void request_bios_picker(LauncherModel* model, const char* title, bool embedded)
{
    PickRequest r = bios_pick_request(model, title, embedded);
    r.on_done = [model](const char* path) {
        if (path) launcher_model_request_bios_path(model, path);
    };
    ui_pick(model, std::move(r));
}

// The model's own patterns win over its profile's, and with neither the filter is empty. The
// result borrows their arrays without copying, and m must not be null.
LauncherMediaFilter launcher_media_filter(const LauncherModel* m)
{
    if (m->media_patterns && m->media_pattern_count > 0)
        return {m->media_patterns, m->media_pattern_count, m->media_picker_label};
    if (m->profile && m->profile->media_patterns && m->profile->media_pattern_count > 0)
        return {m->profile->media_patterns, m->profile->media_pattern_count, m->profile->media_picker_label};
    return {nullptr, 0, nullptr};
}
