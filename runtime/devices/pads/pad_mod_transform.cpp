// Mod pad transforms: one slot per player holding a copy of the descriptor
// a mod installed through psx_mod_set_pad_transform. What the callback
// returns is checked against the descriptor; a bad result is reported
// (throttled) and replaced by the neutral output. Removing an active
// transform delivers exactly one neutral output.
#include <cstdio>

#include "devices/pads/pad_ext.h"

namespace {

// Installing copies a checked descriptor into the player's slot, and each run hands its callback a
// scratch record, then writes either that record, the untouched input or a neutral output for the
// caller. Removal and reset only mark a release; the next run delivers it, and later runs return 0
// until another transform is installed.
constexpr uint32_t kPlayers = 2;
constexpr uint32_t kDescriptorSize = sizeof(VUDIvoPadTransform);
constexpr uint32_t kOutputSize = sizeof(VUDIvoPadOutput);
constexpr uint32_t kReportEvery = 600;

struct TransformSlot {
    VUDIvoPadTransform desc;
    bool active;
    bool release_pending;
    uint32_t invalid_count;
};

TransformSlot s_slots[kPlayers];

bool descriptor_ok(const VUDIvoPadTransform& d)
{
    // allowed_types is a mask over types 0 to 3, and the initial type must be in it: mask 6
    // permits types 1 and 2, so initial type 0 is rejected because 6 & 1 is 0.
    return d.struct_size == kDescriptorSize && d.callback && d.allowed_types >= 1 && d.allowed_types <= 15 &&
           d.initial_type <= 3 && (d.allowed_types & (1u << d.initial_type));
}

VUDIvoPadOutput neutral_output(const VUDIvoPadFrame& frame)
{
    // The type stays the frame's own, so a neutral output lets go of buttons and sticks without
    // asking for another pad type.
    return {kOutputSize, 0xFFFF, frame.type, 0x80, 0x80, 0x80, 0x80, 0, 0, 0};
}

bool output_ok(const VUDIvoPadOutput& o, uint32_t allowed)
{
    // The type is bounded before it is used as a shift count.
    return o.struct_size == kOutputSize && o.buttons < 0x10000 && o.type < 4 && (allowed & (1u << o.type)) &&
           o.lx < 256 && o.ly < 256 && o.rx < 256 && o.ry < 256 && o.negcon0 < 256 && o.negcon1 < 256 &&
           o.negcon2 < 256;
}

void report_invalid(uint32_t player, TransformSlot& slot, const VUDIvoPadOutput& o)
{
    // Tested before the increment, so the first bad result is reported at once, and the printed
    // total includes the current one.
    const bool report = slot.invalid_count % kReportEvery == 0;
    ++slot.invalid_count;
    if (!report) return;
    std::fprintf(stderr,
                 "kelvanite: mod pad transform (player %u) returned an invalid frame (struct_size %u, type %u, "
                 "buttons 0x%x); delivering neutral (%u so far)\n",
                 player, o.struct_size, o.type, o.buttons, slot.invalid_count);
}

void deactivate(TransformSlot& slot)
{
    // Only an active slot owes a release; removing twice before the next run leaves the pending
    // one in place.
    if (slot.active) slot.release_pending = true;
    slot.active = false;
    slot.desc = VUDIvoPadTransform{};
}

}  // namespace

extern "C" {

int psx_mod_set_pad_transform(uint32_t player, const VUDIvoPadTransform* transform)
{
    if (player >= kPlayers) return 0;
    TransformSlot& slot = s_slots[player];
    if (!transform) {
        deactivate(slot);
        return 1;
    }
    if (!descriptor_ok(*transform)) {
        std::fprintf(stderr,
                     "kelvanite: mod pad transform (player %u) rejected: struct_size %u (expected %u), callback %s, "
                     "allowed_types 0x%x, initial_type %u\n",
                     player, transform->struct_size, kDescriptorSize, transform->callback ? "set" : "NULL",
                     transform->allowed_types, transform->initial_type);
        // A rejected descriptor leaves the slot as it was, so a transform installed earlier keeps
        // running.
        return 0;
    }
    slot.desc = *transform;
    slot.active = true;
    // A replacement installed before the next run cancels the pending neutral output and takes
    // over directly.
    slot.release_pending = false;
    slot.invalid_count = 0;
    return 1;
}

void mod_pad_transform_reset(void)
{
    for (TransformSlot& slot : s_slots) {
        deactivate(slot);
        slot.invalid_count = 0;
    }
}

int mod_pad_transform_initial_type(uint32_t player)
{
    if (player >= kPlayers || !s_slots[player].active) return -1;
    return (int)s_slots[player].desc.initial_type;
}

int mod_pad_transform_run(uint32_t player, const VUDIvoPadFrame* frame, const VUDIvoPadOutput* input,
                          VUDIvoPadOutput* output)
{
    if (!output || !frame || player >= kPlayers) return 0;
    TransformSlot& slot = s_slots[player];
    if (!slot.active) {
        if (!slot.release_pending) return 0;
        slot.release_pending = false;
        *output = neutral_output(*frame);
        return 1;
    }
    VUDIvoPadOutput record = input ? *input
                                   : VUDIvoPadOutput{kOutputSize, frame->buttons, frame->type, frame->lx, frame->ly,
                                                     frame->rx, frame->ry, 0, 0, 0};
    // The callback may change the record and still decline by returning 0; the saved copy drops
    // such partial edits. Declining still returns 1, with the input values as the result.
    const VUDIvoPadOutput saved = record;
    if (!slot.desc.callback(frame, &record)) {
        *output = saved;
        return 1;
    }
    if (output_ok(record, slot.desc.allowed_types)) {
        *output = record;
        return 1;
    }
    report_invalid(player, slot, record);
    *output = neutral_output(*frame);
    return 1;
}

}  // extern "C"
