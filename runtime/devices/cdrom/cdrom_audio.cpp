// What XA-ADPCM and CD audio share on their way to the sound processor's
// CD input: the guest's volume matrix and the silence report of the audio
// trace.
#include "devices/spu/audio_trace.h"
#include "devices/cdrom/cdrom_internal.h"

namespace cdrom_internal {
namespace {

constexpr uint32_t kSilenceRun = 64;

inline int16_t clamp16(int32_t v) { return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

} // namespace

void cd_audio_mix(int16_t* frames, int32_t n)
{
    const int32_t ll = cd_decode_vol[0], lr = cd_decode_vol[1], rl = cd_decode_vol[2], rr = cd_decode_vol[3];
    if (ll == 0x80 && lr == 0 && rl == 0 && rr == 0x80) return; // the identity
    for (int32_t i = 0; i < n; i++) {
        const int32_t l = frames[2 * i], r = frames[2 * i + 1];
        frames[2 * i] = clamp16(((l * ll) >> 7) + ((r * rl) >> 7));
        frames[2 * i + 1] = clamp16(((r * rr) >> 7) + ((l * lr) >> 7));
    }
}

void cd_audio_silence_report(const int16_t* frames, int32_t n, int32_t lba, uint32_t tag)
{
    uint32_t run = 0, first = 0;
    for (int32_t i = 0; i <= n; i++) {
        if (i < n && frames[2 * i] == 0 && frames[2 * i + 1] == 0) {
            if (run++ == 0) first = (uint32_t)i;
            continue;
        }
        if (run >= kSilenceRun)
            audio_trace_event(AUDIO_EV_XA, (uint32_t)lba, (run < 0x3FFFu ? run : 0x3FFFu) | first << 14 | tag);
        run = 0;
    }
}

} // namespace cdrom_internal
