// Test helper: the game host with a mod plan of the test's own standing in
// for the resolver, so that a run shows what the boot entry does with a
// plan's writes to the executable. MOD_PROBE_WRITES holds writes as
// "<address>:<expected>:<replacement>" (hexadecimal bytes) separated by
// ";". At exit the bytes of those ranges are printed as
// "boot_bytes=<address>:<hex>" lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/psx_switches.h"
#include "host/startup/bundled_bios.h"
#include "host/startup/startup.h"
#include "mods/mod_runtime.h"
#include "psx_memory.h"

namespace {

using namespace KelvaniteV4;

std::vector<ModDiscWrite> g_writes;

std::vector<uint8_t> bytes_of(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

void parse_writes(const char* text)
{
    std::string all = text ? text : "";
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find(';', pos);
        if (end == std::string::npos)
            end = all.size();
        const std::string one = all.substr(pos, end - pos);
        const size_t a = one.find(':'), b = one.find(':', a + 1);
        if (a != std::string::npos && b != std::string::npos) {
            ModDiscWrite w;
            w.target = ModPatchTarget::main_exe;
            w.position = std::strtoul(one.substr(0, a).c_str(), nullptr, 16);
            w.expected = bytes_of(one.substr(a + 1, b - a - 1));
            w.replace = bytes_of(one.substr(b + 1));
            g_writes.push_back(w);
        }
        pos = end + 1;
    }
}

bool resolve(const ModPackageManager&, const std::string&, const std::string&, const std::string&,
             ModRuntimePlan* plan)
{
    *plan = ModRuntimePlan();
    plan->valid = true;
    plan->fingerprint = std::string(64, 'd');
    plan->writes = g_writes;
    return true;
}

bool prepare(ModPackageManager&, const std::string&, const std::filesystem::path&, const std::filesystem::path&,
             std::string*, const std::function<bool(float, const std::string&)>&)
{
    return true;
}

const ModRuntimeResolverRow k_row = {resolve, prepare};

void print_bytes()
{
    for (const ModDiscWrite& w : g_writes) {
        std::printf("boot_bytes=%08X:", unsigned(w.position));
        for (size_t i = 0; i < w.replace.size(); ++i)
            std::printf("%02x", psx_read_byte(uint32_t(w.position + i)));
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    psx_switches_load();
    psx_register_bundled_bios();
    parse_writes(std::getenv("MOD_PROBE_WRITES"));
    mod_runtime_set_resolver_row(&k_row);
    std::atexit(print_bytes);
    return host_main(argc, argv);
}
