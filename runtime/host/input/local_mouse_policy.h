// The state machine behind a mod's local mouse policy: when the mouse is
// engaged (captured after a left click, kept or suspended across pauses
// when the mod asks), which inputs reach the mod (each checked by its
// timestamp: nothing from the future, older than 250 ms, out of order or
// from before the last drop), and the right-stick bytes the mod answers
// with. It knows nothing of SDL: the binding hands it times (ns), controls
// and a snapshot of port 1, and it calls back through LocalMouseHost.
#pragma once
#include <stdint.h>

#include "psx_mod_input.h"

namespace psx {

// Controls: mouse buttons 1..5, then Escape and left Alt.
enum MouseControl { kMouseLeft = 1, kMouseRight = 3, kControlEscape = 6, kControlLeftAlt = 7 };

struct LocalMouseHost {
    void* context;
    bool (*capture)(void* context, bool on);
    void (*suppress)(void* context, int control);
    void (*notice)(void* context, const char* text);
};

// Port 1 as the binding saw it.
struct LocalMouseSnapshot {
    uint16_t buttons = 0xFFFF; // active low
    bool live = false;
    bool focused = false;
    bool pad_valid = false;
    bool pad_analog = false;
    bool right_stick_in_use = false;
    bool start_held = false;
    bool hold_bound = false; // the hold control is one of port 1's key bindings
};

class LocalMousePolicy {
public:
    void set_host(const LocalMouseHost& host) { host_ = host; }

    // Refuses (with a message) a null or malformed record, or a second policy.
    bool install(const VUDIvoMousePolicy* policy);
    void clear();
    int persistent_capture(uint32_t on);
    int capture_across_transitions(uint32_t on);

    void update(uint64_t now, const LocalMouseSnapshot& snapshot);
    // A control going down or up; true when the event is consumed.
    bool control(uint64_t event_time, uint64_t now, int control, bool down, bool repeat);
    // Repairs a left release the event stream missed.
    void sync_left(uint64_t now, bool left_down);
    void motion(uint64_t event_time, uint64_t now, double dx, double dy);
    void sample(uint64_t now, uint8_t* right_x, uint8_t* right_y);
    // Capture released if held, event kind 0.
    void reset();

    bool installed() const { return policy_.event_fn != nullptr; }
    int hold_control() const;
    bool captured() const { return captured_; }
    bool suspended() const { return suspended_; }
    bool hold_active() const { return hold_active_; }

private:
    void dispatch(uint32_t kind, uint64_t time, double dx, double dy);
    bool engageable() const;
    bool allow() const;
    bool allowed() const; // the gate
    bool keep() const;
    void drop();
    void suspend(uint64_t at);
    bool valid_time(uint64_t event_time, uint64_t now);
    void gate_failed();
    void raise_last_input(uint64_t t);

    LocalMouseHost host_{};
    VUDIvoMousePolicy policy_{};
    LocalMouseSnapshot snap_{};
    uint64_t now_ = 0, last_input_ = 0, valid_from_ = 0;
    bool have_time_ = false, have_last_ = false, captured_ = false, hold_down_ = false, hold_latched_ = false;
    bool left_down_ = false, capture_click_ = false, hold_active_ = false, bound_notice_shown_ = false;
    bool capture_failed_notice_shown_ = false, persistent_ = false, across_ = false, suspended_ = false;
};

} // namespace psx
