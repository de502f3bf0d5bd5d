// Where the title's backdrop loop keeps its state: the registers and words
// the widescreen backdrop reads at the loop's sites.
#include "core/title.h"

extern "C" {

void psx_title_backdrop_regs(CPUState* cpu, PsxTitleBackdropRegs* out)
{
    const uint32_t* r = cpu->gpr;
    out->count_low = (int16_t)(uint16_t)(r[23] & 0xFFFFu);
    out->scratch_hi = cpu->read_word(0x1F800174u) >> 16;
    const uint32_t byte_addr = r[16] + 3u;
    out->flag_byte = (cpu->read_word(byte_addr & ~3u) >> (8u * (byte_addr & 3u))) & 0xFFu;
    out->table = r[20];
    out->cursor = r[16];
    const uint32_t n = r[23] & 0xFFFFu;
    out->has_span = n >= 1 && n <= 256;
    out->span_lo = out->span_hi = 0;
    if (out->has_span) {
        out->span_lo = r[20];
        out->span_hi = r[20] + 0x400u + cpu->read_word(r[20] + 4u * n);
    }
}

} // extern "C"
