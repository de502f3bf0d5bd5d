/* What a program finds when it starts and the kernel's small services: the
   memory-control registers as the console's BIOS leaves them, interrupts
   on with VBlank enabled, the configuration SYSTEM.CNF asked for (SetConf,
   GetConf) and the kernel variables that show it, GetSystemInfo, the call
   tables GetB0Table/GetC0Table name, kernel memory, an instruction-cache
   flush that leaves RAM alone, and a call nobody serves. */
#include "kcalls.h"
#include "ktest.h"

typedef struct {
    const char* what;
    u32 address, value;
} Reg;

static const Reg k_mem_ctrl[] = {
    {"exp1 base", 0xBF801000u, 0x1F000000u},   {"exp2 base", 0xBF801004u, 0x1F802000u},
    {"exp1 delay", 0xBF801008u, 0x0013243Fu},  {"exp3 delay", 0xBF80100Cu, 0x00003022u},
    {"bios delay", 0xBF801010u, 0x0013243Fu},  {"spu delay", 0xBF801014u, 0x200931E1u},
    {"cdrom delay", 0xBF801018u, 0x00020943u}, {"exp2 delay", 0xBF80101Cu, 0x00070777u},
    {"com delay", 0xBF801020u, 0x00031125u},   {"ram size", 0xBF801060u, 0x00000B88u},
};

int main(void)
{
    kt_begin("sys");
    /* before anything else: how the program was handed over */
    kt_expect("SR interrupts on", get_sr() & 0x401u, 0x401u);
    kt_expect("VBlank enabled", I_MASK & 1u, 1u);
    for (u32 i = 0; i < sizeof k_mem_ctrl / sizeof k_mem_ctrl[0]; i++)
        kt_expect(k_mem_ctrl[i].what, IO32(k_mem_ctrl[i].address), k_mem_ctrl[i].value);

    /* SYSTEM.CNF: TCB = 4, EVENT = 16 (hexadecimal), STACK = 801FFF00 */
    u32 events = 0, tcbs = 0, stack = 0;
    GetConf(&events, &tcbs, &stack);
    kt_expect("conf events", events, 0x16);
    kt_expect("conf tcbs", tcbs, 4);
    kt_expect("conf stack", stack, 0x801FFF00u);
    kt_expect("evcb table size", KVAR(0x124), 0x16 * 28);
    kt_expect("tcb table size", KVAR(0x114), 4 * 192);
    kt_expect("chain size", KVAR(0x104), 32);
    kt_expect("pcb size", KVAR(0x10C), 4);
    const u32 pcb = KVAR(0x108);
    kt_expect("current thread is the first", IO32(pcb), KVAR(0x110));
    kt_expect("first thread in use", IO32(KVAR(0x110)), 0x4000);
    kt_expect("second thread free", IO32(KVAR(0x110) + 192), 0x1000);

    SetConf(8, 2, 0x801FF000u);
    GetConf(&events, &tcbs, &stack);
    kt_expect("set events", events, 8);
    kt_expect("set tcbs", tcbs, 2);
    kt_expect("set stack", stack, 0x801FF000u);
    kt_expect("set evcb size", KVAR(0x124), 8 * 28);
    kt_expect("set tcb size", KVAR(0x114), 2 * 192);
    kt_expect("set thread in use", IO32(IO32(pcb)), 0x4000);

    kt_expect("kernel date", GetSystemInfo(0) != 0, 1);
    const char* version = (const char*)GetSystemInfo(2);
    kt_expect("kernel version text", version && version[0] ? 1 : 0, 1);
    kt_expect("ram size KiB", GetSystemInfo(5), 0x800);

    /* the tables: GetB0Table's entry 0x3D is putchar's, C0's is its own */
    kt_expect("b0 table", GetB0Table() & 0x1FFFFFFFu, 0x8320);
    kt_expect("c0 table", GetC0Table() & 0x1FFFFFFFu, 0x84A0);

    /* kernel memory: two blocks apart, one freed and taken again */
    u8* a = SysMalloc(100);
    u8* b = SysMalloc(100);
    kt_expect("malloc a", a != 0, 1);
    kt_expect("malloc b apart", b >= a + 100 || a >= b + 100, 1);
    SysFree(a);
    kt_expect("malloc reuses the freed block", (u32)SysMalloc(64), (u32)a);
    kt_expect("malloc too much", (u32)SysMalloc(0x100000), 0);

    /* an isolated flush must not reach RAM: the vectors and the kernel
       variables are still there, and calls still work */
    const u32 vector_b0 = IO32(0x800000B0u), excb = KVAR(0x100);
    FlushCache();
    kt_expect("flush keeps the vectors", IO32(0x800000B0u), vector_b0);
    kt_expect("flush keeps the kernel variables", KVAR(0x100), excb);
    kt_expect("flush leaves isolation off", get_sr() & 0x10000u, 0);
    kt_expect("flush keeps interrupts", get_sr() & 1u, 1u);

    /* nobody serves B0h 5Ah: -1, twice (the line is printed once) */
    kt_expect("unserved", (u32)kernel_call(0xB0, 0x5A, 0), 0xFFFFFFFFu);
    kt_expect("unserved again", (u32)kernel_call(0xB0, 0x5A, 0), 0xFFFFFFFFu);
    kt_expect("past the table", (u32)kernel_call(0xC0, 0x123, 0), 0xFFFFFFFFu);
    return kt_done();
}
