// Sets a switch of the program's switch table by its variable name, as if
// the environment had held the text at start-up (null: unset). The units
// read the table, not the environment, so tests set switches here.
#pragma once
#include <stdlib.h>

#include "config/psx_switches.h"

namespace psxtest {

inline void set_switch(const char* name, const char* text)
{
    const int id = psx_switch_find(name);
    if (id < 0)
        abort(); // a switch the table does not know: the test is out of date
    psx_switch_set((PsxSwitchId)id, text);
}

} // namespace psxtest
