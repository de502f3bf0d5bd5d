/* The kernel calls of the kernel test programs (kcalls.S), by their
   console names, and the registers they read. */
#ifndef KCALLS_H
#define KCALLS_H

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;

#define IO32(a) (*(volatile u32*)(a))
#define I_STAT IO32(0xBF801070)
#define I_MASK IO32(0xBF801074)
#define KVAR(a) IO32(0x80000000u | (a))

/* the interrupt chain's entry (SysEnqIntRP) and the custom exit's buffer */
typedef struct IntRp {
    struct IntRp* next;
    u32 (*handler)(u32 verdict);
    u32 (*verifier)(void);
    u32 unused;
} IntRp;

typedef struct {
    u32 ra, sp, fp, s[8], gp;
} ExitBuffer;

void FlushCache(void);
void SetConf(u32 events, u32 tcbs, u32 stack);
void GetConf(u32* events, u32* tcbs, u32* stack);
int _card_info(u32 port);
int _card_load(u32 port);
u32 GetSystemInfo(u32 index);
void* SysMalloc(u32 size);
void SysFree(void* p);
int SetRCnt(u32 spec, u32 target, u32 mode);
int GetRCnt(u32 spec);
int StartRCnt(u32 spec);
int StopRCnt(u32 spec);
int ResetRCnt(u32 spec);
int DeliverEvent(u32 cls, u32 spec);
u32 OpenEvent(u32 cls, u32 spec, u32 mode, void (*func)(void));
int CloseEvent(u32 h);
int WaitEvent(u32 h);
int TestEvent(u32 h);
int EnableEvent(u32 h);
int DisableEvent(u32 h);
u32 OpenThread(void (*pc)(void), u32 sp, u32 gp);
int CloseThread(u32 h);
int ChangeThread(u32 h);
int InitPAD(u8* buf1, u32 size1, u8* buf2, u32 size2);
int StartPAD(void);
int StopPAD(void);
int PadInitAndStart(u32 type, u32* dest, u32 unused1, u32 unused2);
u32 PadGetButtons(void);
void ReturnFromException(void);
void ResetEntryInt(void);
void HookEntryInt(ExitBuffer* b);
int UnDeliverEvent(u32 cls, u32 spec);
int InitCARD(u32 pad_enable);
int StartCARD(void);
int StopCARD(void);
int _card_write(u32 port, u32 sector, const u8* src);
int _card_read(u32 port, u32 sector, u8* dst);
void _new_card(void);
u32 GetC0Table(void);
u32 GetB0Table(void);
int ChangeClearPAD(u32 flag);
u32 _card_status(u32 slot);
u32 _wait_card_status(u32 slot);
int SysEnqIntRP(u32 prio, IntRp* e);
int SysDeqIntRP(u32 prio, IntRp* e);
int ChangeClearRCnt(u32 n, u32 flag);
int kernel_call(u32 vector, u32 number, u32 a0);
int EnterCriticalSection(void);
void ExitCriticalSection(void);
int SystemCall(u32 number);
/* runs an instruction the R3000A does not have, at reserved_word */
void reserved_instruction(void);
extern u32 reserved_word[];

/* the thread control block, as the kernel keeps the interrupted context */
typedef struct {
    u32 status, mode, r[32], epc, hi, lo, sr, cause;
} Tcb;

static inline Tcb* current_tcb(void) { return (Tcb*)IO32(KVAR(0x108)); }

static inline u32 get_sr(void)
{
    u32 sr;
    __asm__ volatile("mfc0 %0, $12\n\tnop" : "=r"(sr));
    return sr;
}

/* spins until the VBlank line has been raised n more times (the kernel
   acknowledges it by default, so count the root-counter-3 event instead
   when that matters) */
static inline void spin(u32 n)
{
    for (volatile u32 i = 0; i < n; i++)
        ;
}

#endif
