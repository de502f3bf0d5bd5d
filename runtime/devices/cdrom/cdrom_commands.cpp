// The drive's command set: the first response of every command byte, the
// second responses scheduled for the slow ones and delivered by
// process_pending once the first was acknowledged, and the ways a read, CD
// audio and an XA stream are stopped.
#include <string.h>

#include "devices/cdrom/cdrom_internal.h"

namespace cdrom_internal {
namespace {

// Turns a command byte into changes of the drive state and one or two responses. exec_command
// empties the response, runs the handler, which fills it and arms an interrupt, and then fires
// that interrupt. Slow commands also put a second response into cd.pending, which process_pending
// delivers later. There is a single pending slot, so a new command displaces what was waiting.
// Handlers that stop activity go through the shared stop helpers, and several depend on reading
// the old state before they do so.
constexpr int32_t kMotorDelay = 30000;
constexpr int32_t kSeekFarDelay = 1806336;
constexpr int32_t kSeekNearDelay = 2048;
constexpr int32_t kInitDelay = 131072;
constexpr int32_t kGetIdDelay = 33868;
constexpr int32_t kReadTocDelay = 30000000;
constexpr int32_t kIdlePauseDelay = 5000;

// The last four bytes of a GetID answer with a disc.
constexpr uint8_t kIdTail[4] = {'K', 'L', 'V', 'N'};

const uint8_t* params() { return cd.param_fifo; }

// Replaces the whole response and rewinds the read position. It only arms the interrupt; firing is
// left to exec_command or, for GetID's second response, to the delivery code.
void answer(const uint8_t* bytes, int n, uint8_t irq)
{
    memcpy(cd.response_fifo, bytes, (size_t)n);
    cd.response_count = n;
    cd.response_read = 0;
    cd_arm_irq(irq);
}
void answer_stat(uint8_t irq)
{
    const uint8_t b = cd.stat_reg;
    answer(&b, 1, irq);
}
void answer2(uint8_t a, uint8_t b, uint8_t irq)
{
    const uint8_t bytes[2] = {a, b};
    answer(bytes, 2, irq);
}
// E1: the refusal of an unknown command or of a read without a disc.
void answer_error()
{
    // The error bit goes into the answer only; stat_reg keeps its value, so the next command does
    // not report the error again.
    const uint8_t b = (uint8_t)(cd.stat_reg | 0x01);
    answer(&b, 1, 5);
}

void schedule(uint8_t cmd, int32_t delay)
{
    cd.pending.cmd = cmd;
    cd.pending.armed = 1;
    cd.pending.scheduled = 1;
    // The due time is absolute, and a negative delay counts as zero, meaning due at once.
    cd.pending.due = cd_now() + (uint64_t)(delay < 0 ? 0 : delay);
}

int32_t abs_sector(int32_t min, int32_t sec, int32_t sect) { return (min * 60 + sec) * 75 + sect; }
int32_t read_abs() { return abs_sector(cd.read_min, cd.read_sec, cd.read_sect); }
// Absolute time runs 150 sectors ahead of the sector number: 00:02:00 is (0 * 60 + 2) * 75 = 150,
// which gives sector 0.
int32_t seek_target_lba() { return abs_sector(cd.seek_min, cd.seek_sec, cd.seek_sect) - 150; }

// BCD minutes, seconds and sectors of absolute sector a.
void put_time(uint8_t* out, int64_t a)
{
    if (a < 0) a = 0;
    // A minute is 60 * 75 = 4500 sectors: a = 4725 leaves 225 after one minute, or three seconds,
    // giving 01:03:00.
    out[0] = cd_bcd((uint32_t)(a / 4500));
    out[1] = cd_bcd((uint32_t)((a % 4500) / 75));
    out[2] = cd_bcd((uint32_t)(a % 75));
}

void cmd_getstat()
{
    CdLid& lid = cd.s_lid;
    if (!iso_handle) {
        // Without an image the bit is set again at each GetStat, so the clearing below never hides
        // it from this command.
        cd.stat_reg |= 0x10;
        answer_stat(3);
        if (!lid.open && lid.report) {
            lid.report = 0;
            cd.stat_reg &= (uint8_t)~0x10;
        }
    } else if (lid.open) {
        cd.stat_reg |= 0x10;
        answer_stat(3);
    } else {
        cd.stat_reg |= 0x02;
        answer_stat(3);
        // The answer already holds the old status, so the guest sees 0x10 once more after the lid
        // has closed, and the next GetStat finds it clear.
        if (lid.report) {
            lid.report = 0;
            cd.stat_reg &= (uint8_t)~0x10;
        }
    }
}

void cmd_setloc()
{
    // Too few parameters get a normal answer, and the old target stays.
    if (cd.param_count < 3) {
        answer_stat(3);
        return;
    }
    const uint8_t mm = params()[0], ss = params()[1], ff = params()[2];
    // Both BCD digits are checked: seconds 0x5A fails on its low digit, 0x60 on the limit, and
    // sectors end at 0x74 because a second has 75.
    const bool valid = (mm & 0xF) <= 9 && mm <= 0x99 && (ss & 0xF) <= 9 && ss <= 0x59 && ff <= 0x74 &&
                       (ff & 0xF) <= 9;
    if (!valid) {
        answer2((uint8_t)(cd.stat_reg | 0x01), 0x10, 5);
        return;
    }
    // Must come before the seek fields are overwritten, because with no sector delivered yet the
    // old target is the starting point.
    const int32_t reference = cd.last_sector_lba >= 0 ? cd.last_sector_lba : seek_target_lba();
    s_stream_generation++;
    cd.setloc_pending = 1;
    cd.seek_min = (uint8_t)cd_unbcd(mm);
    cd.seek_sec = (uint8_t)cd_unbcd(ss);
    cd.seek_sect = (uint8_t)cd_unbcd(ff);
    cd.s_setloc_lba = seek_target_lba();
    const int64_t distance = (int64_t)reference - cd.s_setloc_lba;
    // Picks the delay of a later seek: from sector 1000, a target of 1016 is near and 1017 is far.
    cd.setloc_seek_far = (distance < 0 ? -distance : distance) > 16;
    warm_route_setloc(cd.s_setloc_lba);
    answer_stat(3);
}

void start_cdda(int32_t track, int32_t lba)
{
    stop_read();
    spu_cd_input_reset();
    cd.cdda_playing = 1;
    cd.cdda_track = track;
    cd.cdda_lba = lba;
    // The first sector plays one single-speed sector period after the command, not at once.
    cd.cdda_delay = kSectorPeriodSingle;
    cd.cdda_data_end_pending = 0;
    // Clears 0x02 and the top three bits, then sets 0x82: a status of 0x22 becomes 0x82, so the
    // read bit does not linger beside the play bit.
    cd.stat_reg = (uint8_t)((cd.stat_reg & 0x1D) | 0x82);
    answer_stat(3);
}

void cmd_play()
{
    if (cd_no_disc()) {
        answer_error();
        return;
    }
    const int count = iso_cdda_track_count(iso_handle);
    // Track 0 is treated like no parameter, and playback then starts from the Setloc position.
    if (cd.param_count >= 1 && cd_unbcd(params()[0]) != 0) {
        const int track = (int)cd_unbcd(params()[0]);
        if (track > count || !iso_cdda_track_is_audio(iso_handle, track)) {
            answer2((uint8_t)(cd.stat_reg | 0x01), 0x10, 5);
            return;
        }
        start_cdda(track, (int32_t)iso_cdda_track_start_lba(iso_handle, track));
        return;
    }
    int32_t pos = cd.s_setloc_lba >= 0 ? cd.s_setloc_lba : seek_target_lba();
    if (pos < 0) pos = 0;
    int found = 0;
    // Finds the last track whose pregap begins at or before the position; a position inside a
    // pregap therefore belongs to the track that follows it.
    for (int i = 1; i <= count && (uint32_t)pos >= iso_cdda_track_pregap_lba(iso_handle, i); i++)
        found = i;
    if (found && found <= count && iso_cdda_track_is_audio(iso_handle, found)) {
        start_cdda(found, pos);
        return;
    }
    // With no audio track at the position the guest still gets the normal play answer, but no
    // playback is started.
    stop_read();
    cd.cdda_data_end_pending = 0;
    cd.stat_reg = (uint8_t)((cd.stat_reg & 0x1D) | 0x82);
    answer_stat(3);
}

// ReadN/ReadS while a read runs toward the same place: the read goes on.
bool read_continues_current_stream()
{
    if (!cd.reading) return false;
    // A pending Setloc to another place needs a new stream; one naming the sector the read is
    // about to fetch does not. Adding 150 puts both sides in absolute time.
    if (cd.setloc_pending && cd.s_setloc_lba + 150 != read_abs()) return false;
    cd.setloc_pending = 0;
    // exec_command has already emptied the response, so the status lands in the first byte. The
    // read position and timing stay untouched, so a repeated ReadN does not delay the running
    // stream.
    if (cd.response_count < 16) cd.response_fifo[cd.response_count++] = cd.stat_reg;
    cd_arm_irq(3);
    return true;
}

void cmd_read(uint8_t cmd)
{
    if (cd_no_disc()) {
        answer_error();
        return;
    }
    if (read_continues_current_stream()) return;
    start_read_stream(cmd);
    answer_stat(3);
}

void cmd_motor_on()
{
    // A motor that already runs is refused, and no second response is scheduled.
    if (cd.stat_reg & 0x02) {
        answer2((uint8_t)(cd.stat_reg | 0x01), 0x20, 5);
        return;
    }
    answer_stat(3);
    // The delay keeps console length while an XA stream is active and is shortened by the load
    // acceleration otherwise.
    const int32_t delay = cd.xa_stream_active ? kMotorDelay : accel_scaled_delay(kMotorDelay);
    schedule(kCmdMotorOn, delay);
    cd_probe_delay('M', delay);
}

void stop_everything()
{
    stop_read();
    stop_cdda();
    stop_xa_stream();
    spu_cd_input_reset();
}

void cmd_stop()
{
    stop_everything();
    // Only the three activity bits go now; 0x02 stays set until the second response clears it.
    cd.stat_reg &= 0x1F;
    answer_stat(3);
    const int32_t delay = accel_scaled_delay(kMotorDelay);
    schedule(kCmdStop, delay);
    cd_probe_delay('T', delay);
}

int32_t pause_delay()
{
    int64_t lba;
    if (cd.reading)
        lba = (int64_t)read_abs() - 150;
    else if (cd.stat_reg & 0xA0)
        lba = cd.last_sector_lba;
    else
        return kIdlePauseDelay;
    if (lba < 0) lba = 0;
    // The delay grows with the position: sector 4500 gives 42596 + 1124584 = 1167180 cycles,
    // doubled to 2334360 when mode bit 0x80 is clear. The 64-bit type keeps the product from
    // overflowing.
    int64_t d = lba * 42596 / 4500 + 1124584;
    if (!(cd.mode_reg & 0x80)) d *= 2;
    return d < 0 ? 0 : d > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)d;
}

void cmd_pause()
{
    // Must be worked out before stop_everything, which clears cd.reading and would turn a pause
    // during a read into the short idle delay.
    const int32_t delay = pause_delay();
    stop_everything();
    cd.stat_reg &= 0x5F;
    answer_stat(3);
    schedule(kCmdPause, delay);
    cd_probe_delay('P', delay);
}

void cmd_init()
{
    cd.stat_reg &= 0x7F;
    stop_everything();
    cd.stat_reg = cd_no_disc() ? 0x10 : 0x02;
    answer_stat(3);
    schedule(kCmdInit, kInitDelay);
}

void cmd_getparam()
{
    const uint8_t b[5] = {cd.stat_reg, cd.mode_reg, 0x00, cd.filter_file, cd.filter_channel};
    answer(b, 5, 3);
}

void cmd_getloc_l()
{
    // Describes the last delivered sector; before the first one, the time falls back to the
    // current read position.
    int64_t a = cd.last_sector_lba >= 0 ? (int64_t)cd.last_sector_lba + 150 : read_abs();
    uint8_t b[8];
    put_time(b, a);
    b[3] = cd.last_sector_raw_mode ? cd.last_sector_raw_mode : 2;
    b[4] = cd.last_sector_xa_file;
    b[5] = cd.last_sector_xa_channel;
    b[6] = cd.last_sector_xa_submode;
    b[7] = cd.last_sector_xa_coding;
    answer(b, 8, 3);
}

void cmd_getloc_p()
{
    int32_t track = 1;
    // Without CD audio the position counts as track 1 starting at sector 0: position 300 gives
    // 00:04:00 within the track and 00:06:00 on the disc. A negative relative time, as in a
    // pregap, is shown as zero.
    int64_t start = 0, pos = (int64_t)read_abs() - 150;
    if (cd.cdda_playing) {
        track = cd.cdda_track;
        start = iso_cdda_track_start_lba(iso_handle, track);
        pos = cd.cdda_lba;
    }
    uint8_t b[8];
    b[0] = cd_bcd((uint32_t)(track < 0 ? 0 : track));
    b[1] = 0x01;
    put_time(b + 2, pos - start);
    put_time(b + 5, pos + 150);
    answer(b, 8, 3);
}

void cmd_get_tn()
{
    int count = 1;
    if (iso_handle) {
        count = iso_cdda_track_count(iso_handle);
        // The answer names at least one track, with or without an image.
        if (count < 1) count = 1;
    }
    const uint8_t b[3] = {cd.stat_reg, 0x01, cd_bcd((uint32_t)count)};
    answer(b, 3, 3);
}

void cmd_get_td()
{
    if (cd_no_disc()) {
        answer2((uint8_t)(cd.stat_reg | 0x01), 0x80, 5);
        return;
    }
    const uint8_t p = params()[0];
    uint32_t lba;
    // No parameter, 0 or 0xAA asks for the end of the disc instead of a track start.
    if (cd.param_count < 1 || p == 0xAA || cd_unbcd(p) == 0)
        lba = iso_cdda_sector_count(iso_handle);
    else
        lba = iso_cdda_track_start_lba(iso_handle, (int32_t)cd_unbcd(p));
    uint8_t t[3];
    put_time(t, (int64_t)lba + 150);
    // Sectors are dropped, not rounded: sector 10000 is absolute 10150, or 02:15:25, and the guest
    // gets 02:15.
    const uint8_t b[3] = {cd.stat_reg, t[0], t[1]};
    answer(b, 3, 3);
}

void cmd_seek(uint8_t cmd)
{
    if (cd_no_disc()) {
        const uint8_t b = (uint8_t)(cd.stat_reg | 0x05);
        answer(&b, 1, 5);
        return;
    }
    s_stream_generation++;
    stop_everything();
    // The read position moves to the target at once, so GetLocP reports the new place before the
    // seek completes.
    cd.read_min = cd.seek_min;
    cd.read_sec = cd.seek_sec;
    cd.read_sect = cd.seek_sect;
    // 0x40 marks the seek as running; the second response swaps it for 0x20.
    cd.stat_reg = (uint8_t)((cd.stat_reg & 0x7F) | 0x40);
    answer_stat(3);
    const int32_t delay = accel_scaled_delay(cd.setloc_seek_far ? kSeekFarDelay : kSeekNearDelay);
    schedule(cmd, delay);
    cd_probe_delay('S', delay);
}

void cmd_test()
{
    if (cd.param_count >= 1 && params()[0] == 0x20) {
        static const uint8_t version[4] = {0x94, 0x09, 0x19, 0xC0};
        answer(version, 4, 3);
        return;
    }
    answer_stat(3);
}

void run_command(uint8_t cmd)
{
    switch (cmd) {
    case kCmdGetStat: cmd_getstat(); break;
    case kCmdSetLoc: cmd_setloc(); break;
    case kCmdPlay: cmd_play(); break;
    case kCmdReadN:
    case kCmdReadS: cmd_read(cmd); break;
    case kCmdMotorOn: cmd_motor_on(); break;
    case kCmdStop: cmd_stop(); break;
    case kCmdPause: cmd_pause(); break;
    case kCmdInit: cmd_init(); break;
    case kCmdMute:
        cd.cd_muted = 1;
        answer_stat(3);
        break;
    case kCmdDemute:
        cd.cd_muted = 0;
        answer_stat(3);
        break;
    case kCmdSetFilter:
        if (cd.param_count >= 2) {
            cd.filter_file = params()[0];
            cd.filter_channel = params()[1];
            // The stream was chosen with the old filter, so it ends when the filter changes; the
            // data read itself goes on.
            stop_xa_stream();
        }
        answer_stat(3);
        break;
    case kCmdSetMode:
        if (cd.param_count >= 1) {
            cd.mode_reg = params()[0];
            // Clearing 0x40 ends XA playback but leaves a running read alone.
            if (!(cd.mode_reg & 0x40)) {
                stop_xa_stream();
                spu_cd_input_reset();
            }
        }
        answer_stat(3);
        break;
    case kCmdGetParam: cmd_getparam(); break;
    case kCmdGetLocL: cmd_getloc_l(); break;
    case kCmdGetLocP: cmd_getloc_p(); break;
    case kCmdGetTN: cmd_get_tn(); break;
    case kCmdGetTD: cmd_get_td(); break;
    case kCmdSeekL:
    case kCmdSeekP: cmd_seek(cmd); break;
    case kCmdTest: cmd_test(); break;
    case kCmdGetID:
        answer_stat(3);
        schedule(kCmdGetID, kGetIdDelay);
        break;
    case kCmdReadTOC:
        answer_stat(3);
        schedule(kCmdReadTOC, kReadTocDelay);
        break;
    default: answer_error(); break;
    }
}

// The due second response of `cmd`.
void deliver_second_response(uint8_t cmd)
{
    cd.pending.armed = 0;
    cd.pending.due = 0;
    cd.response_read = 0;
    cd.response_count = 0;
    switch (cmd) {
    case kCmdMotorOn: cd.stat_reg |= 0x02; break;
    case kCmdStop: cd.stat_reg &= 0x1D; break;
    case kCmdPause: cd.stat_reg &= 0xDF; break;
    case kCmdInit:
    case kCmdReadTOC: break;
    case kCmdSeekL:
    case kCmdSeekP:
        // The distance is used up here, so another seek without a new Setloc takes the near delay.
        cd.setloc_seek_far = 0;
        cd.setloc_pending = 0;
        cd.stat_reg = (uint8_t)((cd.stat_reg & ~0x40) | 0x20);
        break;
    case kCmdGetID:
        // The disc is checked at delivery, so a lid opened after the first response changes the
        // answer.
        if (cd_no_disc()) {
            answer2((uint8_t)(cd.stat_reg | 0x08), 0x80, 5);
        } else {
            const uint8_t id[8] = {cd.stat_reg, 0x00, 0x20, 0x00, kIdTail[0], kIdTail[1], kIdTail[2], kIdTail[3]};
            answer(id, 8, 2);
        }
        fire_cdrom_irq();
        return;
    case kCmdReadN:
    case kCmdReadS:
        // Only a restored snapshot holds a pending read.
        if (cd.reading) {
            const int got = read_sector_at_with_raw(cd.read_min, cd.read_sec, cd.read_sect, nullptr);
            if (got == kSectorUnreadable) {
                report_unreadable_sector();
                return;
            }
            // The position moves on even when the sector yields no data for the guest; only an
            // unreadable sector leaves it in place.
            advance_read_position();
            if (got) {
                cd.response_fifo[0] = cd.stat_reg;
                cd.response_count = 1;
                present_slot(cd.s_ring_write);
                cd_arm_irq(1);
                fire_cdrom_irq();
            }
        }
        return;
    default: return;
    }
    cd_respond_stat(2);
}

} // namespace

// Leaves the read position and the status bits alone: later position queries still need the first,
// and each caller sets the second to suit its command.
void stop_read()
{
    cd.reading = 0;
    cd.read_cmd = 0;
    cd.read_delay = 0;
    cd.timing_next_due = 0;
    drop_held_dataready();
}

void stop_cdda()
{
    cd.cdda_playing = 0;
    cd.cdda_track = 0;
    cd.cdda_delay = 0;
    // Without this an end of track still waiting for its interrupt would reach the guest as
    // interrupt 4 after the stop.
    cd.cdda_data_end_pending = 0;
}

void exec_command(uint8_t cmd)
{
    trace_cdrom('C', 0, cmd, 0);
    g_psx_diag->event_ring_record_aux(9, 17, cmd);
    if (cd.pending.armed) {
        trace_cdrom('X', 0, cd.pending.cmd, 0);
        cd.pending.armed = 0; // a new command cancels the scheduled second response
    }
    uint8_t copy[16];
    const int32_t n = cd.param_count < 0 ? 0 : cd.param_count > 16 ? 16 : cd.param_count;
    // The log calls below run after the parameter count is cleared, so they work from this copy
    // and the clamped count.
    memcpy(copy, cd.param_fifo, sizeof copy);
    cd.response_read = 0;
    cd.response_count = 0;
    run_command(cmd);
    cd.param_count = 0;
    // Fired once, after the handler has finished and the parameters are cleared, so the guest
    // finds a complete response.
    fire_cdrom_irq();
    cd_history_command('C', cmd, copy, n);
    cd_bisect_command("ISSUE", cmd, copy, n);
}

// Checks neither the due time nor whether a response is armed; the caller must have done both.
void process_pending()
{
    const uint8_t cmd = cd.pending.cmd;
    deliver_second_response(cmd);
    cd_bisect_command("DONE", cmd, nullptr, 0);
}

} // namespace cdrom_internal
