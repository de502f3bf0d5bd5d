// The resident disc cache's preparation: requests checked, one record per
// title and format, the cache key and pack path, reuse of a pack file that
// still matches the disc or a build from the mounted disc with its
// publication, and the state the reports show.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mods/mod_resident_pack.h"

namespace KelvaniteV4 {

struct ResidentPackRec {
    std::string title, format, state, error, path;
    std::unique_ptr<PSXResidentPack> pack;
    double ms = 0;
};
// Every record in creation order; never shrinks.
std::vector<ResidentPackRec>& resident_records();

ResidentDigest resident_cache_key(const std::string& plan_fingerprint, const PSXResidentSpec& spec);
// "<folder>/<format>-<32 hex>.pack"; false with "no cache directory".
bool resident_pack_path(const PSXResidentSpec& spec, const ResidentDigest& key, std::filesystem::path& out,
                        std::string& error);

} // namespace KelvaniteV4
