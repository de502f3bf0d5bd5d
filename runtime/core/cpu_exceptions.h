/* Synchronous exceptions as the CPU enters them: address errors, system
   calls, reserved instructions and unusable coprocessors, for the
   interpreter, the dispatch loop and translated code alike. Entering one
   writes Cause (ExcCode, the coprocessor number, BD and BT), EPC and, in a
   branch delay slot, TAR, and pushes the KU/IE stack; the caller moves
   control to the vector it returns. Plain C. */
#ifndef PSX_CORE_CPU_EXCEPTIONS_H
#define PSX_CORE_CPU_EXCEPTIONS_H

#include <stdint.h>

#include "psx_cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_COP0_TAR 6
#define PSX_COP0_BADVADDR 8

#define PSX_EXC_ADEL 4u
#define PSX_EXC_ADES 5u
#define PSX_EXC_SYSCALL 8u
#define PSX_EXC_RI 10u
#define PSX_EXC_CPU 11u

/* Enters exception `code` for the instruction at pc. in_slot: it ran in
   the delay slot of the branch or jump at pc - 4, which was to go on at
   `next` (its target when taken, pc + 4 when not): EPC then names the
   branch, BD is set, BT tells whether it was taken and TAR holds `next`.
   Outside a slot BD and BT are cleared and TAR is left as it was. `ce` is
   the coprocessor number of an unusable-coprocessor exception (else 0).
   Returns the vector (0x80000080, or 0xBFC00180 with SR.BEV). */
uint32_t psx_exception_enter(CPUState* ctx, uint32_t code, uint32_t pc, uint32_t in_slot, uint32_t next,
                             uint32_t ce);

/* Whether a guest exception handler is there to take an exception: SR.BEV
   set (the ROM's vector), or a nonzero word at 0x80000080. */
int psx_exception_handler_present(CPUState* ctx);

/* A reserved instruction at pc (an encoding the R3000A does not have):
   enters the exception (ExcCode 10) and returns the vector; with no
   handler installed the run ends with a fatal trap naming the word. */
uint32_t psx_reserved_instruction(CPUState* ctx, uint32_t pc, uint32_t in_slot, uint32_t next);

/* COP1/COP3 and the LWC/SWC forms of coprocessors 0, 1 and 3, which have
   nothing attached: 0 while coprocessor `cop` is usable (SR.CUn set, or
   kernel mode for coprocessor 0), and the instruction then does nothing;
   else the unusable-coprocessor exception (ExcCode 11, Cause.CE = cop) is
   entered and its vector returned. */
uint32_t psx_coprocessor_absent(CPUState* ctx, uint32_t pc, uint32_t cop, uint32_t in_slot, uint32_t next);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_CPU_EXCEPTIONS_H */
