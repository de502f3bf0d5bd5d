// The features page of the Mods view.
#include "launcher/launcher_mod_features_page.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "imgui.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_mod_pickers.h"
#include "launcher/launcher_mod_resources.h"
#include "launcher/launcher_mod_visibility.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_ui_theme.h"

namespace {

// Explains channel 1 in the list badge's tooltip and in the detail pane. Channel 2 takes the
// developer text below, and other channel values show neither.
constexpr const char* kExperimental =
    "Works, but has not been validated on this game. Expect rough edges, and turn it off if something looks wrong.";
constexpr const char* kDeveloper =
    "A work-in-progress instrument rather than a player feature. Released builds do not include it -- you are "
    "seeing it because this is a local build.";




const char* tr(const char* s) { return launcher_i18n_text(s); }

// Callers ask only for channels 1 and 2, so everything other than 1 can share the link colour.
ImVec4 channel_colour(const DeduzoLauncherCModFeature& f, const LauncherTheme& th)
{
    return f.channel == 1 ? iv(th.danger) : iv(th.link);
}

// Falls back to the package id when the provider gives no display name, so a row and the detail
// pane still say where a feature comes from.
const char* package_label(const DeduzoLauncherCModFeature& f) { return f.package_name[0] ? f.package_name : f.package_id; }

// Drawn before the list is built, so a letter typed into the search box already filters the list
// in the same frame.
void toolbar(LauncherModel* m, const LauncherTheme& th)
{
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    // A provider may leave the extension or the type label null or empty; each then gets its own
    // default. The extension feeds both the button caption and the file pattern, so ".abc" gives
    // "Install .abc" and "*.abc".
    const char* ext = p->package_extension && *p->package_extension ? p->package_extension : ".vudivo";
    const char* type = p->package_type_label && *p->package_type_label ? p->package_type_label
                                                                        : "Kelvanite mod package (.vudivo)";
    char caption[96];
    snprintf(caption, sizeof caption, "Install %s", ext);
    if (ImGui::Button(caption)) {
        char pattern[64];
        snprintf(pattern, sizeof pattern, "*%s", ext);
        // The completion holds the model pointer, so the model has to outlive the picker. The
        // chosen path goes to mod_install_picked, which ignores a null one.
        mod_pick_file(m, "Install Mod Package", {pattern}, type, [m](const char* path) { mod_install_picked(m, path); });
    }
    ImGui::SameLine();
    if (ImGui::Button(tr("Disable all"))) mod_disable_all_features(m);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Disable every installed mod feature");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(300);
    ImGui::InputTextWithHint("##mod_search", tr("Search features, groups, packages..."), m->mods_search,
                             sizeof m->mods_search);
    if (m->mod_status[0]) {
        ImGui::PushStyleColor(ImGuiCol_Text, iv(th.danger));
        ImGui::TextWrapped("%s", m->mod_status);
        ImGui::PopStyleColor();
    }
    ImGui::Spacing();
}

// Draws one feature as a checkbox, its badges and a two-line selectable. The item is a copy taken
// when the list was built, so a switch made here shows once a later frame reads the provider
// again.
void list_row(LauncherModel* m, const ModFeatureListItem& item, const LauncherTheme& th)
{
    const DeduzoLauncherCModFeature& f = item.feature;
    // Both ids are pushed because every row reuses the "##enabled" label, and a feature id alone
    // could occur in two packages. The two PopID calls at the end must stay matched with these.
    ImGui::PushID(f.package_id);
    ImGui::PushID(f.id);
    // ImGui flips only this local value. The provider keeps the real state, so after a refused
    // change the box goes back to what the provider reports.
    bool on = f.enabled != 0;
    if (ImGui::Checkbox("##enabled", &on)) change_mod_feature(m, f, on);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s %s\n%s%s%s", f.enabled ? "Disable" : "Enable", f.name, f.description,
                          f.blocked_note[0] ? "\n" : "", f.blocked_note);
    // The flag and the note text are separate: the mark depends on the flag alone, and its tooltip
    // also needs a text.
    if (f.has_blocked_note) {
        ImGui::SameLine();
        ImGui::TextColored(iv(th.danger), "!");
        if (ImGui::IsItemHovered() && f.blocked_note[0]) ImGui::SetTooltip("%s", f.blocked_note);
    }
    if (f.channel == 1 || f.channel == 2) {
        ImGui::SameLine();
        ImGui::TextColored(channel_colour(f, th), "%s", f.channel == 1 ? "EXP" : "DEV");
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s\n%s", f.channel == 1 ? "EXPERIMENTAL" : "DEVELOPER",
                              f.channel == 1 ? kExperimental : kDeveloper);
    }
    ImGui::SameLine();
    char text[400];
    snprintf(text, sizeof text, "%s\n%s%s%s", f.name, package_label(f), f.package_version[0] ? "  " : "",
             f.package_version);
    // Stores the provider's index, not the row's position in the sorted list, because detail()
    // passes it straight to feature_get.
    if (ImGui::Selectable(text, item.index == m->mods_selected_feature, 0, ImVec2(0, 44)))
        m->mods_selected_feature = item.index;
    ImGui::PopID();
    ImGui::PopID();
}

// Draws the selected feature from a fresh provider record. It relies on mod_feature_list having
// clamped and repaired the selection earlier in the frame; listed is the count before the search,
// so a search without hits does not empty this pane.
void detail(LauncherModel* m, const LauncherTheme& th, int listed)
{
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    DeduzoLauncherCModFeature f{};
    // The count is tested first, so with nothing listed the provider is not asked for an index at
    // all. A failed read or an unlisted feature ends in the same hint.
    if (listed < 1 || !p->feature_get(p->context, m->mods_selected_feature, &f) ||
        !launcher_mod_feature_listed(p, &f)) {
        ImGui::TextColored(iv(th.text_dim), "%s", tr("Install or select a feature to configure it."));
        return;
    }
    ImGui::TextColored(iv(th.link), "%s", f.name);
    // Needs both the launcher's quick-controls setting and the provider's optional setter. Only a
    // refusal is handled here, since the next read of the record brings the stored state.
    if (m->quick_controls && p->feature_set_quick) {
        bool quick = f.quick_visible != 0;
        if (ImGui::Checkbox(tr("Show in Quick Mods"), &quick) &&
            !p->feature_set_quick(p->context, f.package_id, f.id, quick ? 1 : 0))
            mod_note_error(m);
    }
    if (f.channel == 1 || f.channel == 2) {
        ImGui::SameLine();
        ImGui::TextColored(channel_colour(f, th), "%s", f.channel == 1 ? "EXPERIMENTAL" : "DEVELOPER");
    }
    if (f.group[0]) {
        ImGui::SameLine();
        ImGui::TextColored(iv(th.text_dim), "%s", f.group);
    }
    ImGui::TextColored(iv(th.text_dim), "%s %s%s%s", tr("From"), package_label(f), f.package_version[0] ? " " : "",
                       f.package_version);
    if (f.author[0]) draw_linkified_mod_author(f.author, f.links, f.link_count, th);
    if (f.source_url[0]) {
        ImGui::TextColored(iv(th.text_dim), "Source: ");
        ImGui::SameLine();
        mod_url_link(f.source_name[0] ? f.source_name : "Project page", f.source_url, th);
    }
    if (f.channel == 1 || f.channel == 2) {
        ImGui::PushStyleColor(ImGuiCol_Text, channel_colour(f, th));
        ImGui::TextWrapped("%s", f.channel == 1 ? kExperimental : kDeveloper);
        ImGui::PopStyleColor();
        ImGui::Spacing();
    }
    if (f.description[0]) {
        ImGui::TextWrapped("%s", f.description);
        ImGui::Spacing();
    }
    // the record's reserved word marks a feature that adds 3D camera input
    if (f.reserved) {
        ImGui::Separator();
        ImGui::Spacing();
        ImGui::TextColored(iv(th.accent), "%s", tr("3D camera controls"));
        ImGui::TextWrapped("%s", tr(f.enabled ? "This mod adds live camera input. Review the current right-stick and "
                                                "keyboard bindings before playing."
                                              : "Enable this feature to expose its camera bindings on the Controller "
                                                "page."));
        // The enabled test comes first, so the button is not even drawn while the feature is off.
        if (f.enabled && ImGui::Button(tr("Review Camera Bindings"))) launcher_model_open_config(m, 0);
        ImGui::Spacing();
    }
    draw_mod_feature_files(m, f, th);
    if (f.blocked_note[0]) {
        ImGui::Spacing();
        ImGui::PushStyleColor(ImGuiCol_Text, f.has_blocked_note ? iv(th.danger) : iv(th.text_dim));
        ImGui::TextWrapped("%s", f.blocked_note);
        ImGui::PopStyleColor();
    }
    // Diagnostics are optional: unless the provider has both functions the count is 0 and the
    // section is left out.
    const int diags = p->diagnostic_count && p->diagnostic_get ? p->diagnostic_count(p->context, f.package_id, f.id) : 0;
    if (diags > 0) {
        ImGui::Spacing();
        ImGui::TextColored(iv(th.accent), "%s", tr("Validation"));
        ImGui::Separator();
        for (int i = 0; i < diags; ++i) {
            DeduzoLauncherCModDiagnostic d{};
            // An entry that cannot be read is skipped and the remaining ones are still shown.
            if (!p->diagnostic_get(p->context, f.package_id, f.id, i, &d)) continue;
            ImGui::PushID(i);
            ImGui::PushStyleColor(ImGuiCol_Text, d.severity == 2 ? iv(th.danger) : iv(th.text_dim));
            ImGui::TextWrapped("%s", d.text[0] ? d.text : d.title);
            ImGui::PopStyleColor();
            if (d.other_feature[0])
                ImGui::TextColored(iv(th.text_dim), "Also involved: %s%s%s", d.other_package,
                                   d.other_package[0] ? " / " : "", d.other_feature);
            ImGui::PopID();
        }
    }
    if (f.option_count > 0) {
        ImGui::Spacing();
        ImGui::Separator();
        // Remembers the last group heading drawn. Options keep the provider's order and are not
        // sorted, so groups A, A, B, A give three headings, A twice.
        std::string group;
        for (uint32_t i = 0; i < f.option_count; ++i) {
            DeduzoLauncherCModOption o{};
            if (!p->feature_option_get(p->context, f.package_id, f.id, static_cast<int>(i), &o)) continue;
            if (group != o.group) {
                group = o.group;
                ImGui::Spacing();
                ImGui::TextColored(iv(th.accent), "%s", o.group[0] ? o.group : tr("Configuration"));
                ImGui::Separator();
            }
            draw_mod_feature_option(m, f, o);
        }
    }
}

} // namespace

// Joins the searchable fields into one text and looks for the query as a single substring; several
// words must therefore appear together and in that order. The spaces keep the end of one field
// from merging with the start of the next.
int mod_feature_matches(const char* search, const DeduzoLauncherCModFeature& f)
{
    std::string hay = std::string(f.name) + " " + f.id + " " + f.group + " " + f.author + " " + f.description + " " +
                      f.package_name + " " + f.package_id + " " + f.blocked_note;
    // The channel words are added in translated form, so the player finds them by the words of the
    // interface language.
    if (f.channel == 1) hay += std::string(" ") + tr("EXPERIMENTAL");
    if (f.channel == 2) hay += std::string(" ") + tr("DEVELOPER");
    return mod_text_contains(hay, search);
}

// Cuts the list wherever the group changes, so the input must already be sorted by group;
// otherwise one group would yield several headers with the same scope. Groups "", "", "Video" give
// the runs [0,2) and [2,3), the first headed "General".
std::vector<ModFeatureGroupRun> mod_feature_group_runs(const std::vector<ModFeatureListItem>& items)
{
    std::vector<ModFeatureGroupRun> runs;
    for (size_t i = 0; i < items.size();) {
        const char* group = items[i].feature.group;
        size_t end = i;
        while (end < items.size() && strcmp(items[end].feature.group, group) == 0) ++end;
        // The scope is the header's ImGui id. Ungrouped features get the fixed "##general", which
        // stays the same in every language and differs from a real group called "General".
        runs.push_back({group[0] ? group : tr("General"), group[0] ? group : "##general", i, end});
        i = end;
    }
    return runs;
}

// Reads all features afresh on each call, and besides returning the list it may change the model's
// selection. Provider indices travel with the items, since sorting and filtering break the link
// between position and index.
std::vector<ModFeatureListItem> mod_feature_list(LauncherModel* m, int* listed_out, int* first_out)
{
    std::vector<ModFeatureListItem> items;
    int listed = 0, first = -1;
    bool selected_listed = false;
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    const int n = mod_provider_by_feature(p) ? p->feature_count(p->context) : 0;
    if (n < 1) {
        if (m) m->mods_selected_feature = 0;
    } else {
        // The feature count can shrink between calls: with 5 features left, a stored selection of
        // 7 becomes 4.
        if (m->mods_selected_feature > n - 1) m->mods_selected_feature = n - 1;
        for (int i = 0; i < n; ++i) {
            ModFeatureListItem it{};
            it.index = i;
            if (!p->feature_get(p->context, i, &it.feature) || !launcher_mod_feature_listed(p, &it.feature)) continue;
            ++listed;
            if (first < 0) first = i;
            // Noted before the search filter, so a selection that the search merely hides is kept
            // and its detail pane stays open.
            if (i == m->mods_selected_feature) selected_listed = true;
            if (mod_feature_matches(m->mods_search, it.feature)) items.push_back(it);
        }
        std::stable_sort(items.begin(), items.end(), mod_feature_less);
        // Only an unlisted selection is moved: to the top row of the sorted list, or to the first
        // listed feature when the search leaves no rows.
        if (listed > 0 && !selected_listed) m->mods_selected_feature = items.empty() ? first : items.front().index;
    }
    if (listed_out) *listed_out = listed;
    if (first_out) *first_out = first;
    return items;
}

// Works in two passes: it copies all records first and then switches features off, so a failed
// read stops it before anything has changed.
void mod_disable_all_features(LauncherModel* m)
{
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->feature_get || !p->feature_enable) return;
    const int c = p->feature_count(p->context);
    std::vector<DeduzoLauncherCModFeature> snap;
    for (int i = 0; i < c; ++i) {
        DeduzoLauncherCModFeature f{};
        if (!p->feature_get(p->context, i, &f)) return mod_note_error(m);
        snap.push_back(f);
    }
    // Holds pointers into snap, which must not grow any more from here on.
    std::vector<const DeduzoLauncherCModFeature*> done;
    for (const DeduzoLauncherCModFeature& f : snap) {
        if (launcher_mod_feature_concealed(p, &f) || !f.enabled) continue;
        if (!p->feature_enable(p->context, f.package_id, f.id, 0)) {
            // The error text is copied before the rollback, because the provider calls made there
            // could replace it.
            const char* e = p->error ? p->error(p->context) : nullptr;
            char text[256];
            snprintf(text, sizeof text, "%s", e ? e : "");
            // Goes back newest first: if A and B are off and C refuses, B is switched on again and
            // then A.
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                p->feature_enable(p->context, (*it)->package_id, (*it)->id, 1);
            if (text[0])
                snprintf(m->mod_status, sizeof m->mod_status, "%s", text);
            else
                mod_note_error(m);
            return;
        }
        done.push_back(&f);
    }
    mod_refresh_bios(m);
    snprintf(m->mod_status, sizeof m->mod_status, "All mod features disabled. Changes apply on PLAY.");
}

// The checks run from left to right, and the provider is called only when all of them pass. A
// failed check and a refusal by the provider both end in mod_note_error.
void change_mod_feature(LauncherModel* m, const DeduzoLauncherCModFeature& f, bool enable)
{
    if (!m) return;
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    if (!p || !p->feature_enable || !launcher_model_can_open_mods(m) || !launcher_mod_feature_listed(p, &f) ||
        !p->feature_enable(p->context, f.package_id, f.id, enable ? 1 : 0)) {
        mod_note_error(m);
    } else if (enable) {
        // Reached only after the provider accepted the enable; switching a feature off asks for no
        // resources.
        prompt_missing_mod_resources(m, f.package_id, f.id, 0);
    }
    mod_refresh_bios(m);
}

// Keeps a fixed order: the toolbar takes the search text, mod_feature_list filters and repairs the
// selection, and then rows and detail pane use the result. The rows run over a local copy, so a
// switch made in one of them does not disturb the loop.
void draw_mod_features(LauncherModel* m, const LauncherTheme& th)
{
    if (!m || !mod_provider_by_feature(m->mod_provider)) return;
    toolbar(m, th);
    int listed = 0, first = -1;
    const std::vector<ModFeatureListItem> items = mod_feature_list(m, &listed, &first);
    ImGui::BeginChild("##mod_feature_list", ImVec2(330, 0), true);
    const bool searching = m->mods_search[0] != 0;
    for (const ModFeatureGroupRun& run : mod_feature_group_runs(items)) {
        ImGui::PushID(run.scope.c_str());
        // Set again in each frame of a search, so a header the player had collapsed cannot hide
        // matches.
        if (searching) ImGui::SetNextItemOpen(true);
        if (ImGui::CollapsingHeader(run.heading.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
            for (size_t k = run.begin; k < run.end; ++k) list_row(m, items[k], th);
        ImGui::PopID();
    }
    // The count from before the search tells a search without hits from a provider with nothing to
    // list.
    if (items.empty())
        ImGui::TextColored(iv(th.text_dim), "%s", listed > 0 ? tr("No matching features.") : tr("No mod features installed."));
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("##mod_feature_detail", ImVec2(0, 0), true);
    detail(m, th, listed);
    ImGui::EndChild();
}
