// Build tool: turns a 2048-byte-sector ISO 9660 image into a one-track
// Mode 2 Form 1 disc (.bin of 2352-byte sectors with sync, header,
// subheader, EDC and ECC, as a pressed PlayStation disc carries them) and
// the .cue sheet that names it.
//   psx_mkdisc --iso in.iso --bin out.bin --cue out.cue
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/disc/cd_sector_ecc.h"

namespace {

uint8_t bcd(uint32_t v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// EDC: CRC-32 with the reflected polynomial 0xD8018001, no pre- or post-inversion.
uint32_t edc(const uint8_t* p, size_t n)
{
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c >> 1) ^ ((c & 1) ? 0xD8018001u : 0);
            table[i] = c;
        }
    uint32_t c = 0;
    for (size_t i = 0; i < n; i++) c = (c >> 8) ^ table[(c ^ p[i]) & 0xFF];
    return c;
}

void make_sector(uint8_t* s, const uint8_t* user, uint32_t lba)
{
    std::memcpy(s, cd_sector_sync, CD_SECTOR_SYNC_BYTES);
    const uint32_t a = lba + 150;
    // subheader twice: file 0, channel 0, submode data, coding 0
    s[16] = s[20] = 0;
    s[17] = s[21] = 0;
    s[18] = s[22] = 0x08;
    s[19] = s[23] = 0;
    std::memcpy(s + 24, user, 2048);
    const uint32_t e = edc(s + 16, 8 + 2048);
    for (int i = 0; i < 4; i++) s[2072 + i] = uint8_t(e >> (8 * i));
    // Form 1 parity is computed with the header as zero
    s[12] = s[13] = s[14] = s[15] = 0;
    s[15] = 2;
    cd_sector_ecc_generate(s);
    s[12] = bcd(a / 4500);
    s[13] = bcd((a / 75) % 60);
    s[14] = bcd(a % 75);
}

int fail(const std::string& text)
{
    std::fprintf(stderr, "psx_mkdisc: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string iso, bin, cue;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        if (k == "--iso") iso = argv[i + 1];
        else if (k == "--bin") bin = argv[i + 1];
        else if (k == "--cue") cue = argv[i + 1];
        else return fail("unknown option " + k);
    }
    if (iso.empty() || bin.empty() || cue.empty())
        return fail("usage: psx_mkdisc --iso in.iso --bin out.bin --cue out.cue");
    std::ifstream in(iso, std::ios::binary);
    if (!in) return fail("cannot read " + iso);
    const std::vector<uint8_t> cooked((std::istreambuf_iterator<char>(in)), {});
    if (cooked.empty() || cooked.size() % 2048) return fail(iso + " is not a whole number of 2048-byte sectors");

    const size_t n = cooked.size() / 2048;
    std::vector<uint8_t> raw(n * 2352);
    for (size_t i = 0; i < n; i++) make_sector(&raw[i * 2352], &cooked[i * 2048], uint32_t(i));
    // written beside their final names and renamed, so a failed build leaves no half image
    const std::string bin_tmp = bin + ".tmp", cue_tmp = cue + ".tmp";
    {
        std::ofstream out(bin_tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
        if (!out) return fail("cannot write " + bin_tmp);
    }
    {
        std::ofstream out(cue_tmp, std::ios::binary | std::ios::trunc);
        out << "FILE \"" << std::filesystem::path(bin).filename().string() << "\" BINARY\r\n"
            << "  TRACK 01 MODE2/2352\r\n"
            << "    INDEX 01 00:00:00\r\n";
        if (!out) return fail("cannot write " + cue_tmp);
    }
    std::error_code ec;
    std::filesystem::rename(bin_tmp, bin, ec);
    if (!ec) std::filesystem::rename(cue_tmp, cue, ec);
    if (ec) return fail("cannot rename into place: " + ec.message());
    return 0;
}
