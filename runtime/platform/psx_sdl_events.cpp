// SDL3-shaped event records over SDL2's event queue.
#include "platform/psx_sdl_events.h"

#include <SDL.h>
#include <string.h>

namespace {

// Joystick ids never 0 (see psx_sdl_gamepad.h).
// Marks the gamepad button events this program pushes, so the host can tell
// them from a device's (which also change the state SDL reports).
constexpr Uint8 kInjectedMark = 0xA5;

// Translates between SDL2's event queue and PsxEvent records in both directions. Polling and
// waiting take an SDL event and hand it to translate, which clears the record, sets its type and
// fills the matching union member; pushing does the reverse and queues the result in SDL, so a
// pushed event comes back through the same path. Gamepad ids are SDL's instance numbers plus 1,
// which makes instance 0 id 1 and keeps -1 for an invalid one, and the push side subtracts the 1
// again. The queue and the input state belong to SDL; nothing is kept here.
int32_t pad_id(SDL_JoystickID instance) { return instance < 0 ? -1 : (int32_t)instance + 1; }

// The record's type is the first member of the union's structs, so setting it here also sets
// PsxEvent's type.
void key_from(const SDL_KeyboardEvent& k, PsxKeyboardEvent& o)
{
    o.type = k.type == SDL_KEYDOWN ? PSX_EVENT_KEY_DOWN : PSX_EVENT_KEY_UP;
    o.timestamp = k.timestamp;
    o.windowID = k.windowID;
    o.scancode = (int32_t)k.keysym.scancode;
    o.key = (int32_t)k.keysym.sym;
    o.mod = k.keysym.mod;
    // Key, mouse and pad button records take down from SDL's state field, which is normalised to 0
    // or 1 by the comparison.
    o.down = k.state == SDL_PRESSED;
    o.repeat = k.repeat ? 1 : 0;
}

void window_from(const SDL_WindowEvent& w, PsxEvent& o)
{
    switch (w.event) {
    case SDL_WINDOWEVENT_HIDDEN: o.type = PSX_EVENT_WINDOW_HIDDEN; break;
    case SDL_WINDOWEVENT_MINIMIZED: o.type = PSX_EVENT_WINDOW_MINIMIZED; break;
    // SDL2 sends this when the user or the system resizes the window; the size change event that
    // also follows a program's own call falls to the default.
    case SDL_WINDOWEVENT_RESIZED: o.type = PSX_EVENT_WINDOW_RESIZED; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: o.type = PSX_EVENT_WINDOW_FOCUS_GAINED; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: o.type = PSX_EVENT_WINDOW_FOCUS_LOST; break;
    case SDL_WINDOWEVENT_CLOSE: o.type = PSX_EVENT_WINDOW_CLOSE_REQUESTED; break;
    // Returns before the window fields are copied, so an undescribed window event carries its
    // timestamp and zeros.
    default: o.type = PSX_EVENT_OTHER; return;
    }
    o.window.timestamp = w.timestamp;
    o.window.windowID = w.windowID;
    o.window.data1 = w.data1;
    o.window.data2 = w.data2;
}

void translate(const SDL_Event& e, PsxEvent& o)
{
    // Clears the whole union, so fields a case does not set, and the bytes behind the active
    // member, read as 0 and not as the caller's last event.
    memset(&o, 0, sizeof o);
    o.common.timestamp = e.common.timestamp;
    switch (e.type) {
    case SDL_QUIT: o.type = PSX_EVENT_QUIT; break;
    case SDL_WINDOWEVENT: window_from(e.window, o); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key_from(e.key, o.key); break;
    case SDL_TEXTINPUT:
        o.type = PSX_EVENT_TEXT_INPUT;
        o.text.windowID = e.text.windowID;
        static_assert(sizeof o.text.text == sizeof e.text.text, "SDL's text buffer");
        // Copies the full buffer, which the assertion above makes the same size on both sides; the
        // last byte is then forced to 0 so the text ends even if all 32 bytes were used.
        memcpy(o.text.text, e.text.text, sizeof o.text.text);
        o.text.text[sizeof o.text.text - 1] = 0;
        break;
    case SDL_MOUSEMOTION:
        o.type = PSX_EVENT_MOUSE_MOTION;
        o.motion.windowID = e.motion.windowID;
        o.motion.which = e.motion.which;
        o.motion.state = e.motion.state;
        o.motion.x = (float)e.motion.x;
        o.motion.y = (float)e.motion.y;
        o.motion.xrel = (float)e.motion.xrel;
        o.motion.yrel = (float)e.motion.yrel;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        o.type = e.type == SDL_MOUSEBUTTONDOWN ? PSX_EVENT_MOUSE_BUTTON_DOWN : PSX_EVENT_MOUSE_BUTTON_UP;
        o.button.windowID = e.button.windowID;
        o.button.which = e.button.which;
        o.button.button = e.button.button;
        o.button.down = e.button.state == SDL_PRESSED;
        o.button.clicks = e.button.clicks;
        o.button.x = (float)e.button.x;
        o.button.y = (float)e.button.y;
        break;
    case SDL_MOUSEWHEEL:
        o.type = PSX_EVENT_MOUSE_WHEEL;
        o.wheel.windowID = e.wheel.windowID;
        // The precise values keep fractions of a notch from smooth wheels and touchpads, which
        // SDL2's integer x and y lose.
        o.wheel.x = e.wheel.preciseX;
        o.wheel.y = e.wheel.preciseY;
        o.wheel.mouse_x = (float)e.wheel.mouseX;
        o.wheel.mouse_y = (float)e.wheel.mouseY;
        break;
    case SDL_CONTROLLERDEVICEADDED: {
        // SDL2 names the device by index here; SDL3 by instance id.
        o.type = PSX_EVENT_GAMEPAD_ADDED;
        // An index that no longer names a device makes SDL answer -1, and pad_id passes that on as
        // -1.
        o.gdevice.which = pad_id(SDL_JoystickGetDeviceInstanceID(e.cdevice.which));
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        o.type = PSX_EVENT_GAMEPAD_REMOVED;
        // On removal SDL2 already gives the instance id, so no lookup is made; the device has left
        // the index list by then.
        o.gdevice.which = pad_id(e.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        o.type = e.type == SDL_CONTROLLERBUTTONDOWN ? PSX_EVENT_GAMEPAD_BUTTON_DOWN : PSX_EVENT_GAMEPAD_BUTTON_UP;
        o.gbutton.which = pad_id(e.cbutton.which);
        o.gbutton.button = e.cbutton.button;
        // The mark travels in a padding byte of SDL's button event, since SDL copies the whole
        // record into its queue.
        o.gbutton.injected = e.cbutton.padding1 == kInjectedMark ? 1 : 0;
        o.gbutton.down = e.cbutton.state == SDL_PRESSED;
        break;
    case SDL_CONTROLLERAXISMOTION:
        o.type = PSX_EVENT_GAMEPAD_AXIS_MOTION;
        o.gaxis.which = pad_id(e.caxis.which);
        o.gaxis.axis = e.caxis.axis;
        o.gaxis.value = e.caxis.value;
        break;
    default: o.type = PSX_EVENT_OTHER; break;
    }
    o.common.timestamp = e.common.timestamp;
}

} // namespace

extern "C" {

// A null out still takes the event off the queue and drops it.
int psx_sdl_poll_event(PsxEvent* out)
{
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return 0;
    if (out) translate(e, *out);
    return 1;
}

int psx_sdl_wait_event_timeout(PsxEvent* out, int32_t ms)
{
    SDL_Event e;
    // SDL answers 0 both when the time runs out and on an error, so the two cannot be told apart
    // here.
    if (!SDL_WaitEventTimeout(&e, ms)) return 0;
    if (out) translate(e, *out);
    return 1;
}

// Builds a zeroed SDL event from the record. Queuing it does not change the keyboard, mouse or pad
// state that SDL reports. Window events, PSX_EVENT_OTHER and other types without a case return 0
// and queue nothing.
int psx_sdl_push_event(const PsxEvent* event)
{
    if (!event) return 0;
    SDL_Event e;
    SDL_zero(e);
    switch (event->type) {
    case PSX_EVENT_QUIT: e.type = SDL_QUIT; break;
    case PSX_EVENT_KEY_DOWN:
    case PSX_EVENT_KEY_UP:
        e.type = event->type == PSX_EVENT_KEY_DOWN ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = event->key.windowID;
        // The pressed state follows from the event type here and for both kinds of button; the
        // record's down field is not read.
        e.key.state = event->type == PSX_EVENT_KEY_DOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = event->key.repeat;
        e.key.keysym.scancode = (SDL_Scancode)event->key.scancode;
        e.key.keysym.sym = (SDL_Keycode)event->key.key;
        e.key.keysym.mod = event->key.mod;
        break;
    case PSX_EVENT_TEXT_INPUT:
        e.type = SDL_TEXTINPUT;
        e.text.windowID = event->text.windowID;
        memcpy(e.text.text, event->text.text, sizeof e.text.text);
        e.text.text[sizeof e.text.text - 1] = 0;
        break;
    case PSX_EVENT_MOUSE_MOTION:
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = event->motion.windowID;
        e.motion.which = event->motion.which;
        e.motion.state = event->motion.state;
        // SDL2 holds mouse positions as integers, so fractions are cut toward zero: 10.7 becomes
        // 10 and -0.9 becomes 0.
        e.motion.x = (Sint32)event->motion.x;
        e.motion.y = (Sint32)event->motion.y;
        e.motion.xrel = (Sint32)event->motion.xrel;
        e.motion.yrel = (Sint32)event->motion.yrel;
        break;
    case PSX_EVENT_MOUSE_BUTTON_DOWN:
    case PSX_EVENT_MOUSE_BUTTON_UP:
        e.type = event->type == PSX_EVENT_MOUSE_BUTTON_DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = event->button.windowID;
        e.button.which = event->button.which;
        e.button.button = event->button.button;
        e.button.state = event->type == PSX_EVENT_MOUSE_BUTTON_DOWN ? SDL_PRESSED : SDL_RELEASED;
        // A press counts as at least a single click, so a caller may leave clicks at 0.
        e.button.clicks = event->button.clicks ? event->button.clicks : 1;
        e.button.x = (Sint32)event->button.x;
        e.button.y = (Sint32)event->button.y;
        break;
    case PSX_EVENT_MOUSE_WHEEL:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = event->wheel.windowID;
        e.wheel.x = (Sint32)event->wheel.x;
        e.wheel.y = (Sint32)event->wheel.y;
        // translate reads these, so a scroll of 0.5 comes back as 0.5 although the integer field
        // above holds 0.
        e.wheel.preciseX = event->wheel.x;
        e.wheel.preciseY = event->wheel.y;
        e.wheel.mouseX = (Sint32)event->wheel.mouse_x;
        e.wheel.mouseY = (Sint32)event->wheel.mouse_y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        break;
    case PSX_EVENT_GAMEPAD_BUTTON_DOWN:
    case PSX_EVENT_GAMEPAD_BUTTON_UP:
        e.type = event->type == PSX_EVENT_GAMEPAD_BUTTON_DOWN ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        // Undoes pad_id: id 1 names SDL's instance 0.
        e.cbutton.which = (SDL_JoystickID)(event->gbutton.which - 1);
        e.cbutton.button = event->gbutton.button;
        e.cbutton.state = event->type == PSX_EVENT_GAMEPAD_BUTTON_DOWN ? SDL_PRESSED : SDL_RELEASED;
        e.cbutton.padding1 = kInjectedMark;
        break;
    case PSX_EVENT_GAMEPAD_AXIS_MOTION:
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = (SDL_JoystickID)(event->gaxis.which - 1);
        e.caxis.axis = event->gaxis.axis;
        e.caxis.value = event->gaxis.value;
        break;
    case PSX_EVENT_GAMEPAD_ADDED:
        // SDL2 names an arriving pad by device index
        e.type = SDL_CONTROLLERDEVICEADDED;
        e.cdevice.which = event->gdevice.which - 1;
        // Finds the device index that holds this instance, because translate expects an index and
        // turns it back into an id. Id 3 is instance 2; found at index 0, it is queued as 0 and
        // read back as 3.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == event->gdevice.which - 1) e.cdevice.which = i;
        break;
    case PSX_EVENT_GAMEPAD_REMOVED:
        e.type = SDL_CONTROLLERDEVICEREMOVED;
        e.cdevice.which = event->gdevice.which - 1;
        break;
    default: return 0;
    }
    e.common.timestamp = SDL_GetTicks();
    // SDL gives 1 when the event was queued, 0 when an event filter dropped it and a negative
    // value on failure; the last two both become 0.
    return SDL_PushEvent(&e) == 1 ? 1 : 0;
}

void psx_sdl_pump_events(void) { SDL_PumpEvents(); }

// Empties what is already in SDL's queue; input the system has not yet handed over appears at the
// next pump.
void psx_sdl_flush_events(void) { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

// The array belongs to SDL and must not be freed. Its contents change as events are pumped, so the
// pointer can be kept.
const uint8_t* psx_sdl_get_keyboard_state(int* numkeys) { return SDL_GetKeyboardState(numkeys); }

uint16_t psx_sdl_get_mod_state(void) { return (uint16_t)SDL_GetModState(); }

void psx_sdl_update_gamepads(void) { SDL_GameControllerUpdate(); }

} // extern "C"
