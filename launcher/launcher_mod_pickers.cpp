// The Mods pages' pickers over the launcher's pick dispatch.
#include "launcher/launcher_mod_pickers.h"

#include "launcher/launcher_pick.h"

namespace {
// Sends the Mods pages' file and folder picks to an installed route, or to the launcher's own
// pickers when the route or its matching callback is null.
const ModPickRoute* s_route = nullptr;
}

// Only the pointer is kept, so the route must outlive its use here, until another one or null
// replaces it.
void mod_pick_route(const ModPickRoute* route) { s_route = route; }

void mod_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns, const char* label,
                   std::function<void(const char*)> done)
{
    if (s_route && s_route->file) return s_route->file(s_route->ctx, title, patterns, label, done);
    ui_pick_file(model, title, std::move(patterns), label, std::move(done));
}

void mod_pick_folder(LauncherModel* model, const char* title, std::function<void(const char*)> done)
{
    if (s_route && s_route->folder) return s_route->folder(s_route->ctx, title, done);
    ui_pick_folder(model, title ? title : "", std::move(done));
}
