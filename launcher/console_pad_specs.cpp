// SNES and N64 gamepad layouts and their pad-store facades.
#include "launcher/console_pad_specs.h"

#include "launcher/launcher_pad_facades.h"

namespace {

// Holds the fixed data of two pad layouts (key names, default sources and the ini file's opening
// text), packs each into one spec and lets a macro generate the functions bound to it. Keys and
// defaults pair by position, so a key added, dropped or moved needs the same change in its
// defaults list.
const char* const kSnesKeys[12] = {"up", "down", "left", "right", "select", "start",
                                   "a",  "b",    "x",    "y",     "l",      "r"};
// Face buttons pair by place on the pad, not by letter: entry 6 gives key a the source b, because
// SDL names buttons after the Xbox layout, where A and B sit the other way round. x and y cross
// over likewise.
const char* const kSnesDefaults[12] = {"dpup", "dpdown", "dpleft", "dpright", "back", "start",
                                       "b",    "a",      "y",      "x",       "leftshoulder", "rightshoulder"};
const char kSnesHeader[] = "; amberquill input mapping. A SNES button is active when any listed\n"
                           "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
                           "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
                           "; [gamepads] lists previously used pads (guid = display name).\n"
                           "\n";

const char* const kN64Keys[18] = {"a",      "b",      "z",         "start",      "dpad_up",    "dpad_down",
                                  "dpad_left", "dpad_right", "l",   "r",          "c_up",       "c_down",
                                  "c_left", "c_right", "stick_up", "stick_down", "stick_left", "stick_right"};
// A trailing sign picks one half of an axis. SDL's Y axes grow downwards, so c_up is righty- and
// stick_down is lefty+.
const char* const kN64Defaults[18] = {"a",       "b",       "lefttrigger+", "start",   "dpup",    "dpdown",
                                      "dpleft",  "dpright", "leftshoulder", "rightshoulder", "righty-", "righty+",
                                      "rightx-", "rightx+", "lefty-",  "lefty+",  "leftx-",  "leftx+"};
// The dash is written as its three UTF-8 bytes. The space after the last one matters, since a hex
// escape swallows every hex digit that follows it.
const char kN64Header[] = "; dravik input mapping. An N64 input is active when its listed source is\n"
                          "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
                          "; joystick GUID so each controller keeps its own layout.\n"
                          "; [gamepads] lists previously used pads (guid = display name).\n"
                          "; Keyboard binds are NOT here \xE2\x80\x94 they stay in the runners' own input.cfg.\n"
                          "\n";

} // namespace

// Fields are filled by position, so their order must follow RuiPadSpec. The extern declarations in
// the included header give these constants external linkage, which a const at namespace scope
// lacks by default.
const RuiPadSpec kSnesPadSpec = {kSnesKeys, kSnesDefaults, 12, 4, 10, 0, kSnesHeader, nullptr, 0};
const RuiPadSpec kN64PadSpec = {kN64Keys, kN64Defaults, 18, 4, 15, 0, kN64Header, nullptr, 4};

// The last argument names the text getter, label here and source for the N64 set.
RUI_PAD_FACADES(rui_snes_pad_binds, kSnesPadSpec, label)
RUI_PAD_FACADES(rui_n64_pad_binds, kN64PadSpec, source)

void rui_n64_pad_binds_path(const char* path, char* out, size_t size)
{
    // Null is tested before the first character is read; a null or empty path falls back to
    // input.cfg.
    rui_pad_binds_sibling_path(path && *path ? path : "input.cfg", "input.ini", out, size);
}
