// The mods' frame hooks: the list and its reset.
#include "host/frame/mod_frame_hooks.h"

#include <algorithm>
#include <vector>

namespace {

struct ModFrameHooks {
    std::vector<void (*)(void)> hooks;
};

// Built on first use: hooks may be registered before the frame loop's
// unit has run any initialiser of its own.
ModFrameHooks& state()
{
    static ModFrameHooks s;
    return s;
}

} // namespace

extern "C" {

void mod_register_frame_hook(void (*fn)(void))
{
    if (fn) state().hooks.push_back(fn);
}

int mod_frame_hook_registered(void (*fn)(void))
{
    const std::vector<void (*)(void)>& h = state().hooks;
    return fn && std::find(h.begin(), h.end(), fn) != h.end() ? 1 : 0;
}

void mod_frame_hooks_run(void)
{
    // a hook that registers another one appends to the list it is run from
    ModFrameHooks& s = state();
    for (size_t i = 0; i < s.hooks.size(); ++i) s.hooks[i]();
}

void mod_frame_hooks_reset(void) { state().hooks = {}; }

} // extern "C"
