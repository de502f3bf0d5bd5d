// One-shot capture of the machine when the game starts: armed with a path
// and identities, written once by the function trace's game-start mark.
#include <string.h>

#include "state/boot_state.h"

namespace {

char s_capture_path[512];
uint32_t s_capture_bios;
uint32_t s_capture_entry;

} // namespace

extern "C" {

void boot_state_set_capture(const char* path, uint32_t bios_id, uint32_t entry_id)
{
    s_capture_path[0] = 0;
    if (path) {
        strncpy(s_capture_path, path, sizeof s_capture_path - 1);
        s_capture_path[sizeof s_capture_path - 1] = 0;
    }
    s_capture_bios = bios_id;
    s_capture_entry = entry_id;
}

void boot_state_trigger_capture(CPUState* cpu)
{
    if (!s_capture_path[0])
        return;
    char path[sizeof s_capture_path];
    memcpy(path, s_capture_path, sizeof path);
    s_capture_path[0] = 0;
    boot_state_save(cpu, s_capture_bios, s_capture_entry, path);
}

} // extern "C"
