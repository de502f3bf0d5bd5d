// config.yaml as outside input, read through the file as a pack opening
// does: any text leaves the index consistent, aliases only name images
// inside the replacements folder, and the notes text stays near 2 KiB.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include <fstream>

#include "fuzz_scratch.h"
#include "textures/duck_texture_pack_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("pack_config_yaml");
    static const bool made = [] {
        const std::filesystem::path rep = scratch.dir / "replacements";
        std::filesystem::create_directories(rep / "sub");
        for (const char* name : {"a.png", "sub/b.webp"})
            std::ofstream(rep / name) << "x";
        return true;
    }();
    (void)made;
    scratch.write("config.yaml", data, size);

    DuckTexturePack pack;
    const std::u8string root = scratch.dir.u8string();
    pack.root.assign(reinterpret_cast<const char*>(root.data()), root.size());
    pack.replacements_dir = scratch.dir / "replacements";
    duck_texture::read_config(pack);

    if (pack.notes.size() > 2047 + 2 + 4096 + 64 || pack.name_index.size() != pack.entries.size())
        abort();
    if ((pack.notes_count == 0) != pack.notes.empty())
        abort();
    if (pack.hash_cache_limit > 4096 || pack.snapshot_budget > (64u << 20) || pack.decode_budget > (64u << 20))
        abort();
    const std::string inside = (pack.replacements_dir / "").string();
    for (const DuckTextureEntry& e : pack.entries) {
        if (e.path.compare(0, inside.size(), inside) != 0 || e.path.find("..") != std::string::npos)
            abort();
        if (!duck_texture::valid_key(e.key) || pack.name_index.at(duck_texture::stem(e.key)) >= pack.entries.size())
            abort();
    }
    return 0;
}
