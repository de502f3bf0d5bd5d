// Disc image reads from the page cache: sequential user-data and raw sector
// reads of a raw image and a 2048-byte image, random single-sector reads,
// and identification with its CRC-32 over a whole image.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "devices/disc/disc_identify.h"
#include "devices/disc/disc_iso_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSectors = 16384; // 32 MiB of user data

// Byte k of sector i holds (i + k) mod 256, so neighbouring sectors differ. The stream closes on
// return, so the complete file is on disk before a reader opens it.
void write_image(const fs::path& p, bool raw)
{
    std::ofstream out(p, std::ios::binary);
    std::vector<uint8_t> s(raw ? 2352 : 2048);
    for (uint32_t i = 0; i < kSectors; i++) {
        for (size_t k = 0; k < s.size(); k++) s[k] = (uint8_t)(i + k);
        // A raw sector starts with the CD sync pattern, 00, ten FF and 00, and byte 15 is its
        // mode. In mode 2 the user data starts at byte 24, after sync, header and subheader, hence
        // the offset used for the descriptor below.
        if (raw) {
            s[0] = s[11] = 0;
            for (int k = 1; k <= 10; k++) s[k] = 0xFF;
            s[15] = 2;
        }
        if (i == 16) { // a volume descriptor, so that identification reads on
            uint8_t* d = s.data() + (raw ? 24 : 0);
            d[0] = 1;
            std::memcpy(d + 1, "CD001", 5);
            d[6] = 1;
        }
        out.write(reinterpret_cast<const char*>(s.data()), (std::streamsize)s.size());
    }
}

template <typename Fn>
double best_seconds(Fn fn)
{
    // Starts above what a round can take, so the first round replaces it. The fastest of five is
    // the one least disturbed by other work on the host.
    double best = 1e30;
    for (int round = 0; round < 5; round++) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
    }
    return best;
}

// A volatile store has to happen, so the compiler cannot drop the reads whose results end up here.
volatile uint32_t g_sink;

double sequential_mb_s(PS1::ISOReader& r, bool raw)
{
    // Sized for the larger raw sector, so both kinds of read fit.
    uint8_t buf[2352];
    const double s = best_seconds([&] {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kSectors; i++) {
            if (!(raw ? r.ReadRawSector(i, buf) : r.ReadSector(i, buf))) std::abort();
            sum += buf[100];
        }
        g_sink = sum;
    });
    // Counts the bytes delivered, not those in the file: cooked reads of the raw image count 2048
    // per sector. 32 MiB in 0.01 s gives 3200, an MB being 1024 * 1024 bytes.
    return (double)kSectors * (raw ? 2352 : 2048) / s / (1024.0 * 1024.0);
}

} // namespace

int main()
{
    BenchScratch scratch("disc_bench");
    if (scratch.dir.empty()) {
        std::fprintf(stderr, "bench_disc_reader: cannot make a scratch folder\n");
        return 1;
    }
    const fs::path raw = scratch.dir / "raw.bin", cooked = scratch.dir / "cooked.iso";
    write_image(raw, true);
    write_image(cooked, false);

    PS1::ISOReader r;
    if (!r.Open(raw.string())) return 1;
    std::printf("disc_read_sector_raw_image %.0f MB/s\n", sequential_mb_s(r, false));
    std::printf("disc_read_raw_sector %.0f MB/s\n", sequential_mb_s(r, true));

    // The fixed seed repeats the same order in every run. 65536 reads over 16384 sectors visit a
    // sector four times on average.
    std::mt19937 rng(1);
    std::vector<uint32_t> order(65536);
    for (uint32_t& v : order) v = rng() % kSectors;
    uint8_t buf[2048];
    const double rs = best_seconds([&] {
        for (uint32_t lba : order) r.ReadSector(lba, buf);
        g_sink = buf[0];
    });
    std::printf("disc_read_sector_random %.2f us/sector\n", rs / (double)order.size() * 1e6);

    PS1::ISOReader c;
    if (!c.Open(cooked.string())) return 1;
    std::printf("disc_read_sector_cooked_image %.0f MB/s\n", sequential_mb_s(c, false));

    const double id = best_seconds([&] {
        const KelvaniteV4::DiscIdentity d = KelvaniteV4::identify_disc(raw, "", 0, false, true, nullptr);
        g_sink = d.crc32;
    });
    // Here the full 2352 bytes per sector count, since the CRC covers the whole raw file, 36.75
    // MiB.
    std::printf("identify_disc_with_crc %.0f MB/s\n", (double)kSectors * 2352 / id / (1024.0 * 1024.0));
    return 0;
}
