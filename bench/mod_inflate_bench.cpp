// Install throughput of one made-up package archive (a manifest, a
// patterned and a half-random payload, deflated by zlib): the archive's
// entries decoded by our DEFLATE decoder and by zlib's inflate, best of a
// few rounds, in MB of decoded output per second; then the whole install
// (read, decode, write, publish) into a scratch mods root.
#include <stdio.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "mods/mod_inflate.h"
#include "mods/mod_installer.h"
#include "mods/mod_package_manager.h"
#include "zip_writer.h"

using namespace KelvaniteV4;
namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

// Best rate over the rounds, counting decoded bytes: 24 MB in 0.1 s is 240 MB/s. The first failing
// round ends the measurement with -1, which main() turns into a failing exit code.
template <typename Fn>
double best_mb_per_s(uint64_t bytes, Fn fn)
{
    double best = 0;
    for (int i = 0; i < kRounds; i++) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!fn()) return -1;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s > 0 && bytes / s / 1e6 > best) best = bytes / s / 1e6;
    }
    return best;
}

} // namespace

int main()
{
    std::mt19937 rng(1);
    std::string patterned, noisy;
    // The text repeats after 97 tokens, 669 bytes, well within the 32 KB DEFLATE window, so it
    // packs into long matches.
    for (int i = 0; i < 400000; i++) patterned += "tile" + std::to_string(i % 97) + ";";
    // Every odd byte is random, which breaks up matches and leaves the decoder mostly with single
    // literals.
    for (int i = 0; i < 4000000; i++) noisy += char(i % 2 ? rng() & 0xFF : 'a' + i % 13);
    const std::string manifest = "format_version = 11\nid = \"bench\"\nversion = \"1.0.0\"\nname = \"b\"\n"
                                 "[[target]]\ngame_id = \"*\"\n[[feature]]\nid = \"f\"\nname = \"f\"\n";
    const std::string zip = ziptest::zip({{"manifest.toml", manifest}, {"a.bin", patterned}, {"b.bin", noisy}});
    const std::vector<uint8_t> bytes(zip.begin(), zip.end());
    std::vector<ZipEntry> entries;
    std::string error;
    if (!read_zip_directory(bytes, entries, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    uint64_t total = 0;
    // Decoded size, not archive size; all three figures divide by this same total.
    for (const ZipEntry& e : entries) total += e.size;

    std::vector<uint8_t> out;
    const double ours = best_mb_per_s(total, [&] {
        for (const ZipEntry& e : entries)
            if (!read_zip_entry(bytes, e, out, nullptr)) return false;
        return true;
    });
    const double theirs = best_mb_per_s(total, [&] {
        for (const ZipEntry& e : entries) {
            // Entry data follows the 30-byte local header and the file name, whose length is the
            // little-endian halfword at offset 26. For "a.bin" the data starts 35 bytes in. The
            // extra-field length is not added, so this fits entries that have none.
            const uint8_t* p = bytes.data() + e.local_offset + 30 + (bytes[e.local_offset + 26] | bytes[e.local_offset + 27] << 8);
            out.assign(e.size, 0);
            z_stream z{};
            // Negative window bits select raw DEFLATE with a 32 KB window, since zip entries carry
            // no zlib header.
            inflateInit2(&z, -15);
            z.next_in = const_cast<Bytef*>(p);
            z.avail_in = e.compressed;
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            // The output buffer has the full decoded size, so one call must reach the end of the
            // stream; any other result counts as a failure. The CRC check below is part of the
            // timed work.
            const int rc = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            if (rc != Z_STREAM_END || crc32(0, out.data(), uInt(out.size())) != e.crc) return false;
        }
        return true;
    });

    // With an error code these calls report instead of throwing; a scratch directory that could
    // not be made shows up when the file fails to open.
    std::error_code ec;
    const fs::path scratch = fs::temp_directory_path(ec) / ("bench_mod_inflate." + std::to_string(rng()));
    fs::create_directories(scratch, ec);
    {
        FILE* f = fopen((scratch / "a.zip").string().c_str(), "wb");
        if (!f) return 1;
        fwrite(zip.data(), 1, zip.size(), f);
        fclose(f);
    }
    const double install = best_mb_per_s(total, [&] {
        // Each round starts with a new manager and an empty mods root, so nothing is already
        // installed. Removing the tree afterwards falls within the timed span.
        ModPackageManager m(scratch / "mods");
        const bool ok = m.install_archive(scratch / "a.zip", nullptr, nullptr, nullptr);
        fs::remove_all(scratch / "mods", ec);
        return ok;
    });
    fs::remove_all(scratch, ec);
    printf("mod_inflate_ours %.1f MB/s\n", ours);
    printf("mod_inflate_zlib %.1f MB/s\n", theirs);
    printf("mod_install_archive %.1f MB/s\n", install);
    return ours > 0 && theirs > 0 && install > 0 ? 0 : 1;
}
