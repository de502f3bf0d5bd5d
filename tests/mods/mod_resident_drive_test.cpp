// A resident pack answering the guest's CD reads on the real drive: the
// pack is built from a raw disc image through its ISO 9660 view, its
// sectors found by LBA and handed to the drive through the native mod
// interface, either as a whole ReadN completed into RAM or as the next
// sector of a running read; a host copy that is not the disc's is refused.
#include <cstring>
#include <string>
#include <vector>

#include "devices/cdrom/cdrom_test_support.h"
#include "devices/disc/disc_test_images.h"
#include "iso_fixture.h"
#include "mods/mod_disc_patch.h"
#include "mods/mod_guest_services.h"
#include "mods/mod_resident_cache.h"
#include "mods/mod_runtime_state.h"
#include "psx_memory.h"
#include "support/switches.h"

using namespace KelvaniteV4;
using namespace cdtest;

namespace {

constexpr uint32_t kDest = 0x80100000u;
constexpr uint32_t kFileLba = 20; // FILE.BIN: 5000 bytes, sectors 20-22

std::string g_mounted;
const char* mounted() { return g_mounted.c_str(); }

std::vector<uint8_t> ram(uint32_t address, size_t n)
{
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = psx_read_byte(address + uint32_t(i));
    return out;
}

struct ResidentDrive : DriveTest {
    psxtest::TempDir dir{"resident_drive"};
    isofix::Volume volume = isofix::standard_volume();
    PSXResidentSpecFile files[1] = {{"FILE.BIN", 5000, nullptr}};
    PSXResidentSpec spec{};
    const PSXResidentPack* pack = nullptr;

    void SetUp() override
    {
        disctest::write_file(dir / "game.bin", disctest::to_raw(volume.bytes(), 2));
        g_mounted = dir.str("game.bin");
        boot(g_mounted);
        mod_disc_patch_reset();
        mod_runtime_set_mounted_disc_resolver(mounted, nullptr);
        psxtest::set_switch("PSX_RESIDENT_CACHE", dir.str("cache").c_str());
        psxtest::set_switch("XDG_CACHE_HOME", nullptr);
        mod_runtime_state().plan.fingerprint = std::string(64, 'c');
        spec.size = sizeof spec;
        spec.title = "Game";
        spec.format = "drive";
        spec.files = files;
        spec.count = 1;
        pack = psx_resident_prepare(&spec);
        ASSERT_NE(pack, nullptr);
    }
    void TearDown() override
    {
        mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
        psxtest::set_switch("PSX_RESIDENT_CACHE", nullptr);
        mod_runtime_state().plan.fingerprint.clear();
        DriveTest::TearDown();
    }
    // The guest's double-speed ReadN at lba, every response taken.
    void read_n(uint32_t lba)
    {
        exchange(0x0E, {0x80});
        setloc(lba);
        exchange(0x06);
        ASSERT_TRUE(cdi::cd.reading);
    }
    const uint8_t* sectors(uint32_t lba, uint32_t count)
    {
        uint32_t file = 99;
        const uint8_t* data = psx_resident_find_lba(pack, lba, count * 2048, &file);
        EXPECT_EQ(file, 0u);
        return data;
    }
};

TEST_F(ResidentDrive, APackCompletesTheGuestsReadIntoRam)
{
    const uint8_t* data = sectors(kFileLba, 3);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(std::memcmp(data, volume.sector(kFileLba), 3 * 2048), 0) << "the pack holds the disc's sectors";
    for (uint32_t i = 0; i < 3 * 2048; i += 4)
        psx_write_word(kDest + i, 0xEEEEEEEEu);

    read_n(kFileLba);
    EXPECT_EQ(psx_mod_resident_cd_read(kDest, data, kFileLba + 1, 2), 0) << "not the pending read's LBA";
    EXPECT_EQ(ram(kDest, 4), std::vector<uint8_t>(4, 0xEE));
    ASSERT_EQ(psx_mod_resident_cd_read(kDest, data, kFileLba, 3), 1);
    const std::vector<uint8_t> want(volume.sector(kFileLba), volume.sector(kFileLba) + 3 * 2048);
    EXPECT_EQ(ram(kDest, want.size()), want);
    EXPECT_FALSE(cdi::cd.reading) << "the read is over";
    EXPECT_EQ(cdi::cd.last_sector_lba, int32_t(kFileLba + 2));
    EXPECT_EQ(flag(), 0u) << "no interrupt: the data is already in RAM";
}

TEST_F(ResidentDrive, APackFeedsTheNextSectorOfARunningRead)
{
    const uint8_t* data = sectors(kFileLba + 1, 1);
    ASSERT_NE(data, nullptr);
    read_n(kFileLba + 1);
    ASSERT_EQ(psx_mod_resident_cd_sector(kFileLba + 1, data), 1);
    EXPECT_EQ(flag(), 1u) << "announced at once";
    request(0x80);
    const std::vector<uint8_t> want(volume.sector(kFileLba + 1), volume.sector(kFileLba + 1) + 2048);
    EXPECT_EQ(read_data(2048), want);
}

// A host copy that is not the disc's own data never reaches the guest.
TEST_F(ResidentDrive, ACopyThatDiffersFromTheDiscIsRefused)
{
    std::vector<uint8_t> copy(sectors(kFileLba, 3), sectors(kFileLba, 3) + 3 * 2048);
    copy.back() ^= 1;
    for (uint32_t i = 0; i < 3 * 2048; i += 4)
        psx_write_word(kDest + i, 0xEEEEEEEEu);
    read_n(kFileLba);
    const std::vector<uint8_t> before = drive_record();
    EXPECT_EQ(psx_mod_resident_cd_read(kDest, copy.data(), kFileLba, 3), 0);
    EXPECT_EQ(ram(kDest, 3 * 2048), std::vector<uint8_t>(3 * 2048, 0xEE));
    EXPECT_TRUE(drive_record() == before) << "the drive reads on untouched";
    EXPECT_EQ(psx_mod_resident_cd_sector(kFileLba, copy.data() + 2048), 0) << "sector 21's bytes offered as sector 20";
}

} // namespace
