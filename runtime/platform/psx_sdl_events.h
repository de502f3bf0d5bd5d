// The event queue in the shape of SDL3's events, built on SDL2: one
// record per event with SDL3's field names, gamepad events that carry the
// joystick id of psx_sdl_gamepad.h (SDL2 gives a device index when a pad
// arrives, and counts instances from 0), the keyboard state and the gamepad
// update. Key codes, scan codes and modifier bits have the same values in
// both versions. SDL2 reports no mouse hot-plug, so PSX_EVENT_MOUSE_REMOVED
// never arrives from it.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum PsxEventType {
    PSX_EVENT_NONE = 0,
    PSX_EVENT_OTHER = 1, // an SDL event this layer does not describe
    PSX_EVENT_QUIT = 0x100,
    PSX_EVENT_WINDOW_HIDDEN = 0x203,
    PSX_EVENT_WINDOW_RESIZED = 0x206,
    PSX_EVENT_WINDOW_MINIMIZED = 0x209,
    PSX_EVENT_WINDOW_FOCUS_GAINED = 0x20E,
    PSX_EVENT_WINDOW_FOCUS_LOST = 0x20F,
    PSX_EVENT_WINDOW_CLOSE_REQUESTED = 0x210,
    PSX_EVENT_KEY_DOWN = 0x300,
    PSX_EVENT_KEY_UP = 0x301,
    PSX_EVENT_TEXT_INPUT = 0x303,
    PSX_EVENT_MOUSE_MOTION = 0x400,
    PSX_EVENT_MOUSE_BUTTON_DOWN = 0x401,
    PSX_EVENT_MOUSE_BUTTON_UP = 0x402,
    PSX_EVENT_MOUSE_WHEEL = 0x403,
    PSX_EVENT_MOUSE_REMOVED = 0x405,
    PSX_EVENT_GAMEPAD_AXIS_MOTION = 0x650,
    PSX_EVENT_GAMEPAD_BUTTON_DOWN = 0x651,
    PSX_EVENT_GAMEPAD_BUTTON_UP = 0x652,
    PSX_EVENT_GAMEPAD_ADDED = 0x653,
    PSX_EVENT_GAMEPAD_REMOVED = 0x654,
};

typedef struct PsxCommonEvent {
    uint32_t type;
    uint64_t timestamp; // milliseconds
} PsxCommonEvent;

typedef struct PsxWindowEvent {
    uint32_t type;
    uint64_t timestamp;
    uint32_t windowID;
    int32_t data1, data2;
} PsxWindowEvent;

typedef struct PsxKeyboardEvent {
    uint32_t type;
    uint64_t timestamp;
    uint32_t windowID;
    int32_t scancode;
    int32_t key;
    uint16_t mod;
    uint8_t down;
    uint8_t repeat;
} PsxKeyboardEvent;

// The `which` of mouse events that a touch screen or a pen made.
#define PSX_TOUCH_MOUSEID 0xFFFFFFFFu
#define PSX_PEN_MOUSEID 0xFFFFFFFEu

typedef struct PsxMouseMotionEvent {
    uint32_t type;
    uint64_t timestamp;
    uint32_t windowID;
    uint32_t which;
    uint32_t state;
    float x, y, xrel, yrel;
} PsxMouseMotionEvent;

typedef struct PsxMouseButtonEvent {
    uint32_t type;
    uint64_t timestamp;
    uint32_t windowID;
    uint32_t which;
    uint8_t button;
    uint8_t down;
    uint8_t clicks;
    float x, y;
} PsxMouseButtonEvent;

typedef struct PsxMouseWheelEvent {
    uint32_t type;
    uint64_t timestamp;
    uint32_t windowID;
    float x, y;
    float mouse_x, mouse_y;
} PsxMouseWheelEvent;

// Typed text: up to 31 bytes of UTF-8, zero-terminated.
#define PSX_TEXT_INPUT_SIZE 32
typedef struct PsxTextInputEvent {
    uint32_t type;
    uint64_t timestamp;
    uint32_t windowID;
    char text[PSX_TEXT_INPUT_SIZE];
} PsxTextInputEvent;

typedef struct PsxGamepadDeviceEvent {
    uint32_t type;
    uint64_t timestamp;
    int32_t which; // joystick instance id
} PsxGamepadDeviceEvent;

typedef struct PsxGamepadButtonEvent {
    uint32_t type;
    uint64_t timestamp;
    int32_t which;
    uint8_t button;
    uint8_t down;
    uint8_t injected; // 1 for an event this program pushed, not a device's
} PsxGamepadButtonEvent;

typedef struct PsxGamepadAxisEvent {
    uint32_t type;
    uint64_t timestamp;
    int32_t which;
    uint8_t axis;
    int16_t value;
} PsxGamepadAxisEvent;

typedef union PsxEvent {
    uint32_t type;
    PsxCommonEvent common;
    PsxWindowEvent window;
    PsxKeyboardEvent key;
    PsxMouseMotionEvent motion;
    PsxMouseButtonEvent button;
    PsxMouseWheelEvent wheel;
    PsxTextInputEvent text;
    PsxGamepadDeviceEvent gdevice;
    PsxGamepadButtonEvent gbutton;
    PsxGamepadAxisEvent gaxis;
    uint8_t padding[64];
} PsxEvent;

// Key codes the host's fixed keys use (SDL3 values).
#define PSX_KEY_BACKSPACE 0x08
#define PSX_KEY_RETURN 0x0D
#define PSX_KEY_ESCAPE 0x1B
#define PSX_KEY_SPACE 0x20
#define PSX_KEY_MINUS 0x2D
#define PSX_KEY_0 0x30
#define PSX_KEY_1 0x31
#define PSX_KEY_9 0x39
#define PSX_KEY_EQUALS 0x3D
#define PSX_KEY_C 0x63
#define PSX_KEY_L 0x6C
#define PSX_KEY_S 0x73
#define PSX_KEY_RIGHT 0x4000004F
#define PSX_KEY_LEFT 0x40000050
#define PSX_KEY_DOWN 0x40000051
#define PSX_KEY_UP 0x40000052
#define PSX_KEY_KP_ENTER 0x40000058
#define PSX_KEY_F10 0x40000043

// Scan codes (index into the keyboard state).
#define PSX_SCANCODE_L 15
#define PSX_SCANCODE_RETURN 40
#define PSX_SCANCODE_ESCAPE 41
#define PSX_SCANCODE_BACKSPACE 42
#define PSX_SCANCODE_SPACE 44
#define PSX_SCANCODE_RIGHT 79
#define PSX_SCANCODE_LEFT 80
#define PSX_SCANCODE_DOWN 81
#define PSX_SCANCODE_UP 82
#define PSX_SCANCODE_KP_ENTER 88
#define PSX_NUM_SCANCODES 512

// Modifier bits.
#define PSX_KMOD_LSHIFT 0x0001
#define PSX_KMOD_RSHIFT 0x0002
#define PSX_KMOD_LCTRL 0x0040
#define PSX_KMOD_RCTRL 0x0080
#define PSX_KMOD_SHIFT 0x0003
#define PSX_KMOD_CTRL 0x00C0

// 1 and the next event in out, or 0 when the queue is empty.
int psx_sdl_poll_event(PsxEvent* out);
// The same, waiting up to ms milliseconds for one.
int psx_sdl_wait_event_timeout(PsxEvent* out, int32_t ms);
// Appends an event of one of the kinds above (quit, keys, typed text,
// mouse motion, buttons and wheel, gamepad buttons, sticks and hot-plug);
// 1 when queued.
int psx_sdl_push_event(const PsxEvent* event);
void psx_sdl_pump_events(void);
void psx_sdl_flush_events(void);
// The keyboard state indexed by scan code (numkeys entries, may be null),
// and the modifier bits held now.
const uint8_t* psx_sdl_get_keyboard_state(int* numkeys);
uint16_t psx_sdl_get_mod_state(void);
// Refreshes the state of open gamepads (SDL3's SDL_UpdateGamepads).
void psx_sdl_update_gamepads(void);

#ifdef __cplusplus
}
#endif
