// The BIOS module build (psx_codegen --bios-module): a player's BIOS image
// turned into a loadable backend module.
#pragma once

// argv[1] is "--bios-module"; the rest are option pairs (--dump, --toolchain,
// --stem, --out, --flavor, --arch-abi, --compiler, --gcc). The exit code.
int cg_bios_module_build(int argc, char** argv);
