// The reader's CHD branch: mounting a .chd from its CD track metadata and
// answering sector reads from a one-hunk cache. This build has no CHD
// decoder yet, so a .chd never mounts; the decoder's mount and reads belong
// in the functions below and nowhere else.
#include "devices/disc_iso_reader.h"

namespace PS1 {

struct CHDState {
    uint32_t total_frames = 0;
};

void CHDStateDeleter::operator()(CHDState* state) const { delete state; }

bool ISOReader::CHDSupported() { return false; }

bool ISOReader::OpenCHD(const std::string& path)
{
    (void)path;
    return false;
}

bool ISOReader::ReadCHDSector(uint32_t lba, uint8_t* buffer)
{
    (void)lba;
    (void)buffer;
    return false;
}

bool ISOReader::ReadCHDRawSector(uint32_t lba, uint8_t* buffer)
{
    (void)lba;
    (void)buffer;
    return false;
}

uint32_t ISOReader::CHDSectorCount() const { return chd_ ? chd_->total_frames : 0; }

void ISOReader::CloseCHD() { chd_.reset(); }

} // namespace PS1
