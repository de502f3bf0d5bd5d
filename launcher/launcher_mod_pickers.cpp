// The Mods pages' pickers over the launcher's file pickers.
#include "launcher/launcher_mod_pickers.h"

#include "launcher/launcher_file_picker.h"

namespace {
const ModPickRoute* s_route = nullptr;
}

void mod_pick_route(const ModPickRoute* route) { s_route = route; }

void mod_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns, const char* label,
                   std::function<void(const char*)> done)
{
    if (s_route && s_route->file) return s_route->file(s_route->ctx, title, patterns, label, done);
    std::vector<const char*> p;
    for (const std::string& s : patterns) p.push_back(s.c_str());
    char buf[512];
    const int r = launcher_pick_file(title, p.empty() ? nullptr : p.data(), static_cast<int>(p.size()), label, buf,
                                     sizeof buf);
    if (done) done(r == 1 ? buf : nullptr);
}

void mod_pick_folder(LauncherModel* model, const char* title, std::function<void(const char*)> done)
{
    if (s_route && s_route->folder) return s_route->folder(s_route->ctx, title, done);
    char buf[512];
    const int r = launcher_pick_folder(title, buf, sizeof buf);
    if (done) done(r == 1 ? buf : nullptr);
}
