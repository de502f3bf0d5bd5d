// The host's row for plug-ins and its neutral form: nothing is taken.
#include "mods/mod_host_calls.h"

namespace KelvaniteV4 {

namespace {

int no_hud(void (*)(int, int, void*), void*) { return 0; }
int refuse_int(int) { return 0; }
int refuse_u32(uint32_t) { return 0; }
int refuse_path(const char*) { return 0; }
int refuse_pair(uint32_t, uint32_t) { return 0; }

const ModHostCalls k_neutral = {no_hud,     refuse_int, refuse_int,  refuse_int,  refuse_int,
                                refuse_u32, refuse_int, refuse_path, refuse_pair, refuse_pair};

const ModHostCalls* s_row = &k_neutral;

} // namespace

const ModHostCalls& mod_host_calls() { return *s_row; }
void mod_set_host_calls(const ModHostCalls* row) { s_row = row ? row : &k_neutral; }
const ModHostCalls& mod_host_calls_neutral() { return k_neutral; }

} // namespace KelvaniteV4
