// The widgets' size rules, the left elision (whole UTF-8 characters only)
// and the call-to-action button's answer to clicks, on a headless Dear
// ImGui context.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "imgui.h"
#include "launcher/launcher_widgets.h"

namespace {

// 10 units per byte: a cut inside a character would fit sooner than a whole one
float bytes10(const char* t, void*) { return 10.0f * float(strlen(t)); }

TEST(Widgets, ImageFitScalesUniformlyIntoTheBox)
{
    const ImVec2 s = image_fit_size({7, 200, 100}, 240, 20);
    EXPECT_FLOAT_EQ(s.x, 40);
    EXPECT_FLOAT_EQ(s.y, 20);
    const ImVec2 none = image_fit_size({0, 200, 100}, 240, 20);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(image_fit_size({7, 0, 100}, 240, 20).y, 0);
}

TEST(Widgets, HeroBoxArtFitsTheWidthOrDrawsTheCard)
{
    const ImVec2 s = hero_boxart_size({7, 300, 400}, 400, 200);
    EXPECT_FLOAT_EQ(s.x, 200);
    EXPECT_NEAR(s.y, 266.67f, 0.01f);
    const ImVec2 card = hero_boxart_size({0, 0, 0}, 400, 500);
    EXPECT_FLOAT_EQ(card.x, 288);
    EXPECT_FLOAT_EQ(card.y, 400);
}

TEST(Widgets, ElideLeftCutsWholeCharactersFromTheFront)
{
    char out[64];
    // the ellipsis is 3 bytes: 30 units, plus five characters
    elide_left_with("D:/games/disc.cue", 80, out, sizeof out, bytes10, nullptr);
    EXPECT_STREQ(out, "\xE2\x80\xA6" "c.cue");
    elide_left_with("D:/games/disc.cue", 20, out, sizeof out, bytes10, nullptr);
    EXPECT_STREQ(out, "\xE2\x80\xA6");
    EXPECT_EQ(elide_left_with("short", 50, out, sizeof out, bytes10, nullptr), 5);
    EXPECT_STREQ(out, "short");
    // "é" is two bytes; room for the ellipsis and 5 bytes must not start inside one
    elide_left_with("\xC3\xA9\xC3\xA9\xC3\xA9.cue", 80, out, sizeof out, bytes10, nullptr);
    EXPECT_STREQ(out, "\xE2\x80\xA6.cue") << "a cut inside a character";
    // the copy is bounded by the output
    char small[4];
    EXPECT_EQ(elide_left_with("D:/games/disc.cue", 80, small, sizeof small, bytes10, nullptr), 8);
    EXPECT_EQ(strlen(small), 3u);
}

class ImGuiFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(400, 300);
        io.IniFilename = nullptr;
        unsigned char* px;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // one frame with the mouse at p, held or not; the button's answer
    bool frame(ImVec2 p, bool down, bool enabled)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60;
        io.MousePos = p;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorScreenPos(ImVec2(50, 50));
        const bool r = neon_cta("##play", "PLAY", ImVec2(210, 46), enabled, true);
        ImGui::End();
        ImGui::Render();
        return r;
    }
    bool click(bool enabled)
    {
        const ImVec2 in(100, 70);
        // a new window shows from its second frame
        frame(in, false, enabled);
        frame(in, false, enabled);
        frame(in, true, enabled);
        return frame(in, false, enabled);
    }
};

TEST_F(ImGuiFrame, CallToActionAnswersClicksOnlyWhenEnabled)
{
    EXPECT_TRUE(click(true));
    EXPECT_FALSE(click(false));
    // the disabled button still draws
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
}

TEST_F(ImGuiFrame, RightAlignedLabelKeepsTheLabelGap)
{
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
    const LauncherTheme th = launcher_theme_make(LAUNCHER_THEME_PLAYSTATION);
    row_label_right("Volume", th, 1000); // wider than the window
    const float label_end = ImGui::GetItemRectMax().x;
    const float x = ImGui::GetCursorScreenPos().x;
    ImGui::End();
    ImGui::Render();
    EXPECT_FLOAT_EQ(x - label_end, th.spacing_x);
}

} // namespace
