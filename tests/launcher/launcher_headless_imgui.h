// A Dear ImGui context for the interface tests that need no window.
#pragma once
#include "imgui.h"

namespace lntest {

// A Dear ImGui context without a window: fonts built, no ini file, a
// display of w x h at 60 frames a second. Gone with the record.
struct HeadlessImGui {
    HeadlessImGui(float w, float h)
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        unsigned char* px;
        int pw, ph;
        io.Fonts->GetTexDataAsRGBA32(&px, &pw, &ph);
        io.DisplaySize = ImVec2(w, h);
        io.DeltaTime = 1.0f / 60;
    }
    ~HeadlessImGui() { ImGui::DestroyContext(); }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;
};

} // namespace lntest
