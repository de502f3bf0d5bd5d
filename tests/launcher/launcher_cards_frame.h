// A headless Dear ImGui context for the launcher's pages: frames of the
// whole launcher window, the windows a frame made, and a press of an item
// found by its label inside a child window (activated by id, as keyboard
// navigation would), so tests drive the real buttons.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/launcher_theme.h"
#include "launcher/launcher_ui_frame.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher_headless_imgui.h"
#include "support/temp_dir.h"

namespace lntest {

class CardsFrame : public ::testing::Test {
protected:
    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
    float width = 1200;
    float height = 900; // every item pressed must be on screen

    std::unique_ptr<HeadlessImGui> imgui;

    void SetUp() override
    {
        imgui = std::make_unique<HeadlessImGui>(width, height);
        launcher_ui_style(th, ImGui::GetStyle());
    }
    void TearDown() override { imgui.reset(); }

    // children whose height follows their contents grow one level a frame
    void frames(LauncherModel* m, int n = 6)
    {
        ImGui::GetIO().DisplaySize = ImVec2(width, height);
        for (int i = 0; i < n; ++i) {
            ImGui::NewFrame();
            draw_ui(m, th, width);
            ImGui::Render();
        }
    }
    // The newest window whose name holds "/<child>_" (a child window).
    ImGuiWindow* child(const char* name)
    {
        const std::string key = std::string("/") + name + "_";
        ImGuiWindow* found = nullptr;
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::string(w->Name).find(key) != std::string::npos &&
                w->LastFrameActive == ImGui::GetFrameCount())
                found = w;
        return found;
    }
    // Presses the item `label` inside `scopes` of the child, then draws
    // the frames in which the press lands.
    void press(LauncherModel* m, const char* window, std::initializer_list<const char*> scopes, const char* label,
               int slot = -1)
    {
        ImGuiWindow* w = child(window);
        ASSERT_NE(w, nullptr) << window;
        ImGuiID seed = w->ID;
        if (slot >= 0) seed = ImHashData(&slot, sizeof slot, seed);
        for (const char* s : scopes) seed = ImHashStr(s, 0, seed);
        ImGui::ActivateItem(ImHashStr(label, 0, seed));
        frames(m, 2);
    }
};

// A stand-in zenity on PATH that answers `answer` with exit code `code`
// (and a display name, without which no dialog is tried).
class FakeZenity {
public:
    psxtest::TempDir dir{"zen"};
    explicit FakeZenity(const std::string& answer, int code = 0)
    {
        old_path_ = getenv("PATH") ? getenv("PATH") : "";
        had_display_ = getenv("DISPLAY") != nullptr;
        if (had_display_) old_display_ = getenv("DISPLAY");
        setenv("PATH", (dir.str() + ":/usr/bin:/bin").c_str(), 1);
        setenv("DISPLAY", ":99", 1);
        answer_with(answer, code);
    }
    void answer_with(const std::string& answer, int code = 0)
    {
        const std::string script = dir.str("zenity");
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' '" << answer << "'\nexit " << code << "\n";
        chmod(script.c_str(), 0755);
    }
    ~FakeZenity()
    {
        setenv("PATH", old_path_.c_str(), 1);
        if (had_display_) setenv("DISPLAY", old_display_.c_str(), 1);
        else unsetenv("DISPLAY");
    }

private:
    std::string old_path_, old_display_;
    bool had_display_ = false;
};

} // namespace lntest
