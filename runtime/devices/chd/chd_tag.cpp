// Codec and metadata tags of CHD files as text, for messages.
#include "devices/chd/chd_codecs.h"

void chd_tag_text(uint32_t tag, char out[5])
{
    for (int i = 0; i < 4; ++i) {
        char c = char(tag >> (24 - 8 * i));
        out[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    out[4] = 0;
}
