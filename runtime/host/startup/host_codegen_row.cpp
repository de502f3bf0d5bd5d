// The BIOS module builder's row for start-up and the launcher; the setup
// self-check.
#include "host/startup/host_codegen_row.h"

#include "codegen/codegen_host.h"
#include "codegen/psx_bios_module.h"
#include "host/startup/bios_resolution.h"

namespace {

const BiosModuleOps k_module_ops = {
    psx_bios_module_supported,
    psx_bios_module_is_cached,
    psx_bios_module_acquire,
    psx_bios_module_set_progress,
};

} // namespace

void host_codegen_row_install()
{
    bios_resolution_set_module_ops(&k_module_ops);
}

int host_codegen_selfcheck(int argc, char** argv)
{
    return codegen_selfcheck_if_asked(&kCodegenConfig, argc, argv);
}
