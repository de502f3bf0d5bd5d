// The title's rules on the bus: low-RAM word stores it drops, the watch ring
// of one word, and the GP0 source of the retail shell's command loop. Each
// rule names the PC of the title's or the retail BIOS's own store and, where
// that code may have been replaced, checks it is still the ROM's copy.
#include "core/title.h"

#include <string.h>

#include "psx_dispatch.h"
#include "psx_memory.h"
#include "config/psx_switches.h"
#include "core/boot_phase.h"
#include "core/diag_sink.h"
#include "core/dma.h"

namespace {

// The retail shell's GPU command loop.
constexpr uint32_t kShellGp0LoopPc = 0x80050B1Cu;

uint32_t ld32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
uint32_t ram_word(uint32_t off) { return ld32(memory_get_ram_ptr() + off); }

bool evcb_protect_enabled() { return psx_switch(PSX_SW_VELM_CARD_EVCB_PROTECT) != 0; }

// Word stores into low RAM that the title and BIOS make at known PCs and
// that must not land; only once the game proper runs.
bool low_ram_store_guarded(uint32_t p, uint32_t value, uint32_t pc)
{
    if (p > 15 && pc != PSX_TITLE_EVCB_STORE_PC) return false; // every rule needs one of these
    if (!psx_game_started()) return false;
    if (p <= 15 && pc == 0x00000F00u && psx_title_retail_code_intact(0xF00, 0x10A00)) return true;
    if (p == 0) {
        switch (pc) {
        case 0xBFC04E90u: case 0xBFC04EF0u: case 0xBFC05164u:
        case 0xBFC0D634u: case 0x80012434u: case 0x800125ACu:
            return true;
        case 0x80056EB4u: case 0x800585E4u: case 0x80058788u: case 0x80059C50u: {
            const uint32_t r = pc - 0x80000000u;
            if (psx_title_retail_code_intact(r, r - 0x18000u)) return true;
            break;
        }
        default:
            break;
        }
    }
    if (pc == PSX_TITLE_EVCB_STORE_PC && evcb_protect_enabled() && value == 0x2000u && p > 3 &&
        p + 8 <= 0x7FFFFFu && psx_title_retail_code_intact(0x1CE4, 0x117E4)) {
        const uint32_t spec = ram_word(p + 4);
        if (ram_word(p) == 0x4000u && ram_word(p - 4) == 0xF0000011u && ram_word(p + 8) == 0x2000u &&
            (spec == 0x4u || spec == 0x100u || spec == 0x200u || spec == 0x2000u || spec == 0x8000u))
            return true;
    }
    return false;
}

void note_watched_word(uint32_t p, uint32_t value, uint32_t pc)
{
    PsxGameWordStore& r = g_d44_ring[g_d44_seq & 31];
    r.seq = g_d44_seq;
    r.value = value;
    r.old_value = ram_word(p);
    r.store_pc = pc;
    r.dma_depth = (uint32_t)g_dma_exec_depth;
    r.dma_ch = (uint32_t)g_dma_cur_ch;
    r.dma_madr = g_dma_cur_madr;
    r.dma_bcr = g_dma_cur_bcr;
    r.frame = (uint32_t)s_frame_count;
    ++g_d44_seq;
}

} // namespace

extern "C" {

PsxGameWordStore g_d44_ring[32];
uint64_t g_d44_seq;

int psx_title_retail_code_intact(uint32_t ram_off, uint32_t rom_off)
{
    return psx_bios_image.crc32 == PSX_TITLE_RETAIL_BIOS_CRC &&
           ram_word(ram_off) == ld32(memory_get_bios_rom_ptr() + rom_off);
}

int psx_title_ram_word_store(uint32_t p, uint32_t value, uint32_t store_pc)
{
    if (low_ram_store_guarded(p, value, store_pc)) return 1;
    if (p == PSX_TITLE_WATCHED_WORD) note_watched_word(p, value, store_pc);
    return 0;
}

int psx_title_gp0_source(const CPUState* cpu, uint32_t store_pc, uint32_t* packet)
{
    if (!cpu || store_pc != kShellGp0LoopPc || !psx_title_retail_code_intact(0x50B1C, 0x38B1C)) return 0;
    *packet = psx_gpu_packet_key((cpu->gpr[4] - 4u) & 0x1FFFFFFCu);
    return 1;
}

} // extern "C"
