// Disc test images: fixture access and the raw-sector and ISO 9660 builders.
#include "devices/disc/disc_test_images.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace disctest {

// Supplies the disc tests with bytes: whole files, two fixtures loaded once, raw 2352-byte sectors
// built from 2048-byte user data, and ISO 9660 structures laid out in memory. write_text goes
// through write_file, and pvd writes its root entry through record. File errors are non-fatal
// gtest failures, so the helpers still return. An IsoImage must be large enough for what is
// written: pvd needs at least 17 sectors.
std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << "cannot read " << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    EXPECT_TRUE(out.good()) << "cannot write " << path;
}

void write_text(const std::filesystem::path& path, const std::string& text)
{
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

const std::vector<uint8_t>& fixture_iso()
{
    static const std::vector<uint8_t> bytes = read_file(PSX_DISC_FIXTURE_ISO);
    return bytes;
}

const std::vector<uint8_t>& fixture_exe()
{
    static const std::vector<uint8_t> bytes = read_file(PSX_DISC_FIXTURE_EXE);
    return bytes;
}

// Holds two decimal digits, so v must stay below 100: 59 becomes 0x59.
static uint8_t bcd(uint32_t v) { return (uint8_t)(((v / 10) << 4) | (v % 10)); }

std::vector<uint8_t> to_raw(const std::vector<uint8_t>& cooked, int mode)
{
    const size_t n = cooked.size() / 2048;
    std::vector<uint8_t> raw(n * 2352, 0);
    for (size_t i = 0; i < n; i++) {
        uint8_t* s = raw.data() + i * 2352;
        s[0] = 0x00;
        for (int k = 1; k <= 10; k++) s[k] = 0xFF;
        s[11] = 0x00;
        // Sector 0 gets a = 150, which is stored as 00:02:00 with 75 frames to a second and 4500
        // to a minute.
        const uint32_t a = (uint32_t)i + 150;
        s[12] = bcd(a / 4500);
        s[13] = bcd((a / 75) % 60);
        s[14] = bcd(a % 75);
        s[15] = (uint8_t)mode;
        size_t data = 16;
        if (mode == 2) {
            s[18] = s[22] = 0x08; // submode: data, Form 1
            data = 24;
        }
        std::copy(cooked.begin() + (ptrdiff_t)(i * 2048), cooked.begin() + (ptrdiff_t)((i + 1) * 2048), s + data);
    }
    return raw;
}

std::vector<uint8_t> audio_sectors(uint32_t count, uint8_t seed)
{
    std::vector<uint8_t> out((size_t)count * 2352);
    // i * 7 alone repeats every 256 bytes; the shifted term changes the pattern after each 2048.
    for (size_t i = 0; i < out.size(); i++) out[i] = (uint8_t)(i * 7 + (i >> 11) + seed);
    return out;
}

static void put_both_endian(uint8_t* p, uint32_t v)
{
    // Little-endian first, then big-endian: 0x01020304 becomes 04 03 02 01 01 02 03 04.
    for (int i = 0; i < 4; i++) {
        p[i] = (uint8_t)(v >> (8 * i));
        p[7 - i] = (uint8_t)(v >> (8 * i));
    }
}

void IsoImage::pvd(const std::string& volume, uint32_t root_lba, uint32_t root_size, uint8_t type)
{
    uint8_t* s = sector(16);
    s[0] = type;
    std::copy_n("CD001", 5, s + 1);
    s[6] = 1;
    for (int i = 0; i < 32; i++) s[40 + i] = i < (int)volume.size() ? (uint8_t)volume[(size_t)i] : ' ';
    // The root's id is one NUL byte, built by count because a "\0" literal would convert to an
    // empty string.
    record(16u * 2048 + 156, root_lba, root_size, true, std::string(1, '\0'));
}

size_t IsoImage::record(size_t at, uint32_t lba, uint32_t size, bool directory, const std::string& id,
                        uint8_t length)
{
    size_t natural = 33 + id.size();
    natural += natural & 1;
    const size_t len = length ? length : natural;
    uint8_t* r = bytes.data() + at;
    r[0] = (uint8_t)len;
    // A forced length below 33 writes the length byte alone, which gives a record too short for
    // its fixed fields.
    if (len >= 33) {
        put_both_endian(r + 2, lba);
        put_both_endian(r + 10, size);
        r[25] = directory ? 0x02 : 0x00;
        r[32] = (uint8_t)id.size();
        std::copy(id.begin(), id.end(), r + 33);
    }
    return at + len;
}

} // namespace disctest
