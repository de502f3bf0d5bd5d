// The drive's audio and save-state costs on the host: one XA-ADPCM sector
// decoded, resampled, mixed and handed to the sound processor (the smallest
// and the largest output), one CD audio sector played, and the save-state
// record written and restored.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "bench_scratch.h"
#include "cg_harness.h"
#include "devices/cdrom/cdrom_internal.h"
#include "devices/spu/spu.h"

namespace cdi = cdrom_internal;

namespace {

double ns_per(std::chrono::steady_clock::time_point t0, int n)
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
}

std::vector<uint8_t> xa_sector(uint8_t coding)
{
    std::vector<uint8_t> s(2352, 0);
    s[15] = 2;
    s[18] = 0x64;
    s[19] = coding;
    uint32_t x = 12345;
    for (int g = 0; g < 18; g++) {
        uint8_t* grp = s.data() + 24 + 128 * g;
        for (int u = 0; u < 8; u++) grp[4 + u] = (uint8_t)((4 + u) | (u & 3) << 4);
        for (int i = 16; i < 128; i++) grp[i] = (uint8_t)((x = x * 1103515245u + 12345u) >> 16);
    }
    return s;
}

double xa_cost(uint8_t coding)
{
    const std::vector<uint8_t> s = xa_sector(coding);
    const uint8_t sub[4] = {s[16], s[17], s[18], s[19]};
    cdi::cd.mode_reg = 0x40;
    constexpr int kSectors = 4000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSectors; i++) {
        if (!cdi::maybe_deliver_xa_audio(s.data(), 0, sub)) return -1;
        if (i % 64 == 63) spu_cd_audio_reset(); // keep the ring from overflowing
    }
    return ns_per(t0, kSectors);
}

} // namespace

int main()
{
    BenchScratch scratch("cdrom_audio_bench");
    if (scratch.dir.empty()) {
        std::fprintf(stderr, "bench_cdrom_audio: no scratch folder\n");
        return 1;
    }
    constexpr uint32_t kAudioSectors = 4096;
    {
        std::ofstream bin(scratch.dir / "audio.bin", std::ios::binary);
        std::vector<char> s(2352);
        for (uint32_t i = 0; i < kAudioSectors; i++) {
            for (size_t k = 0; k < s.size(); k++) s[k] = (char)(i * 3 + k * 7);
            bin.write(s.data(), (std::streamsize)s.size());
        }
        std::ofstream cue(scratch.dir / "disc.cue");
        cue << "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    }
    CPUState ctx;
    cg_harness_reset_machine(ctx);
    cdrom_init((scratch.dir / "disc.cue").string().c_str());

    const double stereo = xa_cost(0x01), mono = xa_cost(0x04);
    if (stereo < 0 || mono < 0) {
        std::fprintf(stderr, "bench_cdrom_audio: an XA sector was not played\n");
        return 1;
    }
    std::printf("cdrom_xa_sector_stereo_37k8 %.0f ns\n", stereo);
    std::printf("cdrom_xa_sector_mono_18k9 %.0f ns\n", mono);

    cdi::stop_xa_stream();
    cdi::cd.mode_reg = 0;
    cdi::cd_decode_vol[1] = 0x40; // a matrix that is not the identity
    constexpr int kCdda = 4000;
    cdi::cd.cdda_playing = 1;
    cdi::cd.cdda_track = 1;
    cdi::cd.cdda_lba = 0;
    cdi::cd.cdda_delay = 451584; // one sector per call
    const auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCdda; i++) {
        cdi::process_cdda_stream(451584);
        if (i % 64 == 63) spu_cd_audio_reset();
    }
    const double cdda = ns_per(t1, kCdda);
    if (cdi::cd.cdda_sectors_played != (uint64_t)kCdda) {
        std::fprintf(stderr, "bench_cdrom_audio: CD audio stopped after %llu sectors\n",
                     (unsigned long long)cdi::cd.cdda_sectors_played);
        return 1;
    }
    std::printf("cdrom_cdda_sector %.0f ns\n", cdda);

    std::vector<uint8_t> rec(cdrom_snapshot_bytes());
    constexpr int kRecords = 20000;
    const auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRecords; i++) cdrom_snapshot_write(rec.data());
    std::printf("cdrom_snapshot_write %.0f ns\n", ns_per(t2, kRecords));
    const auto t3 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRecords; i++)
        if (!cdrom_snapshot_read(rec.data(), (uint32_t)rec.size())) return 1;
    std::printf("cdrom_snapshot_read %.0f ns\n", ns_per(t3, kRecords));
    std::printf("cdrom_snapshot_bytes %u bytes\n", cdrom_snapshot_bytes());
    return 0;
}
