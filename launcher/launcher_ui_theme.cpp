// The launcher's style (see launcher_ui_theme.h).
#include "launcher/launcher_ui_theme.h"

#include "launcher/launcher_imgui_shim.h"

namespace {

// Turns a LauncherTheme into a Dear ImGui style and keeps the current theme for widgets that take
// none. The pointer is borrowed, not copied: a theme given to launcher_ui_set_theme must live
// until another one, or null for the default, replaces it.
const LauncherTheme* s_theme = nullptr;

} // namespace

ImU32 launcher_ui_col(const LauncherColor& c, float alpha_scale)
{
    // Scales the theme's own alpha instead of replacing it: 0.8 with a scale of 0.5 packs as 0.4.
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha_scale));
}

void launcher_ui_style(const LauncherTheme& th, ImGuiStyle& style)
{
    // Starting from a fresh style drops every trace of an earlier theme; colours not assigned
    // below keep their dark-style values.
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);
    style.WindowPadding = ImVec2(th.window_padding, th.window_padding);
    style.WindowRounding = th.window_rounding;
    style.ChildRounding = th.window_rounding;
    style.ChildBorderSize = 1;
    style.FramePadding = ImVec2(th.spacing_x, th.spacing_y);
    style.ItemSpacing = ImVec2(th.spacing_x, th.spacing_y);
    style.FrameRounding = th.frame_rounding;
    style.GrabRounding = th.frame_rounding;
    style.FrameBorderSize = 1;
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = iv(th.text);
    c[ImGuiCol_TextDisabled] = iv(th.text_dim);
    c[ImGuiCol_WindowBg] = iv(th.window_bg);
    c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = iv(th.panel);
    c[ImGuiCol_Border] = c[ImGuiCol_ScrollbarGrab] = c[ImGuiCol_Separator] = iv(th.border);
    c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = iv(th.frame);
    c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ScrollbarGrabHovered] =
        c[ImGuiCol_ButtonHovered] = c[ImGuiCol_Header] = c[ImGuiCol_HeaderHovered] = iv(th.hover);
    c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = iv(th.accent);
    c[launcher_imgui::kColNavCursor] = iv(th.focus);
    // 1.86 keeps no link colour in the style: links take th.link themselves
}

const LauncherTheme& launcher_ui_theme()
{
    // Built on first use and kept, so the returned reference stays valid.
    static const LauncherTheme kDefault = launcher_theme_make(LAUNCHER_THEME_DEFAULT);
    return s_theme ? *s_theme : kDefault;
}

void launcher_ui_set_theme(const LauncherTheme* th) { s_theme = th; }
