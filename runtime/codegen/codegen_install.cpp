// The code generator host's start.
#include "codegen/codegen_install.h"

#include "codegen/codegen_host.h"
#include "codegen/psx_bios_module.h"

void codegen_install()
{
    psx_bios_module_reset();
    codegen_host_reset();
}
