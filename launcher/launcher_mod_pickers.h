// The pickers the Mods pages open: a file of given patterns or a folder,
// answered through a completion (null path: cancelled).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "launcher/launcher_model.h"

// Where picks go instead of the desktop's dialogs (tests); null: back.
struct ModPickRoute {
    void (*file)(void* ctx, const char* title, const std::vector<std::string>& patterns, const char* label,
                 const std::function<void(const char*)>& done);
    void (*folder)(void* ctx, const char* title, const std::function<void(const char*)>& done);
    void* ctx;
};
void mod_pick_route(const ModPickRoute* route);

void mod_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns, const char* label,
                   std::function<void(const char*)> done);
void mod_pick_folder(LauncherModel* model, const char* title, std::function<void(const char*)> done);
