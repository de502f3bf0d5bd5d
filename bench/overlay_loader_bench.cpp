// What a dispatch into overlay code pays for validation (unchanged pages:
// one page-generation sum; after a code write: a CRC-32 re-hash and the
// delay-slot rule over a 64-byte function) and how fast manifests are read.
// Prints: name, value, unit.
#include <stdio.h>
#include <string.h>

#include <string>

#include "psx_memory.h"
#include "core/crc32.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_internal.h"
#include "overlay/overlay_manifest.h"
#include "platform/psx_clock.h"

namespace {

constexpr int kCandidates = 4096;
// 4096 functions of 64 bytes fill 256 KiB, from 0x80100000 up to 0x80140000, without overlap.
constexpr uint32_t kBase = 0x80100000u, kFunctionBytes = 64;

double seconds(uint64_t ticks) { return (double)ticks / (double)psx_perf_frequency(); }

} // namespace

int main()
{
    // NOP bodies: every word passes the delay-slot rule
    memset(g_psx_ram + (kBase & 0x1FFFFFu), 0, (size_t)kCandidates * kFunctionBytes);
    // One CRC serves every candidate because all the bodies are the same 64 zero bytes.
    const uint32_t crc = crc32_compute(g_psx_ram + (kBase & 0x1FFFFFu), kFunctionBytes);
    std::string text;
    // Each candidate adds two lines of 20 characters, newline included, so 40 bytes apiece avoids
    // regrowth.
    text.reserve((size_t)kCandidates * 40);
    for (int i = 0; i < kCandidates; ++i) {
        const uint32_t at = kBase + (uint32_t)i * kFunctionBytes;
        overlay_manifest_entry e{};
        e.address = at;
        e.crc = crc;
        e.valid = 1;
        e.count = 1;
        e.start[0] = at;
        e.length[0] = kFunctionBytes;
        // The native body is an empty lambda: the timed loops validate candidates and never
        // dispatch into them.
        if (overlay_candidate_register(e, [](CPUState*) {}, 0, 2) < 0) return 1;
        char line[64];
        snprintf(line, sizeof line, "F %08X %08X\nR %08X %08X\n", at, crc, at, kFunctionBytes);
        text += line;
    }
    if (g_overlay_stats.valid != kCandidates) {
        fprintf(stderr, "overlay_loader_bench: %d of %d candidates valid\n", g_overlay_stats.valid, kCandidates);
        return 1;
    }

    const int rounds = 200;
    uint64_t t0 = psx_perf_counter();
    // Adds up the results of all three timed loops, so one comparison after the last of them
    // covers every call without a branch inside the loops.
    int ok = 0;
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < kCandidates; ++i) ok += overlay_candidate_validate(i, 1);
    const double fast = seconds(psx_perf_counter() - t0);

    t0 = psx_perf_counter();
    for (int r = 0; r < rounds / 10; ++r) {
        // Sits inside the timed span, once per 4096 validations, so its own cost is spread over
        // the per-call figure. Without it the loop would measure the unchanged path again.
        overlay_loader_resync_validation_after_restore(); // every sum differs: full re-hash
        for (int i = 0; i < kCandidates; ++i) ok += overlay_candidate_validate(i, 1);
    }
    const double rehash = seconds(psx_perf_counter() - t0);

    t0 = psx_perf_counter();
    overlay_manifest m;
    const int parses = 50;
    for (int r = 0; r < parses; ++r) ok += overlay_manifest_parse(text.data(), text.size(), &m);
    const double parse = seconds(psx_perf_counter() - t0);
    // Expects 1 from each call: 200 * 4096 + 20 * 4096 + 50 = 901170.
    if (ok != rounds * kCandidates + rounds / 10 * kCandidates + parses) {
        fprintf(stderr, "overlay_loader_bench: validation failed\n");
        return 1;
    }

    printf("overlay_validate_unchanged %.1f ns/call\n", fast * 1e9 / ((double)rounds * kCandidates));
    printf("overlay_validate_rehash_64b %.1f ns/call\n", rehash * 1e9 / ((double)(rounds / 10) * kCandidates));
    // A record here is one candidate's pair of F and R lines, so the 50 parses cover 204800
    // records.
    printf("overlay_manifest_parse %.2f Mrecords/s\n", (double)parses * kCandidates / parse / 1e6);
    return 0;
}
