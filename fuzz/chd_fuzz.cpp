// CHD images: open any bytes; a refusal always says why, and on an accepted
// image every hunk read, the CD track table and the frame reads either work
// or say why; frame reads agree with whole-hunk reads.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "devices/chd/chd_cd.h"
#include "devices/chd/chd_internal.h"

namespace {

void must_explain(bool ok, const char* text)
{
    if (!ok && !text[0]) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    chd_file* chd = nullptr;
    char err[256] = "";
    if (chd_open_memory(data, size, &chd, err, sizeof err) != CHDERR_NONE) {
        if (chd) abort();
        must_explain(false, err);
        return 0;
    }
    const chd_header* h = chd_get_header(chd);
    if (h->hunkbytes == 0 || h->hunkbytes > CHD_MAX_HUNK_BYTES || h->totalhunks == 0) abort();
    std::vector<uint8_t> hunk(h->hunkbytes);
    const uint32_t hunks = h->totalhunks < 64 ? h->totalhunks : 64;
    const uint32_t per_hunk = h->hunkbytes % 2448 == 0 ? h->hunkbytes / 2448 : 0;
    for (uint32_t i = 0; i < hunks; ++i) {
        err[0] = 0;
        const bool whole = chd_read(chd, i, hunk.data(), err, sizeof err) == CHDERR_NONE;
        must_explain(whole, err);
        // Frame reads leave the ECC to rebuild and take its share of the CRC
        // without it: they must pass and fail with the whole-hunk read, and
        // give its bytes once the ECC is asked for.
        for (uint32_t f = 0; f < per_hunk && f < 2; ++f) {
            uint8_t plain[2352], full[2352];
            const uint64_t frame = uint64_t(i) * per_hunk + f;
            err[0] = 0;
            const bool got = chd_cd_read_frame(chd, frame, 0, plain, nullptr, err, sizeof err) == 1;
            must_explain(got, err);
            if (got != whole) abort();
            if (!got) continue;
            if (chd_cd_read_frame(chd, frame, CHD_FRAME_ECC, full, nullptr, err, sizeof err) != 1) abort();
            if (memcmp(full, &hunk[size_t(f) * 2448], 2352) != 0) abort();
            if (memcmp(plain, full, 2076) != 0) abort();
        }
    }
    ChdCdToc toc;
    err[0] = 0;
    if (chd_cd_read_toc(chd, &toc, err, sizeof err)) {
        for (int t = 0; t < toc.count; ++t) {
            const ChdCdTrack& tr = toc.tracks[t];
            if (tr.frames == 0 || tr.data_lba < tr.pregap_lba || tr.start_lba < tr.pregap_lba) abort();
            uint8_t sector[2352], subcode[96];
            const bool audio = tr.mode == PS1::CHDTrackMode::AUDIO;
            for (uint64_t f : {tr.chd_frame, tr.chd_frame + tr.frames - 1}) {
                err[0] = 0;
                must_explain(chd_cd_read_frame(chd, f, audio ? CHD_FRAME_AUDIO : 0, sector, subcode, err, sizeof err), err);
            }
        }
    } else {
        must_explain(false, err);
    }
    chd_close(chd);
    return 0;
}
