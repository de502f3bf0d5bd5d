// The quick-mods card.
#include "launcher/launcher_quick_mods.h"

#include <algorithm>
#include <vector>

#include "imgui.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_mod_features_page.h"
#include "launcher/launcher_mod_visibility.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_widgets.h"

// Rebuilds its list from the mod provider on every draw, so no feature state is kept between
// frames. Features are collected, sorted and then drawn as rows in a child region, and a click on
// either the box or the name goes through change_mod_feature. A provider without all three feature
// callbacks leaves only the heading on the card.
void draw_quick_mods(LauncherModel* m, const LauncherTheme& th)
{
    eyebrow_tracked("Quick Mods");
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!p || !p->feature_count || !p->feature_get || !p->feature_enable) return;
    std::vector<ModFeatureListItem> items;
    const int n = p->feature_count(p->context);
    for (int i = 0; i < n; ++i) {
        ModFeatureListItem it{};
        // Keeps the provider's own index, because sorting moves the item away from that position.
        it.index = i;
        if (p->feature_get(p->context, i, &it.feature) && it.feature.quick_visible &&
            launcher_mod_feature_listed(p, &it.feature))
            items.push_back(it);
    }
    // A stable sort leaves features that compare equal in the provider's order, so rows don't swap
    // places between frames.
    std::stable_sort(items.begin(), items.end(), mod_feature_less);
    const bool enabled = launcher_model_can_open_mods(m) != 0;
    if (!enabled) ImGui::BeginDisabled();
    ImGui::BeginChild("##quick_mod_list", ImVec2(0, 0), false);
    for (const ModFeatureListItem& it : items) {
        const DeduzoLauncherCModFeature& f = it.feature;
        // Both IDs are needed: the checkbox label is the same in each row, and the package ID
        // keeps equal feature ids of two packages apart.
        ImGui::PushID(f.package_id);
        ImGui::PushID(f.id);
        bool on = f.enabled != 0;
        bool hovered = false;
        if (ImGui::Checkbox("##enabled", &on)) change_mod_feature(m, f, on);
        hovered |= ImGui::IsItemHovered();
        ImGui::SameLine();
        ImGui::PushTextWrapPos(0);
        ImGui::TextUnformatted(f.name);
        ImGui::PopTextWrapPos();
        hovered |= ImGui::IsItemHovered();
        // The name is a second click target; with no checkbox value to pass, it asks for the
        // opposite of the state read this frame.
        if (ImGui::IsItemClicked()) change_mod_feature(m, f, !f.enabled);
        if (hovered) {
            // The feature's own blocked note takes precedence over the model's general mod status.
            if (f.has_blocked_note && f.blocked_note[0])
                ImGui::SetTooltip("%s", f.blocked_note);
            else if (m->mod_status[0])
                ImGui::SetTooltip("%s", m->mod_status);
        }
        ImGui::PopID();
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (!enabled) ImGui::EndDisabled();
}
