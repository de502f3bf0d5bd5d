// Bisect log lines on standard error, for comparing two runs of the drive:
// one line per read start when PSX_RB_CD_BISECT is on, and one per command
// issued, queued and completed while netplay's CD bisect query is active.
#include <stdio.h>
#include <stdlib.h>

#include "config/psx_switches.h"
#include "core/interrupts.h"
#include "devices/cdrom/cdrom_internal.h"

namespace cdrom_internal {
namespace {

// PSX_RB_CD_BISECT: read once; on when present, non-empty and not
// starting with "0".
bool read_bisect_enabled()
{
    return psx_switch(PSX_SW_RB_CD_BISECT) != 0;
}

int32_t read_lba() { return (cd.read_min * 60 + cd.read_sec) * 75 + cd.read_sect - 150; }

// Bytes as two-digit hexadecimal numbers joined by ",", "-" for none.
const char* hex_list(char* out, const uint8_t* bytes, int32_t n)
{
    if (n <= 0) return "-";
    char* p = out;
    for (int32_t i = 0; i < n && i < 16; i++) p += snprintf(p, 4, i ? ",%02x" : "%02x", bytes[i]);
    return out;
}

} // namespace

void cd_bisect_read_start()
{
    if (!read_bisect_enabled()) return;
    fprintf(stderr,
            "kelvanite: rb cd-bisect ReadN-arm cyc=%llu csv=%u rd0=%d mode=%02x div=%d cmd=%02x lba=%d "
            "seek=%02d:%02d:%02d irq_f=%02x present_d=%d\n",
            (unsigned long long)cd_now(), interrupts_get_cycles_since_vblank(), cd.read_delay, cd.mode_reg,
            g_disc_speed_divisor, cd.read_cmd, read_lba(), cd.read_min, cd.read_sec, cd.read_sect, cd.irq_flag,
            (int)cd_until(cd.cdrom_irq_present_due));
}

void cd_bisect_command(const char* word, uint8_t cmd, const uint8_t* params, int32_t count)
{
    if (!netplay_cd_bisect_active()) return;
    char params_hex[48], resp_hex[48];
    const int32_t n = count < 0 ? 0 : count > 16 ? 16 : count;
    const int32_t rn = cd.response_count < 0 ? 0 : cd.response_count > 16 ? 16 : cd.response_count;
    int tracks = 0;
    int32_t td_lba = -1;
    if (cmd == 0x13) tracks = iso_cdda_track_count(iso_handle);
    if (cmd == 0x14 && n >= 1) {
        const uint8_t p = params[0];
        td_lba = (int32_t)(p == 0xAA || cd_unbcd(p) == 0 ? iso_cdda_sector_count(iso_handle)
                                                         : iso_cdda_track_start_lba(iso_handle, (int32_t)cd_unbcd(p)));
    }
    fprintf(stderr,
            "kelvanite: rb cd-cmd %s sim=%u cyc=%llu csv=%u cmd=%02x n=%d params=%s stat=%02x rn=%d resp=%s "
            "irq_f=%02x mode=%02x reading=%d pend=%d/%d pend_cmd=%02x seek=%02d:%02d:%02d lba=%d "
            "rMSF=%02d:%02d:%02d tracks=%d td_lba=%d resim=%d\n",
            word, netplay_sim_tick(), (unsigned long long)cd_now(), interrupts_get_cycles_since_vblank(), cmd, n,
            hex_list(params_hex, params, n), cd.stat_reg, rn, hex_list(resp_hex, cd.response_fifo, rn), cd.irq_flag,
            cd.mode_reg, cd.reading, cd.pending.armed, cd.pending.armed ? (int)cd_until(cd.pending.due) : 0,
            cd.pending.cmd, cd.seek_min, cd.seek_sec, cd.seek_sect, cd.s_setloc_lba, cd.read_min, cd.read_sec,
            cd.read_sect, tracks, td_lba, netplay_resimulating() ? 1 : 0);
}

} // namespace cdrom_internal
