// Sequential sector reads of one made-up disc (a Mode 2 data track of half
// random, half patterned sectors and an audio track): from the raw .bin and
// from CHDs of each codec chdman writes, plus a zstd CHD made here. Needs
// chdman (package mame-tools).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/cd_sector_ecc.h"
#include "devices/chd_cd.h"
#include "devices/chd_fixture.h"

namespace {

using namespace chdtest;

constexpr uint32_t kDataSectors = 4000;
constexpr uint32_t kAudioFrames = 1000;
constexpr int kRounds = 3;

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

double read_chd(const std::string& path)
{
    chd_file* chd = nullptr;
    char err[256] = "";
    if (chd_open(path.c_str(), CHD_OPEN_READ, nullptr, &chd, err, sizeof err) != CHDERR_NONE) {
        fprintf(stderr, "bench_chd_reader: %s: %s\n", path.c_str(), err);
        return -1;
    }
    ChdCdToc toc;
    if (!chd_cd_read_toc(chd, &toc, err, sizeof err)) {
        fprintf(stderr, "bench_chd_reader: %s: %s\n", path.c_str(), err);
        chd_close(chd);
        return -1;
    }
    uint32_t frames = 0;
    for (int t = 0; t < toc.count; ++t) frames += toc.tracks[t].frames;
    uint8_t sector[2352];
    const double rate = best_mb_per_s(uint64_t(frames) * 2352, [&] {
        for (int t = 0; t < toc.count; ++t) {
            const ChdCdTrack& tr = toc.tracks[t];
            for (uint32_t i = 0; i < tr.frames; ++i)
                if (!chd_cd_read_frame(chd, tr.chd_frame + i, tr.mode == PS1::CHDTrackMode::AUDIO, sector, nullptr,
                                       err, sizeof err)) {
                    fprintf(stderr, "bench_chd_reader: %s: %s\n", path.c_str(), err);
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

int main()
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
    for (const char* codec : {"cdlz", "cdzl", "cdfl", "none", "cdzs"}) {
        const std::string chd = at((std::string("disc_") + codec + ".chd").c_str());
        std::string why;
        if (strcmp(codec, "cdzs") != 0 &&
            !run_chdman({"createcd", "-f", "-c", codec, "-i", at("disc.cue"), "-o", chd}, at("chdman.log"), &why)) {
            fprintf(stderr, "bench_chd_reader: %s\n", why.c_str());
            rc = 1;
            continue;
        }
        const double rate = read_chd(chd);
        if (rate < 0) rc = 1;
        printf("chd_read_%s %.1f MB/s\n", codec, rate);
        printf("chd_size_%s %.1f %% of bin\n", codec,
               100.0 * double(std::filesystem::file_size(chd, ec)) / double(whole.size()));
    }
    std::filesystem::remove_all(dir, ec);
    return rc;
}
