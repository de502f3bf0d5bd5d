// Toolchain installation, repair and readiness.
#include "codegen/codegen_toolchain_install.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "codegen/codegen_host.h"
#include "codegen/codegen_job_support.h"
#include "codegen/codegen_sidecar.h"
#include "codegen/codegen_toolchain.h"
#include "codegen/codegen_toolchain_release.h"
#include "config/host_paths.h"
#include "mods/mod_installer.h"
#include "platform/psx_dirs.h"
#include "platform/psx_files.h"
#include "platform/psx_links.h"
#include "platform/psx_process.h"

namespace fs = std::filesystem;
using KelvaniteV4::path_from_utf8;
using KelvaniteV4::path_utf8;

namespace {

#ifdef _WIN32
// Relative to a pack root. It serves both the file test on an extracted archive and the messages,
// and its last part, taken with name_of, is joined to a bin folder to get the cmake path.
const char kCmake[] = "bin/cmake.exe";
#else
const char kCmake[] = "bin/cmake";
#endif
// Written into every pack root this host installs: only such packs are
// renamed or removed, never a folder the player pointed us at.
const char kOursMarker[] = ".kelvanite-installed";
const char kStampRel[] = "toolchain/.kelvanite-bin";
// Set by codegen_heal_toolchain_caches once at least one "latest" entry was really removed.
const char kHealNote[] = "Removed a broken portable toolchain cache (compiler/linker failed a smoke test). Download the "
                         "latest pack to continue.";
// Set by codegen_discard_unhealthy_toolchain, and there just when no note is present, so a heal
// note from the same run is kept.
const char kDiscardNote[] = "Portable toolchain is installed but cannot compile/link (path or library error). "
                            "Redownload the latest pack.";
// Added to the failure sentences because codegen_pack_ready gives 0 both for a pack that fails its
// probe and for one that is too old, and the caller can't tell which.
const char kBelowMin[] = " (or is below version 1.0.14)";

bool is_file(const std::string& p)
{
    return !p.empty() && psx_path_is_file(p.c_str()) == 1;
}
bool is_dir(const std::string& p)
{
    return !p.empty() && psx_path_is_dir(p.c_str()) == 1;
}
// Looks at the entry itself, not at what a link leads to, so a link whose target is gone still
// counts as present. With is_dir such a link would seem absent and would stay in the way of a new
// one.
bool present(const std::string& p)
{
    std::error_code ec;
    return !p.empty() && fs::exists(fs::symlink_status(path_from_utf8(p), ec));
}
// For a bin folder this is the pack root: ".../1.0.14/bin" gives ".../1.0.14".
std::string parent_of(const std::string& p)
{
    return path_utf8(path_from_utf8(p).parent_path());
}
std::string name_of(const std::string& p)
{
    return path_utf8(path_from_utf8(p).filename());
}
std::string pack_root_under(const std::string& folder)
{
    const std::string bin = codegen_pack_bin_under(folder);
    return bin.empty() ? std::string() : parent_of(bin);
}

// A folder that holds nothing but a stamp: what writing the stamp leaves
// when "toolchain" was no link yet.
bool only_stamp(const std::string& dir)
{
    std::error_code ec;
    // An empty folder also gives true, since the loop then finds nothing to object to.
    for (fs::directory_iterator it(path_from_utf8(dir), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != ".kelvanite-bin")
            return false;
    return true;
}

// Removes a link (never what it points at), or a folder that is ours or
// holds only a stamp. 1 when nothing is left at path.
int remove_entry(const std::string& p)
{
    std::error_code ec;
    if (!present(p))
        return 1;
    // The type is read without following links. A plain file at this path is neither link nor
    // folder: it is left alone and the result is 0.
    if (psx_path_is_link(p.c_str()) || !fs::is_directory(fs::symlink_status(path_from_utf8(p), ec))) {
        if (psx_path_is_link(p.c_str()))
            fs::remove(path_from_utf8(p), ec);
        return present(p) ? 0 : 1;
    }
    // The guard before the recursive delete: a real folder with other content and no marker stays,
    // and callers must treat the 0 as "path still taken".
    if (!codegen_pack_is_ours(p) && !only_stamp(p))
        return 0;
    fs::remove_all(path_from_utf8(p), ec);
    // The answer comes from looking again, not from ec, so a partly failed delete gives 0.
    return present(p) ? 0 : 1;
}

// Links inside the tree are recreated as links, not followed, and files already in the destination
// are overwritten. A false result can leave a partial copy behind.
bool copy_tree(const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::create_directories(path_from_utf8(to), ec);
    fs::copy(path_from_utf8(from), path_from_utf8(to),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool read_all(const std::string& path, std::vector<uint8_t>& out)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(path_from_utf8(path), ec);
    std::ifstream f(path_from_utf8(path), std::ios::binary);
    // Must come before the resize: on failure file_size gives the largest uintmax_t, which would
    // otherwise be used as the buffer size.
    if (ec || !f)
        return false;
    out.resize(size_t(size));
    f.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
    // A short read, for example from a file that shrank after its size was taken, counts as a
    // failure.
    return size_t(f.gcount()) == out.size();
}

// Forgets the chosen pack so that the next codegen_resolve_toolchain_bin searches without it. PATH
// and the other environment variables stay as they are.
void clear_active()
{
    CodegenHostState& st = codegen_host_state();
    st.toolchain_bin.clear();
    st.cli_toolchain_bin.clear();
    st.cmake.clear();
}

// True for ".../latest" and for ".../latest/bin", so the caller may pass a pack root or its bin
// folder.
bool latest_leaf(const std::string& p)
{
    const fs::path path = path_from_utf8(p);
    if (path.filename() == "latest")
        return true;
    return path.filename() == "bin" && path.parent_path().filename() == "latest";
}

// Ready with a pack (the version checked) or the system's toolchain.
int any_ready()
{
    return codegen_toolchain_ready();
}

// Ready with the pack just installed.
int pack_ready_now()
{
    // Drops the remembered folder before resolving. Unlike any_ready there is no fallback to the
    // system's tools: a working system cmake must not make a bad pack look like a successful
    // installation. When nothing is found, the empty bin gives 0.
    codegen_host_state().toolchain_bin.clear();
    return codegen_pack_ready(codegen_resolve_toolchain_bin());
}

int install_then_check(const std::string& zip, CodegenProgressFn progress, void* context, std::string* error)
{
    codegen_report(progress, context, 0.05f, "Installing toolchain from zip\xE2\x80\xA6");
    if (!codegen_install_toolchain_zip(zip, progress, context, error))
        return 0;
    // The installer has already probed the pack, but codegen_activate_pack_root doesn't compare
    // versions. This check adds the minimum, so a healthy pack older than 1.0.14 ends in the
    // message below.
    if (pack_ready_now())
        return 1;
    return codegen_fail(error, std::string("Toolchain zip installed but cmake will not run") + kBelowMin +
                           ". Set KELVANITE_TOOLCHAIN_DIR to a pack whose " + kCmake + " passes --version.");
}

} // namespace

std::string codegen_toolchain_install_base()
{
    const std::vector<std::string> bases = codegen_toolchain_cache_bases();
    for (const std::string& b : bases)
        if (b.find("vorlen") != std::string::npos)
            return b;
    return bases.empty() ? std::string() : bases[0];
}

std::string codegen_toolchain_tag(const std::string& pack_root)
{
    std::string tag = codegen_pack_version(pack_root);
    // Keeps the version usable as one folder name: "1.0.14 beta/2" becomes "1.0.14_beta_2". The
    // cast is needed because isalnum is undefined for negative char values, which UTF-8 bytes can
    // be.
    for (char& c : tag)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'))
            c = '_';
    // "." and ".." would name the cache itself or its parent
    if (tag.empty() || tag == "latest" || tag == "." || tag == "..")
        return "offline";
    return tag;
}

int codegen_pack_is_ours(const std::string& pack_root)
{
    return is_file(codegen_join(pack_root, kOursMarker)) ? 1 : 0;
}

int codegen_link_dir(const std::string& link, const std::string& target)
{
    // Tested first, so a missing target never costs the caller the link that is there now.
    if (!is_dir(target))
        return 0;
    // An entry that already leads to a pack is kept even if that pack is not target. A caller that
    // wants to move the link must remove it first, as codegen_install_toolchain_zip does for
    // "latest" and for the project link.
    if (present(link)) {
        if (!codegen_pack_bin_under(link).empty())
            return 1;
        if (!remove_entry(link))
            return 0;
    }
    std::error_code ec;
    fs::create_directories(path_from_utf8(link).parent_path(), ec);
    // A link that was created but doesn't lead to a folder counts as a failure, which lets callers
    // fall back to copying.
    return psx_dir_link_create(link.c_str(), target.c_str()) && is_dir(link) ? 1 : 0;
}

// Does nothing without a project root. Creates "toolchain" as a real folder when it is absent;
// when it is a link, the stamp lands inside the pack the link leads to.
void codegen_write_toolchain_stamp(const std::string& bin)
{
    const CodegenHostState& st = codegen_host_state();
    if (st.project_root.empty())
        return;
    std::error_code ec;
    fs::create_directories(path_from_utf8(codegen_join(st.project_root, "toolchain")), ec);
    codegen_write_line_file(codegen_join(st.project_root, kStampRel), bin);
}

void codegen_clear_toolchain_stamp()
{
    const CodegenHostState& st = codegen_host_state();
    std::error_code ec;
    if (!st.project_root.empty())
        fs::remove(path_from_utf8(codegen_join(st.project_root, kStampRel)), ec);
}

// Without a pack under folder it returns before changing anything. After that the generator's bin
// folder, both environment variables and the stamp are set before the health check, and they keep
// the new values when that check fails. The installer's second attempt, with "latest", simply
// overwrites them.
int codegen_activate_pack_root(const std::string& folder)
{
    CodegenHostState& st = codegen_host_state();
    const std::string bin = codegen_pack_bin_under(folder);
    if (bin.empty())
        return 0;
    const std::string root = parent_of(bin);
    st.cli_toolchain_bin = bin;
    psx_env_set("VORLEN_TOOLCHAIN_DIR", root.c_str());
    psx_env_set("KELVANITE_TOOLCHAIN_DIR", root.c_str());
    codegen_write_toolchain_stamp(bin);
    // Resolving again makes the check run on the folder later steps will find through the search
    // order, rather than on the one passed in.
    st.toolchain_bin.clear();
    const std::string active = codegen_resolve_toolchain_bin();
    if (active.empty() || !codegen_pack_bin_is_healthy(active) || !codegen_activate_toolchain(active))
        return 0;
    // name_of(kCmake) is "cmake.exe" or "cmake", since active already is the bin folder.
    st.cmake = codegen_join(active, name_of(kCmake));
    return 1;
}

int codegen_install_toolchain_zip(const std::string& zip, CodegenProgressFn progress, void* context,
                                  std::string* error)
{
    const CodegenHostState& st = codegen_host_state();
    const std::string base = codegen_toolchain_install_base();
    if (base.empty())
        return codegen_fail(error, "Cannot resolve shared toolchain directory.");
    std::error_code ec;
    fs::create_directories(path_from_utf8(base), ec);
    // Staging sits inside the install base so that the later rename is normally a move on one
    // volume. The leading dot matters too: codegen_pack_bin_under skips such folders, so a
    // half-extracted pack is never picked up as a toolchain.
    const std::string staging = codegen_join(base, ".staging-host");
    if (staging.size() > 1399)
        return codegen_fail(error, "Staging path too long.");
    codegen_report(progress, context, 0.45f, "Extracting portable cmake/clang\xE2\x80\xA6");
    if (!is_file(zip))
        return codegen_fail(error, "Toolchain zip not found: " + zip);
    // an interrupted installation left its staging folder: it is ours by name
    fs::remove_all(path_from_utf8(staging), ec);
    fs::create_directories(path_from_utf8(staging), ec);
    if (ec || !is_dir(staging))
        return codegen_fail(error, "Bad extract destination.");
    // a refused archive leaves no half-extracted pack behind
    auto refuse = [&](const std::string& text) {
        fs::remove_all(path_from_utf8(staging), ec);
        return codegen_fail(error, text);
    };
    std::vector<uint8_t> bytes;
    std::vector<KelvaniteV4::ZipEntry> entries;
    std::string why;
    KelvaniteV4::ZipLimits limits;
    // 8 * 2^30 = 8589934592. The ull suffix is required, as the result doesn't fit in 32 bits.
    limits.expanded = 8ull << 30;
    limits.entries = 65535;
    // The order is read, list, extract, and the first failure stops the chain. When reading the
    // file fails, why is still empty and the message says "unreadable".
    if (!read_all(zip, bytes) || !KelvaniteV4::read_zip_listing(bytes, entries, limits, "empty archive", &why) ||
        !KelvaniteV4::extract_zip_entries(bytes, entries, path_from_utf8(staging), &why))
        return refuse("Failed to extract toolchain zip (" + (why.empty() ? std::string("unreadable") : why) + ").");
    // The whole archive was held in memory. clear alone keeps the capacity, so shrink_to_fit asks
    // for it to be given back before the slow file work.
    bytes.clear();
    bytes.shrink_to_fit();

    // the pack is the staging folder itself or one folder below it
    std::string pack;
    if (is_file(codegen_join(staging, kCmake)))
        pack = staging;
    else if ((pack = pack_root_under(staging)).empty()) {
        // Reached when neither staging nor a folder directly in it is a pack. The loop looks one
        // level deeper just to choose the message: an archive with "a/b/bin" gets the first text,
        // one without any such pack the second. Both are refused.
        for (fs::directory_iterator it(path_from_utf8(staging), ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && path_utf8(it->path().filename())[0] != '.' &&
                !codegen_pack_bin_under(path_utf8(it->path())).empty())
                return refuse("Extracted toolchain but cmake was not found.");
        return refuse(std::string("Toolchain zip missing ") + kCmake + ".");
    }

    // The version has to be read while the pack is still in staging. A pack with version 1.0.14
    // goes to "1.0.14" under the base.
    const std::string dest = codegen_join(base, codegen_toolchain_tag(pack));
    if (dest.size() > 1399)
        return refuse("Install path too long.");
    codegen_report(progress, context, 0.70f, "Installing into shared toolchain cache\xE2\x80\xA6");
    // Installing the same version again replaces the earlier folder if it carries the marker; a
    // folder without it stops the installation.
    if (!remove_entry(dest))
        return refuse("A folder this program did not install is in the way: " + dest);
    // Marked before the move, so the pack carries its marker from the moment it appears under its
    // final name. Without it remove_entry would refuse to replace or clean up this pack later.
    if (!psx::create_file_exclusive(path_from_utf8(codegen_join(pack, kOursMarker)), "", 0))
        return refuse("Cannot mark the installed toolchain: " + pack);
    fs::rename(path_from_utf8(pack), path_from_utf8(dest), ec);
    // A rename can fail, for instance across volumes or while a file is in use, so the pack is
    // then copied into a cleared destination.
    if (ec) {
        fs::remove_all(path_from_utf8(dest), ec);
        if (!copy_tree(pack, dest))
            return codegen_fail(error, "Cannot move the toolchain into " + dest);
    }
    // If the pack was a sub-folder, the emptied staging shell is still here; if it was staging
    // itself and was renamed, there is nothing to delete.
    fs::remove_all(path_from_utf8(staging), ec);
    const std::string q = pack_root_under(dest);
    if (q.empty())
        return codegen_fail(error, "Installed toolchain missing bin/cmake.");

    const std::string latest = codegen_join(base, "latest");
    // Needed because codegen_link_dir keeps a link that already holds a pack, and "latest" would
    // go on leading to the previous version.
    remove_entry(latest);
    // Where links can't be made, "latest" becomes a full copy. The marker is copied along with the
    // pack, so remove_entry can replace that copy next time.
    if (!codegen_link_dir(latest, q))
        copy_tree(q, latest);

    codegen_report(progress, context, 0.85f, "Activating toolchain\xE2\x80\xA6");
    if (!st.project_root.empty()) {
        const std::string proj = codegen_join(st.project_root, "toolchain");
        // a link of ours follows the new pack (the old one is removed below)
        if (psx_path_is_link(proj.c_str()))
            remove_entry(proj);
        // Linking comes before the stamp, because writing the stamp first would create "toolchain"
        // as a real folder. A pack that is already in the project's own folder is kept.
        if (codegen_pack_bin_under(proj).empty())
            codegen_link_dir(proj, q);
        codegen_write_toolchain_stamp(codegen_join(q, "bin"));
    }
    // This must succeed before the cleanup below, so that older versions remain on disk when the
    // new pack doesn't run.
    if (!codegen_activate_pack_root(q) && !codegen_activate_pack_root(latest))
        return codegen_fail(error, std::string("Extracted toolchain but cmake is missing or will not run (") + kCmake +
                               " --version failed).");

    codegen_report(progress, context, 0.92f, "Removing older toolchain installs\xE2\x80\xA6");
    const fs::path qp = path_from_utf8(q);
    for (fs::directory_iterator it(path_from_utf8(base), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = path_utf8(it->path().filename());
        std::string lower = name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // Dot names and "latest" in any letter case are skipped. Folders ending in ".broken" are
        // not, so packs set aside earlier are cleared here if they are marked.
        if (name.empty() || name[0] == '.' || lower == "latest")
            continue;
        const fs::path p = it->path();
        // Both directions are compared so that neither the new pack nor a folder around it is
        // deleted. With q at "1.0.14", p "1.0.9" gives "../1.0.14" and "../1.0.9" and is removed;
        // p "1.0.14" gives "." twice and stays.
        const std::string rel_q = path_utf8(qp.lexically_relative(p)), rel_p = path_utf8(p.lexically_relative(qp));
        const bool holds_q = !rel_q.empty() && rel_q.compare(0, 2, "..") != 0;
        const bool in_q = !rel_p.empty() && rel_p.compare(0, 2, "..") != 0;
        if (!holds_q && !in_q)
            remove_entry(path_utf8(p));
    }
    return 1;
}

int codegen_heal_toolchain_caches()
{
    int removed = 0;
    for (const std::string& base : codegen_toolchain_cache_bases()) {
        const std::string latest = codegen_join(base, "latest");
        // A dangling "latest" link passes this test, has no bin folder and is therefore removed
        // below.
        if (!present(latest))
            continue;
        const std::string bin = codegen_pack_bin_under(latest);
        if (!bin.empty() && codegen_pack_bin_is_healthy(bin))
            continue;
        // Counts what is really gone. For a link just the link goes; the version folder it led to
        // remains.
        if (remove_entry(latest))
            removed++;
    }
    // The stamp and the active paths may name a removed folder, so they are dropped together. With
    // nothing removed, state and note stay untouched.
    if (removed) {
        codegen_clear_toolchain_stamp();
        clear_active();
        codegen_host_state().repair_note = kHealNote;
    }
    return removed;
}

// Works on toolchain_bin, which the caller must set first. A pack that is healthy but too old is
// left in place. An unhealthy one that is neither linked, named "latest" nor marked keeps its
// files, but is no longer the active one.
void codegen_discard_unhealthy_toolchain()
{
    CodegenHostState& st = codegen_host_state();
    if (st.toolchain_bin.empty() || codegen_pack_bin_is_healthy(st.toolchain_bin))
        return;
    const std::string root = parent_of(st.toolchain_bin);
    std::error_code ec;
    if (psx_path_is_link(root.c_str()) || latest_leaf(root) || latest_leaf(st.toolchain_bin)) {
        remove_entry(root);
    } else if (codegen_pack_is_ours(root)) {
        // The pack search ignores names ending in ".broken", so the renamed pack can't be chosen
        // again. An older ".broken" folder goes first, because a rename doesn't replace a folder
        // with content.
        const std::string broken = root + ".broken";
        remove_entry(broken);
        fs::rename(path_from_utf8(root), path_from_utf8(broken), ec);
        if (ec)
            remove_entry(root);
    }
    codegen_clear_toolchain_stamp();
    clear_active();
    if (st.repair_note.empty())
        st.repair_note = kDiscardNote;
}

void codegen_migrate_legacy_toolchain()
{
    const std::string base = codegen_toolchain_install_base();
    if (base.empty())
        return;
    const std::string target = codegen_join(base, "latest");
    if (!codegen_pack_bin_under(target).empty())
        return;
    for (const std::string& old : codegen_toolchain_cache_bases()) {
        const std::string legacy = codegen_join(old, "latest");
        if (old == base || old.find("kelvanite/toolchains") == std::string::npos ||
            codegen_pack_bin_under(legacy).empty())
            continue;
        // If linking fails, whatever is left at target is cleared before the copy. The earlier
        // pack itself is not moved, so after a successful link "latest" depends on that folder
        // staying where it is.
        if (!codegen_link_dir(target, legacy) && remove_entry(target))
            copy_tree(legacy, target);
        // The first earlier cache that holds a pack ends the search, whether or not linking or
        // copying worked.
        return;
    }
}

int codegen_toolchain_is_ready()
{
    CodegenHostState& st = codegen_host_state();
    if (st.project_root.empty())
        return 0;
    // Cleared at the start so that the note describes this run. Migration comes before healing, so
    // a broken pack just linked in from the earlier cache is caught as well.
    st.repair_note.clear();
    codegen_migrate_legacy_toolchain();
    codegen_heal_toolchain_caches();
    // Setting one bad pack aside can uncover the next in the search order, hence the loop. The
    // limit is needed because the discard may change nothing, as with a folder this host didn't
    // install, and the same bin would then come back forever.
    for (int tries = 0; tries < 3; tries++) {
        st.toolchain_bin.clear();
        const std::string bin = codegen_resolve_toolchain_bin();
        if (bin.empty())
            break;
        if (codegen_pack_ready(bin))
            return 1;
        // Hands the failed pack to the discard step, which reads it from the state instead of
        // taking a parameter.
        st.toolchain_bin = bin;
        codegen_discard_unhealthy_toolchain();
    }
    return any_ready();
}

int codegen_ensure_toolchain(int mode, const char* zip, CodegenProgressFn progress, void* context,
                             std::string* error)
{
    CodegenHostState& st = codegen_host_state();
    if (st.project_root.empty())
        return codegen_fail(error, "Project root is not available.");
    const std::string archive = zip ? zip : "";
    codegen_migrate_legacy_toolchain();
    if (mode != 2) {
        // A usable toolchain ends modes 0 and 1 here, before any cache is touched and even when a
        // ZIP was given.
        if (any_ready())
            return 1;
        codegen_report(progress, context, 0.03f, "Repairing broken toolchain cache if needed\xE2\x80\xA6");
        codegen_heal_toolchain_caches();
        codegen_clear_toolchain_stamp();
        clear_active();
        // Asked again because the stamp or a broken "latest" may have hidden a usable pack or the
        // system's tools.
        if (any_ready())
            return 1;
        // The ZIP comes before both the mode 0 refusal and the mode 1 download.
        if (!archive.empty())
            return install_then_check(archive, progress, context, error);
        if (mode == 0)
            return codegen_fail(error, "No portable toolchain found. Enable automatic download, pick a cmake-clang-v1 zip, "
                               "or set KELVANITE_TOOLCHAIN_DIR.");
        codegen_report(progress, context, 0.05f, "Downloading latest portable cmake/clang\xE2\x80\xA6");
    } else {
        // Mode 2 has no readiness check, since a working toolchain is the normal starting point of
        // an update. The old choice is cleared so that it doesn't win the next search.
        codegen_report(progress, context, 0.03f, "Preparing toolchain update\xE2\x80\xA6");
        codegen_heal_toolchain_caches();
        codegen_clear_toolchain_stamp();
        clear_active();
        if (!archive.empty())
            return install_then_check(archive, progress, context, error);
        codegen_report(progress, context, 0.05f, "Downloading toolchain update\xE2\x80\xA6");
    }
    if (!codegen_download_and_install_toolchain(progress, context, error))
        return 0;
    if (pack_ready_now())
        return 1;
    return codegen_fail(error, std::string("Downloaded toolchain is present but cmake will not run") + kBelowMin + ". Check " +
                           codegen_join(codegen_toolchain_install_base(), "latest/") + kCmake +
                           " --version, or set KELVANITE_TOOLCHAIN_DIR.");
}

// The pointer refers to the text in the host state and is good until that note changes;
// codegen_toolchain_is_ready clears it, for example.
const char* codegen_toolchain_repair_note()
{
    const std::string& note = codegen_host_state().repair_note;
    return note.empty() ? nullptr : note.c_str();
}

// Has a side effect: the pack found is put into the environment, without a health check. An empty
// result means either no pack or a pack without version text.
std::string codegen_local_toolchain_version()
{
    CodegenHostState& st = codegen_host_state();
    st.toolchain_bin.clear();
    const std::string bin = codegen_resolve_toolchain_bin();
    if (bin.empty())
        return {};
    codegen_activate_toolchain(bin);
    return codegen_pack_version(parent_of(bin));
}
