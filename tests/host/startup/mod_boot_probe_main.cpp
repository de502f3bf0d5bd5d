// Test helper: the game host that prints, when it ends, guest RAM ranges a
// test names, so that a run shows what the boot entry wrote. MOD_PROBE_BYTES
// holds "<address>:<count>" (hexadecimal address, decimal count) entries
// separated by ";"; each is printed as a "boot_bytes=<address>:<hex>" line.
// The mod counters follow as "mod_counter=<name>:<value>" lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "config/psx_switches.h"
#include "host/startup/bundled_bios.h"
#include "host/startup/startup.h"
#include "mods/mod_services.h"
#include "psx_memory.h"

namespace {

std::vector<std::pair<uint32_t, uint32_t>> g_ranges;

void parse_ranges(const char* text)
{
    const std::string all = text ? text : "";
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find(';', pos);
        if (end == std::string::npos)
            end = all.size();
        const std::string one = all.substr(pos, end - pos);
        const size_t colon = one.find(':');
        if (colon != std::string::npos)
            g_ranges.emplace_back(uint32_t(std::strtoul(one.substr(0, colon).c_str(), nullptr, 16)),
                                  uint32_t(std::strtoul(one.substr(colon + 1).c_str(), nullptr, 10)));
        pos = end + 1;
    }
}

void print_bytes()
{
    for (const auto& r : g_ranges) {
        std::printf("boot_bytes=%08X:", r.first);
        for (uint32_t i = 0; i < r.second; ++i)
            std::printf("%02x", psx_read_byte(r.first + i));
        std::printf("\n");
    }
    const char* names[PSX_MOD_COUNTERS_MAX];
    uint64_t values[PSX_MOD_COUNTERS_MAX];
    const int n = psx_mod_counters_snapshot(names, values, nullptr, PSX_MOD_COUNTERS_MAX, nullptr);
    for (int i = 0; i < n && i < PSX_MOD_COUNTERS_MAX; ++i)
        std::printf("mod_counter=%s:%llu\n", names[i], (unsigned long long)values[i]);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    psx_switches_load();
    psx_register_bundled_bios();
    parse_ranges(std::getenv("MOD_PROBE_BYTES"));
    std::atexit(print_bytes);
    return host_main(argc, argv);
}
