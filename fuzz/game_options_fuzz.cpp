// The game options' value file: any bytes are read without harm, every
// value kept lies in its field's range, and what the writer makes from
// guest RAM reads back as exactly the in-range RAM values.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/game_options.h"
#include "fuzz_scratch.h"

namespace {

// Three fields: one byte with a range, two bytes with a range, two bytes without.
const uint32_t kAddr[] = {0x80010000u, 0x80010010u, 0x00010020u};
const uint8_t kSize[] = {1, 2, 2};
const char* const kName[] = {"speed", "volume", "mode"};
const int32_t kMin[] = {0, 100, INT32_MIN};
const int32_t kMax[] = {9, 40000, INT32_MAX};
constexpr int kFields = 3;

// The value kept for field i, or false when a store passes through.
bool kept_value(int i, uint32_t& v)
{
    // two probes: a kept value replaces both
    const uint32_t a = psx_game_option_store(kAddr[i], 0x12345678u), b = psx_game_option_store(kAddr[i], 0x9ABCDEF0u);
    v = a;
    return a == b;
}

uint8_t s_ram[0x40];
uint8_t ram_byte(uint32_t a) { return s_ram[a & 0x3F]; }

uint32_t ram_value(int i)
{
    const uint32_t at = kAddr[i] & 0x3F;
    return kSize[i] == 2 ? uint32_t(s_ram[at]) | uint32_t(s_ram[at + 1]) << 8 : s_ram[at];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzScratch scratch("game_options_fuzz");
    const std::string path = scratch.write("options.txt", data, size).string();
    game_options_set_ram_reader(nullptr);
    game_options_configure(path.c_str(), kAddr, kSize, kName, kMin, kMax, kFields);
    bool file_kept = false;
    for (int i = 0; i < kFields; i++) {
        uint32_t kept = 0;
        if (!kept_value(i, kept)) continue;
        file_kept = true;
        if (int32_t(kept) < kMin[i] || int32_t(kept) > kMax[i]) {
            fprintf(stderr, "game options: %s keeps %d, outside %d..%d\n", kName[i], int32_t(kept), kMin[i], kMax[i]);
            abort();
        }
    }
    // guest RAM from the input's last bytes, written and read back
    memset(s_ram, 0, sizeof s_ram);
    for (int i = 0; i < kFields; i++) {
        const uint32_t at = kAddr[i] & 0x3F;
        if (size > size_t(2 * i)) s_ram[at] = data[size - 1 - 2 * i];
        if (size > size_t(2 * i + 1)) s_ram[at + 1] = data[size - 2 - 2 * i];
    }
    game_options_set_ram_reader(ram_byte);
    game_options_save_now();
    game_options_set_ram_reader(nullptr);
    game_options_configure(path.c_str(), kAddr, kSize, kName, kMin, kMax, kFields);
    // the file is written when a field is set or an earlier file was read
    bool written = file_kept;
    for (int i = 0; i < kFields; i++) written = written || ram_value(i) != 0;
    for (int i = 0; written && i < kFields; i++) {
        const int32_t v = int32_t(ram_value(i));
        uint32_t got = 0;
        const bool kept = kept_value(i, got);
        const bool in_range = v >= kMin[i] && v <= kMax[i];
        if (kept != in_range || (kept && got != uint32_t(v))) {
            fprintf(stderr, "game options: %s wrote %d, read back %s 0x%X\n", kName[i], v, kept ? "as" : "nothing,", got);
            abort();
        }
    }
    return 0;
}
