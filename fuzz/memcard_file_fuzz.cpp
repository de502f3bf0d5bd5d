// Memory-card files: load any bytes as card 1 the way start-up does, then
// read the summary, read and write sectors, flush and reload. The first
// byte chooses the layout: odd lays the rest over a formatted card (so
// small inputs reach the header and directory checks, and bytes past the
// image become trailing bytes), even uses the rest as the whole file.
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "devices/cards/memcard_files.h"
#include "fuzz_scratch.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> file_from(const uint8_t* data, size_t size)
{
    if (size == 0) return {};
    const uint8_t* rest = data + 1;
    const size_t n = size - 1;
    if (!(data[0] & 1)) return std::vector<uint8_t>(rest, rest + n);
    std::vector<uint8_t> file(kMemcardBytes);
    memcard_format(file.data());
    std::copy(rest, rest + std::min<size_t>(n, kMemcardBytes), file.begin());
    if (n > kMemcardBytes) file.insert(file.end(), rest + kMemcardBytes, rest + n);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("memcard_fuzz");
    const fs::path card = scratch.dir / "card1.mcd";
    const std::vector<uint8_t> file = file_from(data, size);
    {
        std::ofstream out(card, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), (std::streamsize)file.size());
    }
    const MemcardSlotConfig slots[2] = {{nullptr, 1}, {nullptr, 0}};
    const int present = memcard_init_slots(scratch.dir.c_str(), slots);
    if (present != (file.size() >= kMemcardBytes ? 1 : 0)) abort();

    MemcardSummary sum{};
    memcard_summary_path(card.c_str(), &sum);
    if (sum.used_blocks > 15 || sum.total_blocks != 15) abort();

    uint8_t sector[kMemcardSectorBytes];
    if (present) {
        if (memcard_read_sector(0, 0, sector) != 0) abort();
        if (!std::equal(sector, sector + sizeof sector, file.begin())) abort();
        sector[5] ^= 0xFF;
        if (memcard_write_sector(0, 1, sector) != 0) abort();
        memcard_flush(0);
        const int r = memcard_last_flush_result(0);
        if (r != 0 && r != -2) abort();
        if (r == -2 && fs::file_size(card) != file.size()) abort(); // refused: the file stays
        memcard_reload_bound();
        if (!memcard_is_present(0)) abort();
    }
    memcard_init_slots(nullptr, nullptr);
    return 0;
}
