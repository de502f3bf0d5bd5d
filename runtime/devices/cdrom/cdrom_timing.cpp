// Per-sector timing of the read engine: one record per sector that came due
// (when it was scheduled, when it was read, when its data-ready interrupt
// was armed and when it reached the interrupt controller), the counters of
// read starts and of the Pause, seek, motor and stop delays, and the
// statistics the inspection server reports over them since the last reset.
#include <stdio.h>
#include <string.h>

#include "devices/cdrom/cdrom_internal.h"

namespace cdrom_internal {
namespace {

// Slots are picked by masking with kRing - 1, which works only while the size is a power of two.
constexpr uint64_t kRing = CDROM_TIMING_RING_SIZE;

CdromTimingRecord s_cd_timing[kRing];
// Doubles as the next sequence number. A statistics reset does not rewind it, so sequence numbers
// stay unique across resets.
uint64_t s_cd_timing_total;
int64_t s_cd_timing_pending_seq = -1; // record of the held-back interrupt
int64_t s_cd_timing_irq_seq = -1;     // record whose interrupt was armed last

struct Probe {
    uint64_t stream_starts;
    uint64_t read_start_count, read_start_cycles;
    uint64_t pause_count, pause_cycles;
    uint64_t seek_count, seek_cycles;
    uint64_t motor_count, motor_cycles;
    uint64_t stop_count, stop_cycles;
};
Probe s_cd_probe;
// Clock and record total at the last reset; the statistics count from here while the ring keeps
// its older records.
uint64_t s_reset_cycle;
uint64_t s_reset_total;

// Finds a record by sequence number, or returns null if it is negative, not yet opened or already
// overwritten. With a ring of 8 and a total of 10, numbers 2 to 9 are found and 1 is gone. Callers
// can therefore keep a bare number and let a stale one fail here.
CdromTimingRecord* record(int64_t seq)
{
    if (seq < 0 || (uint64_t)seq >= s_cd_timing_total || s_cd_timing_total - (uint64_t)seq > kRing) return nullptr;
    CdromTimingRecord& r = s_cd_timing[(uint64_t)seq & (kRing - 1)];
    return r.seq == (uint64_t)seq ? &r : nullptr;
}

CdromTimingRecord* current() { return s_cd_timing_total ? record((int64_t)s_cd_timing_total - 1) : nullptr; }

} // namespace

// Has to run before timing_next_due moves on to the following sector, or the record would carry
// the wrong schedule. With no deadline set, the sector counts as scheduled for now.
void cd_timing_open(int32_t lba)
{
    cd_timing_open_at(lba, cd.timing_next_due ? cd.timing_next_due : cd_now());
}

// The new record becomes the one cd_timing_mark writes to, and it replaces the oldest once the
// ring is full.
void cd_timing_open_at(int32_t lba, uint64_t scheduled)
{
    CdromTimingRecord& r = s_cd_timing[s_cd_timing_total & (kRing - 1)];
    // Cleared first so that no flags or times of the slot's former record survive.
    r = CdromTimingRecord{};
    r.seq = s_cd_timing_total++;
    r.scheduled = scheduled;
    r.actual = cd_now();
    r.frame = cd_frame();
    r.lba = lba;
}

// Adds flags to the newest record, keeping those already set. The cycle is used only with
// kTimingArmed, which also makes this the record that the next exposure is credited to.
void cd_timing_mark(uint8_t flags, uint64_t cycle)
{
    CdromTimingRecord* r = current();
    if (!r) return;
    r->flags |= flags;
    if (flags & kTimingArmed) {
        r->armed = cycle;
        s_cd_timing_irq_seq = (int64_t)r->seq;
    }
}

// Remembers the number because newer sectors may open before the held interrupt is armed. It sets
// no flag itself.
void cd_timing_mark_held()
{
    if (const CdromTimingRecord* r = current()) s_cd_timing_pending_seq = (int64_t)r->seq;
}

// Arms the remembered record, not the newest. The number is dropped afterwards even if the record
// has been overwritten, so a second call changes nothing.
void cd_timing_mark_held_armed(uint64_t cycle)
{
    if (CdromTimingRecord* r = record(s_cd_timing_pending_seq)) {
        r->flags |= kTimingArmed;
        r->armed = cycle;
        s_cd_timing_irq_seq = (int64_t)r->seq;
    }
    s_cd_timing_pending_seq = -1;
}

// Leaves the remembered number in place; cd_timing_forget_held or a new hold changes it.
void cd_timing_mark_lost_held()
{
    if (CdromTimingRecord* r = record(s_cd_timing_pending_seq)) r->flags |= kTimingLost;
}

// The first exposure counts: later calls for the same record return early, so the measured delay
// is not stretched.
void cd_timing_mark_exposed(uint64_t cycle)
{
    CdromTimingRecord* r = record(s_cd_timing_irq_seq);
    if (!r || (r->flags & kTimingExposed)) return;
    r->flags |= kTimingExposed;
    r->exposed = cycle;
}

void cd_timing_forget_held() { s_cd_timing_pending_seq = -1; }

// A negative delay counts as a start that took 0 cycles, since the unsigned sum would otherwise
// jump to a huge value.
void cd_probe_read_start(int32_t first_delay)
{
    s_cd_probe.stream_starts++;
    s_cd_probe.read_start_count++;
    s_cd_probe.read_start_cycles += (uint64_t)(first_delay < 0 ? 0 : first_delay);
}

// The kinds are P for Pause, S for seek, M for motor and T for stop; any other letter is ignored.
void cd_probe_delay(char kind, int32_t delay)
{
    const uint64_t d = (uint64_t)(delay < 0 ? 0 : delay);
    switch (kind) {
    case 'P': s_cd_probe.pause_count++, s_cd_probe.pause_cycles += d; break;
    case 'S': s_cd_probe.seek_count++, s_cd_probe.seek_cycles += d; break;
    case 'M': s_cd_probe.motor_count++, s_cd_probe.motor_cycles += d; break;
    case 'T': s_cd_probe.stop_count++, s_cd_probe.stop_cycles += d; break;
    default: break;
    }
}

} // namespace cdrom_internal

using namespace cdrom_internal;

extern "C" {

// Moves the baseline without erasing records, so cdrom_timing_record still finds older ones that
// are in the ring.
void cdrom_timing_reset(void)
{
    s_cd_probe = Probe{};
    s_reset_cycle = cd_now();
    s_reset_total = s_cd_timing_total;
}

uint64_t cdrom_timing_total(void) { return s_cd_timing_total; }

int cdrom_timing_record(uint64_t seq, CdromTimingRecord* out)
{
    // record() takes a signed number, and a larger value would not survive the conversion.
    if (seq > (uint64_t)INT64_MAX) return 0;
    const CdromTimingRecord* r = record((int64_t)seq);
    if (!r) return 0;
    // A null out turns the call into a test of whether the record is still held.
    if (out) *out = *r;
    return 1;
}

// Writes the members without enclosing braces, which the caller has to add. The return value is
// snprintf's: the full length, even when the text was cut to fit, so a null buffer can be used to
// measure it.
int cdrom_timing_stats_json(char* buffer, size_t size)
{
    struct Sum {
        uint64_t count = 0, total = 0, max = 0;
        void add(uint64_t v)
        {
            count++;
            total += v;
            if (v > max) max = v;
        }
        uint64_t avg() const { return count ? total / count : 0; }
    };
    const uint64_t records = s_cd_timing_total - s_reset_total;
    // Starts at the reset or at the oldest record still held, whichever is later. With a ring of
    // 8, a reset at 5 and a total of 20, there are 15 records, the scan starts at 12, and 7 are
    // reported as dropped.
    const uint64_t first = records > kRing ? s_cd_timing_total - kRing : s_reset_total;
    uint64_t data = 0, exact = 0, early = 0, late = 0, late_sum = 0, late_max = 0, bins[5] = {};
    uint64_t pended = 0, lost = 0, refills = 0, over_sector = 0;
    uint64_t min_scheduled = UINT64_MAX, max_actual = 0;
    Sum arm, exposure;
    for (uint64_t seq = first; seq < s_cd_timing_total; seq++) {
        const CdromTimingRecord* r = record((int64_t)seq);
        if (!r || !(r->flags & kTimingData)) continue;
        data++;
        if (r->scheduled < min_scheduled) min_scheduled = r->scheduled;
        if (r->actual > max_actual) max_actual = r->actual;
        // Early sectors enter neither the lateness sum nor the bins.
        if (r->actual < r->scheduled) {
            early++;
        } else {
            const uint64_t l = r->actual - r->scheduled;
            if (l == 0) exact++;
            else late++;
            late_sum += l;
            if (l > late_max) late_max = l;
            // The bins are exact, up to 64, up to 1,024, up to 5,000 and beyond: 64 cycles late
            // falls in bin 1, 65 in bin 2.
            bins[l == 0 ? 0 : l <= 64 ? 1 : l <= 1024 ? 2 : l <= 5000 ? 3 : 4]++;
        }
        if (r->flags & kTimingArmed) arm.add(r->armed > r->actual ? r->armed - r->actual : 0);
        if (r->flags & kTimingExposed) {
            const uint64_t d = r->exposed > r->actual ? r->exposed - r->actual : 0;
            exposure.add(d);
            // Measured against the single-speed sector period whatever speed the read ran at.
            if (d > (uint64_t)kSectorPeriodSingle) over_sector++;
        }
        if (r->flags & kTimingHeld) pended++;
        if (r->flags & kTimingLost) lost++;
        if (r->flags & kTimingDmaRefill) refills++;
    }
    // Without data sectors min_scheduled is still UINT64_MAX, so the span is forced to 0.
    const uint64_t span = data && max_actual > min_scheduled ? max_actual - min_scheduled : 0;
    const Probe& p = s_cd_probe;
    // A plain sum, with no allowance for delays that overlap.
    const uint64_t latency =
        p.read_start_cycles + p.pause_cycles + p.seek_cycles + p.motor_cycles + p.stop_cycles;
    // uint64_t is not unsigned long long on every platform, and %llu requires exactly that type.
    typedef unsigned long long ull;
    return snprintf(buffer, buffer ? size : 0,
                    "\"stream_starts\":%llu,\"records\":%llu,\"dropped\":%llu,\"data_sectors\":%llu,"
                    "\"schedule_exact\":%llu,\"schedule_early\":%llu,\"schedule_late\":%llu,"
                    "\"late_cycles_avg\":%llu,\"late_cycles_max\":%llu,\"late_bins\":[%llu,%llu,%llu,%llu,%llu],"
                    "\"irq_armed\":%llu,\"arm_delay_avg\":%llu,\"arm_delay_max\":%llu,"
                    "\"intc_exposed\":%llu,\"exposure_delay_avg\":%llu,\"exposure_delay_max\":%llu,"
                    "\"exposure_over_1x_sector\":%llu,\"pended\":%llu,\"lost\":%llu,\"dma_refills\":%llu,"
                    "\"data_span_cycles\":%llu,\"window_cycles\":%llu,\"read_start_count\":%llu,"
                    "\"read_start_cycles\":%llu,\"pause_count\":%llu,\"pause_cycles\":%llu,\"seek_count\":%llu,"
                    "\"seek_cycles\":%llu,\"motor_count\":%llu,\"motor_cycles\":%llu,\"stop_count\":%llu,"
                    "\"stop_cycles\":%llu,\"latency_upper_cycles\":%llu",
                    (ull)p.stream_starts, (ull)records, (ull)(records > kRing ? records - kRing : 0), (ull)data,
                    (ull)exact, (ull)early, (ull)late, (ull)(late ? late_sum / late : 0), (ull)late_max,
                    (ull)bins[0], (ull)bins[1], (ull)bins[2], (ull)bins[3], (ull)bins[4], (ull)arm.count,
                    (ull)arm.avg(), (ull)arm.max, (ull)exposure.count, (ull)exposure.avg(), (ull)exposure.max,
                    (ull)over_sector, (ull)pended, (ull)lost, (ull)refills, (ull)span,
                    (ull)(cd_now() - s_reset_cycle), (ull)p.read_start_count, (ull)p.read_start_cycles,
                    (ull)p.pause_count, (ull)p.pause_cycles, (ull)p.seek_count, (ull)p.seek_cycles,
                    (ull)p.motor_count, (ull)p.motor_cycles, (ull)p.stop_count, (ull)p.stop_cycles, (ull)latency);
}

} // extern "C"
