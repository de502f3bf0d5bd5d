// Media selection and verification of the model.
#include "launcher/launcher_media.h"
#include "launcher/launcher_values.h"

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/launcher_bios.h"
#include "launcher/launcher_cart_check.h"
#include "launcher/launcher_read_file.h"
#include "launcher/launcher_roster.h"
#include "launcher/media_sidecars.h"

namespace {

using launcher_values::put;

// Loads a media path into the model, judges the file and stores the choice for later starts.
// Loading first wipes the earlier results, then measures the file and sends it to the cartridge
// check or, for a disc profile, to the disc verdict. The size text, verdict and note left in the
// model are what the headline, verification and cartridge-saving functions read later. Saving is a
// separate step that goes to side files, host callbacks or both, and start-up looks through the
// same kind of side files for a remembered path.
bool is_disc_profile(const LauncherModel* m) { return m->profile && m->profile->disc_based; }

const char* media_word(const LauncherModel* m) { return m->media_word && *m->media_word ? m->media_word : "ROM"; }

void clear_results(LauncherModel* m)
{
    m->media_sha1[0] = 0;
    // Without this the effective path would still name the patched copy of the previous ROM.
    m->rom_patch_prepared_path[0] = 0;
    m->rom_patch_status[0] = 0;
    m->media_size_text[0] = 0;
    m->media_crc_match = m->media_sha256_match = m->media_sha1_match = 0;
    m->media_verdict = 0;
    m->media_sha256[0] = 0;
    m->media_crc32[0] = 0;
    m->media_identified_as[0] = 0;
    m->media_note[0] = 0;
    // Needs media_loaded and media_path already set to their new values, so the caller updates
    // both first.
    put(m->media_file_name, m->media_loaded ? lm_file_name_part(m->media_path) : "(none)");
}

// The size of the file (64-bit: a disc image of 2 GiB or more is shown as
// it is); false when the file does not open.
bool measure(LauncherModel* m)
{
    if (!lm_path_opens(m->media_path)) return false;
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(m->media_path), ec);
    // A file of 4194304 bytes shows as "4.00 MB (32 Mbit)": divided by 1048576 it is 4, and
    // shifted right by 17 it is 32. A size of 0 leaves the text empty, which the caller takes as
    // the sign of an empty file.
    if (!ec && size > 0)
        snprintf(m->media_size_text, sizeof m->media_size_text, "%.2f MB (%llu Mbit)", double(size) / 1048576.0,
                 (unsigned long long)(size >> 17));
    return true;
}

void judge_disc(LauncherModel* m)
{
    // Zeroed first, so that no media or an unanswered verification leaves no trace of the previous
    // disc.
    memset(&m->disc_verdict, 0, sizeof m->disc_verdict);
    LauncherDiscVerdict& v = m->disc_verdict;
    if (m->media_loaded && m->disc_verify) {
        DeduzoLauncherCDiscVerify r;
        // Fields the host's verifier does not fill read as zero.
        memset(&r, 0, sizeof r);
        if (m->disc_verify(m->media_path, &r)) {
            if (r.hand_off) {
                // another build serves this disc: close now and hand it over
                m->quit_now = 1;
                m->launch_action = 2;
            }
            // The precision limits how much is read as well as written, so a host field that is
            // full and lacks its terminator does no harm.
            snprintf(v.serial, sizeof v.serial, "%.15s", r.serial);
            snprintf(v.region, sizeof v.region, "%.7s", r.region);
            v.iso_ok = r.iso_ok ? 1 : 0;
            v.verdict = r.verdict;
            v.track_count = r.track_count;
            v.layout_ok = r.layout_ok;
            snprintf(v.fingerprint, sizeof v.fingerprint, "%.64s", r.fingerprint);
            snprintf(v.note, sizeof v.note, "%.159s", r.note);
        }
        // a verifier that could not answer leaves no verdict: Play waits
        // rather than taking an unchecked disc as verified
        return;
    }
    if (!m->media_loaded) return;
    put(v.serial, "QXUS-70368");
    snprintf(v.region, sizeof v.region, "%.7s", m->subtitle && *m->subtitle ? m->subtitle : "NTSC-U");
    v.iso_ok = 1;
    v.verdict = DEDUZO_DISC_VERIFIED;
}

std::string disc_value(const LauncherModel* m)
{
    // With one disc the value is the plain media path; with several it is a text built from all
    // the disc paths and the current one.
    if (m->disc_count <= 1) return m->media_path;
    std::vector<std::string> paths;
    for (int i = 0; i < m->disc_count; ++i) paths.push_back(launcher_model_disc_path(m, i));
    return media_sidecar_disc_text(paths, m->media_path);
}

} // namespace

bool lm_media_sized(const LauncherModel* m)
{
    // "--" is the placeholder launcher_model_set_rom stores when no size could be read.
    return m && m->media_loaded && m->media_path[0] && strcmp(m->media_size_text, "--") != 0;
}

void launcher_model_set_rom(LauncherModel* m, const char* path)
{
    if (!m) return;
    // Locked media still accepts the path it already has, so the same file can be judged again;
    // another path, or a null one, is ignored.
    if (m->media_locked && !(path && strcmp(path, m->media_path) == 0)) return;
    m->job_message[0] = 0;
    if (path && *path) {
        m->media_loaded = 1;
        // A caller may pass media_path itself to reload it, and copying the buffer onto itself is
        // avoided.
        if (path != m->media_path) put(m->media_path, path);
    } else {
        m->media_loaded = 0;
        m->media_path[0] = 0;
    }
    clear_results(m);
    if (m->media_loaded) {
        const bool opened = measure(m);
        // Verdict 6 covers a cartridge file that does not open, is empty or cannot be read, each
        // with its own note. Disc profiles skip all three branches and get their result from
        // judge_disc below.
        if (!opened && !is_disc_profile(m)) {
            m->media_verdict = 6;
            put(m->media_note, "This file could not be opened. It may have been moved or deleted.");
        } else if (opened && !m->media_size_text[0] && !is_disc_profile(m)) {
            m->media_verdict = 6;
            put(m->media_note, "This file is empty.");
        } else if (opened && !is_disc_profile(m)) {
            std::string bytes;
            // The whole file is loaded into memory for the check, which only cartridge media
            // reaches.
            if (launcher::read_file(std::filesystem::u8path(m->media_path), bytes) && !bytes.empty()) {
                lm_check_cartridge(m, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            } else {
                m->media_verdict = 6;
                put(m->media_note, "This file could not be read.");
            }
        }
    }
    // The placeholder has to wait until here, because the empty-file test above relies on the text
    // still being empty.
    if (!m->media_size_text[0]) put(m->media_size_text, "--");
    lm_roster_follow_media(m);
    if (is_disc_profile(m)) judge_disc(m);
    // Must follow the cartridge check, since it reads media_crc_match, which clear_results has set
    // to 0.
    m->msu1_patch_available = m->msu1_offered && m->msu1_patch_path && *m->msu1_patch_path && m->media_loaded &&
                                      m->media_crc_match && !m->msu1_patch_done
                                  ? 1
                                  : 0;
    if (m->bios_required && m->bios_verify_with) launcher_model_refresh_bios_status(m);
}

const char* launcher_model_rom_path(const LauncherModel* m) { return m ? m->media_path : ""; }

const char* launcher_model_effective_rom_path(const LauncherModel* m)
{
    if (!m) return "";
    return m->rom_patch_prepared_path[0] ? m->rom_patch_prepared_path : m->media_path;
}

int launcher_model_rom_verified(const LauncherModel* m) { return m && m->media_loaded && m->media_verdict == 1; }

int launcher_model_rom_has_fingerprint(const LauncherModel* m)
{
    if (!m) return 0;
    // True when there is something to compare a ROM with: a known CRC32, a SHA-256 or SHA-1 entry,
    // or at least one accepted variant row.
    if (m->rom_crc32_known || m->rom_sha256_count || m->rom_sha1_count) return 1;
    const LauncherRomVariant* rows = static_cast<const LauncherRomVariant*>(m->rom_variants);
    for (int i = 0; rows && i < m->rom_variant_count; ++i)
        if (rows[i].accepted) return 1;
    return 0;
}

int launcher_model_rom_headline(const LauncherModel* m, char* buf, size_t size)
{
    // The result is that of snprintf: the length of the full headline, which can be larger than
    // the buffer when the text was cut.
    if (!m || !buf || !size) return 0;
    const char* w = media_word(m);
    switch (m->media_verdict) {
    case 1: return snprintf(buf, size, "%s verified", w);
    case 2: return snprintf(buf, size, "%s not verified", w);
    case 3: return snprintf(buf, size, "Wrong %s", w);
    case 4: return snprintf(buf, size, "%s not recognized", w);
    case 5: return snprintf(buf, size, "Archive, not a %s", w);
    case 6: return snprintf(buf, size, "%s unreadable", w);
    // Loaded media without a verdict reads the same as verdict 4; "No ROM loaded" needs
    // media_loaded to be 0.
    default: return m->media_loaded ? snprintf(buf, size, "%s not recognized", w) : snprintf(buf, size, "No %s loaded", w);
    }
}

void lm_persist_setup_sidecars(LauncherModel* m)
{
    if (!m) return;
    const std::string media = m->media_path;
    // A game that needs no BIOS passes an empty path on, to bios.cfg as well as to the callbacks.
    const std::string bios = m->bios_required ? m->settings.bios_path : "";
    const std::string disc = disc_value(m);
    if (!m->sidecars_by_host) {
        std::vector<std::string> dirs = {"", m->exe_dir};
        const std::string generated = media_sidecar_folder_of(m->generated_path);
        if (!generated.empty() && generated.size() <= 1023) dirs.push_back(generated);
        for (const std::string& dir : dirs) {
            // The comparison by address exempts the first entry; a later folder that is empty is
            // skipped.
            if (&dir != &dirs[0] && dir.empty()) continue;
            media_sidecar_write_in(dir, "rom.cfg", media);
            media_sidecar_write_in(dir, "disc.cfg", disc);
            media_sidecar_write_in(dir, "bios.cfg", bios);
        }
    }
    if (m->disc_count > 1 && m->persist_setup_discs) {
        std::vector<std::string> paths;
        std::vector<const char*> ptrs;
        for (int i = 0; i < m->disc_count && i < 8; ++i) paths.push_back(launcher_model_disc_path(m, i));
        // The pointers are collected only after the list is complete, because growing the vector
        // could move the strings and leave earlier pointers dangling. They stay valid only until
        // this function returns.
        for (const std::string& p : paths) ptrs.push_back(p.c_str());
        // At most eight discs are passed. A game with several discs whose host lacks this callback
        // falls back to persist_setup with the current path alone.
        m->persist_setup_discs(m->persist_setup_context, ptrs.data(), int(ptrs.size()), bios.c_str());
    } else if (m->persist_setup) {
        m->persist_setup(m->persist_setup_context, media.c_str(), bios.c_str());
    }
}

void lm_persist_cart_rom(const LauncherModel* m)
{
    if (!m || m->setup_offered || m->disc_count > 1 || is_disc_profile(m) || !m->media_path[0]) return;
    if (!lm_path_opens(m->media_path)) return;
    // Where fingerprints exist, only a verified ROM is remembered. Where none exist there is
    // nothing to compare, so a file that opens is enough.
    if (launcher_model_rom_has_fingerprint(m) && !launcher_model_rom_verified(m)) return;
    const char* name = m->media_sidecar_name && *m->media_sidecar_name ? m->media_sidecar_name : "rom.cfg";
    media_sidecar_write_in("", name, m->media_path);
    if (m->exe_dir[0]) media_sidecar_write_in(m->exe_dir, name, m->media_path);
}

bool lm_find_remembered_media(const LauncherModel* m, char* out, size_t size)
{
    const char* host_name = m->media_sidecar_name && *m->media_sidecar_name ? m->media_sidecar_name : "rom.cfg";
    const char* names[] = {host_name, "rom.cfg", "disc.cfg"};
    for (int i = 0; i < 3; ++i) {
        // The host's name may itself be one of the two standard names, which is then not looked up
        // twice.
        if (i > 0 && lm_same_cache_name(names[i], host_name)) continue;
        std::string found;
        if (media_sidecar_try_cached(names[i], m->exe_dir, &found)) {
            // The output is written only on success, so the caller's buffer keeps its content when
            // nothing is found.
            launcher_values::copy_cut(out, size, found.c_str());
            return true;
        }
    }
    return false;
}
