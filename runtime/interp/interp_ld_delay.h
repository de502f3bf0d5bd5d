// Internal: the load-delay slot record shared by the interpreter units.
#pragma once
#include <stdint.h>

struct InterpLdSlot {
    uint32_t armed; // 0/1
    uint32_t age;   // 0: the next instruction is the delay slot; 1: it ran
    uint32_t rt;    // target register 1..31
    uint32_t val;   // loaded value
};
extern InterpLdSlot s_ld_slot;
