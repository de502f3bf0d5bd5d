// The saves page's memory-card cards and their grid.
#include "launcher/launcher_saves_page.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "imgui.h"
#include "launcher/launcher_artwork.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_panel_rows.h"
#include "launcher/launcher_quick_mods.h"
#include "launcher/launcher_image.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_ui_theme.h"

// Draws the memory-card page as a grid of cards and hands the user's choices to the model.
// panel_save_draw works out the grid and opens two nested children per cell, draw_memcard_slot
// fills them, and the quick-mods card takes the last cell when it is wanted. Both functions read
// g_save_fill_h, which is cleared at the end of each draw and so must be set again before the
// next. The card picture is shared by all slots, and without it an empty box holds its place.
bool g_save_fill_h = false;
LauncherPicture g_memcard = {0, 0, 0};

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

const std::vector<std::string> kCardPatterns = {"*.mcd", "*.mcr", "*.mc"};

// GetColorU32 applies the current style alpha, so shapes put straight on the draw list fade
// together with the widgets around them.
ImU32 col(const LauncherColor& c) { return ImGui::GetColorU32(iv(c)); }

} // namespace

ImVec2 memcard_icon_box(bool fill, float avail_w, float remaining_h)
{
    if (!fill) return ImVec2(97.4634f, 108.0f);
    // Aims for an icon half as wide as the card, with 110 of the height left for the rest. With
    // 300 by 400 available, t is min(166.2, 290), which gives a box of about 150 x 166.
    const float t = std::min(avail_w * 0.5f * 1.1081082f, remaining_h - 110);
    // The floor also covers a remaining height below 110, where t would be negative.
    if (t < 92) return ImVec2(83.02439f, 92.0f);
    const float h = std::min(t, 200.0f);
    return ImVec2(0.902439f * h, h);
}

void saves_page_load_pictures()
{
    const LauncherTexture t = launcher_texture_load(asset("assets/img/memcard.tga").c_str());
    g_memcard = {t.id, t.w, t.h};
}

void saves_page_free_pictures()
{
    LauncherTexture t = {g_memcard.id, g_memcard.w, g_memcard.h};
    if (t.id) launcher_texture_free(&t);
    // With the id back at 0, a second call frees nothing and later draws use the empty box.
    g_memcard = {0, 0, 0};
}

SaveGridLayout save_grid_layout(float avail_w, float gap, int total)
{
    SaveGridLayout l;
    // n cards need only n - 1 gaps, so one gap is added to the width first: 640 wide with a gap of
    // 20 gives 660 / 320, so 2 columns.
    l.columns = int((avail_w + gap) / (300 + gap));
    // At least one column remains even for a total of 0 or a very narrow page; panel_save_draw
    // takes a remainder by this number.
    l.columns = std::max(1, std::min(l.columns, std::max(1, total)));
    l.card_w = l.columns == 1 ? std::min(avail_w, 300.0f) : 300.0f;
    return l;
}

int save_memcard_slots(int profile_slots) { return profile_slots == 1 || profile_slots == 2 ? profile_slots : 2; }

int memcard_used_count(uint16_t mask)
{
    int n = 0;
    // Bit 15 is ignored, so a mask of 0xFFFF counts as 15.
    for (int i = 0; i < 15; ++i) n += (mask >> i) & 1;
    return n;
}

std::string memcard_card_name(const char* path, int slot)
{
    const char* name = path ? path : "";
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    // Reached for a null or empty path and also for one that ends in a separator.
    if (!*name) {
        char text[64];
        snprintf(text, sizeof text, "%s %d", tr("Memory Card"), slot + 1);
        return text;
    }
    return std::string(name, std::min<size_t>(strlen(name), 39));
}

void memcard_browse_done(LauncherModel* model, int slot, const char* path)
{
    if (model && path) launcher_model_set_memcard_path(model, slot, path);
}

void memcard_new_done(LauncherModel* model, int slot, const char* path)
{
    if (model && path) launcher_model_new_memcard(model, slot, path);
}

void draw_memcard_slot(LauncherModel* model, const LauncherTheme& th, int slot)
{
    ImGui::PushID(slot);
    const bool inserted = model->settings.memcard_inserted[slot] > 0;
    const uint16_t used = launcher_model_memcard_blocks_used(model, slot);
    const int count = memcard_used_count(used);
    const bool fill = g_save_fill_h;

    const ImVec2 box = memcard_icon_box(fill, ImGui::GetContentRegionAvail().x, ImGui::GetContentRegionAvail().y);
    float box_w = box.x;
    const float box_h = box.y;
    const ImVec2 top = ImGui::GetCursorPos();
    if (g_memcard.id && g_memcard.w > 0 && g_memcard.h > 0) {
        // The loaded picture's own proportions replace the box width, and the text column to the
        // right follows from it.
        box_w = box_h * float(g_memcard.w) / float(g_memcard.h);
        image_fit(g_memcard, box_w, box_h);
    } else {
        ImGui::Dummy(ImVec2(box_w, box_h));
    }

    const float text_x = top.x + box_w + 14;
    ImGui::SetCursorPos(ImVec2(text_x, top.y));
    // The checkbox flips only this copy. The model changes through the toggle call, and the rest
    // of this draw keeps the state read at the top.
    bool on = inserted;
    if (ImGui::Checkbox(tr("Enabled"), &on)) launcher_model_toggle_memcard(model, slot);
    ImGui::SetCursorPos(ImVec2(text_x, top.y + ImGui::GetFrameHeight() + 10));
    const std::string name = memcard_card_name(model->settings.memcard_path[slot], slot);
    ImGui::TextColored(iv(inserted ? th.accent : th.text_dim), "%s", name.c_str());
    ImGui::SetCursorPos(ImVec2(text_x, top.y + ImGui::GetFrameHeight() + 10 + ImGui::GetTextLineHeight() + 6));
    ImGui::TextColored(iv(th.text_dim), "%d / 15", count);

    ImGui::SetCursorPos(ImVec2(top.x, top.y + box_h + 14));
    // Pushed after the switch and the name, so only the block strip and the buttons fade for a
    // card that is not inserted. The buttons still take clicks.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * (inserted ? 1.0f : 0.4f));
    // 56 is the 14 gaps of 4 between 15 cells. A width of 300 gives cells of about 16.3; from 326
    // on they stay at 18.
    const float cell = std::min(18.0f, (ImGui::GetContentRegionAvail().x - 56) / 15);
    const ImVec2 o = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int i = 0; i < 15; ++i) {
        const ImVec2 a(o.x + i * (cell + 4), o.y), b(a.x + cell, a.y + cell);
        dl->AddRectFilled(a, b, col((used >> i) & 1 ? th.accent : th.frame), 3);
        dl->AddRect(a, b, col(th.border), 3, 0, 1);
    }
    // Draw-list shapes take up no layout space, so this reserves the strip's area and moves the
    // cursor below it.
    ImGui::Dummy(ImVec2(15 * cell + 56, std::max(cell, 1.0f)));

    const float bw = (ImGui::GetContentRegionAvail().x - th.gap) * 0.5f;
    // In fill mode the spacer takes the height left over beyond the 32 of the buttons, which
    // pushes them towards the card's bottom edge.
    ImGui::Dummy(ImVec2(0, fill ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32) : 16));
    // The callback holds the model pointer and slot by value, so it needs no locals of this draw,
    // but the model must still exist when it runs.
    if (ImGui::Button(tr("Browse"), ImVec2(bw, 32)))
        panel_rows::pick(model, 0, tr("Select memory card image"), kCardPatterns, tr("PS1 memory card (.mcd .mcr .mc)"),
                         [model, slot](const char* path) { memcard_browse_done(model, slot, path); });
    ImGui::SameLine(0, th.gap);
    if (ImGui::Button(tr("New"), ImVec2(bw, 32)))
        panel_rows::pick(model, 1, tr("Create new memory card"), kCardPatterns, tr("PS1 memory card (.mcd)"),
                         [model, slot](const char* path) { memcard_new_done(model, slot, path); });
    ImGui::PopStyleVar();
    ImGui::PopID();
}

void panel_save_draw(LauncherModel* model, const LauncherTheme& th)
{
    if (!model->profile || model->profile->save_kind != 2) {
        // the battery-save and password rows belong to cartridge profiles
        ImGui::BeginChild("save", ImVec2(0, 0), true);
        eyebrow_tracked(tr("SAVES"));
        ImGui::EndChild();
        g_save_fill_h = false;
        return;
    }
    const int n = save_memcard_slots(model->profile->memcard_slots);
    const int total = n + (model->quick_controls ? 1 : 0);
    const float gap = th.gap;
    const SaveGridLayout grid = save_grid_layout(ImGui::GetContentRegionAvail().x, gap, total);
    // Fill mode is given up when 180 or less of height remains, and the cards then size themselves
    // to their content.
    if (g_save_fill_h) g_save_fill_h = ImGui::GetContentRegionAvail().y > 180;
    for (int i = 0; i < total; ++i) {
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
        char outer[16], inner[16];
        snprintf(outer, sizeof outer, "mcc%d", i);
        snprintf(inner, sizeof inner, "mcp%d", i);
        // True only when quick_controls added a cell: with 2 card slots that is index 2. The
        // height is fixed because the feature list inside takes whatever space it is given.
        if (i == n) {
            ImGui::BeginChild(outer, ImVec2(grid.card_w, 250), false);
            ImGui::BeginChild(inner, ImVec2(0, 0), true);
            draw_quick_mods(model, th);
            ImGui::EndChild();
            ImGui::EndChild();
        } else if (g_save_fill_h) {
            ImGui::BeginChild(outer, ImVec2(grid.card_w, ImGui::GetContentRegionAvail().y), false);
            ImGui::BeginChild(inner, ImVec2(0, 0), true,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
            draw_memcard_slot(model, th, i);
            ImGui::EndChild();
            ImGui::EndChild();
        } else {
            launcher_imgui::BeginAutoChild(outer, grid.card_w);
            launcher_imgui::BeginAutoChild(inner, 0, true);
            draw_memcard_slot(model, th, i);
            launcher_imgui::EndAutoChild();
            launcher_imgui::EndAutoChild();
        }
        ImGui::PopStyleColor();
        // Stays on the line until the row is full: with 2 columns and 3 cells, the second cell
        // ends the first row and the third starts a new one.
        if ((i + 1) % grid.columns != 0) ImGui::SameLine(0, gap);
        else ImGui::Dummy(ImVec2(0, gap));
    }
    g_save_fill_h = false;
}
