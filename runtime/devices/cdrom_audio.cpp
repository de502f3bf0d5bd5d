// XA-ADPCM and CD audio streaming as the rest of the drive sees it: the XA
// stream's identity and its stop. Decoding XA sectors and playing audio
// tracks into the sound processor's CD input is not built yet: no sector is
// taken as XA audio, and a playing track produces no sound and never ends.
#include "devices/cdrom_internal.h"

namespace cdrom_internal {

int maybe_deliver_xa_audio(const uint8_t* raw, int32_t lba, const uint8_t* subheader)
{
    (void)raw;
    (void)lba;
    (void)subheader;
    return 0;
}

void process_cdda_stream(int32_t cycles) { (void)cycles; }

void stop_xa_stream()
{
    cd.xa_hist_l[0] = cd.xa_hist_l[1] = 0;
    cd.xa_hist_r[0] = cd.xa_hist_r[1] = 0;
    cd.xa_stream_file = cd.xa_stream_channel = cd.xa_stream_coding = 0xFF;
    cd.xa_stream_active = 0;
}

} // namespace cdrom_internal

extern "C" int cdrom_xa_stream_active(void) { return cdrom_internal::cd.xa_stream_active; }
