// A tiny IPS/IPS32/BPS writer for the patch tests and the fuzz seeds: just
// enough of each format to build the cases, with the BPS checksums filled
// in so a fixture fails only where a test damages it on purpose.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "core/crc32.h"

namespace patchenc {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Ips {
    bool wide = false;  // IPS32: 4-byte offsets and "EEOF"
    Bytes out;
    explicit Ips(bool ips32 = false) : wide(ips32), out(bytes(ips32 ? "IPS32" : "PATCH")) {}
    void offset(uint32_t at)
    {
        if (wide) out.push_back(uint8_t(at >> 24));
        out.push_back(uint8_t(at >> 16));
        out.push_back(uint8_t(at >> 8));
        out.push_back(uint8_t(at));
    }
    Ips& data(uint32_t at, const Bytes& b)
    {
        offset(at);
        out.push_back(uint8_t(b.size() >> 8));
        out.push_back(uint8_t(b.size()));
        out.insert(out.end(), b.begin(), b.end());
        return *this;
    }
    Ips& run(uint32_t at, uint16_t count, uint8_t fill)
    {
        offset(at);
        out.insert(out.end(), {0, 0, uint8_t(count >> 8), uint8_t(count), fill});
        return *this;
    }
    Bytes done() const
    {
        Bytes b = out;
        const Bytes t = bytes(wide ? "EEOF" : "EOF");
        b.insert(b.end(), t.begin(), t.end());
        return b;
    }
};

struct Bps {
    Bytes body = bytes("BPS1");
    Bytes source;
    size_t target_size;
    void number(uint64_t v)
    {
        for (;;) {
            const uint8_t x = v & 0x7F;
            v >>= 7;
            if (v == 0) {
                body.push_back(0x80 | x);
                return;
            }
            body.push_back(x);
            v--;
        }
    }
    Bps(const Bytes& src, size_t target, const std::string& metadata = "") : source(src), target_size(target)
    {
        number(src.size());
        number(target);
        number(metadata.size());
        body.insert(body.end(), metadata.begin(), metadata.end());
    }
    Bps& source_read(size_t length)
    {
        number((length - 1) << 2 | 0);
        return *this;
    }
    Bps& target_read(const Bytes& b)
    {
        number((b.size() - 1) << 2 | 1);
        body.insert(body.end(), b.begin(), b.end());
        return *this;
    }
    static uint64_t relative(int64_t delta) { return delta < 0 ? uint64_t(-delta) << 1 | 1 : uint64_t(delta) << 1; }
    Bps& source_copy(size_t length, int64_t delta)
    {
        number((length - 1) << 2 | 2);
        number(relative(delta));
        return *this;
    }
    Bps& target_copy(size_t length, int64_t delta)
    {
        number((length - 1) << 2 | 3);
        number(relative(delta));
        return *this;
    }
    static void le32(Bytes& b, uint32_t v)
    {
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
    }
    // The patch with its footer; `target` is what applying it must give.
    Bytes done(const Bytes& target) const
    {
        Bytes b = body;
        le32(b, crc32_compute(source.data(), source.size()));
        le32(b, crc32_compute(target.data(), target.size()));
        le32(b, crc32_compute(b.data(), b.size()));
        return b;
    }
};

}  // namespace patchenc
