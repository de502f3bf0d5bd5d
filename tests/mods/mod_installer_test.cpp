// The archive installer over test-made ZIPs: what gets installed where,
// every refusal of the directory walk, DEFLATE faults, and that no staging
// folder survives a failure.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mod_tree.h"
#include "mods/mod_inflate.h"
#include "mods/mod_installer.h"
#include "mods/mod_package_manager.h"
#include "support/temp_dir.h"
#include "zip_writer.h"

using namespace KelvaniteV4;
using ziptest::Entry;
namespace fs = std::filesystem;

namespace {

// Builds ZIP archives in memory, damages some of them on purpose, and compares the installer's
// outcome with an exact message or "ok". Directory faults are tested on the directory reader
// alone, while entry faults go through a full install in a temporary folder. After failures the
// tests look for leftover staging folders and catalog entries. The last test drives the DEFLATE
// decoder directly with hand-made and zlib-made streams.
std::string manifest(const std::string& version = "1.0.0")
{
    return modtree::manifest("pkg", version, modtree::feature("f"));
}

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Folds success and failure into one string so that a table row needs a single expected value. It
// stops after the directory walk, so entry data is not unpacked.
std::string directory_error(const std::string& zip)
{
    std::vector<ZipEntry> entries;
    std::string error;
    return read_zip_directory(bytes(zip), entries, &error) ? "ok" : error;
}

// A missing staging folder sets the error code, ends the loop at once and counts as 0. Stepping
// with increment keeps file system errors from throwing.
size_t staging_leftovers(const fs::path& root)
{
    size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(root / ".staging", ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

// The manager's root lies inside the temporary folder, so dir must stay declared before m: it is
// then built first and destroyed last. Repeated installs reuse the same a.zip path.
struct Installer {
    psxtest::TempDir dir{"modinst"};
    ModPackageManager m{dir / "mods"};
    std::string install(const std::string& zip, std::string* id = nullptr, std::string* version = nullptr)
    {
        modtree::write_text(dir / "a.zip", zip);
        std::string error;
        return m.install_archive(dir / "a.zip", id, version, &error) ? "ok" : error;
    }
};

} // namespace

TEST(ModInstaller, InstallsStoredAndDeflatedEntries)
{
    Installer in;
    const std::string big(100000, 'z');
    // Covers the name handling too: backslashes become folders, data/../top.txt lands in the
    // package root, a trailing slash makes a folder, and an empty entry without one makes an empty
    // file.
    const std::string zip = ziptest::zip({
        {"manifest.toml", manifest()},
        {"data\\win\\a.bin", "stored bytes", false},
        {"empty/", "", false},
        {"data/big.bin", big, true, true},
        {"data/../top.txt", "normalised"},
        {"nothing.bin", "", false},
    });
    std::string id, version;
    ASSERT_EQ(in.install(zip, &id, &version), "ok");
    EXPECT_EQ(id + "@" + version, "pkg@1.0.0");
    const fs::path dest = in.dir / "mods" / "installed" / "pkg" / "1.0.0";
    EXPECT_EQ(modtree::read_text(dest / "data" / "win" / "a.bin"), "stored bytes");
    EXPECT_EQ(modtree::read_text(dest / "data" / "big.bin"), big);
    EXPECT_EQ(modtree::read_text(dest / "top.txt"), "normalised");
    EXPECT_TRUE(fs::is_directory(dest / "empty"));
    EXPECT_TRUE(fs::is_regular_file(dest / "nothing.bin"));
    ASSERT_EQ(in.m.catalog["pkg"].count("1.0.0"), 1u);
    EXPECT_EQ(in.m.catalog["pkg"]["1.0.0"].folder, dest);
    EXPECT_EQ(staging_leftovers(in.dir / "mods"), 0u);

    // The refused second install must leave the first in place and clean up after itself as well.
    EXPECT_EQ(in.install(zip), "package version is already installed");
    EXPECT_EQ(staging_leftovers(in.dir / "mods"), 0u);
}

TEST(ModInstaller, DirectoryRefusals)
{
    const std::string m = manifest();
    std::string comment_max = ziptest::zip({{"manifest.toml", m}}, std::string(65535, 'c'));
    // A ZIP comment can have at most 65535 bytes, so 65536 trailing bytes push the end record out
    // of the range where it may be found. The archive above uses the full 65535 and must still
    // open.
    std::string too_far = ziptest::zip({{"manifest.toml", m}}) + std::string(65536, 'x');
    std::string encrypted = ziptest::zip({{"manifest.toml", m}});
    // Finds the last central directory header. From its start, the flags are at byte 8, with bit 0
    // meaning encrypted, and the compression method is at byte 10.
    const size_t cd = encrypted.rfind(std::string("PK\x01\x02", 4));
    // Copied before the flag is set, so that each archive carries just one fault.
    std::string method = encrypted;
    encrypted[cd + 8] = 1;
    method[cd + 10] = 12;
    // An end record takes at least 22 bytes, so 21 cannot be a ZIP. Unsafe names are reported with
    // backslashes already turned into slashes but with dot parts unresolved. The oversized entry
    // is refused from its declared size, before anything is unpacked.
    const struct {
        std::string zip;
        std::string expect;
    } cases[] = {
        {std::string(21, '\0'), "not a ZIP archive"},
        {ziptest::zip({}), "archive root does not contain manifest.toml"},
        {comment_max, "ok"},
        {too_far, "ZIP end record is missing"},
        {encrypted, "encrypted ZIP entries are not supported"},
        {method, "ZIP compression method is not supported"},
        {ziptest::zip({{"pkg/manifest.toml", m}}), "archive root does not contain manifest.toml"},
        {ziptest::zip({{"manifest.toml/", ""}}), "archive root does not contain manifest.toml"},
        {ziptest::zip({{"manifest.toml", m}, {"a/../x", "x"}}), "ok"},
        {ziptest::zip({{"manifest.toml", m}, {"../x", "x"}}), "unsafe ZIP path: ../x"},
        {ziptest::zip({{"manifest.toml", m}, {"/x", "x"}}), "unsafe ZIP path: /x"},
        {ziptest::zip({{"manifest.toml", m}, {"c:x", "x"}}), "unsafe ZIP path: c:x"},
        {ziptest::zip({{"manifest.toml", m}, {"a\\.\\..\\..\\x", "x"}}), "unsafe ZIP path: a/./../../x"},
        {ziptest::zip({{"manifest.toml", m}, {std::string(513, 'n'), "x"}}), "unsafe ZIP path: " + std::string(513, 'n')},
        {ziptest::zip({{"manifest.toml", m}, {std::string("a\0b", 3), "x"}}), "unsafe ZIP path: " + std::string("a\0b", 3)},
        {ziptest::zip({{"manifest.toml", m}, {"big", "x", false, false, 268435456}}),
         "expanded archive exceeds the size limit"},
    };
    for (const auto& c : cases) EXPECT_EQ(directory_error(c.zip), c.expect) << c.expect;
}

TEST(ModInstaller, EntryFaultsLeaveNoStaging)
{
    const std::string m = manifest();
    std::string crc = ziptest::zip({{"manifest.toml", m}, {"x.bin", "payload", false}});
    // Byte 16 of the header is the CRC-32. The last header belongs to x.bin, whose data stays
    // intact, so the checksum is the one thing that can fail.
    crc[crc.rfind(std::string("PK\x01\x02", 4)) + 16] ^= 1;
    const struct {
        std::string zip;
        std::string expect;
    } cases[] = {
        {ziptest::zip({{"manifest.toml", m}, {"x.bin", "abcabcabc", true, false, 1}}), "cannot inflate ZIP entry: x.bin"},
        {ziptest::zip({{"manifest.toml", m}, {"x.bin", "abcabcabc", true, false, -1}}), "cannot inflate ZIP entry: x.bin"},
        {ziptest::zip({{"manifest.toml", m}, {"x.bin", "abc", false, false, 1}}), "stored ZIP entry has inconsistent size"},
        {crc, "ZIP entry checksum failed: x.bin"},
        {ziptest::zip({{"manifest.toml", manifest("1.0.0-a/../../../x")}}),
         "package id or version is not a plain folder name"},
        {ziptest::zip({{"manifest.toml", modtree::manifest("pkg", "1.0.0", modtree::feature("d", "channel = \"developer\"\n"))}}),
         "this package contains only developer-channel features, which are not available in this build"},
    };
    for (const auto& c : cases) {
        // A new folder and manager per row, so leftovers of one failure cannot hide or cause
        // another.
        Installer in;
        EXPECT_EQ(in.install(c.zip), c.expect);
        EXPECT_EQ(staging_leftovers(in.dir / "mods"), 0u) << c.expect;
        EXPECT_TRUE(in.m.catalog.empty());
        EXPECT_FALSE(fs::exists(in.dir / "x"));
    }
}

TEST(ModInstaller, StaleStagingFoldersAreRemoved)
{
    Installer in;
    // Stands for a folder left by an interrupted run. It has content, so removal must be
    // recursive.
    fs::create_directories(in.dir / "mods" / ".staging" / "install-123" / "junk");
    ASSERT_EQ(in.install(ziptest::zip({{"manifest.toml", manifest()}})), "ok");
    EXPECT_EQ(staging_leftovers(in.dir / "mods"), 0u);
}

TEST(ModInflate, HuffmanAndStreamRules)
{
    DeflateHuffman h;
    // Three codes of length 1 cannot exist, as one bit gives two. The next two calls fail for
    // having no code at all and for a length above DEFLATE's limit of 15.
    EXPECT_FALSE(build_huffman({1, 1, 1}, h)) << "over-subscribed";
    EXPECT_FALSE(build_huffman({0, 0}, h));
    EXPECT_FALSE(build_huffman({16, 1}, h));
    EXPECT_TRUE(build_huffman({1}, h)) << "incomplete codes are accepted";
    ASSERT_TRUE(build_huffman({2, 1, 3, 3}, h));
    // Symbols are ordered by code length and then by value: symbol 1 has length 1, symbol 0 length
    // 2, symbols 2 and 3 length 3.
    EXPECT_EQ(h.symbols, (std::vector<uint16_t>{1, 0, 2, 3}));

    std::vector<uint8_t> out;
    // A stored block: the first byte sets the final bit with type 0, then come length 3 and its
    // complement FFFC, both little-endian, then the data.
    const std::vector<uint8_t> stored = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'};
    EXPECT_TRUE(inflate_deflate(stored.data(), stored.size(), 3, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
    EXPECT_FALSE(inflate_deflate(stored.data(), stored.size(), 2, out)) << "past the expected length";
    std::vector<uint8_t> bad = stored;
    bad[3] = 0xFD;
    EXPECT_FALSE(inflate_deflate(bad.data(), bad.size(), 3, out)) << "NLEN must complement LEN";
    // Final bit plus block type 3, which DEFLATE reserves, so it must fail even when no output is
    // expected.
    const std::vector<uint8_t> type3 = {0x07};
    EXPECT_FALSE(inflate_deflate(type3.data(), type3.size(), 0, out));

    // zlib's own streams, with overlapping copies, decode exactly
    std::string text;
    for (int i = 0; i < 3000; i++) text += "abcabcab" + std::to_string(i % 7);
    const std::string z = ziptest::raw_deflate(text);
    ASSERT_TRUE(inflate_deflate(reinterpret_cast<const uint8_t*>(z.data()), z.size(), text.size(), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
    // With the last byte cut off, the decoder must report failure instead of accepting a short
    // stream.
    EXPECT_FALSE(inflate_deflate(reinterpret_cast<const uint8_t*>(z.data()), z.size() - 1, text.size(), out));
}
