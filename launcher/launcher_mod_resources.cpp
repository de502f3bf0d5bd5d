// Mod resources: the Files section, one resource's picker and the prompt
// chain for missing required ones.
#include "launcher/launcher_mod_resources.h"

#include <stdio.h>
#include <string.h>

#include "imgui.h"
#include "launcher/launcher_mod_helpers.h"
#include "launcher/launcher_mod_pickers.h"
#include "launcher/launcher_open_folder.h"
#include "launcher/launcher_ui_theme.h"

namespace {

// Shows the files and folders a feature needs, lets the player pick them and gives each path to
// the provider, which accepts or refuses it. The Files section and the prompt chain both go
// through pick_mod_feature_resource, which opens a folder or file picker by the resource's format
// and reports in mod_status. A completion may run after its caller has returned, so it owns copies
// of the ids and label. It keeps the model and provider as plain pointers, which must still be
// valid when the picker answers.
bool is_folder(const DeduzoLauncherCModResource& r)
{
    return strcmp(r.format, "directory") == 0 || strcmp(r.format, "folder") == 0;
}

// Callers use the three callbacks without further checks once this returns true.
bool has_resources(const DeduzoLauncherCModProvider* p)
{
    return p && p->feature_resource_count && p->feature_resource_get && p->feature_resource_set_path;
}

// Returns a pointer into the given path, so it lives only as long as that path. Both slash kinds
// count on every platform: \"mods\\hd/a.zip\" gives \"a.zip\", and a path ending in a slash gives
// an empty name.
const char* base_name(const char* path)
{
    const char* b = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') b = c + 1;
    return b;
}

} // namespace

std::vector<std::string> mod_resource_patterns(const char* list)
{
    std::vector<std::string> out;
    std::string item;
    // The loop has no end condition because the terminator is first treated as a comma, which
    // stores the last item, and only then ends it. \"*.bin,,*.cue\" gives two patterns, a null
    // list gives none, and spaces are kept.
    for (const char* c = list ? list : "";; ++c) {
        if (*c == ',' || !*c) {
            if (!item.empty()) out.push_back(item);
            item.clear();
            if (!*c) break;
        } else {
            item += *c;
        }
    }
    return out;
}

void pick_mod_feature_resource(LauncherModel* m, const char* package_id, const char* feature_id,
                               const DeduzoLauncherCModResource& r, std::function<void(const char*, bool)> done)
{
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_resource_set_path) return;
    // The strings are copied because the caller's resource can be a loop variable that is gone
    // before the player has chosen.
    auto complete = [m, p, pkg = std::string(package_id), feat = std::string(feature_id), id = std::string(r.id),
                     label = std::string(r.label), done](const char* path) {
        bool ok = false;
        // On a cancelled pick the provider is not asked and mod_status is left alone.
        if (path) {
            if (p->feature_resource_set_path(p->context, pkg.c_str(), feat.c_str(), id.c_str(), path)) {
                snprintf(m->mod_status, sizeof m->mod_status, "%s verified. Changes apply on PLAY.", label.c_str());
                ok = true;
            } else {
                mod_note_error(m);
            }
        }
        // Runs in all three outcomes, and its arguments tell them apart: a null path is a cancel,
        // a path with false is a refusal, and a path with true is accepted.
        if (done) done(path, ok);
    };
    if (is_folder(r))
        mod_pick_folder(m, r.label, complete);
    else
        mod_pick_file(m, r.label, mod_resource_patterns(r.file_patterns), r.file_description[0] ? r.file_description : nullptr,
                      complete);
}

void prompt_missing_mod_resources(LauncherModel* m, const std::string& package_id, const std::string& feature_id,
                                  int start)
{
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!has_resources(p)) return;
    const int count = p->feature_resource_count(p->context, package_id.c_str(), feature_id.c_str());
    // A negative start counts as 0. A start at or past the count opens nothing, which is how the
    // chain ends.
    for (int i = start < 0 ? 0 : start; i < count; ++i) {
        DeduzoLauncherCModResource r{};
        if (!p->feature_resource_get(p->context, package_id.c_str(), feature_id.c_str(), i, &r)) continue;
        // A resource that already has a path is passed over even if it is not ready; the chain
        // asks only for what was never selected.
        if (!r.required || r.path[0]) continue;
        const std::string label = r.label;
        // An accepted pick carries on with the next index. With resources 1 and 2 missing, the
        // first call opens the picker for 1, and its success calls again from 2. A refusal stops
        // the chain with the error already noted by the picker, and a cancel stops it with a
        // reminder.
        pick_mod_feature_resource(m, package_id.c_str(), feature_id.c_str(), r,
                                  [m, package_id, feature_id, i, label](const char* path, bool ok) {
                                      if (ok) {
                                          prompt_missing_mod_resources(m, package_id, feature_id, i + 1);
                                      } else if (!path) {
                                          snprintf(m->mod_status, sizeof m->mod_status,
                                                   "%s not selected. Select it under Files before PLAY.",
                                                   label.c_str());
                                      }
                                  });
        // Only one picker is opened per call; the completion continues from here. Going on with
        // the loop would ask for all missing resources at once.
        return;
    }
}

void draw_mod_feature_files(LauncherModel* m, const DeduzoLauncherCModFeature& f, const LauncherTheme& th)
{
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!has_resources(p)) return;
    const int count = p->feature_resource_count(p->context, f.package_id, f.id);
    if (count <= 0) return;
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    ImGui::TextColored(iv(th.accent), "Files");
    for (int i = 0; i < count; ++i) {
        DeduzoLauncherCModResource r{};
        if (!p->feature_resource_get(p->context, f.package_id, f.id, i, &r)) continue;
        // The buttons below have the same captions for each resource, so the resource id keeps
        // their ImGui IDs apart.
        ImGui::PushID(r.id);
        if (r.required)
            ImGui::TextUnformatted(r.label);
        else
            ImGui::Text("%s %s", r.label, "(optional)");
        if (r.description[0]) ImGui::TextWrapped("%s", r.description);
        // The provider's exact description text is what marks a texture pack, so another wording
        // loses the green colour and the pack caption.
        const bool pack = strcmp(r.file_description, "HD texture pack") == 0;
        ImVec4 colour = iv(th.text_dim);
        // The order matters: ready wins, then the two statuses for nothing installed stay dim even
        // on a required resource. After that a required resource, or one with a path that is not
        // ready, shows as danger, and an unselected optional one stays dim.
        if (r.ready)
            colour = pack ? ImVec4(0.25f, 0.8f, 0.35f, 1.0f) : iv(th.link);
        else if (strcmp(r.status, "Not installed") == 0 || strcmp(r.status, "No texture pack installed") == 0)
            colour = iv(th.text_dim);
        else if (r.required || r.path[0])
            colour = iv(th.danger);
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextWrapped("%s", r.status[0] ? r.status : "Not selected");
        ImGui::PopStyleColor();
        if (r.path[0]) {
            ImGui::TextColored(iv(th.text_dim), "%s", base_name(r.path));
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", r.path);
        }
        const bool folder = is_folder(r);
        const char* caption = pack ? "Select Texture Pack Folder"
                              : r.path[0] ? (folder ? "Change folder" : "Change file")
                                          : (folder ? "Select folder" : "Select file");
        // No completion is given, so a pick made here changes this one resource and does not start
        // the prompt chain.
        if (ImGui::Button(caption)) pick_mod_feature_resource(m, f.package_id, f.id, r, nullptr);
        // Only an optional resource can be cleared; a required one can only be changed. Clearing
        // is a set_path call with an empty path, which the provider may refuse as well.
        if (!r.required && r.path[0]) {
            ImGui::SameLine();
            if (ImGui::Button("Clear selection")) {
                if (p->feature_resource_set_path(p->context, f.package_id, f.id, r.id, ""))
                    snprintf(m->mod_status, sizeof m->mod_status, "%s selection cleared. Changes apply on PLAY.",
                             r.label);
                else
                    mod_note_error(m);
            }
        }
        if (folder && r.path[0]) {
            ImGui::SameLine();
            if (ImGui::Button("Open folder")) {
                std::string error;
                if (!launcher_open_folder(r.path, false, error))
                    snprintf(m->mod_status, sizeof m->mod_status, "Could not open folder: %s",
                             error.empty() ? "The system folder opener failed." : error.c_str());
                else
                    snprintf(m->mod_status, sizeof m->mod_status, "%s opened.", r.label);
            }
        }
        ImGui::Spacing();
        ImGui::PopID();
    }
}
