// Dear ImGui input from the platform's events (see imgui_input.h).
#include "host/menu/imgui_input.h"

#include <string.h>

#include "host/input/frame_input.h"
#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_gamepad.h"
#include "platform/psx_sdl_video.h"

namespace {

// Scan codes of the keys the library asks for by name.
constexpr int kScanTab = 43, kScanLeft = 80, kScanRight = 79, kScanUp = 82, kScanDown = 81, kScanPageUp = 75,
              kScanPageDown = 78, kScanHome = 74, kScanEnd = 77, kScanInsert = 73, kScanDelete = 76,
              kScanBackspace = 42, kScanSpace = 44, kScanReturn = 40, kScanEscape = 41, kScanKpEnter = 88,
              kScanA = 4, kScanC = 6, kScanV = 25, kScanX = 27, kScanY = 28, kScanZ = 29;

// Gamepad state the navigation inputs are made from, per context.
struct Pad {
    // Held states as the last event left them; events write here and each new frame turns them
    // into navigation inputs.
    bool buttons[PSX_GAMEPAD_BUTTON_COUNT] = {};
    // Raw signed axis values; the dead zone is applied only when a frame reads them.
    float axis[6] = {};
};

Pad& pad(ImGuiIO& io)
{
    // one record per context, kept in the back end's slot
    return *static_cast<Pad*>(io.BackendPlatformUserData);
}

// Each mask covers the left and right key of its kind, so either one is enough: a mod of 0x0041
// sets Ctrl and Shift and clears Alt and Super.
void set_mods(ImGuiIO& io, uint16_t mod)
{
    io.KeyCtrl = (mod & 0x00C0) != 0;
    io.KeyShift = (mod & 0x0003) != 0;
    io.KeyAlt = (mod & 0x0300) != 0;
    io.KeySuper = (mod & 0x0C00) != 0;
}

float axis_nav(float v)
{
    // a dead zone at a quarter of the travel, full at nine tenths
    constexpr float lo = 8000.0f, hi = 30000.0f;
    // Negative travel also ends here, so a caller passes the axis once as it is and once negated
    // to get two opposite inputs, of which at most one is above 0. 19000 gives (19000 - 8000) /
    // 22000 = 0.5.
    if (v <= lo) return 0;
    return v >= hi ? 1.0f : (v - lo) / (hi - lo);
}

} // namespace

void imgui_input_setup(ImGuiIO& io)
{
    // A second setup on the same context keeps the existing record and the buttons held in it.
    if (!io.BackendPlatformUserData) io.BackendPlatformUserData = new Pad();
    io.BackendPlatformName = "kelvanite_events";
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    // KeysDown is indexed by scan code here, so each entry tells the library which slot to read
    // for a key it knows by name.
    io.KeyMap[ImGuiKey_Tab] = kScanTab;
    io.KeyMap[ImGuiKey_LeftArrow] = kScanLeft;
    io.KeyMap[ImGuiKey_RightArrow] = kScanRight;
    io.KeyMap[ImGuiKey_UpArrow] = kScanUp;
    io.KeyMap[ImGuiKey_DownArrow] = kScanDown;
    io.KeyMap[ImGuiKey_PageUp] = kScanPageUp;
    io.KeyMap[ImGuiKey_PageDown] = kScanPageDown;
    io.KeyMap[ImGuiKey_Home] = kScanHome;
    io.KeyMap[ImGuiKey_End] = kScanEnd;
    io.KeyMap[ImGuiKey_Insert] = kScanInsert;
    io.KeyMap[ImGuiKey_Delete] = kScanDelete;
    io.KeyMap[ImGuiKey_Backspace] = kScanBackspace;
    io.KeyMap[ImGuiKey_Space] = kScanSpace;
    io.KeyMap[ImGuiKey_Enter] = kScanReturn;
    io.KeyMap[ImGuiKey_Escape] = kScanEscape;
    io.KeyMap[ImGuiKey_KeyPadEnter] = kScanKpEnter;
    io.KeyMap[ImGuiKey_A] = kScanA;
    io.KeyMap[ImGuiKey_C] = kScanC;
    io.KeyMap[ImGuiKey_V] = kScanV;
    io.KeyMap[ImGuiKey_X] = kScanX;
    io.KeyMap[ImGuiKey_Y] = kScanY;
    io.KeyMap[ImGuiKey_Z] = kScanZ;
}

void imgui_input_shutdown(ImGuiIO& io)
{
    delete static_cast<Pad*>(io.BackendPlatformUserData);
    // With the slot empty, later gamepad events are dropped and a second shutdown deletes null,
    // which does nothing.
    io.BackendPlatformUserData = nullptr;
}

int imgui_input_event(ImGuiIO& io, const PsxEvent& e)
{
    switch (e.type) {
    case PSX_EVENT_KEY_DOWN:
    case PSX_EVENT_KEY_UP:
        // A scan code outside the array is skipped, yet the modifiers are still taken and the
        // event still counts as handled.
        if (e.key.scancode >= 0 && e.key.scancode < int(IM_ARRAYSIZE(io.KeysDown)))
            io.KeysDown[e.key.scancode] = e.type == PSX_EVENT_KEY_DOWN;
        set_mods(io, e.key.mod);
        return 1;
    case PSX_EVENT_TEXT_INPUT: {
        char text[PSX_TEXT_INPUT_SIZE];
        memcpy(text, e.text.text, sizeof text);
        // The copy is ended by force, so a full buffer without a terminator loses its last byte
        // instead of being read past its end.
        text[sizeof text - 1] = 0;
        io.AddInputCharactersUTF8(text);
        return 1;
    }
    case PSX_EVENT_MOUSE_MOTION:
        io.MousePos = ImVec2(e.motion.x, e.motion.y);
        return 1;
    case PSX_EVENT_MOUSE_BUTTON_DOWN:
    case PSX_EVENT_MOUSE_BUTTON_UP: {
        // SDL numbers left 1, middle 2, right 3; the library left 0, right 1, middle 2
        static const int kButton[] = {-1, 0, 2, 1, 3, 4};
        // Right button 3 becomes 1 and middle 2 stays 2; 0 and numbers above 5 give -1, which
        // moves the pointer but presses nothing.
        const int b = e.button.button < 6 ? kButton[e.button.button] : -1;
        io.MousePos = ImVec2(e.button.x, e.button.y);
        if (b >= 0) io.MouseDown[b] = e.type == PSX_EVENT_MOUSE_BUTTON_DOWN;
        return 1;
    }
    case PSX_EVENT_MOUSE_WHEEL:
        // Added up, since several wheel events can come before one frame; the library clears both
        // sums when the frame ends.
        io.MouseWheelH += e.wheel.x;
        io.MouseWheel += e.wheel.y;
        return 1;
    case PSX_EVENT_GAMEPAD_BUTTON_DOWN:
    case PSX_EVENT_GAMEPAD_BUTTON_UP:
        if (io.BackendPlatformUserData && e.gbutton.button < PSX_GAMEPAD_BUTTON_COUNT)
            pad(io).buttons[e.gbutton.button] = e.type == PSX_EVENT_GAMEPAD_BUTTON_DOWN;
        return 1;
    case PSX_EVENT_GAMEPAD_AXIS_MOTION:
        if (io.BackendPlatformUserData && e.gaxis.axis < 6) pad(io).axis[e.gaxis.axis] = float(e.gaxis.value);
        return 1;
    case PSX_EVENT_WINDOW_FOCUS_LOST:
        // keys released while another window had focus would stay down
        memset(io.KeysDown, 0, sizeof io.KeysDown);
        // The modifier flags are kept apart from KeysDown and have to be cleared as well.
        set_mods(io, 0);
        return 1;
    default: return 0;
    }
}

void imgui_input_new_frame(ImGuiIO& io, PsxSdlWindow* window, float dt)
{
    int w = 0, h = 0;
    if (window) psx_sdl_get_window_size(window, &w, &h);
    io.DisplaySize = ImVec2(float(w), float(h));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    // Cleared before the early return, so turning gamepad navigation off leaves no input held from
    // the frame before.
    memset(io.NavInputs, 0, sizeof io.NavInputs);
    if (!io.BackendPlatformUserData || !(io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad)) return;
    const Pad& p = pad(io);
    const auto on = [&](int b) { return p.buttons[b] ? 1.0f : 0.0f; };
    io.NavInputs[ImGuiNavInput_Activate] = on(PAD_SOUTH);
    io.NavInputs[ImGuiNavInput_Cancel] = on(PAD_EAST);
    io.NavInputs[ImGuiNavInput_Menu] = on(PAD_WEST);
    io.NavInputs[ImGuiNavInput_Input] = on(PAD_NORTH);
    io.NavInputs[ImGuiNavInput_DpadLeft] = on(PAD_DPAD_LEFT);
    io.NavInputs[ImGuiNavInput_DpadRight] = on(PAD_DPAD_RIGHT);
    io.NavInputs[ImGuiNavInput_DpadUp] = on(PAD_DPAD_UP);
    io.NavInputs[ImGuiNavInput_DpadDown] = on(PAD_DPAD_DOWN);
    io.NavInputs[ImGuiNavInput_FocusPrev] = on(PAD_LEFT_SHOULDER);
    io.NavInputs[ImGuiNavInput_FocusNext] = on(PAD_RIGHT_SHOULDER);
    io.NavInputs[ImGuiNavInput_TweakSlow] = on(PAD_LEFT_SHOULDER);
    io.NavInputs[ImGuiNavInput_TweakFast] = on(PAD_RIGHT_SHOULDER);
    // left stick: 0 x, 1 y
    io.NavInputs[ImGuiNavInput_LStickLeft] = axis_nav(-p.axis[0]);
    io.NavInputs[ImGuiNavInput_LStickRight] = axis_nav(p.axis[0]);
    // SDL's y axis grows downwards, so up takes the negated value: -30000 gives up 1 and down 0.
    io.NavInputs[ImGuiNavInput_LStickUp] = axis_nav(-p.axis[1]);
    io.NavInputs[ImGuiNavInput_LStickDown] = axis_nav(p.axis[1]);
}
