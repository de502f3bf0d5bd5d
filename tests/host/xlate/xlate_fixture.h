// A translations folder of table files written by the test, guest RAM of
// the runtime, and the translator reset around each test.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/xlate/text_xlate.h"
#include "psx_memory.h"
#include "support/switches.h"
#include "support/temp_dir.h"

// Tests write their tables first and then call init, which reads the folder. RAM is placed and
// read through the runtime's own global image.
class XlateFixture : public ::testing::Test {
protected:
    psxtest::TempDir dir{"xlate"};

    void SetUp() override {
        // Switches left in the environment would steer the translator, PSX_LANG even overriding
        // the language a test passes, so they are cleared before the reset.
        for (const char *name : {"PSX_LANG", "PSX_XLATE_LE", "PSX_XLATE_CAPTURE", "PSX_XLATE_ALLOW_NUL"})
            psxtest::set_switch(name, nullptr);
        text_xlate_reset();
        std::memset(g_psx_ram, 0, PSX_RAM_CAPACITY);
        std::filesystem::create_directories(dir / "translations");
    }
    void TearDown() override { text_xlate_reset(); }

    void table(const std::string &name, const std::string &text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // init reads it.
        std::ofstream(dir / ("translations/" + name)) << text;
    }
    // init, with the loader's summary line
    std::string init(const char *lang) {
        ::testing::internal::CaptureStderr();
        text_xlate_init(dir.str().c_str(), lang);
        return ::testing::internal::GetCapturedStderr();
    }
    std::string json(const char *view, int size = 1 << 20) {
        // One byte more than the size passed on, and zeroed, so the text stays terminated even if
        // all size bytes are filled.
        std::vector<char> buf(size_t(size) + 1, '\0');
        text_xlate_debug_json(view, buf.data(), size);
        return buf.data();
    }
    static void put(uint32_t address, const std::vector<uint8_t> &b) {
        // Each byte is masked on its own, so data running past the end of RAM wraps to its start.
        for (size_t i = 0; i < b.size(); ++i) g_psx_ram[(address + i) & g_psx_ram_mask] = b[i];
    }
    static std::vector<uint8_t> ram(uint32_t address, size_t n) {
        std::vector<uint8_t> out(n);
        for (size_t i = 0; i < n; ++i) out[i] = g_psx_ram[(address + i) & g_psx_ram_mask];
        return out;
    }
    static std::string hex(const std::vector<uint8_t> &b) {
        std::string s;
        // Two digits and the terminating NUL.
        char two[3];
        for (uint8_t c : b) {
            std::snprintf(two, sizeof two, "%02x", c);
            s += two;
        }
        return s;
    }
};
