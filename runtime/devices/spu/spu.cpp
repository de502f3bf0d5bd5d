// SPU state and register interface: reads and writes of the register file
// and the current-volume window, key-on and key-off, the interrupt-address
// rule, the event ring and the inspection records. Every access catches the
// mixer up first, so a write lands on the exact sample the clock reached.
#include <stdlib.h>
#include <string.h>

#include "core/interrupts.h"
#include "devices/spu/spu_internal.h"
#include "psx_ring_copy.h"

namespace spu {

// The one SPU state, shared through the spu namespace. It owns the sample data of its banks, which
// spu_init frees.
State g;

#include "core/bus_ports.h"
#include "core/device_rows.h"
#include "core/dma_ports.h"

namespace {

SpuEvent s_events[SPU_EVENT_RING_SIZE];
uint64_t s_event_seq;

// Stands in until a host row is set, so event_record can call through s_host without a null test.
uint64_t neutral_frame_number() { return 0; }
const SpuHostRow kNeutralHostRow = {neutral_frame_number};
const SpuHostRow* s_host = &kNeutralHostRow;

constexpr uint32_t kRegBase = 0x1F801C00u;
constexpr uint32_t kRegEnd = 0x1F801E00u;
constexpr uint32_t kCurVolEnd = 0x1F801E60u;

bool is_volume_reg(uint32_t r, uint32_t* voice, int* side)
{
    // Each voice has eight registers, the first two being left and right volume. For r = 17 this
    // gives voice 2, side 1. On false the outputs stay unset.
    if (r < kVoices * 8 && (r & 7u) < 2) {
        *voice = r >> 3;
        *side = (int)(r & 1u);
        return true;
    }
    return false;
}

// Call it only with a main or voice volume register: any other index would still be turned into a
// voice and a side, or run past the array.
Env& volume_env(uint32_t r)
{
    if (r == R_MAIN_L || r == R_MAIN_R) return g.sweep_main_env[r - R_MAIN_L];
    return g.sweep_voice_env[r >> 3][r & 1u];
}

// Bits above the last voice are ignored. A voice that is already sounding starts again from the
// beginning.
void key_on(uint32_t mask)
{
    for (uint32_t n = 0; n < kVoices; ++n) {
        if (!(mask & (1u << n))) continue;
        Voice& v = g.voices[n];
        // The next bank has to be read before the memset wipes the voice. It becomes the current
        // bank, and next_bank itself falls back to 0.
        const uint32_t bank = v.next_bank;
        memset(&v, 0, sizeof v);
        v.bank = bank;
        v.env_phase = PH_ATTACK;
        // An ADPCM block holds 28 samples, numbered 0 to 27, so 28 stands just past the end of a
        // block.
        v.sample_idx = 28;
        v.active = 1;
        // The register counts 8-byte units, while blocks are 16-byte aligned, so the mask drops
        // the odd unit: 0x1001 * 8 = 0x8008 becomes 0x8000.
        v.cur_addr = ((uint32_t)g.regs[n * 8 + 3] * 8u) & 0x7FFF0u;
        v.repeat_addr = ((uint32_t)g.regs[n * 8 + 7] * 8u) & 0x7FFF0u;
        g.endx_latch &= ~(1u << n);
        ++g.key_on_count;
        event_record(SPU_EV_KEYON, n, v.cur_addr);
    }
}

void key_off(uint32_t mask)
{
    for (uint32_t n = 0; n < kVoices; ++n) {
        Voice& v = g.voices[n];
        // An inactive voice is skipped, so a key-off for it neither records an event nor changes
        // its phase.
        if (!(mask & (1u << n)) || !v.active) continue;
        event_record(SPU_EV_KEYOFF, n, v.cur_addr);
        // The voice stays active and keeps its envelope level; only the phase changes, and the
        // counter restarts for it.
        v.env_phase = PH_RELEASE;
        v.env_counter = 0;
    }
}

}  // namespace

void irq_check_armed(uint32_t address, uint32_t length)
{
    const uint32_t a = address & kRamMask;
    // The comparison is by 8-byte unit, and an access can touch several. Address 0x100E with
    // length 4 covers units 0x201 and 0x202, and a target equal to either one matches.
    const uint32_t first = a >> 3, last = (a + length - 1) >> 3;
    const uint16_t target = g.regs[R_IRQ_ADDR];
    for (uint32_t u = first; u <= last; ++u) {
        // The 16-bit cast matches the register's width and turns unit 0x10000, just past the end
        // of 512 KiB, into unit 0.
        if ((uint16_t)u != target) continue;
        g.irq_flag = 1;
        psx_irq_raise(PSX_IRQ_SPU, ((uint32_t)(uint16_t)u) * 8u);
        event_record(SPU_EV_IRQ, 0xFFu, ((uint32_t)(uint16_t)u) * 8u);
        // One access raises at most one interrupt, even when it spans several units.
        return;
    }
}

void event_record(uint8_t kind, uint32_t voice, uint32_t value)
{
    SpuEvent& e = s_events[s_event_seq & (SPU_EVENT_RING_SIZE - 1)];
    memset(&e, 0, sizeof e);
    e.seq = s_event_seq++;
    e.frame = (uint32_t)s_host->frame_number();
    e.kind = kind;
    e.voice = (uint8_t)voice;
    e.value = value;
    // Only real voices have registers to copy. For other numbers, such as the 0xFF of the IRQ
    // event, these fields keep the zeros from the memset.
    if (voice < kAllVoices) {
        const uint16_t* r = voice_regs(voice);
        e.pitch = r[2];
        e.adsr = (uint32_t)r[4] | ((uint32_t)r[5] << 16);
        e.vol_l = r[0];
        e.vol_r = r[1];
    }
}

}  // namespace spu

using namespace spu;

extern "C" {

void spu_init(void)
{
    // The bank data must be freed before the memset, which would otherwise lose the pointers. On
    // the first call they are null, and free ignores null.
    for (Bank& b : g.banks) free(b.data);
    memset(&g, 0, sizeof g);
    spu_event_reset();
    spu_cd_audio_reset();
    rings_reset();
    mixer_reset();
    spu_shadow_reset();
}

uint32_t spu_read(uint32_t address)
{
    spu_catch_up();
    // Drops the segment bits, so 0x1F801DAE, 0x9F801DAE and 0xBF801DAE name the same register.
    const uint32_t a = address & 0x1FFFFFFFu;
    if (a >= kRegEnd && a < kCurVolEnd) {
        // Four bytes per voice, left then right: 0x1F801E0A is offset 0x0A, which gives voice 2,
        // side 1.
        const uint32_t voice = (a - kRegEnd) >> 2, side = (a >> 1) & 1u;
        return (uint16_t)volume_effective(g.regs[voice * 8 + side], g.sweep_voice_env[voice][side]);
    }
    if (a < kRegBase || a >= kRegEnd) return 0;
    const uint32_t r = (a - kRegBase) >> 1;
    uint32_t voice;
    int side;
    switch (r) {
    // Status is built on each read and never taken from g.regs. With control 0x0030 and the
    // interrupt flag set, the result is 0x30 + 0x40 + 0x80 = 0xF0, plus 0x800 while the capture
    // position is in the upper half.
    case R_STAT: {
        const uint16_t ctrl = g.regs[R_CTRL];
        uint32_t v = ctrl & 0x3Fu;
        if (g.irq_flag) v |= 0x40u;
        if (ctrl & 0x20u) v |= 0x80u;
        if (g.capture_pos >= 0x200u) v |= 0x800u;
        return v;
    }
    case R_CUR_MAIN_L:
    case R_CUR_MAIN_R: {
        const uint32_t side_main = r - R_CUR_MAIN_L;
        return (uint16_t)volume_effective(g.regs[R_MAIN_L + side_main], g.sweep_main_env[side_main]);
    }
    case R_MAIN_L:
    case R_MAIN_R:
        // With bit 15 set the register describes a sweep, so the moving level is returned; a fixed
        // volume reads back as written.
        return (g.regs[r] & 0x8000u) ? (uint16_t)volume_env(r).level : g.regs[r];
    // Both halves come from the latch, so a value written to these registers is stored but never
    // read back.
    case R_ENDX_LO: return g.endx_latch & 0xFFFFu;
    case R_ENDX_HI: return (g.endx_latch >> 16) & 0xFFu;
    default: break;
    }
    if (is_volume_reg(r, &voice, &side))
        return (g.regs[r] & 0x8000u) ? (uint16_t)g.sweep_voice_env[voice][side].level : g.regs[r];
    // Register 6 reads the live envelope. A write to it only reaches g.regs and does not move the
    // envelope.
    if (r < kVoices * 8 && (r & 7u) == 6) return (uint16_t)g.voices[r >> 3].env;
    return g.regs[r];
}

void spu_write(uint32_t address, uint32_t value)
{
    spu_catch_up();
    const uint32_t a = address & 0x1FFFFFFFu;
    if (a < kRegBase || a >= kRegEnd) return;
    const uint16_t v = (uint16_t)value;
    audio_trace_event(AUDIO_EV_REG, a, v);
    const uint32_t r = (a - kRegBase) >> 1;
    // Stored before the effects below, because the interrupt check compares against g.regs and
    // must see a target address written by this very call.
    g.regs[r] = v;
    uint32_t voice;
    int side;
    if (is_volume_reg(r, &voice, &side) || r == R_MAIN_L || r == R_MAIN_R) {
        Env& e = volume_env(r);
        e.counter = 0;
        // A fixed volume is doubled to the 16-bit level scale: 0x3FFF gives 0x7FFE and 0x4000
        // gives -32768. A sweep setting leaves the level alone, so the sweep starts from where the
        // volume stands.
        if (!(v & 0x8000u)) e.level = (int16_t)(uint16_t)(v << 1);
        return;
    }
    if (r < kVoices * 8) {
        // Takes effect on the voice at once, replacing the address that key-on loaded.
        if ((r & 7u) == 7) g.voices[r >> 3].repeat_addr = ((uint32_t)v * 8u) & 0x7FFF0u;
        return;
    }
    switch (r) {
    // The latch keeps the other half, but key_on gets only the bits just written, so voices in the
    // other half are not restarted. Bit 0 of the high half is voice 16.
    case R_KON_LO:
        g.kon_latch = (g.kon_latch & 0xFFFF0000u) | v;
        key_on(v);
        break;
    case R_KON_HI:
        g.kon_latch = (g.kon_latch & 0xFFFFu) | ((uint32_t)v << 16);
        key_on((uint32_t)v << 16);
        break;
    case R_KOFF_LO:
        g.koff_latch = (g.koff_latch & 0xFFFF0000u) | v;
        key_off(v);
        break;
    case R_KOFF_HI:
        g.koff_latch = (g.koff_latch & 0xFFFFu) | ((uint32_t)v << 16);
        key_off((uint32_t)v << 16);
        break;
    // Writing the base also moves the running reverb address back to it.
    case R_REV_BASE: g.rev_cur = (uint32_t)v * 8u; break;
    case R_XFER_ADDR:
        g.transfer_addr = (uint32_t)v * 8u;
        irq_check(g.transfer_addr, 2);
        break;
    case R_XFER_DATA:
        // Checked before the store moves the address on, so the test covers the halfword being
        // written.
        irq_check(g.transfer_addr, 2);
        ram_put16(g.transfer_addr, v);
        g.transfer_addr = (g.transfer_addr + 2u) & kRamMask;
        break;
    case R_CTRL:
        // Clearing bit 6 acknowledges the interrupt. Setting it tests the present transfer address
        // at once, without waiting for a transfer.
        if (!(v & 0x40u)) g.irq_flag = 0;
        else irq_check(g.transfer_addr, 2);
        break;
    case R_IRQ_ADDR: irq_check(g.transfer_addr, 2); break;
    default: break;
    }
}

uint32_t spu_ctrl_read(void) { return g.regs[R_CTRL]; }

uint8_t* spu_get_ram(void) { return g.ram; }
uint8_t* spu_get_ram_ptr(void) { return g.ram; }
uint32_t spu_get_ram_bytes(void) { return SPU_RAM_BYTES; }

uint32_t spu_ram_peek(uint32_t offset, void* dst, uint32_t len)
{
    if (!dst || offset > kRamMask) return 0;
    // Comparing with the remaining space, not with offset + len, avoids overflow for a huge len. A
    // request for 64 bytes that starts 16 before the end copies 16.
    const uint32_t n = len < SPU_RAM_BYTES - offset ? len : SPU_RAM_BYTES - offset;
    memcpy(dst, g.ram + offset, n);
    return n;
}

const char* spu_event_kind_name(uint8_t kind)
{
    static const char* const names[] = {"?", "KEYON", "KEYOFF", "END_STOP", "END_LOOP", "IRQ"};
    return kind < 6 ? names[kind] : "?";
}

uint64_t spu_event_total(void) { return s_event_seq; }

uint32_t spu_event_get(SpuEvent* dst, uint32_t n)
{
    return psx_ring_copy_newest(s_events, SPU_EVENT_RING_SIZE, s_event_seq, dst, n);
}

void spu_event_reset(void) { s_event_seq = 0; }

void spu_get_voice_state(uint32_t voice, SpuVoiceState* out)
{
    if (!out) return;
    memset(out, 0, sizeof *out);
    // An unknown voice yields an all-zero record, not the caller's old contents.
    if (voice >= kVoices) return;
    const Voice& v = g.voices[voice];
    const uint16_t* r = &g.regs[voice * 8];
    out->active = v.active;
    // Registers 6 and 7 are left out of the copy: the envelope is reported live in env, and the
    // repeat register has its own field.
    for (int k = 0; k < 6; ++k) out->regs[k] = r[k];
    out->repeat_reg = r[7];
    out->cur_addr = v.cur_addr;
    out->repeat_addr = v.repeat_addr;
    out->flags = v.flags;
    out->sample_idx = (uint8_t)v.sample_idx;
    out->phase = (uint16_t)v.phase;
    out->env = (uint16_t)v.env;
    out->env_phase = v.env_phase;
    out->vol_cur_l = volume_effective(r[0], g.sweep_voice_env[voice][0]);
    out->vol_cur_r = volume_effective(r[1], g.sweep_voice_env[voice][1]);
}

static uint32_t active_console_mask()
{
    uint32_t m = 0;
    for (uint32_t n = 0; n < kVoices; ++n)
        if (g.voices[n].active) m |= 1u << n;
    return m;
}

// Takes the low register of a pair; the high half must be the next index.
static uint32_t pair(uint32_t lo_reg) { return (uint32_t)g.regs[lo_reg] | ((uint32_t)g.regs[lo_reg + 1] << 16); }

void spu_get_global_state(SpuGlobalState* out)
{
    if (!out) return;
    memset(out, 0, sizeof *out);
    out->ctrl = g.regs[R_CTRL];
    out->main_l = g.regs[R_MAIN_L];
    out->main_r = g.regs[R_MAIN_R];
    out->kon = g.kon_latch & 0xFFFFFFu;
    out->koff = g.koff_latch & 0xFFFFFFu;
    out->pmon = pair(R_PMON_LO);
    out->non = pair(R_NON_LO);
    out->eon = pair(R_EON_LO);
    out->endx = g.endx_latch & 0xFFFFFFu;
    out->active_mask = active_console_mask();
    out->irq_flag = g.irq_flag;
    out->reverb_on = (g.regs[R_CTRL] >> 7) & 1u;
    out->irq_addr = (uint32_t)g.regs[R_IRQ_ADDR] * 8u;
    out->reverb_mbase = (uint32_t)g.regs[R_REV_BASE] * 8u;
    out->reverb_cur = g.rev_cur;
    out->capture_pos = g.capture_pos;
    out->noise_lfsr = g.noise_lfsr;
    for (uint32_t n = 0; n < kVoices; ++n) {
        if (g.regs[n * 8] & 0x8000u) out->sweep_l_mask |= 1u << n;
        if (g.regs[n * 8 + 1] & 0x8000u) out->sweep_r_mask |= 1u << n;
    }
    // Bit 0 is the left main volume, bit 1 the right.
    out->sweep_main = ((g.regs[R_MAIN_L] >> 15) & 1u) | (((g.regs[R_MAIN_R] >> 15) & 1u) << 1);
}

void spu_debug_info(SpuDebugInfo* out)
{
    if (!out) return;
    memset(out, 0, sizeof *out);
    out->ctrl = g.regs[R_CTRL];
    out->active_mask = active_console_mask();
    for (int s = 0; s < 2; ++s) {
        // For a fixed register of 0x7000, the shift left gives 0xE000, or -8192, and the shift
        // back gives -4096.
        const uint16_t reg = g.regs[R_MAIN_L + s];
        // 15-bit view: sweep level halved, fixed register sign-extended from bit 14
        const int16_t v = (reg & 0x8000u) ? (int16_t)(g.sweep_main_env[s].level >> 1)
                                           : (int16_t)((int16_t)(uint16_t)(reg << 1) >> 1);
        (s ? out->main_r : out->main_l) = v;
    }
    out->cd_l = (int16_t)g.regs[R_CD_VOL_L];
    out->cd_r = (int16_t)g.regs[R_CD_VOL_R];
    out->key_on_count = g.key_on_count;
    out->render_frames = g.render_frames;
    out->nonzero_frames = g.nonzero_frames;
    out->last_peak = g.last_peak;
    out->peak = g.peak;
    out->cd_frames = cd_ring_frames();
    out->cd_push_frames = cd_push_frames();
    out->cd_overflow_frames = cd_overflow_frames();
    out->cd_underflow_frames = cd_underflow_frames();
}

// A null row or one without a frame function selects the neutral row. Only the pointer is kept, so
// the row must outlive its use here.
void spu_set_host_row(const SpuHostRow* row) { s_host = row && row->frame_number ? row : &kNeutralHostRow; }
void spu_reset_host_row(void) { s_host = &kNeutralHostRow; }

}  // extern "C"

namespace {

// Channel 4 moves sound RAM words either way.
void sound_ram_word(uint32_t, uint32_t word) { spu_dma_write(word); }
uint32_t sound_ram_words(uint32_t, const uint32_t* words, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) spu_dma_write(words[i]);
    return count;
}
uint32_t no_block() { return 0; }
void no_start(uint32_t, int) {}
// The audio trace keeps each transfer: 8 to sound RAM, 11 from it.
void transfer_end(uint32_t start, uint32_t words, int to_device) {
    audio_trace_event(to_device ? 8u : 11u, words, start);
}

const PsxIoPort kIoPort = {"spu", spu_read, spu_write};
const PsxDmaPort kDmaPort = {"spu",        spu_dma_ready, sound_ram_word, sound_ram_words, spu_dma_ready,
                             spu_dma_read, no_block,      no_start,       transfer_end};
const PsxSpuRow kRow = {spu_ctrl_read};

}  // namespace

// Connects the bus, DMA and SPU rows only; the state is reset by spu_init. The tables are static,
// so the pointers handed out stay valid.
extern "C" void spu_install(void) {
    psx_bus_set_port(PSX_IO_SPU, &kIoPort);
    dma_set_port(4, &kDmaPort);
    psx_set_spu_row(&kRow);
}
