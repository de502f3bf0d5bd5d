// The upload-tracking blob a save slot carries, as outside input: check and
// load agree, a refused load leaves the tracking alone, and an accepted
// blob saves back byte for byte and keeps working under later writes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "textures/hd_texture_pack.h"
#include "textures/hd_texture_state.h"
#include "textures/hd_texture_tracking.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HdTexturePack pack;
    const uint16_t words[4] = {1, 2, 3, 4};
    hd_texture_pack_track_upload(&pack, 5, 5, 2, 2, words, 4, nullptr);
    const int valid = hd_texture_pack_tracking_state_check(data, size);
    if (hd_texture_pack_tracking_state_load(&pack, data, size) != valid)
        abort();
    if (!valid) {
        if (hd_texture_pack_tracking_upload_count(&pack) != 1 || pack.tracking.next_serial != 2)
            abort();
        return 0;
    }
    uint8_t* saved = nullptr;
    size_t saved_size = 0;
    if (!hd_texture_pack_tracking_state_save(&pack, &saved, &saved_size) || saved_size != size ||
        memcmp(saved, data, size) != 0)
        abort();
    free(saved);
    // the rebuilt index must let writes find and cut every loaded upload
    hd_texture_pack_invalidate(&pack, 0, 0, 1024, 512);
    if (hd_texture_pack_tracking_upload_count(&pack) != 0)
        abort();
    return 0;
}
