// The sector patcher of the committed mod plan: its disc writes and overlays
// laid over every sector the drive reads, each sector's writes checked
// against the bytes the plan expects before any is written. The first failed
// guard refuses the plan's disc patches until the runtime starts over. The
// patches are keyed to the disc the plan was made for: while another disc is
// mounted they neither apply nor refuse.
#pragma once
#include <cstdint>

#include "mods/mod_disc_plan.h"

// Replaces the committed disc plan and rebuilds the per-sector indexes; the
// rejection latch and the enable switch stay as they are.
void mod_disc_patch_install(KelvaniteV4::ModDiscPlan plan);
// Start over: no plan, patches off, the rejection cleared.
void mod_disc_patch_reset();
const KelvaniteV4::ModDiscPlan& mod_disc_patch_plan();

// Serve the patches to the drive (the host calls it once the disc is mounted).
void mod_runtime_enable_disc_patches();
bool mod_disc_patches_enabled();
bool mod_disc_plan_rejected();

// The disc in the drive as the host's roster names it; with no resolver the
// plan's own disc counts as mounted.
typedef const char* (*ModMountedDiscPath)(void);
typedef int (*ModMountedDiscIndex)(void);
void mod_runtime_set_mounted_disc_resolver(ModMountedDiscPath path, ModMountedDiscIndex index);
extern "C" int psx_mod_mounted_disc(void);
// The path half of the resolver (null when none is set).
ModMountedDiscPath mod_runtime_mounted_disc_path_resolver();
// Names the disc the plan's patches belong to as the roster names it.
void mod_disc_patch_set_plan_disc(const char* path);
// True while the plan's disc is the one mounted.
bool mod_disc_patch_plan_disc_mounted();

// Patches one sector in place: raw 1 for a 2352-byte sector (its Mode 2 Form
// 1 user data gets the user view's patches too), 0 for 2048 user bytes. The
// first does not ask whether patches are enabled (the effective view of mod
// code reads through it); the second is the drive's.
void mod_disc_patch_sector(uint32_t lba, int raw, uint8_t* data, uint32_t len);
void mod_runtime_patch_disc_sector(uint32_t lba, int raw, void* data, uint32_t len);

// The number of indexed entries under a sector, for the tests of the index:
// writes of the raw or user view, overlays of the raw or user view.
size_t mod_disc_patch_indexed(uint32_t lba, bool raw, bool overlays);
