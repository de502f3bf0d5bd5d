// The local mouse policy's state machine.
#include "host/input/local_mouse_policy.h"

#include <math.h>
#include <stdio.h>

namespace psx {

namespace {

// A left click captures the mouse while the gate is open; motion and hold changes then go to the
// mod as events, and the mod's sample callback supplies the right stick. update() has to run
// before the other calls, since it stores the time and snapshot that the gate tests read. Drop
// releases the capture, whereas suspend keeps it and holds input back until the gate reopens,
// which takes both mode flags. Input times may not be older than 250 ms, lie in the future or run
// backwards.
constexpr uint64_t kMaxAge = 250000000ull; // 250 ms
constexpr double kMaxDelta = 1e9;

} // namespace

void LocalMousePolicy::dispatch(uint32_t kind, uint64_t time, double dx, double dy)
{
    if (!installed()) return;
    const VUDIvoMouseEvent e = {sizeof(VUDIvoMouseEvent), kind, time, dx, dy};
    policy_.event_fn(&e);
}

int LocalMousePolicy::hold_control() const
{
    switch (policy_.hold) {
    case VUDIVO_MOUSE_HOLD_RIGHT_BUTTON: return kMouseRight;
    case VUDIVO_MOUSE_HOLD_LEFT_ALT: return kControlLeftAlt;
    default: return 0;
    }
}

bool LocalMousePolicy::engageable() const
{
    return installed() && snap_.live && snap_.focused && snap_.pad_valid && snap_.pad_analog &&
           !snap_.right_stick_in_use;
}

bool LocalMousePolicy::allow() const { return policy_.allow_fn && policy_.allow_fn(snap_.buttons) != 0; }

bool LocalMousePolicy::allowed() const { return engageable() && !snap_.start_held && allow(); }

// With across_ set, a held Start or a refusal by the mod does not end the capture; without it this
// equals allowed().
bool LocalMousePolicy::keep() const { return engageable() && (across_ || (!snap_.start_held && allow())); }

void LocalMousePolicy::drop()
{
    if (captured_ && host_.capture) host_.capture(host_.context, false);
    suspended_ = hold_active_ = have_last_ = captured_ = false;
    // Input stamped before this moment no longer counts.
    valid_from_ = now_;
    // A hold control that is down right now is latched: it has to be released and pressed again
    // before a hold can begin.
    hold_latched_ = hold_down_;
    // Sent even if nothing was captured, and update() may drop on each call while the gate is
    // shut, so the mod's event function has to accept repeated resets.
    dispatch(VUDIVO_MOUSE_EVENT_RESET, 0, 0, 0);
}

void LocalMousePolicy::reset() { drop(); }

void LocalMousePolicy::suspend(uint64_t at)
{
    valid_from_ = at;
    have_last_ = hold_active_ = false;
    hold_latched_ = hold_down_;
    // Only the step into suspension sends a reset; later calls just move valid_from_ forward.
    if (!suspended_) dispatch(VUDIVO_MOUSE_EVENT_RESET, 0, 0, 0);
    suspended_ = true;
}

bool LocalMousePolicy::valid_time(uint64_t t, uint64_t now)
{
    // With now at 1000 ms, a time of 800 ms passes and 700 ms fails as 300 ms old. Testing t <=
    // now first keeps the unsigned subtraction from wrapping. A failure drops the capture, so
    // callers should ask only when they mean to use the input.
    if (t <= now && t >= valid_from_ && now - t <= kMaxAge && (!have_last_ || t >= last_input_)) {
        last_input_ = t;
        have_last_ = true;
        return true;
    }
    drop();
    return false;
}

void LocalMousePolicy::raise_last_input(uint64_t t)
{
    if (!have_last_ || t > last_input_) last_input_ = t;
    have_last_ = true;
}

// Motion or a sample while the gate is shut.
void LocalMousePolicy::gate_failed()
{
    if (persistent_ && across_ && engageable())
        suspend(now_);
    else
        drop();
}

bool LocalMousePolicy::install(const VUDIvoMousePolicy* p)
{
    // A second policy is refused until clear() has removed the first.
    if (!p || p->struct_size != sizeof(VUDIvoMousePolicy) || p->hold > VUDIVO_MOUSE_HOLD_LEFT_ALT || !p->allow_fn ||
        !p->event_fn || !p->sample_fn || installed()) {
        fprintf(stderr,
                "kelvanite: local mouse policy rejected (null/invalid, struct_size %u expected %u, or one is already "
                "registered)\n",
                p ? p->struct_size : 0u, (unsigned)sizeof(VUDIvoMousePolicy));
        return false;
    }
    policy_ = *p;
    // Dropping after the copy sends the opening reset to the new policy.
    drop();
    return true;
}

void LocalMousePolicy::clear()
{
    // Release and reset come first, while the old state still knows of the capture and the mod's
    // event function; afterwards only the host binding survives.
    if (captured_ && host_.capture) host_.capture(host_.context, false);
    dispatch(VUDIVO_MOUSE_EVENT_RESET, 0, 0, 0);
    const LocalMouseHost host = host_;
    *this = LocalMousePolicy{};
    host_ = host;
}

int LocalMousePolicy::persistent_capture(uint32_t on)
{
    if (on > 1 || !installed()) return 0;
    // A mode change ends a running capture, so no suspended or held state passes from one mode
    // into the other.
    drop();
    persistent_ = on != 0;
    return 1;
}

int LocalMousePolicy::capture_across_transitions(uint32_t on)
{
    if (on > 1 || !installed()) return 0;
    drop();
    across_ = on != 0;
    return 1;
}

void LocalMousePolicy::update(uint64_t now, const LocalMouseSnapshot& s)
{
    if (have_time_ && (now < now_ || now - now_ > kMaxAge)) {
        // a jump in time: a long pause, or a clock that went back
        now_ = now;
        snap_ = s;
        if (persistent_ && across_ && captured_ && installed() && s.live && s.focused && s.pad_valid) {
            // The capture is suspended even if the gate is open; the next regular update lifts
            // that, and input stamped before the jump stays out.
            if (s.pad_analog && !s.right_stick_in_use)
                suspend(now);
            else
                drop();
        } else {
            drop();
        }
    } else {
        now_ = now;
        have_time_ = true;
        snap_ = s;
        if (persistent_ && across_ && captured_) {
            if (!installed() || !s.live) {
                drop();
            } else if (s.focused && s.pad_valid) {
                const bool free_stick = s.pad_analog && !s.right_stick_in_use;
                if (free_stick && !s.start_held && allow()) {
                    if (suspended_) {
                        // Moving the start to now shuts out events stamped during the suspension.
                        valid_from_ = now;
                        have_last_ = suspended_ = false;
                    }
                } else if (free_stick) {
                    suspend(now);
                } else {
                    drop();
                }
            } else {
                drop();
            }
        } else if (persistent_ && across_ && !installed()) {
            suspended_ = hold_active_ = have_last_ = false;
        } else if (!allowed()) {
            // Reached without a capture too; valid_from_ then keeps moving, so a click stamped
            // before the gate opened cannot capture.
            drop();
        }
    }

    if (s.hold_bound) {
        if (!bound_notice_shown_ && host_.notice) host_.notice(host_.context, "Mouse hold disabled: control is bound to P1");
        bound_notice_shown_ = true;
        // The latch limits this to one pass per capture and keeps the bound control from starting
        // a hold.
        if (captured_ && !hold_latched_) {
            hold_latched_ = true;
            if (hold_active_) {
                hold_active_ = false;
                dispatch(VUDIVO_MOUSE_EVENT_HOLD_END, 0, 0, 0);
                raise_last_input(now);
            }
        }
    } else {
        bound_notice_shown_ = false;
    }
}

bool LocalMousePolicy::control(uint64_t t, uint64_t now, int c, bool down, bool repeat)
{
    if (c == kMouseLeft) {
        if (down) {
            const bool fresh = !repeat && !left_down_;
            left_down_ = true;
            // valid_time() stands last because it records the time or drops; a repeat or a click
            // at a shut gate must do neither.
            if (!fresh || captured_ || !allowed() || !valid_time(t, now)) return false;
            if (host_.suppress) host_.suppress(host_.context, kMouseLeft);
            // Remembers that this press belonged to the policy, so its release is consumed as
            // well, even after a failed capture.
            capture_click_ = true;
            if (host_.capture && host_.capture(host_.context, true)) {
                captured_ = true;
                hold_latched_ = hold_down_;
                dispatch(VUDIVO_MOUSE_EVENT_CAPTURE, t, 0, 0);
                return true;
            }
            // captured_ is still false here, so drop() would skip the host release; it has to be
            // asked for directly.
            if (host_.capture) host_.capture(host_.context, false);
            drop();
            if (!capture_failed_notice_shown_ && host_.notice)
                host_.notice(host_.context, "Mouse capture failed; native controls remain active");
            capture_failed_notice_shown_ = true;
            return true;
        }
        left_down_ = false;
        const bool click = capture_click_;
        capture_click_ = false;
        if (!captured_) {
            if (click) reset();
            return click;
        }
        // Without persistent mode the capture lasts only as long as the left button is held.
        if (!persistent_) {
            drop();
            return click;
        }
        if (!keep()) {
            drop();
            return click;
        }
        // A release with time 0, or with across_ one from before valid_from_, skips the time test,
        // which would otherwise drop the capture.
        if (t != 0 && !(across_ && t < valid_from_)) valid_time(t, now);
        return click;
    }

    const int hold = hold_control();
    if (hold && c == hold) {
        if (down) {
            const bool fresh = !repeat && !hold_down_;
            hold_down_ = true;
            if (captured_ && engageable() && !snap_.start_held && allow() && fresh && !snap_.hold_bound &&
                !hold_latched_ && valid_time(t, now)) {
                hold_active_ = true;
                dispatch(VUDIVO_MOUSE_EVENT_HOLD_BEGIN, t, 0, 0);
            }
            // Hold presses and releases are not consumed by the policy.
            return false;
        }
        hold_down_ = hold_latched_ = false;
        if (captured_ && hold_active_) {
            hold_active_ = false;
            dispatch(VUDIVO_MOUSE_EVENT_HOLD_END, 0, 0, 0);
            // A doubtful release time is replaced instead of causing a drop: with now at 1000 ms,
            // a release stamped 600 ms counts as 1000 ms.
            raise_last_input(t > now || now - t > kMaxAge ? now : t);
        }
        return false;
    }

    if (c == kControlEscape && down && captured_) {
        if (host_.suppress) host_.suppress(host_.context, kControlEscape);
        drop();
        return true;
    }
    return false;
}

void LocalMousePolicy::sync_left(uint64_t, bool left_physically_down)
{
    if (left_physically_down || !left_down_) return;
    left_down_ = false;
    const bool click = capture_click_;
    capture_click_ = false;
    if (captured_) {
        // Only a persistent capture whose keep() test still holds outlives the missed release.
        if (!(persistent_ && keep())) drop();
    } else if (click) {
        reset();
    }
}

void LocalMousePolicy::motion(uint64_t t, uint64_t now, double dx, double dy)
{
    if (!captured_) return;
    if (!allowed()) {
        gate_failed();
        return;
    }
    // Leftover events from before a resume are ignored here; the test below would drop the capture
    // for them.
    if (across_ && t < valid_from_) return;
    // The time rules of valid_time() are repeated together with the delta limits, so that nothing
    // is recorded until both have passed.
    const bool ok = isfinite(dx) && isfinite(dy) && fabs(dx) <= kMaxDelta && fabs(dy) <= kMaxDelta && t <= now &&
                    t >= valid_from_ && now - t <= kMaxAge && (!have_last_ || t >= last_input_);
    if (!ok) {
        drop();
        return;
    }
    last_input_ = t;
    have_last_ = true;
    // A zero motion still advances the last input time but sends no event.
    if (dx != 0 || dy != 0) dispatch(VUDIVO_MOUSE_EVENT_MOTION, t, dx, dy);
}

void LocalMousePolicy::sample(uint64_t now, uint8_t* right_x, uint8_t* right_y)
{
    if (!captured_) return;
    if (!allowed()) {
        gate_failed();
        return;
    }
    // The sample starts inactive and centred, so a callback that writes nothing leaves the stick
    // alone.
    VUDIvoMouseSample s = {sizeof(VUDIvoMouseSample), 0, 0x80, 0x80};
    policy_.sample_fn(now, &s);
    // The ranges are checked even for an inactive sample, and a bad one ends the capture before
    // the casts below could cut a value such as 256 to 0.
    if (s.struct_size != sizeof(VUDIvoMouseSample) || s.active > 1 || s.x > 255 || s.y > 255) {
        drop();
        return;
    }
    if (s.active) {
        if (right_x) *right_x = (uint8_t)s.x;
        if (right_y) *right_y = (uint8_t)s.y;
    }
}

} // namespace psx
