// The order in which one port's pad is put together each frame: the
// save-state input guard, then a mod controller source (its release, or its
// state merged with the local capture), otherwise the local capture alone;
// then a mod pad transform with the host's extras and raw pad; then, on the
// first port only, the local mouse folded into the right stick.
#include "devices/pads/pad_ext.h"

namespace {

constexpr uint32_t kOutputSize = sizeof(VUDIvoPadOutput);
constexpr uint32_t kFrameSize = sizeof(VUDIvoPadFrame);

void mouse_reset(const PadExtHost& h)
{
    if (h.mouse_reset) h.mouse_reset(h.ctx);
}

// The transform stage; false when a guarded transform declined and the pad
// is to be delivered as it stands.
bool run_transform(const PadExtHost& h, uint32_t port, PsxNetPad& pad, bool guard, bool from_source)
{
    const uint8_t* a = pad.axes;
    const VUDIvoPadOutput input = {kOutputSize, pad.buttons, pad.type, a[0], a[1], a[2], a[3], 0, 0, 0};
    VUDIvoPadFrame frame = {kFrameSize, port, pad.buttons, a[0], a[1], a[2], a[3], pad.type, 0, 0, 0};
    if (pad.type == 0 && !guard && !from_source && h.host_pad) {
        // a digital port still shows the transform the host's sticks
        uint16_t buttons = 0xFFFF;
        uint8_t axes[4] = {0x80, 0x80, 0x80, 0x80};
        if (h.host_pad(h.ctx, port, &buttons, axes)) {
            frame.buttons = buttons;
            frame.lx = axes[0], frame.ly = axes[1], frame.rx = axes[2], frame.ry = axes[3];
        }
    }
    if (h.host_extras) h.host_extras(h.ctx, port, &frame.flags, &frame.trigger_left, &frame.trigger_right);
    if (from_source) frame.flags |= VUDIVO_PAD_FRAME_FROM_SOURCE;

    VUDIvoPadOutput out = input;
    if (guard) {
        frame.trigger_left = frame.trigger_right = 0;
        if (!h.pad_transform(h.ctx, port, &frame, &input, &out)) {
            if (port == 0) mouse_reset(h);
            return false;
        }
        // under the guard nothing the transform presses reaches the game
        out.buttons = 0xFFFF;
        out.lx = out.ly = out.rx = out.ry = 0x80;
        out.negcon0 = out.negcon1 = out.negcon2 = 0;
    } else if (!h.pad_transform(h.ctx, port, &frame, &input, &out)) {
        return true;
    }

    pad.buttons = (uint16_t)out.buttons;
    pad.type = (uint8_t)out.type;
    switch (out.type) {
    case 1:
    case 2:
        pad.axes[0] = (uint8_t)out.lx, pad.axes[1] = (uint8_t)out.ly;
        pad.axes[2] = (uint8_t)out.rx, pad.axes[3] = (uint8_t)out.ry;
        break;
    case 3: // so that the port's NeGcon reply carries lx, negcon0, negcon1, negcon2
        pad.axes[0] = (uint8_t)out.lx, pad.axes[1] = (uint8_t)out.negcon2;
        pad.axes[2] = (uint8_t)out.negcon0, pad.axes[3] = (uint8_t)out.negcon1;
        break;
    default:
        pad.axes[0] = pad.axes[1] = pad.axes[2] = pad.axes[3] = 0x80;
        break;
    }
    return true;
}

}  // namespace

extern "C" {

int pad_ext_resolve(const PadExtHost* host, uint32_t port, PsxNetPad* pad)
{
    if (!host || !pad) return 0;
    const PadExtHost& h = *host;
    const bool guard = h.guard_active && h.guard_active(h.ctx, port, pad);

    bool from_source = false;
    VUDIvoControllerState state{};
    uint32_t released = 0;
    if (h.source_sample && h.source_sample(h.ctx, port, &state, &released)) {
        if (released) {
            if (h.source_release) h.source_release(h.ctx, port, pad);
            if (port == 0) mouse_reset(h);
            return 1;
        }
        PsxNetPad scratch = {0xFFFF, {0x80, 0x80, 0x80, 0x80}, 0, 0};
        const bool captured = h.capture_local && h.capture_local(h.ctx, port, &scratch, guard);
        pad->buttons = (uint16_t)(captured ? (scratch.buttons & state.buttons) : state.buttons);
        if (h.source_resolve) h.source_resolve(h.ctx, port, &state, guard, pad);
        from_source = true;
    } else if (!(h.capture_local && h.capture_local(h.ctx, port, pad, guard))) {
        if (port == 0) mouse_reset(h);
        return 0;
    }

    if (h.pad_transform && pad->type != 4 && !run_transform(h, port, *pad, guard, from_source)) return 1;

    if (port != 0) return 1;
    if (!guard && pad->type <= 2) {
        if (h.mouse_fold) h.mouse_fold(h.ctx, pad->valid, pad->type, pad->buttons, &pad->axes[2], &pad->axes[3]);
    } else {
        mouse_reset(h);
    }
    return 1;
}

int pad_ext_live(const PadExtLiveConditions* conditions)
{
    if (!conditions) return 0;
    for (uint32_t c : conditions->blocked)
        if (c) return 0;
    return 1;
}

}  // extern "C"
