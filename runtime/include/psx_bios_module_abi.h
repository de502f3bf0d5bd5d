/* The contract between the program and a BIOS module: the module's ABI tag
   and the table the program hands to its init export. A module binds to the
   program's exported functions and variables directly; the table tells it
   which contract the program speaks. */
#ifndef PSX_BIOS_MODULE_ABI_H
#define PSX_BIOS_MODULE_ABI_H
#include <stdint.h>

#define PSX_BIOS_MODULE_ABI 2u

typedef struct PsxBiosModuleCallbacks {
    uint32_t size; /* sizeof(PsxBiosModuleCallbacks) */
    uint32_t abi;  /* PSX_BIOS_MODULE_ABI */
} PsxBiosModuleCallbacks;

#endif
