// The translated guest program passes a Shift-JIS string to a function: with
// a table for it the function finds the translation in its argument, without
// one the original, and the dispatch hook is gone again.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "cg_harness.h"
#include "diagnostics/diag_neighbours.h"
#include "host/xlate/text_xlate.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace {

const std::vector<uint8_t> kKana = {0x83, 0x41, 0x83, 0x43, 0x83, 0x45, 0x83, 0x47, 0x00};

std::vector<uint8_t> seen(const CgHarnessRun &r, size_t n) {
    return std::vector<uint8_t>(r.ram.begin() + 0x1F0000, r.ram.begin() + 0x1F0000 + long(n));
}
uint32_t seen_pointer(const CgHarnessRun &r) {
    uint32_t p;
    std::memcpy(&p, &r.ram[0x1F0040], 4);
    return p;
}

TEST(XlateGuest, TheCalledFunctionSeesTheTranslationOnlyWithATable) {
    for (const char *name : {"PSX_LANG", "PSX_XLATE_CAPTURE"}) psxtest::set_switch(name, nullptr);
    psxtest::TempDir dir("xlate_guest");
    std::filesystem::create_directories(dir / "translations");
    std::ofstream(dir / "translations/title.toml") << "[[entry]]\nsrc_hex = \"8341834383458347\"\nen = \"Hi\"\n";
    text_xlate_reset();
    ::testing::internal::CaptureStderr();
    text_xlate_init(dir.str().c_str(), "en");
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(g_diag_nb_dispatch_hooks, nullptr);

    const CgHarnessRun with = cg_harness_run_whole(XLATE_CALL_EXE, true);
    EXPECT_EQ(seen(with, 5), (std::vector<uint8_t>{0x82, 0x67, 0x82, 0x89, 0x00}));
    // 2304 bytes below the caller's stack pointer (sp starts at 0x801FFF00)
    EXPECT_GE(seen_pointer(with), 0x801FF000u);
    EXPECT_LE(seen_pointer(with), 0x801FF600u);
    EXPECT_EQ(with.v0, 0u);

    text_xlate_reset();
    EXPECT_EQ(g_diag_nb_dispatch_hooks, nullptr);
    const CgHarnessRun without = cg_harness_run_whole(XLATE_CALL_EXE, true);
    EXPECT_EQ(seen(without, kKana.size()), kKana);
    EXPECT_EQ(without.v0, 1u); // the original pointer
}

} // namespace
