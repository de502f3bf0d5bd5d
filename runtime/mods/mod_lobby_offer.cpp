// Reading the lobby's match record as untrusted data.
#include "mods/mod_lobby_offer.h"

#include <cstring>

#include "mods/mod_ids.h"

namespace KelvaniteV4 {
namespace {

// The text of a field only when its NUL lies inside it.
bool bounded(const char* field, size_t size, std::string& out)
{
    // The search stops at the field's size. A 4-byte field holding "abc" and a NUL passes; "abcd"
    // has no NUL and is refused.
    const void* nul = std::memchr(field, 0, size);
    if (!nul)
        return false;
    out.assign(field, static_cast<const char*>(nul));
    return true;
}

// Returns false in every case so that callers can report and leave in one statement; error may be
// null.
bool refuse(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool mod_lobby_match_read(const PsxLobbyMatchCaps& caps, ModLobbyMatch& out, std::string* error)
{
    // Reset first, and replaced only after every check has passed, so a refused record leaves out
    // as no match and not half filled.
    out = ModLobbyMatch();
    if (!caps.valid)
        return true;
    ModLobbyMatch m;
    m.valid = true;
    m.aspect_width = caps.aspect_width;
    m.aspect_height = caps.aspect_height;
    if (!bounded(caps.fingerprint, sizeof caps.fingerprint, m.fingerprint))
        return refuse(error, "Netplay lobby record has an unterminated fingerprint.");
    m.offer_count = caps.offer_count;
    // Checked before the loop indexes caps.offers. A count of 0 or below passes, is kept as it is
    // and yields no offers.
    if (caps.offer_count > PSX_LOBBY_MAX_OFFERS)
        return refuse(error, "Netplay lobby record offers more than 12 packages.");
    for (int32_t i = 0; i < caps.offer_count; ++i) {
        const PsxLobbyModOffer& o = caps.offers[i];
        ModLobbyOffer offer;
        if (!bounded(o.package, sizeof o.package, offer.package) ||
            !bounded(o.version, sizeof o.version, offer.version) ||
            !bounded(o.features, sizeof o.features, offer.features))
            return refuse(error, "Netplay lobby offer " + std::to_string(i + 1) + " has an unterminated text.");
        // An empty package id is let through and keeps its place in the list.
        if (!offer.package.empty() && !valid_id(offer.package))
            return refuse(error, "Netplay lobby offer " + std::to_string(i + 1) + " names an invalid package id.");
        m.offers.push_back(std::move(offer));
    }
    out = std::move(m);
    return true;
}

bool mod_lobby_match_read_bytes(const uint8_t* data, size_t size, ModLobbyMatch& out, std::string* error)
{
    PsxLobbyMatchCaps caps;
    std::memset(&caps, 0, sizeof caps);
    // Longer input is cut at the record's size.
    std::memcpy(&caps, data, size < sizeof caps ? size : sizeof caps);
    return mod_lobby_match_read(caps, out, error);
}

} // namespace KelvaniteV4
