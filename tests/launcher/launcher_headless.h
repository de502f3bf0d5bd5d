// A Dear ImGui context without a window for the interface's tests: no ini
// file, the font atlas built, the launcher's style from the theme.
#pragma once
#include "imgui.h"
#include "launcher/launcher_ui_theme.h"

namespace lntest {

inline void headless_imgui_begin(const LauncherTheme& th)
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    unsigned char* px;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    launcher_ui_style(th, ImGui::GetStyle());
}

} // namespace lntest
