// The lobby's match record from a peer: any bytes as the record. What is
// accepted holds at most 12 offers, texts that fit their fields, and package
// ids that keep the id rule.
#include <stdint.h>
#include <stdlib.h>

#include "mods/mod_ids.h"
#include "mods/mod_lobby_offer.h"

using namespace KelvaniteV4;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ModLobbyMatch m;
    std::string error;
    if (!mod_lobby_match_read_bytes(data, size, m, &error)) {
        if (error.empty() || m.valid || !m.offers.empty())
            abort();
        return 0;
    }
    if (m.offers.size() > 12 || m.fingerprint.size() >= 72)
        abort();
    for (const ModLobbyOffer& o : m.offers)
        if (o.package.size() >= 96 || o.version.size() >= 96 || o.features.size() >= 392 ||
            (!o.package.empty() && !valid_id(o.package)))
            abort();
    return 0;
}
