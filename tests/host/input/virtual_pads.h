// Virtual SDL gamepads for the host-input tests: SDL's dummy video driver
// (the key map comes with it), the gamepad subsystem, and joysticks attached with
// SDL_JoystickAttachVirtualEx (15 buttons, 6 axes, SDL's automatic gamepad
// mapping) whose buttons and axes the test sets and whose rumble requests
// it records. Ids are the layer's (SDL2 instance + 1).
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <ostream>
#include <vector>

#include "platform/psx_sdl_events.h"
#include "platform/psx_sdl_gamepad.h"
#include "platform/psx_sdl_video.h"

namespace psxtest {

struct RumbleCall {
    uint16_t low, high;
    bool operator==(const RumbleCall&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const RumbleCall& r) { return o << "{" << r.low << ", " << r.high << "}"; }

class VirtualPads {
public:
    VirtualPads()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        char err[256] = {};
        EXPECT_EQ(psx_sdl_video_init(err, sizeof err), 1) << err;
        EXPECT_EQ(psx_sdl_gamepad_init(err, sizeof err), 1) << err;
    }
    ~VirtualPads()
    {
        while (!pads_.empty()) detach(pads_.back()->id);
        psx_sdl_flush_events();
        psx_sdl_gamepad_quit();
        psx_sdl_video_quit();
    }
    VirtualPads(const VirtualPads&) = delete;
    VirtualPads& operator=(const VirtualPads&) = delete;

    // A new gamepad; returns its id.
    int32_t attach(const char* name = "Virtual Pad")
    {
        auto pad = std::make_unique<Pad>();
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = 6;
        d.nbuttons = 15;
        d.name = name;
        d.userdata = pad.get();
        d.Rumble = [](void* user, Uint16 low, Uint16 high) {
            static_cast<Pad*>(user)->rumble.push_back({low, high});
            return 0;
        };
        const int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        pad->joystick = SDL_JoystickOpen(index);
        EXPECT_NE(pad->joystick, nullptr) << SDL_GetError();
        pad->id = SDL_JoystickInstanceID(pad->joystick) + 1;
        pads_.push_back(std::move(pad));
        release_all(pads_.back()->id);
        return pads_.back()->id;
    }

    void detach(int32_t id)
    {
        for (size_t i = 0; i < pads_.size(); ++i) {
            if (pads_[i]->id != id) continue;
            for (int d = 0; d < SDL_NumJoysticks(); ++d)
                if (SDL_JoystickGetDeviceInstanceID(d) == id - 1) SDL_JoystickDetachVirtual(d);
            SDL_JoystickClose(pads_[i]->joystick);
            pads_.erase(pads_.begin() + (long)i);
            update();
            return;
        }
    }

    void button(int32_t id, int b, bool down)
    {
        SDL_JoystickSetVirtualButton(find(id).joystick, b, down ? 1 : 0);
        update();
    }
    // Stick axes -32768..32767; triggers as the gamepad reports them (0..32767).
    void axis(int32_t id, int a, int v)
    {
        // SDL's automatic mapping spreads a trigger's raw range over 0..32767
        const int raw = a >= 4 ? v * 2 - 32768 : v;
        SDL_JoystickSetVirtualAxis(find(id).joystick, a, (Sint16)(raw < -32768 ? -32768 : raw > 32767 ? 32767 : raw));
        update();
    }
    void release_all(int32_t id)
    {
        for (int b = 0; b < 15; ++b) SDL_JoystickSetVirtualButton(find(id).joystick, b, 0);
        for (int a = 0; a < 4; ++a) SDL_JoystickSetVirtualAxis(find(id).joystick, a, 0);
        for (int a = 4; a < 6; ++a) SDL_JoystickSetVirtualAxis(find(id).joystick, a, -32768);
        update();
    }
    const std::vector<RumbleCall>& rumble(int32_t id) { return find(id).rumble; }

    static void update() { psx_sdl_update_gamepads(); }

private:
    struct Pad {
        SDL_Joystick* joystick = nullptr;
        int32_t id = 0;
        std::vector<RumbleCall> rumble;
    };
    Pad& find(int32_t id)
    {
        for (auto& p : pads_)
            if (p->id == id) return *p;
        ADD_FAILURE() << "no virtual pad " << id;
        return *pads_.front();
    }
    std::vector<std::unique_ptr<Pad>> pads_;
};

} // namespace psxtest
