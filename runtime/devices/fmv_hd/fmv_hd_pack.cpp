// Loading the HD movie packs: the pack root (PSX_FMV_HD_DIR, "0" for off,
// else "fmv_hd" beside the executable), its movie list and each movie's
// index. Bad or missing files leave a movie out, or the feature off,
// without a word: the console's own pictures are shown then.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "devices/fmv_hd/fmv_hd_internal.h"
#include "platform/psx_paths.h"

namespace fmvhd {

namespace {

// PSX_FMV_HD_DIR: the pack root; unset or empty means beside the
// executable, "0" switches the feature off. False when off.
bool env_pack_root(std::string* root)
{
    const char* v = psx_switch_text(PSX_SW_FMV_HD_DIR);
    if (v && *v) {
        if (strcmp(v, "0") == 0) return false;
        *root = v;
        return true;
    }
    const std::string& dir = psx_exe_dir();
    if (dir.empty()) return false;
    *root = dir + "/fmv_hd";
    return true;
}

// PSX_FMV_HD_LEGACY: "1" admits "FMVHD002" indexes.
bool env_legacy_indexes()
{
    const char* v = psx_switch_text(PSX_SW_FMV_HD_LEGACY);
    return v && strcmp(v, "1") == 0;
}

void load_movie(const std::string& root, const std::string& name, bool legacy_ok)
{
    const std::string folder = root + "/" + name;
    const std::string index_path = folder + "/index.bin";
    if (folder.size() >= kMaxFolderPath || index_path.size() >= kMaxFilePath) return;
    std::vector<uint8_t> data;
    FmvHdIndexView view;
    if (read_pack_file(index_path, &data) != 1 || !fmv_hd_parse_index(data.data(), data.size(), legacy_ok, &view)) return;
    const uint64_t lba_bytes = view.lba_table ? 4ull * view.header[FMVHD_FRAME_COUNT] : 0;
    if (s_index_bytes + view.signature_bytes + lba_bytes > kIndexBudget) return;
    Movie& m = s_movies[s_nmovies];
    m.path = folder;
    memcpy(m.header, view.header, sizeof m.header);
    m.signatures.assign(view.signatures, view.signatures + view.signature_bytes);
    m.lba.clear();
    if (view.lba_table) {
        m.lba.resize(view.header[FMVHD_FRAME_COUNT]);
        for (size_t k = 0; k < m.lba.size(); ++k) {
            const uint8_t* p = view.lba_table + 4 * k;
            m.lba[k] = (int32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24);
        }
    }
    m.dy = 0;
    m.version3 = view.version3 != 0;
    s_index_bytes += view.signature_bytes + lba_bytes;
    ++s_nmovies;
}

} // namespace

int read_pack_file(const std::string& path, std::vector<uint8_t>* data)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return -1;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? ftell(f) : -1;
    ok = ok && size >= 1 && (size_t)size <= FMVHD_MAX_FILE && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        try {
            data->resize((size_t)size);
            ok = fread(data->data(), 1, data->size(), f) == data->size();
        } catch (...) {
            ok = false;
        }
    }
    fclose(f);
    return ok ? 1 : 0;
}

void load_packs(void)
{
    if (s_init) return;
    s_init = true;
    std::string root;
    if (!env_pack_root(&root) || root.size() >= kMaxFolderPath) return;
    std::vector<uint8_t> list;
    if (read_pack_file(root + "/liste.txt", &list) != 1) return;
    const bool legacy_ok = env_legacy_indexes();
    const char* text = reinterpret_cast<const char*>(list.data());
    size_t pos = 0;
    const char* name;
    size_t len;
    try {
        while (s_nmovies < kMaxMovies && fmv_hd_list_next(text, list.size(), &pos, &name, &len))
            load_movie(root, std::string(name, len), legacy_ok);
    } catch (...) {
        // out of memory part-way: keep the movies that loaded whole
    }
    if (s_nmovies == 0) return;
    for (Slot& s : s_ring) s = Slot{};
    if (!start_decoders()) {
        for (Movie& m : s_movies) m = Movie{};
        s_nmovies = 0;
        s_index_bytes = 0;
        return;
    }
    s_enabled = true;
}

} // namespace fmvhd
