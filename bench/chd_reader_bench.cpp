// Sequential sector reads of one made-up disc (a Mode 2 data track of half
// random, half patterned sectors and an audio track): from its cue sheet and
// raw .bin files and from CHDs of each codec chdman writes, plus a zstd CHD
// made here, all through the disc image reader. Needs chdman (package
// mame-tools).
//
// chd_read_<codec>: raw sectors as the drive reads them in its normal mode
// (header and user data; ECC not needed); chd_read_ecc_<codec>: raw sectors
// with their ECC, as whole-sector mode and CRC-32 identification need them;
// both also as a share of the same call on the .bin. chd_codec_<codec>: the
// codec alone (decompression and frame assembly of every hunk), the bound a
// read can approach. Codecs named on the command line are the only ones run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/disc/cd_sector_ecc.h"
#include "devices/chd/chd_cd.h"
#include "devices/chd/chd_fixture.h"
#include "devices/chd/chd_internal.h"
#include "devices/disc/disc_iso_reader.h"

namespace {

using namespace chdtest;

constexpr uint32_t kDataSectors = 4000;
constexpr uint32_t kAudioFrames = 1000;
constexpr int kRounds = 5;

template <typename Fn>
double best_mb_per_s(uint64_t bytes, Fn fn)
{
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!fn()) return -1;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (bytes / s / 1e6 > best) best = bytes / s / 1e6;
    }
    return best;
}

double read_bin(const std::string& path, uint32_t sectors)
{
    std::vector<uint8_t> sector(2352);
    return best_mb_per_s(uint64_t(sectors) * 2352, [&] {
        std::ifstream in(path, std::ios::binary);
        for (uint32_t i = 0; i < sectors; ++i)
            if (!in.read(reinterpret_cast<char*>(sector.data()), 2352)) return false;
        return true;
    });
}

// Every sector of the image through ReadRawSector, a fresh reader each
// round so that no hunk is cached from the round before.
double read_image(const std::string& path, bool ecc)
{
    uint8_t sector[2352];
    uint32_t sectors = 0;
    const double rate = best_mb_per_s(uint64_t(kDataSectors + kAudioFrames) * 2352, [&] {
        PS1::ISOReader r;
        if (!r.Open(path)) {
            fprintf(stderr, "bench_chd_reader: %s: %s\n", path.c_str(), r.LastError().c_str());
            return false;
        }
        sectors = r.GetSectorCount();
        for (uint32_t lba = 0; lba < sectors; ++lba)
            if (!r.ReadRawSector(lba, sector, ecc)) {
                fprintf(stderr, "bench_chd_reader: %s: LBA %u: %s\n", path.c_str(), lba, r.LastError().c_str());
                return false;
            }
        return true;
    });
    return sectors == kDataSectors + kAudioFrames ? rate : -1;
}

// The codec's part: every hunk decompressed and assembled into frames,
// ECC left to rebuild, no CRC.
double codec_only(const std::string& path)
{
    chd_file* chd = nullptr;
    char err[256] = "";
    if (chd_open(path.c_str(), CHD_OPEN_READ, nullptr, &chd, err, sizeof err) != CHDERR_NONE) {
        fprintf(stderr, "bench_chd_reader: %s: %s\n", path.c_str(), err);
        return -1;
    }
    const chd_header& h = *chd_get_header(chd);
    std::vector<uint8_t> hunk(h.hunkbytes), pending(h.hunkbytes / 2448 / 8 + 1);
    const double rate = best_mb_per_s(uint64_t(h.totalhunks) * h.hunkbytes / 2448 * 2352, [&] {
        for (uint32_t i = 0; i < h.totalhunks; ++i) {
            const uint8_t* e = &chd->map[size_t(i) * CHD_MAP_ENTRY_BYTES];
            if (e[0] > CHD_COMP_TYPE3) continue;  // stored and copied hunks take no codec
            const uint32_t length = chd_be24(e + 1);
            const uint8_t* packed = chd_source_view(chd, chd_be48(e + 4), length);
            if (!packed) return false;
            if (chd_cd_decompress(&chd->codecs, h.compression[e[0]], packed, length, hunk.data(), h.hunkbytes,
                                  pending.data(), err, sizeof err) != CHDERR_NONE) {
                fprintf(stderr, "bench_chd_reader: %s: hunk %u: %s\n", path.c_str(), i, err);
                return false;
            }
        }
        return true;
    });
    chd_close(chd);
    return rate;
}

// The same disc as hunks of 8 frames in the zstd CD codec.
Bytes zstd_image(const Bytes& data, const Bytes& audio)
{
    Image im;
    im.codec0 = CHD_CODEC_CD_ZSTD;
    const uint32_t audio_start = (kDataSectors + 3) & ~3u;
    const uint32_t total = audio_start + kAudioFrames;
    Bytes frames;
    for (uint32_t f = 0; f < total; ++f) {
        if (f < kDataSectors) {
            frames.insert(frames.end(), data.begin() + long(f) * 2352, data.begin() + long(f + 1) * 2352);
        } else if (f >= audio_start) {
            const size_t at = size_t(f - audio_start) * 2352;
            for (size_t i = 0; i < 2352; i += 2) frames.insert(frames.end(), {audio[at + i + 1], audio[at + i]});
        } else {
            frames.resize(frames.size() + 2352, 0);
        }
        frames.resize(frames.size() + 96, 0);
    }
    frames.resize((frames.size() + im.hunkbytes - 1) / im.hunkbytes * im.hunkbytes, 0);
    for (size_t h = 0; h * im.hunkbytes < frames.size(); ++h) {
        const Bytes hunk(frames.begin() + long(h * im.hunkbytes), frames.begin() + long((h + 1) * im.hunkbytes));
        uint32_t strip = 0;
        for (uint32_t i = 0; i < 8; ++i)
            if (h * 8 + i < kDataSectors) strip |= 1u << i;
        im.hunks.push_back(cdzs_hunk(hunk, strip));
    }
    im.metadata = {{CDROM_TRACK_METADATA2_TAG, cht2(1, "MODE2_RAW", kDataSectors)},
                   {CDROM_TRACK_METADATA2_TAG, cht2(2, "AUDIO", kAudioFrames)}};
    return build_image(im).file;
}

}  // namespace

int main(int argc, char** argv)
{
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "psx_chd_bench.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        fprintf(stderr, "bench_chd_reader: cannot make a scratch folder\n");
        return 1;
    }
    const std::filesystem::path dir = tmpl;
    auto at = [&](const char* name) { return (dir / name).string(); };

    Bytes data, audio;
    for (uint32_t i = 0; i < kDataSectors; ++i) {
        Bytes s = mode2_form1_sector(i, i);
        if (i % 2) {  // text-like runs in every other sector
            memset(&s[24 + 512], 0x20, 1536);
            cd_sector_ecc_generate(s.data());
        }
        data.insert(data.end(), s.begin(), s.end());
    }
    for (uint32_t i = 0; i < kAudioFrames; ++i) {
        Bytes s = audio_frame(i);
        audio.insert(audio.end(), s.begin(), s.end());
    }
    Bytes whole = data;
    whole.insert(whole.end(), audio.begin(), audio.end());
    write_file(at("track01.bin"), data);
    write_file(at("track02.bin"), audio);
    write_file(at("disc.bin"), whole);
    const std::string cue = "FILE \"track01.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                            "FILE \"track02.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    write_file(at("disc.cue"), Bytes(cue.begin(), cue.end()));
    write_file(at("disc_cdzs.chd"), zstd_image(data, audio));

    int rc = 0;
    printf("bin_read %.1f MB/s\n", read_bin(at("disc.bin"), kDataSectors + kAudioFrames));
    const double bin = read_image(at("disc.cue"), false);
    printf("bin_read_sector %.1f MB/s\n", bin);
    std::vector<const char*> codecs = {"cdlz", "cdzl", "cdfl", "none", "cdzs"};
    if (argc > 1) codecs.assign(argv + 1, argv + argc);  // only these
    for (const char* codec : codecs) {
        const std::string chd = at((std::string("disc_") + codec + ".chd").c_str());
        std::string why;
        if (strcmp(codec, "cdzs") != 0 &&
            !run_chdman({"createcd", "-f", "-c", codec, "-i", at("disc.cue"), "-o", chd}, at("chdman.log"), &why)) {
            fprintf(stderr, "bench_chd_reader: %s\n", why.c_str());
            rc = 1;
            continue;
        }
        const double plain = read_image(chd, false), ecc = read_image(chd, true);
        if (plain < 0 || ecc < 0) rc = 1;
        printf("chd_read_%s %.1f MB/s\n", codec, plain);
        printf("chd_read_%s_vs_bin %.1f %%\n", codec, 100.0 * plain / bin);
        printf("chd_read_ecc_%s %.1f MB/s\n", codec, ecc);
        printf("chd_read_ecc_%s_vs_bin %.1f %%\n", codec, 100.0 * ecc / bin);
        if (strcmp(codec, "none") != 0) printf("chd_codec_%s %.1f MB/s\n", codec, codec_only(chd));
        printf("chd_size_%s %.1f %% of bin\n", codec,
               100.0 * double(std::filesystem::file_size(chd, ec)) / double(whole.size()));
    }
    std::filesystem::remove_all(dir, ec);
    return rc;
}
