// The Mods view body.
#include "launcher/launcher_mods_view.h"

#include <stdio.h>

#include "imgui.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_game_panel.h"
#include "launcher/launcher_mod_features_page.h"
#include "launcher/launcher_mod_helpers.h"
#include "launcher/launcher_mod_packages_page.h"
#include "launcher/launcher_ui_theme.h"

// Draws the Mods view anew each frame from the model and its mod provider. The ROM patch block
// comes first and needs no provider, so it still appears when the function returns early without
// one. Load warnings follow, then the page chosen by mods_show_packages, which the radio buttons
// change within the same frame.
void draw_mods_view(LauncherModel* m, const LauncherTheme& th)
{
    if (!m) return;
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    if (m->rom_patch_offered) {
        draw_rom_patch_block(m, th);
        if (p) ImGui::Dummy(ImVec2(0, 8));
    }
    if (!p) return;
    // Both callbacks are optional, and the warning block needs the two together.
    if (p->warning_count && p->warning_get) {
        const int n = p->warning_count(p->context);
        if (n > 0) {
            char head[96];
            snprintf(head, sizeof head, n == 1 ? "%d mod package could not be loaded" : "%d mod packages could not be loaded",
                     n);
            // ImGui derives the header's identity from its label, so a changed count makes a new
            // header that starts open again.
            if (ImGui::CollapsingHeader(head, ImGuiTreeNodeFlags_DefaultOpen)) {
                ImGui::TextColored(iv(th.text_dim), "%s",
                                   launcher_i18n_text("These are not installed. Fix the manifest and restart, or run: "
                                                      "vudivo validate <path>"));
                for (int i = 0; i < n; ++i) {
                    DeduzoLauncherCModDiagnostic d{};
                    // A warning the provider cannot deliver is skipped, so fewer entries than the
                    // count may appear.
                    if (!p->warning_get(p->context, i, &d)) continue;
                    // Passed through "%s" so that a percent sign in a mod's title is shown rather
                    // than read as a format.
                    ImGui::TextColored(iv(th.danger), "%s", d.title);
                    ImGui::TextWrapped("%s", d.text);
                }
            }
            ImGui::Separator();
        }
    }
    if (mod_provider_by_feature(p)) {
        if (ImGui::RadioButton(launcher_i18n_text("Features"), !m->mods_show_packages)) m->mods_show_packages = 0;
        ImGui::SameLine();
        if (ImGui::RadioButton(launcher_i18n_text("Installed packages"), m->mods_show_packages != 0))
            m->mods_show_packages = 1;
    } else {
        // Without feature support the packages page is forced, overriding an earlier choice of the
        // features page.
        m->mods_show_packages = 1;
    }
    if (m->mods_show_packages)
        draw_mod_packages(m, th);
    else
        draw_mod_features(m, th);
}
