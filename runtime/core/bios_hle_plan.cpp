// Which BIOS shortcuts start-up turns on. A missing anchor in the image
// turns the wish into a warning instead of a silently broken shortcut.
#include "core/bios_hle_plan.h"

#include "config/psx_switches.h"

extern "C" void psx_bios_hle_plan(PsxBiosHlePlan* plan, const PsxBiosHlePlanRequest* request)
{
    if (!plan)
        return;
    *plan = PsxBiosHlePlan{};
    if (!request)
        return;
    int hle = request->hle != 0;
    int keep_intro = request->keep_intro != 0;
    int fast_boot = request->fast_boot != 0;
    if (request->netplay) {
        fast_boot = 1;
        hle = 0;
        keep_intro = 0;
    }
    const int tier = request->call_tier_available != 0;
    plan->call_hle = hle && tier;
    plan->call_tier_warning = hle && !tier;
    if (!(fast_boot || (hle && !keep_intro)))
        return;
    const int wanted = request->skip_wanted != 0;
    const int anchor = request->skip_anchor_available != 0;
    plan->boot_skip = wanted && anchor;
    plan->boot_skip_warning = wanted && !anchor;
}

extern "C" int psx_bios_hle_env_switch(const char* name)
{
    const int id = psx_switch_find(name);
    return id < 0 ? -1 : (int)psx_switch((PsxSwitchId)id);
}
