// The BIOS backend registry: the backend compiled into the program first
// (registered by whoever links it), then those registered at run time (modules built from a retail BIOS), at
// most 8; the active backend with the published copies of its image and
// kernel tables; and the psx_dispatch / psx_dispatch_call forwarders.
#include <string.h>

#include "psx_dispatch.h"

#include "core/bios_hle.h"

extern "C" {

// The bundled backend comes from the generated BIOS dispatch file; whoever
// links it registers it (a build without generated code has none).
const PsxBiosBackend* psx_bios_builtin_registry[] = {nullptr};
const uint32_t psx_bios_builtin_registry_count =
    sizeof psx_bios_builtin_registry / sizeof psx_bios_builtin_registry[0];

const PsxBiosBackend* psx_bios_registry[PSX_BIOS_REGISTRY_MAX];
uint32_t psx_bios_registry_count;
const PsxBiosBackend* psx_bios_active;
PsxBiosImage psx_bios_image;
const psx_bios_kernel_body* psx_bios_kernel_bodies;
uint32_t psx_bios_kernel_body_count;
const psx_bios_patch_range* psx_bios_kernel_patch_ranges;
uint32_t psx_bios_kernel_patch_range_count;

} // extern "C"

namespace {

int s_registry_seeded;

void registry_seed()
{
    if (s_registry_seeded)
        return;
    s_registry_seeded = 1;
    for (uint32_t i = 0; i < psx_bios_builtin_registry_count && psx_bios_registry_count < PSX_BIOS_REGISTRY_MAX;
         i++) {
        const PsxBiosBackend* b = psx_bios_builtin_registry[i];
        if (b && b->image)
            psx_bios_registry[psx_bios_registry_count++] = b;
    }
}

int psx_bios_registry_ctor()
{
    registry_seed();
    return 1;
}
const int s_registry_ctor = psx_bios_registry_ctor();

} // namespace

extern "C" {

int psx_bios_register(const PsxBiosBackend* backend)
{
    registry_seed();
    if (!backend || !backend->image)
        return 0;
    for (uint32_t i = 0; i < psx_bios_registry_count; i++)
        if (psx_bios_registry[i] == backend)
            return 1;
    if (psx_bios_registry_count >= PSX_BIOS_REGISTRY_MAX)
        return 0;
    psx_bios_registry[psx_bios_registry_count++] = backend;
    return 1;
}

int psx_bios_register_builtin(const PsxBiosBackend* backend)
{
    registry_seed();
    if (!backend || !backend->image)
        return 0;
    uint32_t at = psx_bios_registry_count;
    for (uint32_t i = 0; i < psx_bios_registry_count; i++)
        if (psx_bios_registry[i] == backend)
            at = i;
    if (at == psx_bios_registry_count) {
        if (psx_bios_registry_count >= PSX_BIOS_REGISTRY_MAX)
            return 0;
        psx_bios_registry_count++;
    }
    // the compiled-in backend is always the first registered one
    for (uint32_t i = at; i > 0; i--)
        psx_bios_registry[i] = psx_bios_registry[i - 1];
    psx_bios_registry[0] = backend;
    psx_bios_builtin_registry[0] = backend;
    return 1;
}

uint32_t psx_bios_registry_seeded_count(void)
{
    registry_seed();
    return psx_bios_registry_count;
}

const PsxBiosBackend* psx_bios_find(const char* id)
{
    registry_seed();
    if (!id)
        return nullptr;
    for (uint32_t i = 0; i < psx_bios_registry_count; i++) {
        const char* have = psx_bios_registry[i]->image->image_id;
        if (have && strcmp(have, id) == 0)
            return psx_bios_registry[i];
    }
    return nullptr;
}

const PsxBiosBackend* psx_bios_bundled(void)
{
    registry_seed();
    for (uint32_t i = 0; i < psx_bios_registry_count; i++)
        if (psx_bios_registry[i]->image->bundled)
            return psx_bios_registry[i];
    return nullptr;
}

int psx_bios_has_selectable(void)
{
    registry_seed();
    for (uint32_t i = 0; i < psx_bios_registry_count; i++)
        if (!psx_bios_registry[i]->image->bundled)
            return 1;
    return 0;
}

int psx_bios_activate(const PsxBiosBackend* backend)
{
    if (!backend || !backend->image)
        return 0;
    psx_bios_active = backend;
    psx_bios_image = *backend->image;
    psx_bios_kernel_bodies = backend->kernel_bodies;
    psx_bios_kernel_body_count = backend->kernel_body_count;
    psx_bios_kernel_patch_ranges = backend->kernel_patch_ranges;
    psx_bios_kernel_patch_range_count = backend->kernel_patch_range_count;
    // BIOS high-level emulation starts off for every activated backend;
    // start-up configures it afterwards.
    psx_bios_hle_configure(0, 0);
    return 1;
}

void psx_dispatch(CPUState* ctx, uint32_t pc)
{
    const PsxBiosBackend* b = psx_bios_active;
    if (b && b->dispatch)
        b->dispatch(ctx, pc);
}

void psx_dispatch_call(CPUState* ctx, uint32_t pc, uint32_t stop)
{
    const PsxBiosBackend* b = psx_bios_active;
    if (b && b->dispatch_call)
        b->dispatch_call(ctx, pc, stop);
}

} // extern "C"
