// The code generator host's start.
#include "codegen/codegen_install.h"

#include "codegen/codegen_host.h"
#include "codegen/psx_bios_module.h"
#include "interp/interp_direct.h"
#include "psx_body.h"

namespace {

// a direct call's rare start again, which only the bodies' area can make
const InterpDirectBodyRow kBodyRow = {psx_body_again};

} // namespace

void codegen_install()
{
    psx_bios_module_reset();
    codegen_host_reset();
    interp_direct_body_row_set(&kBodyRow);
}
