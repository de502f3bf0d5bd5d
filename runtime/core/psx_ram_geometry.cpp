// Main RAM size: 2 MiB unless a mod asked for 8 MiB before boot. The request
// takes effect only inside memory_init, so the size is fixed per boot.
#include "psx_memory.h"

#include "core/chain_armed.h"

namespace {
int s_ram_8mb_request;
}

extern "C" {

int psx_mod_set_main_ram_8mb(int on) {
    s_ram_8mb_request = on ? 1 : 0;
    return 1;
}
void psx_ram_reset_size_request(void) { s_ram_8mb_request = 0; }
void psx_ram_apply_size_request(void) {
    g_psx_ram_size = s_ram_8mb_request ? 0x800000u : 0x200000u;
    g_psx_ram_mask = s_ram_8mb_request ? 0x7FFFFFu : 0x1FFFFFu;
    psx_chain_arm();
}
int psx_ram_8mb_active(void) { return g_psx_ram_size > 0x200000u; }

}  // extern "C"
