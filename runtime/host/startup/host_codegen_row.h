// Host wiring of the code generator host: the BIOS module builder behind
// start-up's and the launcher's BiosModuleOps, and the setup self-check.
#pragma once

void host_codegen_row_install();
// "--setup-selfcheck" on the command line: the report printed and its exit
// code (0, 1 or 2); -1 without it.
int host_codegen_selfcheck(int argc, char** argv);
