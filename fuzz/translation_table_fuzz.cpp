// A translation table file: any bytes either fail to parse or add elements
// that keep the table's invariants (decoded sources non-empty, VRAM patches
// inside VRAM with as many pixels as their rectangle); nothing crashes.
#include <stdint.h>
#include <stdlib.h>

#include <exception>
#include <string>

#include "config/config_toml.h"
#include "host/xlate/text_xlate_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!KelvaniteV4::utf8_fault(text).empty()) return 0;
    toml::value doc;
    try {
        doc = KelvaniteV4::parse_toml_text(text, "t.toml");
    } catch (const std::exception&) {
        return 0;
    }
    for (const char* lang : {"en", "jp"}) {
        XlateTables t;
        xlate_tables_add(doc, lang, t);
        if (t.table.size() > t.entries_loaded) abort();
        for (const XlateMsgInplace& m : t.msg_inplace)
            if (m.src.empty() || m.text.empty() || m.addr == 0) abort();
        for (const XlateGlyphLabel& l : t.glyph_labels)
            if (l.src.empty() || l.width < l.src.size() || l.addr == 0) abort();
        for (const XlateVramPatch& p : t.vram_patches)
            if (p.x < 0 || p.y < 0 || p.x + p.w > 1024 || p.y + p.h > 512 ||
                p.src.size() != size_t(p.w) * size_t(p.h) || p.dst.size() != p.src.size())
                abort();
        if (xlate_language_passive(lang) && (!t.glyph_labels.empty() || !t.vram_patches.empty() || !t.msg_seps.empty()))
            abort();
    }
    return 0;
}
