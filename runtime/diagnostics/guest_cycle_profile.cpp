// Sampling profile driven by the guest cycle clock: every period of guest
// cycles, where the guest was. Also the guest CPU registration, which starts
// the profile.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "config/psx_switches.h"
#include "diagnostics/diag_neighbours.h"
#include "diagnostics/host_profile.h"

extern "C" {
}

namespace {

// Null until debug_server_set_cpu runs. Until then debug_guest_ra and debug_guest_sp return 0,
// which a caller can't tell from a register that holds 0.
CPUState *s_cpu = nullptr;
// Sample n lives at n & (size - 1), which works only while the size is a power of two. Sample
// 0x80000 therefore overwrites sample 0.
GuestCycleSample s_gcp[GUEST_CYCLE_PROFILE_SIZE];
// The freeze watchdog reads from its own thread; a torn sample is accepted.
std::atomic<uint64_t> s_gcp_total{0};
uint32_t s_period = 0;

// The period count becomes the sample's weight, so a single record can stand for several periods.
void sample_hook(uint64_t now, uint32_t periods, uint64_t) { gcp_record(now, periods); }

}  // namespace

extern "C" {

// The pointer is stored before the sampler is installed, so samples taken through the hook can
// already read the guest's registers. It is kept, not copied, and must outlive the sampling.
void debug_server_set_cpu(CPUState *cpu) {
    s_cpu = cpu;
    debug_cpu_ptr = cpu;
    guest_cycle_profile_install();
}

uint32_t debug_guest_ra(void) { return s_cpu ? s_cpu->gpr[31] : 0; }
uint32_t debug_guest_sp(void) { return s_cpu ? s_cpu->gpr[29] : 0; }

// Reads the switch anew on each call, so a repeated registration also refreshes the period.
uint32_t guest_cycle_profile_install(void) {
    s_period = static_cast<uint32_t>(psx_switch(PSX_SW_GCP_PERIOD));
    diag_nb_install_cycle_sampler(sample_hook, s_period);
    return s_period;
}

void gcp_record(uint64_t cycle, uint32_t weight) {
    // A plain load and a later store, not an atomic add: this relies on one recording thread. Two
    // at once would take the same n and lose a sample.
    const uint64_t n = s_gcp_total.load(std::memory_order_relaxed);
    GuestCycleSample &s = s_gcp[n & (GUEST_CYCLE_PROFILE_SIZE - 1)];
    s.cycle = cycle;
    s.frame = static_cast<uint32_t>(s_frame_count);
    s.block = diag_nb_last_block();
    s.fn = diag_nb_last_fn_entry();
    s.ra = debug_guest_ra();
    s.native = diag_nb_overlay_native_inprogress();
    s.disp = diag_nb_current_func();
    s.weight = weight;
    s.phase = static_cast<uint8_t>(diag_nb_exec_phase());
    s.flags = diag_nb_in_exception() ? 1 : 0;
    // Published last, with release order: a reader whose acquire load sees n + 1 also sees the
    // fields of sample n.
    s_gcp_total.store(n + 1, std::memory_order_release);
}

uint32_t guest_cycle_profile_period(void) { return s_period; }
uint64_t guest_cycle_profile_total(void) { return s_gcp_total.load(std::memory_order_acquire); }
uint32_t guest_cycle_profile_capacity(void) { return GUEST_CYCLE_PROFILE_SIZE; }

uint64_t guest_cycle_profile_oldest(void) {
    const uint64_t t = guest_cycle_profile_total();
    return t > GUEST_CYCLE_PROFILE_SIZE ? t - GUEST_CYCLE_PROFILE_SIZE : 0;
}

int guest_cycle_profile_get(uint64_t n, GuestCycleSample *out) {
    const uint64_t t = guest_cycle_profile_total();
    // n >= t is tested first so that t - n can't wrap. With t = 0x80005, n = 5 is the oldest
    // accepted and n = 4 is refused.
    if (!out || n >= t || t - n > GUEST_CYCLE_PROFILE_SIZE) return 0;
    *out = s_gcp[n & (GUEST_CYCLE_PROFILE_SIZE - 1)];
    return 1;
}

// Has the signature of freeze_sample_fn, so the watchdog's diversity count can take it as its
// sample source. The skip flag is the in-exception bit.
int gcp_sample_fn(uint64_t n, uint32_t *fn, int *skip) {
    GuestCycleSample s;
    if (!guest_cycle_profile_get(n, &s)) return 0;
    if (fn) *fn = s.fn;
    if (skip) *skip = s.flags & 1;
    return 1;
}

int guest_cycle_profile_write_csv(const char *path, uint32_t frame_lo, uint32_t frame_hi, uint64_t *count,
                                  uint64_t *weight_sum) {
    std::FILE *f = path ? std::fopen(path, "wb") : nullptr;
    // On this path count and weight_sum stay unwritten.
    if (!f) return 0;
    std::string text;
    guest_cycle_profile_csv(&text, frame_lo, frame_hi, count, weight_sum);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return 1;
}

}  // extern "C"

void guest_cycle_profile_csv(std::string *out, uint32_t frame_lo, uint32_t frame_hi, uint64_t *count,
                             uint64_t *weight_sum) {
    out->append("seq,cycle,frame,weight,phase,flags,block,fn,ra,native,disp\n");
    uint64_t lines = 0, weights = 0;
    // Read once, so the loop ends even while new samples arrive.
    const uint64_t total = guest_cycle_profile_total();
    // The longest possible line is 117 characters plus the terminator, so len never exceeds the
    // buffer.
    char line[160];
    for (uint64_t n = guest_cycle_profile_oldest(); n < total; ++n) {
        const GuestCycleSample &s = s_gcp[n & (GUEST_CYCLE_PROFILE_SIZE - 1)];
        // Both bounds are inclusive; frame_lo above frame_hi leaves just the header.
        if (s.frame < frame_lo || s.frame > frame_hi) continue;
        const int len = std::snprintf(line, sizeof line, "%llu,%llu,%u,%u,%u,%u,%08X,%08X,%08X,%08X,%08X\n",
                                      (unsigned long long)n, (unsigned long long)s.cycle, s.frame, s.weight,
                                      (unsigned)s.phase, (unsigned)s.flags, s.block, s.fn, s.ra, s.native, s.disp);
        out->append(line, size_t(len));
        ++lines;
        weights += s.weight;
    }
    if (count) *count = lines;
    if (weight_sum) *weight_sum = weights;
}
