// Every path the launcher asks the player for goes through one request:
// the desktop's dialog answers it at once when it can run, else the
// built-in browser answers on a later frame. Either way the answer only
// reaches the asker through the request's callback (null: cancelled), so
// no asker waits or reads a result.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "launcher/launcher_model.h"

struct PickRequest {
    int32_t kind = 0; // 0 open a file, 1 a file name to save to, 2 a folder
    std::string title; // empty: the kind's default
    std::vector<std::string> patterns; // "*.cue"; empty: any file
    std::string label; // the filter's description
    std::string start; // a folder or file to start from
    bool embedded = false; // the browser draws inside the setup wizard
    std::function<void(const char* path)> on_done;
};

// Set once a desktop dialog reported that it could not run; never cleared.
extern bool g_native_picker_failed;

void ui_pick(LauncherModel* model, PickRequest request);
void ui_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns, const char* label,
                  std::function<void(const char*)> on_done);
void ui_pick_folder(LauncherModel* model, const char* title, std::function<void(const char*)> on_done);

// The game-media open request without a callback; it starts at the
// model's media file, else at DEDUZO_DISC_HINT's file.
PickRequest rom_pick_request(const LauncherModel* model, const char* title, const char* const* patterns, int count,
                             const char* label, bool embedded);
void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int count,
                        const char* label, bool embedded);
void request_disc_slot_picker(LauncherModel* model, int slot, const char* title, const char* const* patterns,
                              int count, const char* label, bool embedded);
PickRequest bios_pick_request(const LauncherModel* model, const char* title, bool embedded);
void request_bios_picker(LauncherModel* model, const char* title, bool embedded);

// The media patterns a page offers: the host's when it gives any, else
// the profile's, else none.
struct LauncherMediaFilter {
    const char* const* patterns;
    int count;
    const char* label;
};
LauncherMediaFilter launcher_media_filter(const LauncherModel* model);
