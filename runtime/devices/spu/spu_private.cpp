// Private voices and sample banks: mods play their own ADPCM sounds on
// voices 24..47, which the guest never sees, and can send a console
// voice's next key-on to a bank instead of sound RAM. Banks are private
// copies, written once per slot and freed only by spu_init.
#include <stdlib.h>
#include <string.h>

#include "devices/spu/spu_internal.h"

using namespace spu;

namespace {

bool bank_registered(uint32_t bank) { return bank > 0 && bank < kBanks && g.banks[bank].data; }

// A fixed volume sets its sweep level at once; a sweep carries on from
// where it stands.
void set_private_volume(uint32_t voice, uint16_t left, uint16_t right)
{
    uint16_t* regs = g.private_regs[voice];
    regs[0] = left;
    regs[1] = right;
    for (int s = 0; s < 2; ++s) {
        Env& e = g.sweep_voice_env[kVoices + voice][s];
        if (!(regs[s] & 0x8000u)) e.level = (int16_t)(uint16_t)(regs[s] << 1);
        e.counter = 0;
    }
}

}  // namespace

extern "C" {

int spu_register_sample_bank(uint32_t index, const void* data, uint32_t length)
{
    if (index == 0 || index >= kBanks || !data || length == 0 || length > SPU_RAM_BYTES || (length & 15u)) return 0;
    Bank& b = g.banks[index];
    if (b.data) return b.length == length && memcmp(b.data, data, length) == 0;
    uint8_t* copy = (uint8_t*)malloc(length);
    if (!copy) return 0;
    memcpy(copy, data, length);
    b.data = copy;
    b.length = length;
    return 1;
}

int spu_bind_next_voice_bank(uint32_t voice, uint32_t bank)
{
    if (voice >= kVoices || (bank != 0 && !bank_registered(bank))) return 0;
    g.voices[voice].next_bank = bank;
    return 1;
}

// Voice changes land on the current sample, like register writes.
int spu_private_voice_play(uint32_t voice, uint32_t bank, const uint16_t* registers, uint32_t mode)
{
    if (voice >= kVoices || !bank_registered(bank) || !registers || mode > 3) return 0;
    spu_catch_up();
    memcpy(g.private_regs[voice], registers, sizeof g.private_regs[voice]);
    g.private_modes[voice] = (uint8_t)mode;
    g.private_enabled = 1;
    const uint32_t n = kVoices + voice;
    Voice& v = g.voices[n];
    memset(&v, 0, sizeof v);
    v.active = 1;
    v.bank = bank;
    v.sample_idx = 28;
    v.env_phase = PH_ATTACK;
    v.cur_addr = ((uint32_t)registers[3] * 8u) & 0x7FFF0u;
    v.repeat_addr = ((uint32_t)registers[7] * 8u) & 0x7FFF0u;
    set_private_volume(voice, registers[0], registers[1]);
    ++g.key_on_count;
    event_record(SPU_EV_KEYON, n, v.cur_addr);
    return 1;
}

void spu_private_voice_stop(uint32_t mask)
{
    spu_catch_up();
    for (uint32_t voice = 0; voice < kVoices; ++voice) {
        Voice& v = g.voices[kVoices + voice];
        if (!(mask & (1u << voice)) || !v.active) continue;
        event_record(SPU_EV_KEYOFF, kVoices + voice, v.cur_addr);
        v.env_phase = PH_RELEASE;
        v.env_counter = 0;
    }
}

int spu_private_voice_volume(uint32_t voice, uint16_t left, uint16_t right)
{
    if (voice >= kVoices) return 0;
    spu_catch_up();
    set_private_volume(voice, left, right);
    return 1;
}

uint32_t spu_private_voice_active(void)
{
    uint32_t mask = 0;
    for (uint32_t voice = 0; voice < kVoices; ++voice)
        if (g.voices[kVoices + voice].active) mask |= 1u << voice;
    return mask;
}

}  // extern "C"
