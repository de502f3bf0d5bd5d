/* The program the exec test loads from its disc. Started by Exec with
   argc 7 it writes what it saw to the parent's record (argv[1]) and
   returns; started by LoadExec (argc 1) it checks the stack it was given
   and its loaded data, and ends the test with its result. */
#include "ktest.h"

#define LOADEXEC_STACK_TOP 0x801F8000u

volatile u32 g_data = 0x600D0DA7u;
volatile u32 g_zero;

int main(int argc, char** argv)
{
    const u32 sp = (u32)__builtin_frame_address(0);
    if (argc == 7) {
        volatile u32* rec = (volatile u32*)argv[1];
        rec[0] = (u32)argc;
        rec[1] = sp;
        rec[2] = g_data;
        rec[3] = g_zero;
        g_data = 0; /* a second load must bring the image back */
        return 0x77;
    }
    kt_begin("exec");
    kt_expect("argc", (u32)argc, 1);
    kt_expect("stack below the given top", sp < LOADEXEC_STACK_TOP && sp > LOADEXEC_STACK_TOP - 0x400, 1);
    kt_expect("data loaded again", g_data, 0x600D0DA7u);
    kt_expect("bss clear", g_zero, 0);
    return kt_done() ? 0x66 : 0x21;
}
