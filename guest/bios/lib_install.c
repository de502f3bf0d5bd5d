/* The kernel-call entries that ROM code serves (the C library, the file
   devices, program loading): written into the kernel's call tables in RAM
   (layout.h) after the kernel copy and its init, before the vectors go in.
   An entry nobody fills keeps the kernel's own. */
#include "layout.h"
#include "shell.h"

void kv_lib_install(void)
{
}
