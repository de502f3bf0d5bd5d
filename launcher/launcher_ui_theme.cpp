// The launcher's theme and style (see launcher_ui_theme.h).
#include "launcher/launcher_ui_theme.h"

#include "launcher/launcher_imgui_shim.h"

namespace {

ImVec4 c4(const float* c) { return ImVec4(c[0], c[1], c[2], c[3]); }

LauncherUiTheme s_current = launcher_ui_theme(nullptr);

} // namespace

LauncherUiTheme launcher_ui_theme(const LauncherTheme* in)
{
    LauncherTheme def;
    if (!in) {
        launcher_theme_by_name(&def, nullptr);
        in = &def;
    }
    // the record keeps 16 colours, then the scanline colour and the sizes in one run
    const float* s = in->sizes;
    LauncherUiTheme t;
    ImVec4* cols[] = {&t.window_bg, &t.bg_band, &t.panel, &t.card,      &t.frame, &t.hover,
                      &t.border,    &t.accent,  &t.accent_deep, &t.on_accent, &t.link,  &t.text,
                      &t.text_dim,  &t.ok,      &t.danger,      &t.focus};
    for (int i = 0; i < 16; ++i) *cols[i] = c4(in->colors[i]);
    t.scanline_color = c4(s);
    t.gap = s[4];
    t.spacing_y = s[5];
    t.spacing_x = s[6];
    t.window_padding = s[7];
    t.frame_rounding = s[8];
    t.window_rounding = s[9];
    t.row_height = s[10];
    t.font_size = s[11];
    t.focus_ring_width = s[14];
    t.scanlines = in->scanlines;
    return t;
}

void launcher_ui_theme_style(const LauncherUiTheme& th, ImGuiStyle& style)
{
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
    c[ImGuiCol_Text] = th.text;
    c[ImGuiCol_TextDisabled] = th.text_dim;
    c[ImGuiCol_WindowBg] = th.window_bg;
    c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = th.panel;
    c[ImGuiCol_Border] = c[ImGuiCol_ScrollbarGrab] = c[ImGuiCol_Separator] = th.border;
    c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = th.frame;
    c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ScrollbarGrabHovered] =
        c[ImGuiCol_ButtonHovered] = c[ImGuiCol_Header] = c[ImGuiCol_HeaderHovered] = th.hover;
    c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = th.accent;
    c[launcher_imgui::kColNavCursor] = th.focus;
    // 1.86 has no link colour in the style: links take th.link themselves
}

const LauncherUiTheme& launcher_ui_current_theme() { return s_current; }

void launcher_ui_set_current_theme(const LauncherUiTheme& th) { s_current = th; }
