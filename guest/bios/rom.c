/* ROM side of the stand-in BIOS: hardware set-up, the kernel copy into RAM,
   the kernel-call and exception vectors, and the shell: its intro (a
   cleared screen for a few frames; the machine's boot skip answers it at
   once), then it boots the disc when the drive holds one (disc_boot.c) and
   the PS-X EXE embedded in the ROM otherwise. ROM code keeps no globals: it
   has no writable data of its own. */
#include "layout.h"
#include "shell.h"

#define GP0 IO32(0xBF801810)
#define GP1 IO32(0xBF801814)
#define INTRO_FRAMES 6

void rom_exit(int code);
int exe_call(u32 entry, u32 sp);
void shell_exit(int code) __attribute__((noreturn));

void print(const char* s)
{
    while (*s)
        rom_putchar(*s++);
}

static void print_hex(u32 v)
{
    for (int i = 28; i >= 0; i -= 4)
        rom_putchar("0123456789abcdef"[(v >> i) & 15]);
}

static void hardware_init(void)
{
    I_MASK = 0;
    I_STAT = 0;           /* acknowledge everything */
    DPCR = 0x07654321;    /* DMA priorities, all channels off */
    GP1 = 0;              /* GPU reset */
}

static void kernel_copy(void)
{
    const volatile u32* src = (const volatile u32*)KV_KERNEL_ROM;
    for (u32 i = 0; i < KV_KERNEL_SIZE / 4; i++)
        RAM32(KV_KERNEL_RAM + 4 * i) = src[i];
}

/* A kernel-call vector in the short form: addiu t0, zero, entry; jr t0. */
static void vector_install(u32 at, u32 entry)
{
    RAM32(at) = 0x24080000u | (entry & 0xFFFFu);
    RAM32(at + 4) = 0x01000008u;
    RAM32(at + 8) = 0;
    RAM32(at + 12) = 0;
}

/* The exception vector: lui k0, hi; addiu k0, k0, lo; jr k0; nop. */
static void exception_install(u32 handler)
{
    const u32 lo = handler & 0xFFFFu, hi = (handler + 0x8000u) >> 16;
    RAM32(0x80) = 0x3C1A0000u | hi;
    RAM32(0x84) = 0x275A0000u | lo;
    RAM32(0x88) = 0x03400008u;
    RAM32(0x8C) = 0;
}

/* The EXE embedded in the ROM: its header words to KV_EXE_HEADER, its
   image to RAM. */
static int rom_exe_load(void)
{
    static const char magic[8] = {'P', 'S', '-', 'X', ' ', 'E', 'X', 'E'};
    const u8* image = (const u8*)KV_EXE_ROM;
    for (int i = 0; i < 8; i++)
        if (image[i] != magic[i]) {
            print("kelvanite bios: no PS-X EXE in ROM\n");
            return 0;
        }
    const u32* h = (const u32*)image;
    for (int i = 0; i < 0x50 / 4; i++)
        IO32(KV_EXE_HEADER + 4 * i) = h[i];
    const u32 t_addr = h[6], t_size = h[7];
    const u32* src = (const u32*)(image + 2048);
    for (u32 i = 0; i < t_size / 4; i++)
        RAM32((t_addr & 0x1FFFFFFFu) + 4 * i) = src[i];
    return 1;
}

static void vblank_wait(void)
{
    I_STAT = ~1u;
    for (u32 spin = 0x400000u; spin && !(I_STAT & 1); spin--)
        ;
}

/* The shell's intro, at the address the profile names (KV_SHELL_INTRO,
   rom.ld): a 320x240 screen in the shell's colour for a few frames. */
__attribute__((section(".text.intro"), noinline)) int shell_intro(void)
{
    print("kelvanite bios: intro\n");
    GP1 = 0x06000000u | 0x260u | (0x260u + 320u * 8u) << 12; /* horizontal range */
    GP1 = 0x07000000u | 16u | (16u + 240u) << 10;            /* vertical range */
    GP1 = 0x08000001u;                                         /* 320x240, NTSC, 15 bits */
    GP1 = 0x05000000u;                                         /* display from VRAM 0,0 */
    GP0 = 0x02301818u;                                         /* fill, the shell's colour */
    GP0 = 0;
    GP0 = 240u << 16 | 320u;
    GP1 = 0x03000000u; /* display on */
    for (int i = 0; i < INTRO_FRAMES; i++)
        vblank_wait();
    return 0;
}

/* Runs the program whose header is at KV_EXE_HEADER and whose image is in
   place; returns its exit code. */
static int exe_run(void)
{
    const volatile u32* h = (const volatile u32*)KV_EXE_HEADER;
    const u32 pc0 = h[4], b_addr = h[10], b_size = h[11];
    const u32 s_addr = h[12], s_size = h[13];
    for (u32 i = 0; i < b_size / 4; i++)
        RAM32((b_addr & 0x1FFFFFFFu) + 4 * i) = 0;
    u32 events, tcbs, stack;
    rom_get_conf(&events, &tcbs, &stack);
    const u32 sp = s_addr ? s_addr + s_size : stack;
    print("kelvanite bios: exec ");
    print_hex(pc0);
    rom_putchar('\n');
    /* start on a VBlank edge: the program then runs the same however long
       loading it took */
    vblank_wait();
    I_STAT = 0;
    /* the program starts with VBlank enabled, the lines the drivers use
       kept, and interrupts on */
    I_MASK |= 1;
    __asm__ volatile("mtc0 %0, $12" : : "r"(0x401u));
    /* entered at the physical (KUSEG) form of its entry: the same RAM, and the
       form the translated game's table is keyed by */
    return exe_call(pc0 & 0x1FFFFFFFu, sp);
}

/* The end of the run with the program's exit code; LoadExec ends here too
   when the program it started returns. When that program was started from
   inside a call of the first one, the machine resumes here after the exit
   (the call is closed on the way); the next exit ends the run. */
void shell_exit(int code)
{
    print("kelvanite bios: exit ");
    print_hex((u32)code);
    rom_putchar('\n');
    for (;;)
        rom_exit(code);
}

void bios_main(void)
{
    hardware_init();
    kernel_copy();
    const u32 head = KV_KERNEL_HEADER;
    ((void (*)(void))RAM32(head + 16))(); /* kernel init */
    kv_lib_install();
    vector_install(0xA0, RAM32(head));
    vector_install(0xB0, RAM32(head + 4));
    vector_install(0xC0, RAM32(head + 8));
    exception_install(RAM32(head + 12));
    print("kelvanite bios: kernel up\n");
    shell_intro();
    const int disc = disc_boot_load();
    if (disc < 0)
        print("kelvanite bios: the disc cannot be booted\n");
    shell_exit(disc > 0 || rom_exe_load() ? exe_run() : -1);
}
