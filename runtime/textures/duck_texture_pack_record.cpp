// The replacement index and notes of a pack; see duck_texture_pack_record.h.
#include "textures/duck_texture_pack_record.h"

#include <stdexcept>

namespace duck_texture {

// The length is tested before appending, so no text is ever cut: a note that arrives at 2047 bytes
// still goes in whole, one at 2048 is only counted.
void note(DuckTexturePack& pack, std::string_view text)
{
    ++pack.notes_count;
    if (pack.notes.size() > 2047)
        return;
    if (!pack.notes.empty())
        pack.notes += "; ";
    pack.notes += text;
}

void add_entry(DuckTexturePack& pack, const DuckTextureKey& key, const std::filesystem::path& path)
{
    std::string name = stem(key);
    const auto found = pack.name_index.find(name);
    // Looked up before the limit check, so a duplicate never throws on a full index. The count is
    // of names, not files: three files of one name raise it by 1.
    if (found != pack.name_index.end()) {
        DuckTextureEntry& first = pack.entries[found->second];
        if (!first.ambiguous) {
            first.ambiguous = true;
            ++pack.ambiguous_count;
        }
        return;
    }
    if (pack.entries.size() >= kMaxEntries)
        throw std::length_error("texture replacement entry limit (262144) exceeded");
    // The indexes store this position rather than a pointer, because the entries may move as the
    // vector grows.
    const uint32_t index = (uint32_t)pack.entries.size();
    const std::u8string text = path.u8string();
    pack.entries.push_back({key, std::string(reinterpret_cast<const char*>(text.data()), text.size()), false});
    pack.name_index.emplace(std::move(name), index);
    if (key.kind == DUCK_KIND_TEXPAGE) {
        // One 16-bit lane per number, so two geometries get different keys as long as each number
        // fits in 16 bits.
        const uint64_t geometry = (uint64_t)key.x << 48 | (uint64_t)key.y << 32 | (uint64_t)key.width << 16 | key.height;
        auto [it, fresh] = pack.page_index[key.format].try_emplace(geometry);
        if (fresh) {
            it->second.x = key.x;
            it->second.y = key.y;
            it->second.width = key.width;
            it->second.height = key.height;
        }
        it->second.by_hash[key.texture_hash].push_back(index);
    } else {
        pack.upload_index[key.format][key.texture_hash].push_back(index);
    }
}

// The pointer holds only until the next add_entry, which may move the entries.
const DuckTextureEntry* find_entry(const DuckTexturePack& pack, const std::string& stem)
{
    const auto it = pack.name_index.find(stem);
    return it == pack.name_index.end() ? nullptr : &pack.entries[it->second];
}

} // namespace duck_texture
