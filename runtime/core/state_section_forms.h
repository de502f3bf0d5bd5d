// Row entries made from a unit's own snapshot functions (write into a
// buffer of its size, validate, read), for the rows of core/state_sections.h.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "core/state_sections.h"

namespace psx_state_forms {

// Size functions return size_t or uint32_t; the table wants uint32_t.
template <auto Size> uint32_t size_of() { return (uint32_t)Size(); }
// Writers that cannot fail (their result, if any, is not a verdict).
template <auto Write> int write_into(uint8_t* out, const CPUState*)
{
    Write(out);
    return 1;
}
template <auto Valid> int check_with(const uint8_t* data, uint32_t size, char*, size_t) { return Valid(data, size) != 0; }
template <auto Read> int read_with(const uint8_t* data, uint32_t size, CPUState*) { return Read(data, size) != 0; }

// A device's section: {id, name, flags} and its four snapshot functions.
template <auto Size, auto Write, auto Valid, auto Read>
constexpr PsxStateSection device_section(uint32_t id, const char* name, uint32_t flags)
{
    return PsxStateSection{id,           name,     flags, PSX_STATE_TIME_OTHER, nullptr, size_of<Size>, nullptr,
                           write_into<Write>, nullptr, check_with<Valid>, read_with<Read>};
}

} // namespace psx_state_forms
