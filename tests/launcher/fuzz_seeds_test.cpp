// The committed fuzz corpora of the launcher's parsers are the encoders'
// seeds: a seed that drifted from its fixture (or one missing) fails here,
// so the replay tests always run the cases the unit tests know.
#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/fuzz_seeds.h"
#include "launcher/ips_patch.h"
#include "launcher/launcher_read_file.h"

namespace {

void expect_corpus(const std::vector<fuzzseeds::Seed>& seeds)
{
    ASSERT_FALSE(seeds.empty());
    const std::filesystem::path dir = std::filesystem::path(LN_CORPUS_DIR) / seeds[0].target;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    for (const fuzzseeds::Seed& s : seeds) {
        std::string have;
        EXPECT_TRUE(launcher::read_file(dir / s.name, have)) << s.target << "/" << s.name << " is missing";
        EXPECT_TRUE(have == s.bytes) << s.target << "/" << s.name << " differs from its fixture";
        names.erase(s.name);
    }
    EXPECT_TRUE(names.empty()) << seeds[0].target << " holds files no fixture makes: " << *names.begin();
}

TEST(LauncherFuzzSeeds, CorporaAreTheFixtures)
{
    expect_corpus(fuzzseeds::rom_patch_seeds());
    expect_corpus(fuzzseeds::password_store_seeds());
    expect_corpus(fuzzseeds::platform_settings_ini_seeds());
    expect_corpus(fuzzseeds::console_input_cfg_seeds());
}

// Each patch seed applies, so the replay reaches the appliers' whole road.
TEST(LauncherFuzzSeeds, PatchSeedsApply)
{
    for (const fuzzseeds::Seed& s : fuzzseeds::rom_patch_seeds()) {
        const auto* in = reinterpret_cast<const uint8_t*>(s.bytes.data());
        const size_t n = in[0];
        uint8_t* out = nullptr;
        size_t size = 0;
        EXPECT_EQ(rom_patch_apply(in + 1, n, in + 1 + n, s.bytes.size() - 1 - n, &out, &size), 1) << s.name;
        free(out);
    }
}

}  // namespace
