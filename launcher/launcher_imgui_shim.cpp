// Newer Dear ImGui widgets on 1.86 (see launcher_imgui_shim.h).
#include "launcher/launcher_imgui_shim.h"

#include "imgui_internal.h"

namespace launcher_imgui {

namespace {

// the last frame's content height of the auto child now open
struct Open {
    // The id under which the child's height is kept in the state storage of the window around it.
    // The height itself is not held here.
    ImGuiID key;
};
// A stack, because auto children can nest: EndAutoChild closes the innermost one and takes the
// last key.
ImVector<Open> s_open;

} // namespace

bool BeginAutoChild(const char* id, float w, bool border, ImGuiWindowFlags flags)
{
    // Taken before BeginChild, so storage and id belong to the surrounding window; EndAutoChild
    // writes only after EndChild for the same reason.
    ImGuiStorage* st = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID(id);
    float h = st->GetFloat(key, 0);
    if (h <= 0) h = ImGui::GetFrameHeightWithSpacing();
    s_open.push_back({key});
    const ImGuiStyle& style = ImGui::GetStyle();
    // A child has vertical padding only with a border or the padding flag. With a padding of 8,
    // contents of 100 give a bordered child 116 high and a plain one 100.
    const float pad = (border || (flags & ImGuiWindowFlags_AlwaysUseWindowPadding)) ? style.WindowPadding.y * 2 : 0;
    return ImGui::BeginChild(id, ImVec2(w, h + pad), border,
                             flags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
}

void EndAutoChild()
{
    // the height the contents took this frame sizes the child next frame
    const ImGuiWindow* win = ImGui::GetCurrentWindow();
    // Must be read before EndChild, while the child is still the current window.
    const float used = win->DC.CursorMaxPos.y - win->DC.CursorStartPos.y;
    ImGui::EndChild();
    if (s_open.empty()) return;
    const ImGuiID key = s_open.back().key;
    s_open.pop_back();
    ImGui::GetStateStorage()->SetFloat(key, used);
}

void SeparatorText(const char* label)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    const ImVec2 ts = ImGui::CalcTextSize(label, nullptr, true);
    const float h = ImGui::GetTextLineHeight();
    const ImU32 col = ImGui::GetColorU32(ImGuiCol_Separator);
    ImGui::TextUnformatted(label, ImGui::FindRenderedTextEnd(label));
    const float x = p.x + ts.x + ImGui::GetStyle().ItemSpacing.x;
    // No rule is drawn when the caption already fills the width.
    if (x < p.x + w) dl->AddLine(ImVec2(x, p.y + h * 0.5f), ImVec2(p.x + w, p.y + h * 0.5f), col, 1.0f);
}

bool TextLink(const char* label, const ImVec4& link)
{
    ImGui::PushStyleColor(ImGuiCol_Text, link);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 ts = ImGui::CalcTextSize(label, nullptr, true);
    // The full label, with any "##" suffix, is the id, while only the part before it is measured
    // and drawn. Dear ImGui asserts on a button of zero width, hence the minimum of 1.
    const bool pressed = ImGui::InvisibleButton(label, ImVec2(ts.x > 0 ? ts.x : 1, ImGui::GetTextLineHeight()));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddText(p, ImGui::GetColorU32(ImGuiCol_Text), label, ImGui::FindRenderedTextEnd(label));
    if (hovered) {
        const float y = p.y + ImGui::GetTextLineHeight();
        dl->AddLine(ImVec2(p.x, y), ImVec2(p.x + ts.x, y), ImGui::GetColorU32(ImGuiCol_Text), 1.0f);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    ImGui::PopStyleColor();
    return pressed;
}

} // namespace launcher_imgui
