// Dear ImGui input from platform events: keys by scan code with their
// modifiers, typed text, mouse buttons in the library's numbering, the
// wheel, gamepad navigation, and focus loss releasing held keys.
#include <gtest/gtest.h>

#include <string.h>

#include "host/input/frame_input.h"
#include "host/menu/imgui_input.h"
#include "platform/psx_sdl_events.h"

namespace {

// Feeds hand-made platform events to the input bridge and reads the result straight from ImGuiIO,
// without rendering a frame. Every test has its own Dear ImGui context, and the bridge is shut
// down before that context is destroyed because the call still takes its ImGuiIO. Keys, text and
// mouse show in ImGuiIO at once, while gamepad state is held back until imgui_input_new_frame
// writes NavInputs.
struct Input : ::testing::Test {
    ImGuiContext* ctx = nullptr;
    void SetUp() override
    {
        ctx = ImGui::CreateContext();
        imgui_input_setup(ImGui::GetIO());
    }
    void TearDown() override
    {
        imgui_input_shutdown(ImGui::GetIO());
        ImGui::DestroyContext(ctx);
    }
    static PsxEvent blank(uint32_t type)
    {
        PsxEvent e;
        memset(&e, 0, sizeof e);
        e.type = type;
        return e;
    }
};

TEST_F(Input, KeysTextAndFocus)
{
    ImGuiIO& io = ImGui::GetIO();
    PsxEvent k = blank(PSX_EVENT_KEY_DOWN);
    k.key.scancode = PSX_SCANCODE_RETURN;
    // A right Ctrl and a left Shift both count, for ImGuiIO has one flag per modifier, not per
    // side.
    k.key.mod = PSX_KMOD_RCTRL | PSX_KMOD_LSHIFT;
    EXPECT_EQ(imgui_input_event(io, k), 1);
    EXPECT_TRUE(io.KeysDown[io.KeyMap[ImGuiKey_Enter]]);
    EXPECT_TRUE(io.KeyCtrl);
    EXPECT_TRUE(io.KeyShift);
    EXPECT_FALSE(io.KeyAlt);
    k.key.scancode = 100000; // beyond the table: ignored, not written
    EXPECT_EQ(imgui_input_event(io, k), 1);

    PsxEvent t = blank(PSX_EVENT_TEXT_INPUT);
    // The bytes C3 A9 are the UTF-8 form of U+00E9, so three bytes queue two characters.
    strcpy(t.text.text, "h\xC3\xA9");
    EXPECT_EQ(imgui_input_event(io, t), 1);
    ASSERT_EQ(io.InputQueueCharacters.Size, 2);
    EXPECT_EQ(io.InputQueueCharacters[0], 'h');
    EXPECT_EQ(io.InputQueueCharacters[1], 0xE9);
    memset(t.text.text, 'x', sizeof t.text.text); // no terminator: cut at the buffer's end
    EXPECT_EQ(imgui_input_event(io, t), 1);
    // No ImGui frame has emptied the queue, so the 2 earlier characters still count.
    EXPECT_EQ(io.InputQueueCharacters.Size, 2 + PSX_TEXT_INPUT_SIZE - 1);

    EXPECT_EQ(imgui_input_event(io, blank(PSX_EVENT_WINDOW_FOCUS_LOST)), 1);
    EXPECT_FALSE(io.KeysDown[io.KeyMap[ImGuiKey_Enter]]) << "released while away";
    EXPECT_FALSE(io.KeyCtrl);
    EXPECT_EQ(imgui_input_event(io, blank(PSX_EVENT_QUIT)), 0);
}

TEST_F(Input, MouseButtonsAndWheel)
{
    ImGuiIO& io = ImGui::GetIO();
    struct Case {
        int sdl_button, imgui_button;
    };
    // The platform numbers left, middle and right as 1, 2, 3 and Dear ImGui as 0, 2, 1, so the
    // last two trade places.
    for (const Case c : {Case{1, 0}, Case{3, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.sdl_button);
        PsxEvent b = blank(PSX_EVENT_MOUSE_BUTTON_DOWN);
        b.button.button = uint8_t(c.sdl_button);
        b.button.x = 10;
        b.button.y = 20;
        imgui_input_event(io, b);
        EXPECT_TRUE(io.MouseDown[c.imgui_button]);
        b.type = PSX_EVENT_MOUSE_BUTTON_UP;
        imgui_input_event(io, b);
        EXPECT_FALSE(io.MouseDown[c.imgui_button]);
    }
    // The button event carries its own position, so no motion event was needed.
    EXPECT_EQ(io.MousePos.x, 10);
    PsxEvent m = blank(PSX_EVENT_MOUSE_MOTION);
    m.motion.x = 300;
    m.motion.y = 200;
    imgui_input_event(io, m);
    EXPECT_EQ(io.MousePos.y, 200);
    PsxEvent w = blank(PSX_EVENT_MOUSE_WHEEL);
    w.wheel.y = -1;
    imgui_input_event(io, w);
    // Wheel steps add up until a frame takes them: -1 and -1 make -2.
    imgui_input_event(io, w);
    EXPECT_EQ(io.MouseWheel, -2);
}

TEST_F(Input, GamepadNavigatesOnlyWhenAsked)
{
    ImGuiIO& io = ImGui::GetIO();
    // Both gamepad events arrive while navigation is off and are not sent again: the later frame
    // with the flag set still shows them, so the bridge remembers held state.
    PsxEvent b = blank(PSX_EVENT_GAMEPAD_BUTTON_DOWN);
    b.gbutton.button = PAD_SOUTH;
    imgui_input_event(io, b);
    PsxEvent a = blank(PSX_EVENT_GAMEPAD_AXIS_MOTION);
    a.gaxis.axis = PAD_AXIS_LEFTY;
    a.gaxis.value = 32767;
    imgui_input_event(io, a);
    // A zero time step becomes 1/60 s, as Dear ImGui needs a positive DeltaTime.
    imgui_input_new_frame(io, nullptr, 0);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_Activate], 0) << "gamepad navigation is off";
    EXPECT_EQ(io.DisplaySize.x, 0);
    EXPECT_FLOAT_EQ(io.DeltaTime, 1.0f / 60.0f);
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    imgui_input_new_frame(io, nullptr, 0.02f);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_Activate], 1);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_LStickDown], 1);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_LStickUp], 0);
    EXPECT_FLOAT_EQ(io.DeltaTime, 0.02f);
    b.type = PSX_EVENT_GAMEPAD_BUTTON_UP;
    imgui_input_event(io, b);
    a.gaxis.value = 4000; // inside the dead zone
    imgui_input_event(io, a);
    imgui_input_new_frame(io, nullptr, 0.02f);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_Activate], 0);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_LStickDown], 0);
}

} // namespace
