// Host wiring of the code generator host: the BIOS module builder behind
// start-up's and the launcher's BiosModuleOps, the launcher's code-generator
// jobs, the setup self-check and the relaunch after a generate or rebuild.
#pragma once

void host_codegen_row_install();
// "--setup-selfcheck" on the command line: the report printed and its exit
// code (0, 1 or 2); -1 without it.
int host_codegen_selfcheck(int argc, char** argv);
// The launcher's relaunch result: the scheduled rebuild run and the built
// program started with "--launcher". The exit code for this process: 0
// when the new program started, 1 (with the reason on standard error)
// otherwise.
int host_codegen_relaunch(const char* disc);
// The program without compiled-in code (the first-run set-up host) in a
// project that can generate and rebuild: 1 when its launcher is to open
// with the set-up wizard.
int host_codegen_setup_host();
