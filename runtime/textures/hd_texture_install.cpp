// The installation check: every failure after the folder test becomes
// "Not installed - " and its reason; a thrown text counts as a reason.
#include "textures/hd_texture_install.h"

#include <ctype.h>
#include <stdint.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "config/config_toml.h"
#include "textures/duck_texture_name.h"
#include "textures/duck_texture_pack.h"
#include "textures/pack_files.h"
#include "textures/texture_image.h"

namespace fs = std::filesystem;

namespace {

// Counts files and folders alike across the whole scan: the 4097th entry throws, so choosing a
// huge folder such as a drive root ends with a message instead of a long walk.
constexpr int kMaxScanEntries = 4096;
// Compared with the iterator's depth, which is 0 for direct children of the chosen folder, so
// candidates are tested at depths 0 to 3, four levels down.
constexpr int kMaxDepth = 3;
// 64 MiB for one file. check_images tests it against the file size before reading, and passes it
// to the decoder as well.
constexpr uint64_t kMaxImageBytes = 0x4000000;
constexpr uint64_t kMaxTotalBytes = 4294967296ull;
constexpr uint64_t kMaxImages = 65536;

// Carries a reason worded for the player. The extern "C" entry point catches it as std::exception
// and adds the "Not installed - " prefix, so throw sites leave the prefix out.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Text that is too long is cut to fit and still terminated. It goes through "%s" because it can
// hold file names, whose percent signs must not act as format directives.
void put(char* buf, size_t size, const std::string& text)
{
    if (buf && size > 0)
        snprintf(buf, size, "%s", text.c_str());
}

// Appends to ids as it goes, so a bad value in the middle leaves the earlier ones behind; a caller
// that catches the Failure has to clear the list. An empty array is accepted and adds nothing.
void ids_of(const toml::value& doc, std::vector<std::string>& ids)
{
    if (!doc.is_table() || !doc.contains("game_ids"))
        throw Failure("texture-pack.toml: game_ids is missing");
    const toml::value& list = doc.at("game_ids");
    if (!list.is_array())
        throw Failure("texture-pack.toml: game_ids is not an array");
    for (const toml::value& v : list.as_array()) {
        if (!v.is_string())
            throw Failure("texture-pack.toml: game_ids holds a value that is not a string");
        ids.push_back(v.as_string().str);
    }
}

bool is_dir(const fs::path& p)
{
    // The error code overload makes a missing or unreadable path answer false instead of throwing.
    // Links are followed here.
    std::error_code ec;
    return fs::is_directory(fs::status(p, ec));
}

// A folder without replacements/ is refused before its TOML is read. With a texture-pack.toml,
// game_ids alone decides and the folder's name no longer counts; a file with unusable game_ids
// throws, which ends the whole search instead of passing over that folder.
bool is_candidate(const fs::path& folder, const std::string& game)
{
    if (!is_dir(folder / "replacements"))
        return false;
    const fs::path toml_path = folder / "texture-pack.toml";
    std::error_code ec;
    if (fs::is_regular_file(fs::status(toml_path, ec))) {
        std::vector<std::string> ids;
        ids_of(KelvaniteV4::parse_toml_file(toml_path), ids);
        for (const std::string& id : ids)
            if (hd_texture_normalized_game_id(id.c_str()) == game)
                return true;
        return false;
    }
    return hd_texture_normalized_game_id(texture_pack::utf8_of(folder.filename()).c_str()) == game;
}

// The chosen folder wins at once when it matches, so packs nested below it cannot make the choice
// ambiguous. Otherwise the scan runs to its end even after a hit, because a second match must be
// noticed and refused.
fs::path find_pack(const fs::path& chosen, const std::string& game, const char* game_id)
{
    if (is_candidate(chosen, game))
        return chosen;
    std::vector<fs::path> found;
    int examined = 0;
    fs::recursive_directory_iterator it(chosen), end;
    for (; it != end; ++it) {
        if (++examined > kMaxScanEntries)
            throw Failure("Folder scan limit reached; select the pack folder itself.");
        const fs::directory_entry& e = *it;
        if (e.is_symlink() || !e.is_directory())
            continue;
        const std::string name = texture_pack::utf8_of(e.path().filename());
        // Such a folder is neither tested nor entered. Skipping replacements and dumps also keeps
        // their many images from using up the scan limit: each costs one entry, whatever it holds.
        if (it.depth() > kMaxDepth || name == "replacements" || name == "dumps") {
            it.disable_recursion_pending();
            continue;
        }
        if (is_candidate(e.path(), game))
            found.push_back(e.path());
    }
    if (found.empty())
        throw Failure(std::string("Incompatible or unidentified pack: no target for ") + game_id +
                      ". Select a matching game-ID folder or a pack declaring game_ids in texture-pack.toml.");
    // No order of preference exists between matches, so the player has to select one; taking the
    // first would depend on directory order.
    if (found.size() > 1)
        throw Failure("Several compatible packs found; select the desired pack folder.");
    return found[0];
}

// Owns the trial pack so that it is released on each way out of the check, early returns and
// throws included. A copy would release the same pack twice.
struct PackHolder {
    DuckTexturePack* pack = nullptr;
    ~PackHolder() { duck_texture_pack_destroy(pack); }
};

bool is_image_name(const fs::path& p)
{
    // The extension is lowered first, so "A.PNG" counts as an image. Files with other extensions
    // are ignored by check_images, not refused.
    const std::string ext = KelvaniteV4::lower_ascii(texture_pack::utf8_of(p.extension()));
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp";
}

// The number of images checked below replacements/.
uint64_t check_images(const fs::path& replacements)
{
    // total is the running sum of file sizes on disk, not of decoded pixels.
    uint64_t images = 0, total = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(replacements)) {
        // Tested before the name filter, so a link of any kind below replacements/ fails the
        // install, even one that is not named like an image.
        if (e.is_symlink())
            throw Failure("Linked replacement files are not supported.");
        if (!e.is_regular_file() || !is_image_name(e.path()))
            continue;
        const std::string name = texture_pack::utf8_of(e.path().filename());
        DuckTextureKey key;
        if (!duck_texture_parse_name(name.c_str(), &key))
            throw Failure("Invalid replacement filename: " + name);
        // The size is checked before the file is read into memory. Empty files fail here too, and
        // images is only incremented once the size tests have passed.
        const uint64_t size = e.file_size();
        total += size;
        if (size < 1 || size > kMaxImageBytes || total > kMaxTotalBytes || ++images > kMaxImages)
            throw Failure("Replacement image exceeds installer limits.");
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            throw Failure("Invalid image " + name + ": ");
        // A read that ends early, or a file that changed since its size was taken, shows up as a
        // different byte count.
        if (bytes.size() != size)
            throw Failure("Invalid image " + name + ": ");
        DecodedTextureImage image;
        std::string error;
        if (!texture_image_decode(bytes.data(), bytes.size(), kMaxImageBytes, image, error))
            throw Failure("Invalid image " + name + ": " + error);
        // The image must be a whole multiple of the size in its name, with the same factor both
        // ways. For a 64x32 key, 256x128 passes (4 and 4), 256x64 fails (4 and 2) and 100x50 fails
        // on the remainder. The zero tests come first because they guard the divisions.
        const bool scaled = key.width && key.height && image.width % key.width == 0 &&
                            image.height % key.height == 0 &&
                            image.width / key.width == image.height / key.height;
        if (!scaled)
            throw Failure("Replacement image has an incompatible scale: " + name);
    }
    return images;
}

} // namespace

// Both sides of a comparison must pass through here: "ab_12.3" and "AB-123" both become "AB123".
// Null gives an empty string.
std::string hd_texture_normalized_game_id(const char* id)
{
    std::string out;
    // The casts to unsigned char matter: isalnum and toupper have undefined behaviour for negative
    // values, which bytes of a UTF-8 name can be where char is signed.
    for (const char* p = id ? id : ""; *p; p++)
        if (isalnum(static_cast<unsigned char>(*p)))
            out.push_back(static_cast<char>(toupper(static_cast<unsigned char>(*p))));
    return out;
}

// Turns the exceptions of the parser and ids_of into a false return with a message. On success the
// ids are appended to what the caller passed in; on failure the list is emptied, including entries
// it held before.
bool hd_texture_pack_toml_game_ids(const std::string& text, const std::string& path_for_messages,
                                   std::vector<std::string>& ids, std::string& error)
{
    try {
        // Encoding is tested before parsing, so a bad byte sequence is reported as such, with the
        // path in front.
        const std::string fault = KelvaniteV4::utf8_fault(text);
        if (!fault.empty())
            throw Failure("TOML syntax error in " + path_for_messages + ": " + fault);
        ids_of(KelvaniteV4::parse_toml_text(text, path_for_messages), ids);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        ids.clear();
        return false;
    }
}

extern "C" int gpu_hd_textures_validate_install(const char* folder, const char* game_id, char* out_folder,
                                                size_t out_folder_size, char* status, size_t status_size)
{
    // Emptied before any test, so each failing return leaves an empty string and not a stale path.
    if (out_folder && out_folder_size > 0)
        out_folder[0] = '\0';
    if (!folder || !*folder) {
        put(status, status_size, "No texture pack installed");
        return 0;
    }
    const char* gid = game_id ? game_id : "";
    try {
        fs::path chosen = texture_pack::path_of(folder);
        if (!is_dir(chosen)) {
            put(status, status_size, "No texture pack installed - selected folder is missing.");
            return 0;
        }
        // "a/b/" names b: drop the empty last component first.
        if (!chosen.has_filename())
            chosen = chosen.parent_path();
        // Selecting the replacements folder itself means the pack that holds it:
        // "a/b/replacements/" loses its trailing separator above, then becomes "a/b".
        if (chosen.filename() == "replacements")
            chosen = chosen.parent_path();
        const fs::path pack = find_pack(chosen, hd_texture_normalized_game_id(gid), gid);
        const std::string pack_utf8 = texture_pack::utf8_of(pack);
        PackHolder trial;
        char message[1024] = {};
        if (!duck_texture_pack_create(pack_utf8.c_str(), &trial.pack, message, sizeof message))
            throw Failure(message);
        DuckTexturePackInfo info;
        duck_texture_pack_get_info(trial.pack, &info);
        const std::string notes = info.notes ? info.notes : "";
        // Stricter than opening the pack: any note or ambiguous name refuses the install, although
        // creation succeeded.
        if (info.ambiguous != 0 || !notes.empty())
            throw Failure(notes.empty() ? "Ambiguous replacement names." : notes);
        const uint64_t images = check_images(pack / "replacements");
        if (images == 0) {
            put(status, status_size, "No texture pack installed");
            return 0;
        }
        // Compares the image files found on disk with the replacements the opened pack reports. A
        // difference means some file did not become a replacement of its own.
        if (images != info.replacements)
            throw Failure("Incomplete or aliased pack: replacement/image counts differ.");
        const std::string absolute = texture_pack::utf8_of(fs::absolute(pack));
        // The extra 1 is the terminator. Testing before writing means the caller gets the whole
        // path or none, never a shortened one that names another folder.
        if (!out_folder || absolute.size() + 1 > out_folder_size)
            throw Failure("Selected path is too long.");
        snprintf(out_folder, out_folder_size, "%s", absolute.c_str());
        put(status, status_size,
            "Installed - " + std::to_string(images) + " validated images; target " + gid +
                ". Asset coverage depends on the pack.");
        return 1;
    } catch (const std::exception& e) {
        put(status, status_size, std::string("Not installed - ") + e.what());
        return 0;
    }
}
