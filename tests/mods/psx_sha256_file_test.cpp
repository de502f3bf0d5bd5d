/*
 * Checks the hashing of files on disk against known SHA-256 digests and against the in-memory hash
 * of the same bytes, and the result codes for files that cannot be opened or read. Every test
 * writes its files into its own temporary folder.
 */
#include "mods/psx_sha256_file.h"

#include "core/psx_sha256.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Lower-case hex, two digits a byte, as in the literals below; b holds the two digits and the
// terminator.
std::string hex(const uint8_t d[32])
{
    std::string s;
    char b[3];
    for (int i = 0; i < 32; i++) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

} // namespace

TEST(Sha256File, DigestsOfWholeFiles)
{
    psxtest::TempDir t;
    std::ofstream(t / "abc", std::ios::binary) << "abc";
    std::ofstream(t / "empty", std::ios::binary);
    // longer than one read chunk, so the digest spans several
    std::vector<uint8_t> big((3u << 20) + 17);
    // i * 7 alone repeats every 256 bytes; the second term shifts the pattern every 8192 bytes, so
    // neighbouring blocks differ.
    for (size_t i = 0; i < big.size(); i++)
        big[i] = uint8_t(i * 7 + (i >> 13));
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // hashed.
    std::ofstream(t / "big", std::ios::binary).write(reinterpret_cast<const char*>(big.data()), big.size());
    uint8_t want_big[32];
    psx_sha256_compute(big.data(), big.size(), want_big);

    struct Case {
        const char* file;
        std::string digest;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"empty", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"big", hex(want_big)},
    };
    for (const Case& c : cases) {
        uint8_t d[32] = {};
        EXPECT_EQ(psx_sha256_file(t / c.file, d), PSX_FILE_HASH_OK) << c.file;
        EXPECT_EQ(hex(d), c.digest) << c.file;
    }
}

TEST(Sha256File, UnopenableAndUnreadableFiles)
{
    psxtest::TempDir t;
    uint8_t d[32] = {};
    EXPECT_EQ(psx_sha256_file(t / "missing", d), PSX_FILE_HASH_NO_OPEN);
    // a folder opens on POSIX but cannot be read; Windows does not open it
    std::filesystem::create_directory(t / "folder");
#ifdef _WIN32
    EXPECT_EQ(psx_sha256_file(t / "folder", d), PSX_FILE_HASH_NO_OPEN);
#else
    EXPECT_EQ(psx_sha256_file(t / "folder", d), PSX_FILE_HASH_SHORT);
#endif
    // Neither failure leaves part of a digest behind.
    EXPECT_EQ(hex(d), std::string(64, '0'));
}
