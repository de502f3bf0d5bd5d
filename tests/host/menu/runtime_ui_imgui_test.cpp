// The Dear ImGui menu renderer on a context without a window (draw data
// only) and the menu theme: window sizes and forms, toast-only frames, a
// disabled integer item, the status time, clicks, and the theme table.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "host/menu/menu_theme.h"
#include "host/menu/runtime_ui_imgui.h"
#include "host/menu/runtime_ui_state.h"
#include "imgui.h"
#include "imgui_internal.h"

namespace {

// File-level because the callbacks below are lambdas without captures. SetUp puts both back, so a
// click in one test does not change the next.
int s_volume = 50;
int s_enabled = 1;
// The volume runs from 0 to 100 in steps of 5. It is the only item under "Audio", so that page
// shows nothing else.
const DeduzoRuntimeUiItem kItems[] = {
    {"audio.volume", "Audio", "Volume", "How loud", DEDUZO_RUI_INTEGER, 0, 100, 5, nullptr, 0, nullptr},
    {"system.resume", "System", "Resume", nullptr, DEDUZO_RUI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

DeduzoRuntimeUi* make_menu()
{
    DeduzoRuntimeUiConfig c{};
    c.title = "Game menu";
    c.items = kItems;
    c.item_count = 2;
    // Answers with the volume for whichever item is asked about, which is enough while only one
    // item has a value.
    c.get_value = [](void*, const DeduzoRuntimeUiItem*, int32_t* out) {
        *out = s_volume;
        return 1;
    };
    c.set_value = [](void*, const DeduzoRuntimeUiItem*, int32_t v) {
        s_volume = v;
        return 1;
    };
    // strcmp gives 0 only for the volume, so s_enabled switches that item and the others stay
    // enabled.
    c.is_enabled = [](void*, const DeduzoRuntimeUiItem* item) { return strcmp(item->key, "audio.volume") ? 1 : s_enabled; };
    c.platform = "psx";
    return deduzo_runtime_ui_create(&c);
}

struct Imgui : ::testing::Test {
    ImGuiContext* ctx = nullptr;
    DeduzoRuntimeUi* ui = nullptr;
    void SetUp() override
    {
        ctx = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Keeps ImGui from loading or saving window positions, which could carry over from one run
        // to the next.
        io.IniFilename = nullptr;
        unsigned char* px;
        int w, h;
        // Asking for the pixels builds the font atlas, which has to exist before NewFrame and
        // which no renderer backend builds here. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        ui = make_menu();
        s_volume = 50;
        s_enabled = 1;
    }
    void TearDown() override
    {
        deduzo_runtime_ui_destroy(ui);
        ImGui::DestroyContext(ctx);
    }
    // Runs one whole frame. The window and draw lists stay readable afterwards until the next
    // call.
    void frame(float w, float h, float dt = 1.0f / 60.0f)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(w, h);
        io.DeltaTime = dt;
        ImGui::NewFrame();
        deduzo_runtime_ui_render_imgui(ui);
        ImGui::Render();
    }
    // The window drawn this frame whose name is `name` or ends in it (children).
    ImGuiWindow* drawn(const char* name)
    {
        for (ImGuiWindow* w : GImGui->Windows) {
            const std::string n = w->Name;
            // ImGui names a child window after its parent, a slash, its own name, an underscore
            // and an id, so "##items" is found inside such a longer name.
            const bool match = n == name || n.find(std::string("/") + name + "_") != std::string::npos;
            // ImGui keeps windows in its list after they stop being drawn, so the name alone would
            // still find the two columns after a switch to one.
            if (match && w->Active) return w;
        }
        return nullptr;
    }
    static bool has_colour(ImGuiWindow* w, ImU32 c)
    {
        // Compares the packed colour exactly, alpha included, and looks only at this window's own
        // draw list, not at those of its children.
        for (const ImDrawVert& v : w->DrawList->VtxBuffer)
            if (v.col == c) return true;
        return false;
    }
};

TEST_F(Imgui, WindowSizeAndForm)
{
    deduzo_runtime_ui_open(ui);
    frame(1280, 720);
    ImGuiWindow* w = drawn("##deduzo-runtime-ui");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size.x, 780);
    EXPECT_EQ(w->Size.y, 672);
    // Centred: (1280 - 780) / 2 = 250. The height is the display less 24 above and below: 720 - 48
    // = 672.
    EXPECT_EQ(w->Pos.x, 250);
    EXPECT_EQ(w->Pos.y, 24);
    EXPECT_NE(drawn("##sections"), nullptr);
    EXPECT_NE(drawn("##items"), nullptr);
    EXPECT_EQ(drawn("##content"), nullptr);

    frame(600, 480);
    w = drawn("##deduzo-runtime-ui");
    ASSERT_NE(w, nullptr);
    // Too narrow for 780, so the width is the display less the same margins: 600 - 48 = 552.
    EXPECT_EQ(w->Size.x, 552);
    EXPECT_NE(drawn("##content"), nullptr);
    EXPECT_EQ(drawn("##sections"), nullptr);
}

TEST_F(Imgui, TouchLayoutFillsTheDisplay)
{
    ui->cfg.layout_flags = 1;
    deduzo_runtime_ui_open(ui);
    frame(1920, 1080);
    ImGuiWindow* w = drawn("##deduzo-runtime-ui");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Size.x, 1920 - 54);
    EXPECT_NE(drawn("##sections"), nullptr) << "1866 wide: two columns";
    frame(800, 1000);
    EXPECT_NE(drawn("##content"), nullptr) << "narrower than 900: one column";
}

TEST_F(Imgui, AClosedMenuDrawsOnlyItsToast)
{
    deduzo_runtime_ui_set_toast(ui, "Disc 2", "inserted");
    frame(1280, 720); // a window that sizes itself settles on its second frame
    frame(1280, 720);
    EXPECT_EQ(drawn("##deduzo-runtime-ui"), nullptr);
    ImGuiWindow* t = drawn("##deduzo-runtime-ui-toast");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->Pos.y, 24);
    // Half of 1280, with a pixel of tolerance for rounding the position.
    EXPECT_NEAR(t->Pos.x + t->Size.x * 0.5f, 640, 1);
}

TEST_F(Imgui, ADisabledIntegerHasNoButtonsAndADimLabel)
{
    LauncherTheme t;
    // The same code as the menu's platform, so the colours looked for are taken from the theme and
    // not written out here.
    launcher_theme_by_name(&t, "psx");
    const ImU32 text = ImGui::ColorConvertFloat4ToU32(ImVec4(t.colors[11][0], t.colors[11][1], t.colors[11][2], 1));
    const ImU32 button = ImGui::ColorConvertFloat4ToU32(ImVec4(t.colors[4][0], t.colors[4][1], t.colors[4][2], 1));
    deduzo_runtime_ui_open(ui);
    deduzo_runtime_ui_enter_section(ui, 0); // "Audio"
    // Enabled goes first to show that both colours can be found at all. Without that pass, their
    // absence when disabled would prove little.
    for (int enabled = 1; enabled >= 0; --enabled) {
        SCOPED_TRACE(enabled);
        s_enabled = enabled;
        frame(1280, 720);
        ImGuiWindow* items = drawn("##items");
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(has_colour(items, button), enabled == 1) << "the - and + buttons";
        EXPECT_EQ(has_colour(items, text), enabled == 1) << "the label in the text colour";
    }
}

TEST_F(Imgui, ClickingPlusAdjustsTheValue)
{
    deduzo_runtime_ui_open(ui);
    deduzo_runtime_ui_enter_section(ui, 0);
    // Lays the page out once, so the positions read below exist.
    frame(1280, 720);
    ImGuiWindow* items = drawn("##items");
    ASSERT_NE(items, nullptr);
    // the + button: at the row's right edge minus the spacing, 38 wide
    ImGuiIO& io = ImGui::GetIO();
    float y = 0;
    // the first row starts below the page title and its separator
    y = items->DC.CursorStartPos.y + ImGui::GetTextLineHeight() + 8 + 1 + 8 + (44 + 8) * 0.5f;
    const float x = items->WorkRect.Max.x - 8 - 19;
    // Step 0 only moves the pointer there, step 1 presses, step 2 releases and step 3 lets the
    // result settle. ImGui finds the hovered window from the frame before, so a press without the
    // first step could miss.
    for (int step = 0; step < 4; ++step) {
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = step == 1;
        frame(1280, 720);
    }
    // Exactly one step of 5 up from 50, so holding the button for a frame does not count twice.
    EXPECT_EQ(s_volume, 55);
}

TEST_F(Imgui, TheStatusLastsThreeSecondsAtAnyFrameRate)
{
    for (const float fps : {30.0f, 60.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        deduzo_runtime_ui_open(ui);
        deduzo_runtime_ui_set_status(ui, "Saved for a while");
        // 180 stands for three seconds at 60 frames a second. The count has to fall by elapsed
        // time: about 90 frames at 30 fps and 432 at 144.
        ui->status_frames = 180;
        int frames = 0;
        // The limit ends the loop if the count never reaches zero, so the test fails instead of
        // hanging.
        while (ui->status_frames > 0 && frames < 10000) {
            frame(1280, 720, 1.0f / fps);
            ++frames;
        }
        EXPECT_NEAR(frames / fps, 3.0, 1.5 / fps);
    }
}

TEST(MenuTheme, PlatformCodes)
{
    struct Case {
        const char* code;
        float accent_r; // colour 10
        int scanlines;
    };
    // Upper and lower case both occur. "p", "N6", null and the empty string get the fallback,
    // accent 0.604 with scanlines. "SNES" expects those values too and not the ones of "nes", so a
    // code must not match by its ending.
    const Case cases[] = {
        {"psx", 0.180f, 0}, {"PS1", 0.180f, 0}, {"p", 0.604f, 1},  {nullptr, 0.604f, 1}, {"", 0.604f, 1},
        {"GBA", 0.463f, 0}, {"gbc", 0.604f, 0}, {"gbx", 0.604f, 0}, {"GEN", 0.090f, 1}, {"NDS", 0.329f, 0},
        {"n64", 0.204f, 0}, {"N6", 0.604f, 1},  {"nes", 0.898f, 1}, {"SNES", 0.604f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code ? c.code : "(null)");
        LauncherTheme t;
        // Fills the floats with NaN, which equals nothing, so a checked field that the call leaves
        // unset fails.
        memset(&t, 0xFF, sizeof t);
        launcher_theme_by_name(&t, c.code);
        EXPECT_FLOAT_EQ(t.colors[10][0], c.accent_r);
        EXPECT_EQ(t.scanlines, c.scanlines);
        EXPECT_FLOAT_EQ(t.sizes[5], 8);
        EXPECT_FLOAT_EQ(t.sizes[10], 44);
        EXPECT_FLOAT_EQ(t.colors[13][1], 0.890f);
    }
    // Colours besides the accent depend on the code too: blue of colour 0 is 0.078 for "psx" and
    // 0.086 for an unknown code.
    LauncherTheme ps, other;
    launcher_theme_by_name(&ps, "psx");
    launcher_theme_by_name(&other, "xyz");
    EXPECT_FLOAT_EQ(ps.colors[0][2], 0.078f);
    EXPECT_FLOAT_EQ(other.colors[0][2], 0.086f);
    EXPECT_FLOAT_EQ(ps.colors[8][2], 0.839f);
    EXPECT_FLOAT_EQ(other.colors[12][0], 0.529f);
}

} // namespace
