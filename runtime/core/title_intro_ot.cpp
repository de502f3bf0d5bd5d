// The title's intro ordering-table hints: addresses noted by hooks of the
// intro sequence, kept until a later accepted note replaces them.
#include "core/title.h"

namespace {

uint32_t s_wood_batch_ot, s_wood_batch_ot_code, s_wood_batch_ot_glow, s_wood_batch_ot_box, s_sibling_ot_hint;

constexpr uint32_t kCode = 0x45444F43u, kGlow = 0x574F4C47u, kBox = 0x5F584F42u;

bool accepted(uint32_t a) { return (a & 3u) == 0 && a + 0x7FF10000u <= 0x7FFFu; }

}  // namespace

extern "C" {

void psx_qv_note_wood_batch_ot(uint32_t address) {
    if (accepted(address)) s_wood_batch_ot = address;
}

void psx_qv_note_wood_batch_ot_tagged(uint32_t address, uint32_t tag) {
    if (!accepted(address)) return;
    s_wood_batch_ot = address;
    if (tag == kCode) s_wood_batch_ot_code = address;
    else if (tag == kGlow) s_wood_batch_ot_glow = address;
    else if (tag == kBox) s_wood_batch_ot_box = address;
}

uint32_t psx_qv_wood_batch_ot(void) {
    if (s_wood_batch_ot_code) return s_wood_batch_ot_code;
    if (s_wood_batch_ot_glow) return s_wood_batch_ot_glow;
    if (s_wood_batch_ot_box) return s_wood_batch_ot_box;
    return s_wood_batch_ot;
}

void psx_qv_note_sibling_ot_hint(uint32_t address) {
    if (accepted(address)) s_sibling_ot_hint = address;
}

uint32_t psx_qv_sibling_ot_hint(void) { return s_sibling_ot_hint; }

}  // extern "C"
