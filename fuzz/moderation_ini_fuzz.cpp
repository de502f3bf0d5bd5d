// A moderation list file as outside input. Whatever the text: at most 512
// entries, each with a 1..39-byte id the file can hold, a label without
// control characters and a level of 1 or 2; writing the list and reading
// it back gives the same entries in the same order; the blocked list's
// length matches the ids it joins.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "launcher/deduzo_moderation.h"

namespace {

struct Row {
    std::string id, label;
    int level;
    bool operator==(const Row& o) const { return id == o.id && label == o.label && level == o.level; }
};

std::vector<Row> rows()
{
    std::vector<Row> out;
    char id[64], label[128];
    int level = 0;
    for (int i = 0; deduzo_moderation_get(i, id, sizeof id, label, sizeof label, &level); ++i)
        out.push_back({id, label, level});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    deduzo_moderation_parse(reinterpret_cast<const char*>(data), size);
    const std::vector<Row> first = rows();
    if (first.size() > 512 || int(first.size()) != deduzo_moderation_count()) abort();
    size_t blocked_len = 0, blocked = 0;
    for (const Row& r : first) {
        if (r.id.empty() || r.id.size() > 39 || r.id[0] == '#') abort();
        for (unsigned char c : r.id)
            if (c < 0x20 || c == 0x7F || c == '=' || c == '[' || c == ';' || c == ' ') abort();
        for (unsigned char c : r.label)
            if (c < 0x20 || c == 0x7F) abort();
        if (r.label.size() > 63 || (r.level != 1 && r.level != 2)) abort();
        if (r.level == 2) blocked_len += (blocked++ ? 1 : 0) + r.id.size();
    }
    if (size_t(deduzo_moderation_blocked_list(nullptr, 0)) != blocked_len) abort();
    const std::string text = deduzo_moderation_format();
    deduzo_moderation_parse(text.data(), text.size());
    std::vector<Row> second = rows();
    // the file groups ignored before blocked; within a level the order stays
    std::vector<Row> grouped;
    for (int level = 1; level <= 2; ++level)
        for (const Row& r : first)
            if (r.level == level) grouped.push_back(r);
    if (!(second == grouped)) abort();
    return 0;
}
