/* The start-up decision of which BIOS shortcuts are on: the kernel-call
   tier and the shell boot skip, from the configuration and from what the
   active BIOS image offers. Pure; no state. */
#ifndef PSX_CORE_BIOS_HLE_PLAN_H
#define PSX_CORE_BIOS_HLE_PLAN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxBiosHlePlanRequest {
    int hle;                   /* bios_hle or PSX_BIOS_HLE */
    int keep_intro;            /* bios_hle_keep_intro or PSX_BIOS_HLE_KEEP_INTRO */
    int fast_boot;
    int netplay;               /* a netplay profile: fast boot on, hle and keep_intro off */
    int call_tier_available;   /* the image's deliver_event_ret is nonzero */
    int skip_anchor_available; /* the image's shell_entry_phys is nonzero */
    int skip_wanted;
} PsxBiosHlePlanRequest;

typedef struct PsxBiosHlePlan {
    int call_hle;
    int boot_skip;
    int call_tier_warning;
    int boot_skip_warning;
} PsxBiosHlePlan;

void psx_bios_hle_plan(PsxBiosHlePlan* plan, const PsxBiosHlePlanRequest* request);

/* Environment switches of the plan (PSX_BIOS_HLE, PSX_BIOS_HLE_KEEP_INTRO)
   from the switch table: on when set, non-empty and not starting with '0';
   -1 when unset (the configuration decides) or not a switch of the table. */
int psx_bios_hle_env_switch(const char* name);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_BIOS_HLE_PLAN_H */
