// Mod controller sources and pad transforms for the two players.
#include "host/mod_controller_hooks.h"

#include <stdio.h>

#include <atomic>

namespace {

// Keeps one slot of atomics per player for each kind of registration, a controller source and a
// pad transform. Mods fill the slots through the extern C setters; the sampling side copies them
// out through the view calls and reports bad samples and cache validity back. Removing a
// registration raises its released flag, which the take calls hand over once and clear. A player
// other than 0 or 1 is refused before a slot is indexed.
struct SourceSlot {
    std::atomic<VUDIvoControllerSourceFn> source{nullptr};
    std::atomic<int> connected{0};
    std::atomic<int> released{0};
    std::atomic<int> cache_valid{0};
    std::atomic<uint32_t> bad{0};
};

struct TransformSlot {
    std::atomic<uint32_t> allowed{0};
    std::atomic<uint32_t> initial{0};
    std::atomic<VUDIvoPadTransformFn> callback{nullptr};
    std::atomic<int> active{0};
    std::atomic<int> released{0};
    std::atomic<uint32_t> bad{0};
};

SourceSlot s_source[2];
TransformSlot s_xf[2];

bool valid_player(int player) { return player == 0 || player == 1; }

} // namespace

extern "C" {

int psx_mod_set_controller_source(int player, VUDIvoControllerSourceFn source)
{
    if (!valid_player(player)) return 0;
    SourceSlot& s = s_source[player];
    const VUDIvoControllerSourceFn old = s.source.exchange(source);
    // Only a removal that had a source to remove raises the flag. Clearing an empty slot leaves it
    // as it was, and installing a source withdraws a release not yet taken.
    if (!source && old)
        s.released.store(1);
    else if (source)
        s.released.store(0);
    s.connected.store(source ? 1 : 0);
    s.cache_valid.store(0);
    s.bad.store(0);
    return 1;
}

int psx_mod_set_controller_source_connected(int player, int on)
{
    if (!valid_player(player) || (on != 0 && on != 1) || !s_source[player].source.load()) return 0;
    s_source[player].connected.store(on);
    return 1;
}

int psx_mod_set_pad_transform(int player, const VUDIvoPadTransform* xf)
{
    if (!valid_player(player)) return 0;
    TransformSlot& s = s_xf[player];
    if (!xf) {
        // The exchange tells whether a transform was in force, so a second removal in a row raises
        // no second release. The bad count stays until the next accepted registration.
        if (s.active.exchange(0)) s.released.store(1);
        s.callback.store(nullptr);
        s.allowed.store(0);
        s.initial.store(0);
        return 1;
    }
    // The initial type must be one of the allowed bits: with allowed_types 5 (binary 101), type 2
    // gives 5 >> 2 = 1 and passes, type 1 gives 5 >> 1 = 2, whose low bit is 0, and fails. A
    // rejected transform leaves the slot's earlier one in force.
    const bool ok = xf->struct_size == sizeof(VUDIvoPadTransform) && xf->callback && xf->allowed_types >= 1 &&
                    xf->allowed_types <= 15 && xf->initial_type <= 3 && (xf->allowed_types >> xf->initial_type) & 1u;
    if (!ok) {
        fprintf(stderr,
                "kelvanite: mod pad transform (player %u) rejected: struct_size %u (expected %u), callback %s, "
                "allowed_types 0x%x, initial_type %u\n",
                unsigned(player), xf->struct_size, unsigned(sizeof(VUDIvoPadTransform)), xf->callback ? "set" : "NULL",
                xf->allowed_types, xf->initial_type);
        return 0;
    }
    s.allowed.store(xf->allowed_types);
    s.initial.store(xf->initial_type);
    s.callback.store(xf->callback);
    s.released.store(0);
    s.bad.store(0);
    s.active.store(1);
    return 1;
}

} // extern "C"

int mod_controller_source_view(int player, ModControllerSourceView* out)
{
    if (!valid_player(player) || !out) return 0;
    const SourceSlot& s = s_source[player];
    out->source = s.source.load();
    out->connected = s.connected.load();
    out->released = s.released.load();
    out->cache_valid = s.cache_valid.load();
    out->bad_samples = s.bad.load();
    return 1;
}

int mod_pad_transform_view(int player, ModPadTransformView* out)
{
    if (!valid_player(player) || !out) return 0;
    const TransformSlot& s = s_xf[player];
    out->transform = VUDIvoPadTransform{uint32_t(sizeof(VUDIvoPadTransform)), s.allowed.load(), s.initial.load(),
                                        s.callback.load()};
    out->active = s.active.load();
    out->released = s.released.load();
    out->bad_results = s.bad.load();
    return 1;
}

int mod_controller_source_take_release(int player)
{
    // Reading and clearing are one atomic step, so two callers cannot both receive the same
    // release.
    return valid_player(player) ? s_source[player].released.exchange(0) : 0;
}

int mod_pad_transform_take_release(int player) { return valid_player(player) ? s_xf[player].released.exchange(0) : 0; }

void mod_controller_source_note_bad_sample(int player)
{
    if (valid_player(player)) s_source[player].bad.fetch_add(1);
}

void mod_pad_transform_note_bad_result(int player)
{
    if (valid_player(player)) s_xf[player].bad.fetch_add(1);
}

void mod_controller_source_set_cache_valid(int player, int valid)
{
    if (valid_player(player)) s_source[player].cache_valid.store(valid ? 1 : 0);
}

void mod_controller_source_reset(void)
{
    for (int p = 0; p < 2; ++p) {
        psx_mod_set_controller_source(p, nullptr);
        // The removal above raises the flag if a source was installed; lowering it here keeps a
        // reset from being reported as a release.
        s_source[p].released.store(0);
    }
}

void mod_pad_transform_reset(void)
{
    for (int p = 0; p < 2; ++p) {
        psx_mod_set_pad_transform(p, nullptr);
        s_xf[p].released.store(0);
    }
}
