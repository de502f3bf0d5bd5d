// CD audio: after Play the drive plays one 2352-byte Red Book sector every
// 75th of a second into the sound processor's CD input, reports the play
// position with interrupt 1 when the guest asked for reports, goes on into
// the next audio track or stops with interrupt 4 at the end.
#include <stdint.h>
#include <string.h>

#include "devices/cdrom/cdrom_internal.h"
#include "devices/spu/spu.h"

namespace cdrom_internal {
namespace {

constexpr int kMaxSectorsPerStep = 16;

uint8_t s_sector[2352];
int16_t s_frames[kCddaSectorFrames * 2];

uint16_t left_peak()
{
    int32_t peak = 0;
    for (int32_t i = 0; i < kCddaSectorFrames; i++) {
        const int32_t v = s_frames[2 * i];
        const int32_t m = v < 0 ? -v : v;
        if (m > peak) peak = m;
    }
    return (uint16_t)(peak > 0x7FFF ? 0x7FFF : peak);
}

// The position report of a sector at the start of every tenth frame.
void report_position()
{
    const int64_t a = cd.cdda_lba + 150 < 0 ? 0 : (int64_t)cd.cdda_lba + 150;
    const int64_t f = a % 75;
    if (f % 10 != 0) return;
    const int64_t start = iso_cdda_track_start_lba(iso_handle, cd.cdda_track);
    uint8_t* r = cd.response_fifo;
    r[0] = cd.stat_reg;
    r[1] = cd_bcd((uint32_t)cd.cdda_track);
    r[2] = cd.cdda_lba >= start ? 1 : 0;
    if ((f / 10) & 1) {
        const int64_t rel = cd.cdda_lba >= start ? cd.cdda_lba - start : start - cd.cdda_lba;
        r[3] = cd_bcd((uint32_t)(rel / 4500));
        r[4] = (uint8_t)(cd_bcd((uint32_t)(rel % 4500 / 75)) | 0x80);
        r[5] = cd_bcd((uint32_t)(rel % 75));
    } else {
        r[3] = cd_bcd((uint32_t)(a / 4500));
        r[4] = cd_bcd((uint32_t)(a % 4500 / 75));
        r[5] = (uint8_t)((f / 10) << 4);
    }
    const uint16_t peak = left_peak();
    r[6] = (uint8_t)peak;
    r[7] = (uint8_t)(peak >> 8);
    cd.response_count = 8;
    cd.response_read = 0;
    cd_arm_irq(1);
    fire_cdrom_irq();
}

// Playback has passed the end of its track: on into the next audio track,
// or stop and report the end.
void end_of_track()
{
    const int count = iso_cdda_track_count(iso_handle);
    const int t = cd.cdda_track;
    if (!(cd.mode_reg & 0x02) && t < count && iso_cdda_track_is_audio(iso_handle, t + 1)) {
        cd.cdda_track = t + 1;
        return;
    }
    cd.cdda_playing = 0;
    cd.cdda_track = 0;
    cd.cdda_delay = 0;
    cd.stat_reg &= 0x7F;
    if (cd.irq_flag)
        cd.cdda_data_end_pending = 1;
    else
        cd_respond_stat(4);
}

bool track_ended()
{
    const int count = iso_cdda_track_count(iso_handle);
    const int t = cd.cdda_track;
    const uint32_t end = (t > 0 && t < count) ? iso_cdda_track_pregap_lba(iso_handle, t + 1)
                                              : iso_cdda_sector_count(iso_handle);
    return (uint32_t)cd.cdda_lba >= end;
}

void play_sector()
{
    if (!iso_read_cdda_sector(iso_handle, cd.cdda_lba, s_sector, sizeof s_sector))
        memset(s_sector, 0, sizeof s_sector); // an unreadable sector plays as silence
    for (int32_t i = 0; i < kCddaSectorFrames * 2; i++)
        s_frames[i] = (int16_t)(uint16_t)(s_sector[2 * i] | s_sector[2 * i + 1] << 8);
    if ((cd.mode_reg & 0x04) && cd.irq_flag == 0) report_position();
    if (cd.cd_muted)
        memset(s_frames, 0, sizeof s_frames);
    else
        cd_audio_mix(s_frames, kCddaSectorFrames);
    spu_cd_audio_push(s_frames, kCddaSectorFrames);
}

} // namespace

void process_cdda_stream(int32_t cycles)
{
    if (cd.cdda_playing) {
        const int64_t left = (int64_t)cd.cdda_delay - cycles;
        cd.cdda_delay = left < INT32_MIN ? INT32_MIN : (int32_t)left;
        int played = 0;
        while (cd.cdda_playing && cd.cdda_delay <= 0 && played < kMaxSectorsPerStep) {
            play_sector();
            played++;
            cd.cdda_sectors_played++;
            trace_cdrom('d', 0, (uint32_t)cd.cdda_lba, (uint8_t)cd.cdda_track);
            cd.cdda_delay += kCddaSectorCycles;
            cd.cdda_lba++;
            if (track_ended()) end_of_track();
        }
        // after a long stall the backlog is dropped
        if (cd.cdda_playing && played == kMaxSectorsPerStep && cd.cdda_delay <= 0) cd.cdda_delay = kCddaSectorCycles;
    }
    if (cd.cdda_data_end_pending && cd.irq_flag == 0) {
        cd.cdda_data_end_pending = 0;
        cd_respond_stat(4);
    }
}

} // namespace cdrom_internal
