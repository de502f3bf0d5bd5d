// The motion decoder's record, its power-on state and start-up: the record
// is cleared and the fast block arithmetic is proved against the reference
// before any guest code runs.
#include <stdio.h>
#include <stdlib.h>

#include "devices/mdec/mdec.h"
#include "devices/mdec/mdec_internal.h"

namespace {

constexpr MdecState power_on()
{
    MdecState s{};
    for (int i = 0; i < 64; ++i) s.quant_luma[i] = s.quant_color[i] = 1;
    s.output_depth = 3;
    s.current_block = 4;
    return s;
}

} // namespace

MdecState mdec = power_on();
uint32_t g_mdec_decode_count;
int64_t mdec_last_color_decode_cycle = MDEC_NEVER;

void mdec_init(void)
{
    free(mdec.params);
    free(mdec.output);
    mdec = power_on();
    g_mdec_decode_count = 0;
    mdec_last_color_decode_cycle = MDEC_NEVER;
    mdec_debug_clear();
    const char* what = nullptr;
    if (!mdec_self_test(&what)) {
        fprintf(stderr, "kelvanite: MDEC self-test failed: %s differs from the reference\n", what);
        abort();
    }
}

uint32_t mdec_get_decode_count(void) { return g_mdec_decode_count; }
