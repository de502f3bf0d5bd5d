// HD movie packs: any bytes as "liste.txt" yield only names that stay in the
// pack root; any bytes as "index.bin" are refused or give a view inside the
// bytes whose signatures a picture of any size can be compared with.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "devices/fmv_hd/fmv_hd_format.h"
#include "devices/fmv_hd/fmv_hd_internal.h"

namespace {

// Each name returned must move pos forward, which bounds the loop by the text's size, and the scan
// may stop only once pos has reached the end.
void check_list(const char* text, size_t size)
{
    size_t pos = 0, last = 0;
    const char* name;
    size_t len;
    while (fmv_hd_list_next(text, size, &pos, &name, &len)) {
        if (pos <= last) abort();
        last = pos;
        if (len == 0 || name < text || name + len > text + size) abort();
        if (name[0] == '#' || (len == 1 && name[0] == '.') || (len == 2 && !memcmp(name, "..", 2))) abort();
        for (size_t i = 0; i < len; ++i)
            if (strchr("/\\:\r\n", name[i]) || name[i] == '\0') abort();
    }
    if (pos != size) abort();
}

void check_index(const uint8_t* data, size_t size, int legacy_ok, uint8_t picture_seed)
{
    FmvHdIndexView v;
    if (!fmv_hd_parse_index(data, size, legacy_ok, &v)) return;
    const uint32_t frames = v.header[FMVHD_FRAME_COUNT];
    const size_t cells = (size_t)v.header[FMVHD_SIG_W] * v.header[FMVHD_SIG_H];
    if (v.signature_bytes != frames * cells) abort();
    if (v.signatures < data || v.signatures + v.signature_bytes > data + size) abort();
    // The LBA table is optional; when present it follows the signatures with four bytes per frame.
    // 4ull keeps the product in 64 bits, since 0x40000000 frames would wrap to 0 in 32.
    if (v.lba_table && (v.lba_table < v.signatures + v.signature_bytes || v.lba_table + 4ull * frames > data + size))
        abort();

    // The movie is filled by hand from the accepted view, so matching runs on the input's own
    // header and signatures.
    fmvhd::Movie m;
    memcpy(m.header, v.header, sizeof m.header);
    m.signatures.assign(v.signatures, v.signatures + v.signature_bytes);
    m.dy = 0;
    m.version3 = v.version3;
    // The seed is at most 127, giving widths 1 to 37 and heights 1 to 4; seed 100 gives 27 by 3.
    const int w = 1 + picture_seed % 37, h = 1 + (picture_seed / 37) % 29;
    std::vector<uint32_t> px((size_t)w * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = (uint32_t)(i * 2654435761u);
    const fmvhd::Picture pic{px.data(), w, h, w};
    uint8_t sig[64 * 64];
    for (int32_t dy : {0, -8, 8, 4096}) {
        // When no signature is made for this dy, sig may be unset and must not be compared.
        if (!fmvhd::signature(m, pic, dy, sig)) continue;
        for (uint32_t k = 0; k < frames && k < 4; ++k)
            if (fmvhd::distance(m, sig, k) > 255) abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    // Both checks get the same bytes after the mode byte, whose low bit is legacy_ok and whose
    // upper seven are the picture seed.
    check_list(reinterpret_cast<const char*>(data), size);
    check_index(data, size, mode & 1, (uint8_t)(mode >> 1));
    return 0;
}
