// Guest services: every check runs before anything is touched, and the
// devices are driven in the order a guest routine would drive them, so the
// machine cannot tell a mod's transfer from the game's own.
#include "mods/mod_guest_services.h"

#include <cstddef>
#include <cstring>

#include "core/dma.h"
#include "core/interrupts.h"
#include "devices/cdrom/cdrom.h"
#include "devices/spu/spu.h"
#include "gpu/gpu_core.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_services.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

namespace {

using KelvaniteV4::mod_host_output_scope_on;

// Lets mod code act on the emulated machine: complete CD reads, call guest routines, write RAM,
// play and upload sound, and load images. Services that change the machine first test the
// host-output scope and do nothing while it is on; most report that as 0. Guest calls share
// guest_call, which puts the registers back, and the uncharged variants wrap it to undo its timing
// as well. RAM ranges given to the direct write, sound upload and image load are tested by in_ram
// before the first device or memory write.
struct ResidentRead {
    uint32_t address;
    uint32_t length;
    uint32_t lba;
    const uint8_t* bytes;
};

// Called back by the CD-ROM code with the ResidentRead as `user`. The scope is tested again here,
// since this runs apart from the check in psx_mod_resident_cd_read.
int resident_cd_copy(void* user)
{
    if (mod_host_output_scope_on())
        return 0;
    const ResidentRead* r = static_cast<const ResidentRead*>(user);
    return dma_host_cdrom_write(r->address, r->bytes, r->length, int32_t(r->lba));
}

// The guest range [address, address + length) lies in the RAM in use.
bool in_ram(uint32_t address, uint64_t length)
{
    // Addresses from 0xC0000000 up have no RAM behind them; below that, the mask folds the
    // mirrored segments onto one physical address.
    if (address > 0xBFFFFFFFu)
        return false;
    const uint64_t p = address & 0x1FFFFFFFu;
    // The sum is 64-bit so a huge length cannot wrap. With 2 MB of RAM, 0x801FFFFC and length 8
    // give 0x200004, above 0x200000, and are refused. A start at the very end is refused even for
    // length 0.
    return p < g_psx_ram_size && p + length <= g_psx_ram_size;
}

// Registers, pc, hi and lo around a call; the rest keeps what the guest did.
uint32_t guest_call(CPUState* cpu, uint32_t target, uint32_t ret, uint32_t a0, uint32_t a1, uint32_t a2,
                    uint32_t a3)
{
    uint32_t gpr[32];
    std::memcpy(gpr, cpu->gpr, sizeof gpr);
    const uint32_t pc = cpu->pc, hi = cpu->hi, lo = cpu->lo;
    // Registers 4 to 7 are a0 to a3 and 31 is ra, as the MIPS calling convention has them. The
    // stack pointer stays the interrupted code's own.
    cpu->gpr[4] = a0;
    cpu->gpr[5] = a1;
    cpu->gpr[6] = a2;
    cpu->gpr[7] = a3;
    cpu->gpr[31] = ret;
    psx_snapshot_host_call_begin();
    psx_dispatch_call(cpu, target, ret);
    // The result in v0 must be taken before the registers are put back, which overwrites it.
    const uint32_t v0 = cpu->gpr[2];
    std::memcpy(cpu->gpr, gpr, sizeof gpr);
    cpu->pc = pc;
    cpu->hi = hi;
    cpu->lo = lo;
    psx_snapshot_host_call_end();
    return v0;
}

constexpr uint32_t kSpuTransferAddress = 0x1F801DA6u;
constexpr uint32_t kSpuControl = 0x1F801DAAu; // SPUCNT

// The timing part of the CPU state: everything after the accessors.
constexpr size_t kTimingOffset = offsetof(CPUState, muldiv_ready_cycle);
// Runs to the end of the structure, so a field added after muldiv_ready_cycle is saved and
// restored too, and one added before it is not.
constexpr size_t kTimingBytes = sizeof(CPUState) - kTimingOffset;

} // namespace

extern "C" {

int psx_mod_resident_cd_read(uint32_t address, const void* bytes, uint32_t lba, uint32_t count)
{
    // The upper limit keeps the byte length in 32 bits: 0x1FFFFF sectors make 0xFFFFF800 bytes,
    // while one more would wrap to 0.
    if (count == 0 || count > 0x1FFFFFu || !bytes || mod_host_output_scope_on() || (address & 3u))
        return 0;
    // Lives on this stack frame, so the callback may use it only until the call below returns.
    ResidentRead r{address, count * 2048u, lba, static_cast<const uint8_t*>(bytes)};
    const uint8_t* last = r.bytes + size_t(count - 1) * 2048u;
    return cdrom_resident_complete_read(int32_t(lba), int32_t(count), last, resident_cd_copy, &r) ? 1 : 0;
}

int psx_mod_resident_cd_sector(uint32_t lba, const void* bytes)
{
    if (!bytes || mod_host_output_scope_on())
        return 0;
    return cdrom_resident_feed_sector(int32_t(lba), bytes) ? 1 : 0;
}

uint32_t psx_mod_call_guest(CPUState* cpu, uint32_t target, uint32_t ret, uint32_t a0, uint32_t a1, uint32_t a2,
                            uint32_t a3)
{
    if (!cpu || mod_host_output_scope_on())
        return 0;
    return guest_call(cpu, target, ret, a0, a1, a2, a3);
}

// Runs a guest routine under a cycle limit and then puts the timing fields back, so the call costs
// the guest no time. If the uncharged span cannot begin, the call is still made, its timing stays,
// and both outputs remain 0.
uint32_t psx_mod_call_guest_uncharged_counted(CPUState* cpu, uint32_t target, uint32_t ret, uint32_t a0,
                                              uint32_t a1, uint32_t a2, uint32_t a3, uint64_t limit, int* overrun,
                                              uint64_t* cycles)
{
    if (overrun)
        *overrun = 0;
    if (cycles)
        *cycles = 0;
    if (!cpu || mod_host_output_scope_on())
        return 0;
    unsigned char timing[kTimingBytes];
    std::memcpy(timing, reinterpret_cast<const unsigned char*>(cpu) + kTimingOffset, kTimingBytes);
    PsxCycleSave save{};
    const bool began = psx_cycle_uncharged_begin(&save, limit) != 0;
    uint32_t v0 = 0;
    // If the scope is on by now, the call is skipped and the result is 0, but the span that began
    // is still ended below.
    if (!mod_host_output_scope_on())
        v0 = guest_call(cpu, target, ret, a0, a1, a2, a3);
    if (began) {
        // The count is read while the span is still open, before the end call closes it.
        const uint64_t used = psx_cycle_uncharged_counted();
        const bool ok = psx_cycle_uncharged_end(&save) != 0;
        // When the end call reports failure, the timing is left as the guest call made it and the
        // overrun flag is set.
        if (ok)
            std::memcpy(reinterpret_cast<unsigned char*>(cpu) + kTimingOffset, timing, kTimingBytes);
        if (overrun)
            *overrun = ok ? 0 : 1;
        if (cycles)
            *cycles = used;
    }
    return v0;
}

uint32_t psx_mod_call_guest_uncharged(CPUState* cpu, uint32_t target, uint32_t ret, uint32_t a0, uint32_t a1,
                                      uint32_t a2, uint32_t a3, uint64_t limit, int* overrun)
{
    return psx_mod_call_guest_uncharged_counted(cpu, target, ret, a0, a1, a2, a3, limit, overrun, nullptr);
}

int psx_mod_dma_write_ram(uint32_t address, const void* bytes, uint32_t length, int32_t lba)
{
    return mod_host_output_scope_on() ? 0 : dma_host_cdrom_write(address, bytes, length, lba);
}

int psx_mod_host_write_ram(uint32_t address, const void* bytes, uint32_t length)
{
    // The whole range is tested first, so a refusal writes nothing. A null source is accepted with
    // length 0.
    if (mod_host_output_scope_on() || (!bytes && length) || !in_ram(address, length))
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t a = address, left = length;
    // Bytes up to a word boundary, then words, then the remaining bytes. Ten bytes at 0x80010003
    // go as one byte, two words and one byte.
    while (left && (a & 3u)) {
        psx_host_write_byte(a++, *p++);
        --left;
    }
    while (left >= 4) {
        // Built byte by byte, so neither the alignment of the source nor the host's byte order
        // matters.
        psx_host_write_word(a, uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        a += 4;
        p += 4;
        left -= 4;
    }
    while (left--)
        psx_host_write_byte(a++, *p++);
    return 1;
}

int psx_mod_spu_sample_bank(uint32_t bank, const void* bytes, uint32_t length)
{
    return mod_host_output_scope_on() ? 0 : spu_register_sample_bank(bank, bytes, length);
}

int psx_mod_spu_bind_voice_bank(uint32_t voice, uint32_t bank)
{
    return mod_host_output_scope_on() ? 0 : spu_bind_next_voice_bank(voice, bank);
}

int psx_mod_spu_private_voice_play(uint32_t voice, uint32_t bank, const uint16_t* registers, uint32_t mode)
{
    return mod_host_output_scope_on() ? 0 : spu_private_voice_play(voice, bank, registers, mode);
}

void psx_mod_spu_private_voice_stop(uint32_t mask)
{
    if (!mod_host_output_scope_on())
        spu_private_voice_stop(mask);
}

int psx_mod_spu_private_voice_volume(uint32_t voice, int16_t left, int16_t right)
{
    return mod_host_output_scope_on() ? 0 : spu_private_voice_volume(voice, uint16_t(left), uint16_t(right));
}

// Only reads state, so it answers inside a host-output scope too.
uint32_t psx_mod_spu_private_voice_active(void) { return spu_private_voice_active(); }

int psx_mod_spu_upload(uint32_t spu_address, uint32_t address, uint32_t bytes, int stop)
{
    // The SPU address must be a multiple of 8 because the register holds it in units of 8 bytes:
    // 0x1010 is written as 0x202, and the 0x7FFFF limit keeps the value within 16 bits.
    if ((bytes & 3u) || (address & 3u) || (spu_address & 7u) || mod_host_output_scope_on() || spu_address > 0x7FFFFu ||
        bytes > 0x80000u || !in_ram(address, bytes))
        return 0;
    spu_write(kSpuTransferAddress, spu_address / 8);
    // Clears the two transfer-mode bits, 4 and 5, and keeps the rest of SPUCNT; 0x20 then selects
    // DMA write. The mode has to be set before the data words follow.
    const uint16_t control = uint16_t(spu_read(kSpuControl) & 0xFFCFu);
    spu_write(kSpuControl, control | 0x20u);
    for (uint32_t off = 0; off < bytes; off += 4)
        spu_dma_write(psx_mod_read_word(address + off));
    // Writes the value with the mode bits clear, which stops the transfer mode. Without `stop` the
    // SPU stays in DMA write.
    if (stop)
        spu_write(kSpuControl, control);
    return 1;
}

int psx_mod_psyq_load_image(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t address)
{
    if (width < 1 || width > 1024 || height < 1 || height > 512 || x > 1023 || y > 511 || mod_host_output_scope_on() ||
        (address & 3u))
        return 0;
    // Two 16-bit pixels fill a word and an odd one needs a word of its own: 3 by 3 is 9 pixels, so
    // 5 words.
    const uint32_t words = (width * height + 1) / 2;
    if (!in_ram(address, uint64_t(words) * 4))
        return 0;
    gpu_set_gp0_source(address);
    // DMA direction off, texture cache cleared, then the CPU-to-VRAM copy with its position and
    // size. The GPU takes the words after these as pixels, so exactly `words` of them must follow.
    gpu_write_gp1(0x04000000u);
    gpu_write_gp0(0x01000000u);
    gpu_write_gp0(0xA0000000u);
    gpu_write_gp0(x | y << 16);
    gpu_write_gp0(width | height << 16);
    for (uint32_t i = 0; i < words; ++i) {
        const uint32_t at = address + i * 4;
        // Set before each write, so the GPU is given the guest address of the very word it
        // receives.
        gpu_set_gp0_source(at);
        gpu_write_gp0(psx_mod_read_word(at));
    }
    // From 16 words up, such as 8 by 4 pixels, the DMA direction is left at CPU to GP0; smaller
    // images leave it off.
    if (words > 15)
        gpu_write_gp1(0x04000002u);
    return 1;
}

} // extern "C"
