// Host wiring of the code generator host: the BIOS module builder behind
// start-up's and the launcher's BiosModuleOps.
#pragma once

void host_codegen_row_install();
