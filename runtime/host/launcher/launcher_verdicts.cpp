// The launcher's BIOS, disc and memory-card checks, BIOS preparation and
// the netplay hub probe.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "config/host_paths.h"
#include "core/boot_phase.h"
#include "core/crc32.h"
#include "devices/disc/disc_identify.h"
#include "devices/cards/memcard_files.h"
#include "diagnostics/diag_hooks.h"
#include "host/startup/bios_resolution.h"
#include "host/startup/disc_resolution.h"
#include "host/startup/host_session_neighbours.h"
#include "host/launcher/launcher_bridge.h"
#include "host/startup/regional_front_end.h"
#include "host/startup/runtime_paths.h"
#include "psx_dispatch.h"

// Fills the launcher's C result structs for a chosen BIOS, disc or memory card, and prepares a
// BIOS that is not yet ready to run. The BIOS and disc entry points catch exceptions and turn them
// into a message, so none of theirs reaches the C side. The BIOS check and the preparation resolve
// the path in the same way, so both work on the same file. The disc check also writes the session
// globals below, which carry the path, the fingerprint and the netplay verdict of a disc beyond
// the call.
std::string g_lnch_argv0;
std::string g_lnch_expected_serial;
uint32_t g_lnch_expected_crc;
bool g_lnch_has_crc;
bool g_lnch_can_regen;
int g_lnch_netplay_available;
std::string g_lnch_settings_path;
std::string g_launcher_disc_path;
std::string g_session_disc_fp;
bool g_session_netplay_disc_ok;

namespace {

namespace fs = std::filesystem;

// A different CRC is not a refusal by itself: verify_bios flags it as a mismatch and then lets the
// registry of compiled-in images decide.
constexpr uint32_t kExpectedBiosCrc = 0x37157331u;

// N comes from the array type, so a longer text is cut to fit and still terminated; a plain
// pointer would not compile here. The "%s" keeps percent signs inside the text from being read as
// a format.
template <size_t N> void put(char (&dst)[N], const std::string& text)
{
    snprintf(dst, N, "%s", text.c_str());
}

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format string.
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...)
{
    // Results longer than 511 characters are cut.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

std::string exe_dir_text() { return KelvaniteV4::path_utf8(exe_dir_from_argv(g_lnch_argv0.c_str())); }

bool builder_supported() { return bios_resolution_module_ops()->supported(exe_dir_text().c_str()) != 0; }

// The loop stops at the table's capacity as well as at the count, and skips null entries. CRC and
// size must both match.
const PsxBiosBackend* registered_match(uint32_t crc, uint32_t size)
{
    for (uint32_t i = 0; i < psx_bios_registry_count && i < PSX_BIOS_REGISTRY_MAX; ++i) {
        const PsxBiosBackend* b = psx_bios_registry[i];
        if (b && b->image && b->image->crc32 == crc && b->image->size == size) return b;
    }
    return nullptr;
}

// Expects a zeroed result: the refusals below write just a message and rely on usable still being
// 0. Checks run from cheap to costly: empty path, what this build can accept, file, size, CRC,
// then the registry.
void verify_bios(const char* path, DeduzoLauncherCBiosVerify* out)
{
    const char* label = psx_expected_bios_label();
    if (!path || !*path) {
        if (bios_resolution_openbios_allowed() && psx_bios_bundled()) {
            out->usable = 1;
            put(out->message, "Using bundled OpenBIOS.");
        } else if (bios_resolution_openbios_allowed() && psx_bios_registry_count == 0) {
            // Usable although no BIOS is compiled in yet; the message tells the player that a
            // rebuild has to come first.
            out->usable = 1;
            put(out->message,
                fmt("OpenBIOS will be emitted on Generate & rebuild (optional: pick %s). Play uses build-release/ "
                    "after rebuild.",
                    label));
        } else {
            put(out->message, fmt("PlayStation BIOS required (%s).", label));
        }
        return;
    }
    const bool supported = builder_supported();
    // Refuses before touching the file when no route could make a retail image run: no rebuild, no
    // module builder, and a filled registry without a selectable entry.
    if (!g_lnch_can_regen && !supported && psx_bios_registry_count > 0 && !psx_bios_has_selectable()) {
        put(out->message, "This build runs its bundled OpenBIOS only; a retail BIOS cannot be selected. Clear the "
                          "BIOS field to play.");
        return;
    }
    const fs::path file = resolve_bios_path(path, g_lnch_argv0.c_str());
    std::ifstream in(file, std::ios::binary);
    if (file.empty() || !in) {
        put(out->message, "BIOS file not found.");
        return;
    }
    in.seekg(0, std::ios::end);
    const long long size = (long long)in.tellg();
    // tellg gives -1 on failure, which fails this comparison too, so a stream that cannot report
    // its size ends here.
    if (size != kBiosImageBytes) {
        put(out->message, fmt("BIOS must be exactly %lld bytes (got %lld). Use %s.", (long long)kBiosImageBytes,
                              size, label));
        return;
    }
    in.seekg(0);
    std::vector<char> image(kBiosImageBytes);
    // A short read sets the stream's fail state, so a partly filled image is not hashed.
    if (!in.read(image.data(), image.size())) {
        put(out->message, "Failed to read BIOS file.");
        return;
    }
    const uint32_t crc = crc32_compute(image.data(), image.size());
    std::string message;
    if (crc == kExpectedBiosCrc) {
        message = fmt("%s (CRC OK).", label);
    } else {
        // Provisional: the known-image branch below takes it back. Otherwise it stays set, even
        // when the image ends up usable.
        out->crc_mismatch = 1;
        message = fmt("CRC32 %08X (this build expects %s, CRC32 %08X).", crc, "SCPH-1001", kExpectedBiosCrc);
    }
    // With an empty registry this block is skipped, so an image of the right size is usable
    // whatever its CRC, and crc_mismatch is the one sign of a difference.
    if (psx_bios_registry_count > 0 && !registered_match(crc, kBiosImageBytes)) {
        // The list of known images is consulted just where the module builder works; elsewhere the
        // null result leads on to the rebuild or refusal branches.
        const PsxKnownBiosImage* known = supported ? psx_known_bios_image(crc, kBiosImageBytes) : nullptr;
        if (known) {
            out->crc_mismatch = 0;
            const std::string text = KelvaniteV4::path_utf8(file);
            // A cached module makes the image playable at once. Without one, usable stays 0 and
            // needs_prepare asks for the ae_bios_prepare step.
            if (bios_resolution_module_ops()->is_cached(text.c_str(), exe_dir_text().c_str())) {
                out->usable = 1;
                put(out->message, fmt("%s (CRC OK, ready).", known->id));
            } else {
                out->needs_prepare = 1;
                put(out->message, fmt("%s (CRC OK). Prepare it once for this build (about a minute); then it is "
                                      "ready every launch.",
                                      known->id));
            }
        } else if (g_lnch_can_regen) {
            out->needs_prepare = 1;
            put(out->message,
                "This BIOS is not compiled into the current build. Generate & rebuild to switch (or use OpenBIOS).");
        } else {
            put(out->message, "This BIOS is not compiled into this build and cannot be added to it. Use one this "
                              "build accepts, or clear the field for OpenBIOS.");
        }
        return;
    }
    out->usable = 1;
    put(out->message, message);
}

// The identification note the launcher shows beside the verdict.
std::string identification_note(const KelvaniteV4::DiscIdentity& id)
{
    // An identification error takes precedence over the netplay message.
    return id.error.empty() ? id.netplay_message : id.error;
}

} // namespace

int ae_bios_verify(const char* path, DeduzoLauncherCBiosVerify* out)
{
    // A null result is the one case that returns 0. A refused or failed check still returns 1,
    // with its reason in the message.
    if (!out) return 0;
    *out = DeduzoLauncherCBiosVerify{};
    try {
        verify_bios(path, out);
    } catch (const std::exception& e) {
        *out = DeduzoLauncherCBiosVerify{};
        // The result was cleared again just before, because verify_bios may have set flags such as
        // crc_mismatch before it threw.
        put(out->message, fmt("BIOS check failed: %s", e.what()));
    } catch (...) {
        *out = DeduzoLauncherCBiosVerify{};
        put(out->message, "BIOS check failed.");
    }
    return 1;
}

// Adapts the module builder's callback to the launcher's: the context carries the launcher's
// function together with its user pointer. A null context or function drops the report.
void ae_bios_prepare_progress(void* context, float fraction, const char* text)
{
    const AeBiosPrepareContext* c = static_cast<const AeBiosPrepareContext*>(context);
    if (c && c->progress) c->progress(c->user, fraction, text);
}

// Returns 1 once a backend has been acquired, else 0 with the reason in error. The error buffer is
// optional, hence the pointer and size test before each write.
int ae_bios_prepare(const char* path, char* error, int error_size, DeduzoLauncherCProgressFn progress, void* user)
{
    if (error && error_size > 0) error[0] = 0;
    if (!path || !*path) {
        if (error && error_size > 0) snprintf(error, size_t(error_size), "%s", "No BIOS selected.");
        return 0;
    }
    try {
        const std::string root = exe_dir_text();
        const std::string file = KelvaniteV4::path_utf8(resolve_bios_path(path, g_lnch_argv0.c_str()));
        const BiosModuleOps* ops = bios_resolution_module_ops();
        AeBiosPrepareContext ctx{progress, user};
        if (ops->set_progress) ops->set_progress(ae_bios_prepare_progress, &ctx);
        // Starts empty, so the caller gets an empty text rather than stray bytes if acquire fails
        // without giving a reason.
        char why[256] = {0};
        const PsxBiosBackend* backend = ops->acquire(file.c_str(), root.c_str(), 1, why, sizeof why);
        if (ops->set_progress) ops->set_progress(nullptr, nullptr);
        if (!backend) {
            if (error && error_size > 0) snprintf(error, size_t(error_size), "%s", why);
            return 0;
        }
        // Sent after success alone, so a full bar means the BIOS can be used.
        if (progress) progress(user, 1.0f, "BIOS ready.");
        return 1;
    } catch (const std::exception& e) {
        if (error && error_size > 0) snprintf(error, size_t(error_size), "BIOS preparation failed: %s", e.what());
    } catch (...) {
        if (error && error_size > 0) snprintf(error, size_t(error_size), "%s", "BIOS preparation failed.");
    }
    return 0;
}

// Returns 0 for missing arguments; otherwise 1, with the outcome in verdict, also when the check
// itself threw.
int ae_disc_verify(const char* path, DeduzoLauncherCDiscVerify* out)
{
    if (!path || !*path || !out) return 0;
    try {
        // Recorded before the checks, so it names the last disc tried, even a rejected one.
        g_launcher_disc_path = path;
        *out = DeduzoLauncherCDiscVerify{};
        // Until the game has started, the regional front end is asked first. A negative answer
        // rejects the disc, a positive one accepts it and sets hand_off, and zero goes on to the
        // ordinary identification. The first two return with serial, region and note left empty.
        if (!psx_game_started()) {
            const int picked = KelvaniteV4::regional::picked(path);
            if (picked < 0) {
                out->verdict = DEDUZO_DISC_REJECTED;
                return 1;
            }
            if (picked > 0) {
                out->verdict = DEDUZO_DISC_VERIFIED;
                out->hand_off = 1;
                return 1;
            }
        }
        const fs::path disc = KelvaniteV4::path_from_utf8(path);
        const std::string expected = expected_serial_for_disc(disc, g_lnch_expected_serial);
        // netplay expectations only matter where netplay is offered
        const KelvaniteV4::DiscIdentity id =
            KelvaniteV4::identify_disc(disc, expected, g_lnch_expected_crc, g_lnch_has_crc, g_lnch_has_crc, nullptr);
        // A disc that yields no serial shows the expected one, so this field alone does not prove
        // what was read.
        put(out->serial, id.serial.empty() ? expected : id.serial);
        put(out->region, id.region);
        out->iso_ok = id.iso_header ? 1 : 0;
        if (g_lnch_netplay_available) {
            out->track_count = id.track_count;
            out->layout_ok = id.netplay_ok ? 1 : 0;
            put(out->fingerprint, id.toc_fingerprint);
            put(out->note, identification_note(id));
            g_session_disc_fp = id.toc_fingerprint;
            // A good layout without a fingerprint does not count, since there would be nothing to
            // give the lobby for comparison.
            g_session_netplay_disc_ok = id.netplay_ok && !id.toc_fingerprint.empty();
            host_session_neighbours()->lobby_set_disc_fp(g_session_disc_fp.c_str());
        } else {
            // Without netplay the track layout is of no concern, so it is reported as fine, and
            // the fingerprint of an earlier check is dropped.
            out->layout_ok = 1;
            g_session_disc_fp.clear();
            g_session_netplay_disc_ok = false;
        }
        // The first match wins. An unreadable image, a missing ISO header or an expected serial
        // that was not found rejects the disc. A CRC difference is just a warning, and it counts
        // only when a CRC was really computed: a disc with the right serial but another CRC gets
        // WARNINGS even if its netplay layout is good.
        if (!id.image_opened || !id.iso_header || (id.expected_serial_given && !id.expected_serial_found))
            out->verdict = DEDUZO_DISC_REJECTED;
        else if (id.crc_check && id.crc_computed && !id.crc_matches)
            out->verdict = DEDUZO_DISC_WARNINGS;
        else if (g_lnch_netplay_available)
            out->verdict = id.netplay_ok ? DEDUZO_DISC_VERIFIED : DEDUZO_DISC_WARNINGS;
        else
            out->verdict = DEDUZO_DISC_VERIFIED;
        return 1;
    } catch (const std::exception& e) {
        *out = DeduzoLauncherCDiscVerify{};
        out->verdict = DEDUZO_DISC_REJECTED;
        put(out->note, fmt("Disc check failed: %s", e.what()));
        return 1;
    } catch (...) {
        *out = DeduzoLauncherCDiscVerify{};
        out->verdict = DEDUZO_DISC_REJECTED;
        put(out->note, "Disc check failed.");
        return 1;
    }
}

// Returns 0 and leaves the result untouched when the summary cannot be made. A card that can be
// read but is not valid returns 1 with valid set to 0.
int ae_memcard_inspect(const char* path, DeduzoLauncherCMemcard* out)
{
    if (!path || !*path || !out) return 0;
    MemcardSummary s;
    if (memcard_summary_path(path, &s) != 0) return 0;
    *out = DeduzoLauncherCMemcard{};
    out->valid = s.valid ? 1 : 0;
    out->used_count = int32_t(s.used_blocks);
    // The size is the destination's, so the summary's used array must be at least as large.
    memcpy(out->used, s.used, sizeof out->used);
    return 1;
}

int ae_np_launch_is_ice_hub(const DeduzoLauncherCNetplayLaunch* launch)
{
    // The lobby is asked only for a non-null, valid launch; the conditions are evaluated from left
    // to right.
    return launch && launch->valid && host_session_neighbours()->lobby_join_is_hub() ? 1 : 0;
}
