// ".dss" data-shard files as outside input: an accepted file holds only
// ranges inside the shard space, ascending and adding up to their byte
// counts, and writing the parsed shard back gives the same bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "overlay/data_shard_file.h"

namespace {

void check_ranges(const std::vector<DsRange>& ranges, size_t bytes) {
    uint64_t sum = 0, floor = 0;
    for (const DsRange& r : ranges) {
        if (r.length == 0 || (uint64_t)r.address + r.length > DS_SPACE_SIZE || r.address < floor) abort();
        floor = (uint64_t)r.address + r.length;
        sum += r.length;
    }
    if (sum != bytes) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DsShard shard;
    std::string error;
    if (!ds_shard_parse(data, size, 0, &shard, &error)) {
        if (error.empty()) abort();
        return 0;
    }
    check_ranges(shard.reads, shard.read_bytes.size());
    check_ranges(shard.writes, shard.write_bytes.size());
    const std::vector<uint8_t> again = ds_shard_serialize(shard);
    if (again.size() != size || memcmp(again.data(), data, size) != 0) abort();
    return 0;
}
