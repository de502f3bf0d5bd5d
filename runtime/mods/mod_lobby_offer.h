// The lobby's match record read as peer data: the host's fingerprint and
// at most 12 package offers, every text bounded by its field and every
// package id held to the id rule, before the negotiation acts on any of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state/psx_lobby_client.h"

namespace KelvaniteV4 {

struct ModLobbyOffer {
    std::string package, version, features;
};

struct ModLobbyMatch {
    bool valid = false;
    int32_t aspect_width = 0, aspect_height = 0;
    std::string fingerprint;
    int32_t offer_count = 0; // as the record says, when 0 or below
    std::vector<ModLobbyOffer> offers;
};

// False with the reason when the record cannot be trusted: an offer count
// above 12, a text that fills its field without its NUL, or a package id
// that breaks the id rule. An invalid record (valid 0) reads as no match.
bool mod_lobby_match_read(const PsxLobbyMatchCaps& caps, ModLobbyMatch& out, std::string* error);
// The same from the record's bytes (shorter input reads as zeros).
bool mod_lobby_match_read_bytes(const uint8_t* data, size_t size, ModLobbyMatch& out, std::string* error);

} // namespace KelvaniteV4
