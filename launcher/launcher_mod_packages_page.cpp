// The packages page of the Mods view.
#include "launcher/launcher_mod_packages_page.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "imgui.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_mod_helpers.h"
#include "launcher/launcher_mod_pickers.h"
#include "launcher/launcher_mod_visibility.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_values.h"

namespace {




// Draws the list of installed packages beside a detail pane and passes the player's changes
// straight to the provider's callbacks. Each frame draw_mod_packages reads the rows again and
// repairs the selection, then detail fetches the selected package and package_option draws its
// option controls. The selection is a row index in mods_selected_package, not a package id, and
// the list, the pane and mod_remove_package share it. A callback that is absent or returns zero on
// a change ends in mod_note_error, and mod_status is drawn beside the search box.
void package_option(LauncherModel* m, const DeduzoLauncherCModPackage& pkg, const DeduzoLauncherCModOption& o)
{
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    ImGui::PushID(o.id);
    // The control edits this copy, cut at 127 characters, and the provider hears of it only when
    // the control reports a change. The copy ends with the call, so the next frame starts again
    // from what option_get returns.
    char value[128];
    snprintf(value, sizeof value, "%s", o.value);
    std::vector<DeduzoLauncherCModChoice> choices;
    // Choices are read only for kind 1. One that choice_get fails to return is left out, so a
    // position in the vector can be lower than the provider's index.
    for (int j = 0; o.kind == 1 && p->choice_get && j < o.choice_count; ++j) {
        DeduzoLauncherCModChoice c{};
        if (p->choice_get(p->context, pkg.id, o.id, j, &c)) choices.push_back(c);
    }
    const bool changed = draw_mod_option_control(o, value, choices);
    mod_option_tooltip(o);
    if (changed) {
        if (!p->set_option || !p->set_option(p->context, pkg.id, o.id, value)) mod_note_error(m);
        // Runs after a refusal too, not only after an accepted change.
        mod_refresh_bios(m);
    }
    ImGui::PopID();
}

// Relies on draw_mod_packages having checked the provider and package_get. With features set, the
// pane keeps the version pick and removal but leaves out the Enabled switch and the options.
void detail(LauncherModel* m, const LauncherTheme& th, bool features)
{
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    DeduzoLauncherCModPackage pkg{};
    // The index can point at no row, for example 0 in an empty list, so a failed package_get is
    // the normal empty state and gives a hint, not an error.
    if (!p->package_get(p->context, m->mods_selected_package, &pkg) || !launcher_mod_package_listed(p, pkg.id)) {
        ImGui::TextColored(iv(th.text_dim), "%s", launcher_i18n_text("Install or select a package to configure it."));
        return;
    }
    ImGui::TextColored(iv(th.link), "%s", pkg.name);
    ImGui::SameLine();
    ImGui::TextColored(iv(th.text_dim), "%s", pkg.version);
    if (pkg.author[0]) draw_linkified_mod_author(pkg.author, pkg.links, pkg.link_count, th);
    if (pkg.description[0]) ImGui::TextWrapped("%s", pkg.description);
    if (pkg.source_url[0]) {
        ImGui::TextColored(iv(th.text_dim), "Source: ");
        ImGui::SameLine();
        mod_url_link(pkg.source_name[0] ? pkg.source_name : "Project page", pkg.source_url, th);
    }
    if (pkg.license[0]) ImGui::TextColored(iv(th.text_dim), "License: %s", pkg.license);
    ImGui::Spacing();
    if (!features) {
        bool on = pkg.enabled != 0;
        // The checkbox flips the local flag, so enable receives the state the player wants, not
        // the one the package had.
        if (ImGui::Checkbox("Enabled", &on)) {
            if (!p->enable || !p->enable(p->context, pkg.id, on ? 1 : 0)) mod_note_error(m);
            mod_refresh_bios(m);
        }
    }
    // One installed version leaves nothing to switch to, so the combo needs at least two as well
    // as all three callbacks.
    if (p->version_count && p->version_get && p->select && p->version_count(p->context, pkg.id) > 1) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(170);
        if (ImGui::BeginCombo("##mod_version", pkg.version)) {
            const int n = p->version_count(p->context, pkg.id);
            for (int i = 0; i < n; ++i) {
                DeduzoLauncherCModVersion v{};
                // Skipping a failed row before PushID keeps the pushes and pops balanced.
                if (!p->version_get(p->context, pkg.id, i, &v)) continue;
                ImGui::PushID(i);
                // The short circuit calls select only in the frame of the click, and the error is
                // noted only when that call returns zero.
                if (ImGui::Selectable(v.version, v.selected != 0) && !p->select(p->context, pkg.id, v.version))
                    mod_note_error(m);
                if (v.selected) ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Select an installed version (rollback)");
    }
    if (pkg.removable) {
        ImGui::SameLine();
        // The button only opens the question; the modal below does the removal. Both must use the
        // same title at the same ID level, since ImGui finds the popup by that ID.
        if (ImGui::Button("Remove")) ImGui::OpenPopup("Remove mod package?");
    }
    if (ImGui::BeginPopupModal("Remove mod package?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextWrapped("Remove %s %s from this installation?", pkg.name, pkg.version);
        if (ImGui::Button("Cancel", ImVec2(110, 0))) ImGui::CloseCurrentPopup();
        ImGui::SameLine();
        if (ImGui::Button("Remove", ImVec2(110, 0))) {
            // pkg is not fetched again after this, so whatever is drawn later in this frame still
            // uses the removed package's row.
            mod_remove_package(m, pkg.id, pkg.version);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    ImGui::Separator();
    if (features) return;
    // A heading is drawn when the group differs from that of the last option shown, so the
    // provider has to list a group's options together: groups A, B, A would give three headings.
    std::string group;
    for (uint32_t i = 0; i < pkg.option_count; ++i) {
        DeduzoLauncherCModOption o{};
        if (!p->option_get || !p->option_get(p->context, pkg.id, static_cast<int>(i), &o)) continue;
        if (m->mods_search[0]) {
            // The option borrows the package matcher: a copy of the package takes the option's
            // label as name, and its description and group as description. The id and author stay
            // the package's own and so take part in the match.
            DeduzoLauncherCModPackage probe = pkg;
            snprintf(probe.name, sizeof probe.name, "%s", o.label);
            launcher_values::copy_cut(probe.description, sizeof probe.description,
                                      (std::string(o.description) + " " + o.group).c_str());
            if (!mod_text_matches(m->mods_search, probe)) continue;
        }
        if (group != o.group) {
            group = o.group;
            ImGui::Spacing();
            ImGui::TextColored(iv(th.accent), "%s", o.group[0] ? o.group : "General");
            ImGui::Separator();
        }
        package_option(m, pkg, o);
    }
}

} // namespace

// The fields are joined into one text so that a single search covers them all; the spaces keep the
// end of one field from running into the start of the next.
bool mod_text_matches(const char* query, const DeduzoLauncherCModPackage& pkg)
{
    return mod_text_contains(std::string(pkg.name) + " " + pkg.id + " " + pkg.author + " " + pkg.description, query);
}

void mod_remove_package(LauncherModel* m, const char* package_id, const char* version)
{
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->remove || !p->remove(p->context, package_id, version)) return mod_note_error(m);
    // Index 2 becomes 1 and 0 stays 0, so the index never turns negative here. If the new row is
    // not a listed one, the next draw_mod_packages moves the selection to the first that is.
    if (m->mods_selected_package > 0) --m->mods_selected_package;
}

void draw_mod_packages(LauncherModel* m, const LauncherTheme& th)
{
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->package_count || !p->package_get) return;
    const bool features = mod_provider_by_feature(p);
    // A null or empty extension falls back to the default. The same text labels the button and
    // forms the file pattern, so \".vudivo\" gives \"*.vudivo\".
    const char* ext = p->package_extension && *p->package_extension ? p->package_extension : ".vudivo";
    char caption[96];
    snprintf(caption, sizeof caption, "%s %s", launcher_i18n_text("Install"), ext);
    if (ImGui::Button(caption)) {
        char pattern[64];
        snprintf(pattern, sizeof pattern, "*%s", ext);
        const char* type = p->package_type_label && *p->package_type_label ? p->package_type_label
                                                                            : "Kelvanite mod package (.vudivo)";
        // The pattern is copied into a string and the completion captures only the model, so the
        // local buffers may be gone when the picker answers. mod_install_picked also gets the null
        // path of a cancelled pick.
        mod_pick_file(m, "Install Mod Package", {pattern}, type, [m](const char* path) { mod_install_picked(m, path); });
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(300);
    ImGui::InputTextWithHint("##mod_search", launcher_i18n_text("Search mods and options..."), m->mods_search,
                             sizeof m->mods_search);
    if (m->mod_status[0]) {
        ImGui::SameLine();
        ImGui::TextColored(iv(th.danger), "%s", m->mod_status);
    }
    ImGui::Spacing();
    ImGui::BeginChild("##mod_list", ImVec2(300, 0), true);
    const int n = p->package_count(p->context);
    int first = -1, shown = 0;
    bool selected_listed = false;
    for (int j = 0; j < n; ++j) {
        DeduzoLauncherCModPackage pkg{};
        if (!p->package_get(p->context, j, &pkg) || !launcher_mod_package_listed(p, pkg.id)) continue;
        if (j == m->mods_selected_package) selected_listed = true;
        // The first row and the selected row are noted before the search filter, so a query that
        // hides the selected package changes neither the selection nor the detail pane.
        if (first < 0) first = j;
        if (!mod_text_matches(m->mods_search, pkg)) continue;
        ++shown;
        // Packages can share name and version, so the row index keeps their ImGui IDs apart.
        ImGui::PushID(j);
        char text[256];
        if (features)
            snprintf(text, sizeof text, "%s\n%s", pkg.name, pkg.version);
        else
            snprintf(text, sizeof text, "%s\n%s  %s", pkg.name, pkg.version, pkg.enabled ? "[enabled]" : "[disabled]");
        if (ImGui::Selectable(text, j == m->mods_selected_package, 0, ImVec2(0, 52))) m->mods_selected_package = j;
        if (pkg.reserved[0]) ImGui::TextColored(iv(th.danger), "%s", pkg.reserved);
        ImGui::PopID();
    }
    if (!shown) ImGui::TextColored(iv(th.text_dim), "%s", launcher_i18n_text("No matching packages."));
    // Must come before detail, so the pane shows the repaired selection in the same frame. With
    // rows 2 and 5 listed and 4 selected, the selection becomes 2; with no row listed it stays and
    // detail shows its hint.
    if (first >= 0 && !selected_listed) m->mods_selected_package = first;
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("##mod_detail", ImVec2(0, 0), true);
    detail(m, th, features);
    ImGui::EndChild();
}
