// Donor media: the first byte picks how the rest is offered (a disc image
// named .iso or .bin, an N64 ROM, a plain file); the rest is the file. A
// load either succeeds with exactly the declared size and digest, or fails
// with one of the loader's messages and no bytes. ROMs and plain files are
// declared with the digest of their canonical form, so they must load.
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "mods/mod_donor_media.h"
#include "mods/mod_files.h"

using namespace KelvaniteV4;

namespace {

const std::set<std::string> kDiscMessages = {
    "invalid donor size or SHA-256",         "cannot open donor disc",
    "donor disc is not a 2048-byte ISO9660 volume", "donor data-track size does not match",
    "donor volume contains a non-data sector",      "cannot read donor volume sector",
    "donor SHA-256 does not match",
};

// The big-endian image, or empty when the header names no known order.
std::vector<uint8_t> big_endian(std::vector<uint8_t> b)
{
    if (b.size() < 4) return {};
    const uint32_t h = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    if (h == 0x80371240u) return b;
    if (h == 0x37804012u) {
        for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
        return b;
    }
    if (h == 0x40123780u) {
        for (size_t i = 0; i + 3 < b.size(); i += 4) std::reverse(b.begin() + long(i), b.begin() + long(i) + 4);
        return b;
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("mod_donor_media");
    if (size < 1) return 0;
    const int kind = data[0] & 3;
    const std::vector<uint8_t> content(data + 1, data + size);
    static const char* const names[] = {"donor.iso", "donor.bin", "donor.z64", "donor.dat"};
    const std::filesystem::path path = scratch.write(names[kind], content.data(), content.size());

    std::string format = kind < 2 ? "psx-disc" : kind == 2 ? "n64-rom" : "file";
    uint64_t declared = content.size();
    std::string sha(64, '0');
    bool must_load = false;
    if (kind == 0) declared = content.size() / 2048 * 2048;
    if (kind == 1) declared = content.size() / 2352 * 2048;
    if (kind == 2) {
        const std::vector<uint8_t> canon = big_endian(content);
        if (!canon.empty()) sha = fingerprint_text(canon);
        must_load = !canon.empty() && declared >= 64 && declared % 4 == 0;
    }
    if (kind == 3) {
        sha = fingerprint_text(content);
        must_load = declared >= 1;
    }

    ModMediaBytes bytes;
    std::string error;
    const bool ok = load_mod_media(path, format, declared, sha, bytes, &error);
    if (ok != (bytes != nullptr) || ok != error.empty()) abort();
    if (ok && (bytes->size() != declared || fingerprint_text(*bytes) != sha)) abort();
    if (must_load && !ok) abort();
    if (!ok && kind < 2 && !kDiscMessages.count(error)) abort();
    return 0;
}
