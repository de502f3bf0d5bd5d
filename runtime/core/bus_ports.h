/* The device ports of the I/O page. The bus decodes every address itself
   (core/memory_mmio.cpp) and hands the accesses of a device's window to the
   row that device installed; an empty port answers as open bus, like a slot
   with nothing behind it. Plain C. */
#ifndef PSX_CORE_BUS_PORTS_H
#define PSX_CORE_BUS_PORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The windows: serial ports 0x1F801040-0x1F80105F, CD-ROM 0x1F801800-
   0x1F801803, GPU 0x1F801810/0x1F801814, MDEC 0x1F801820/0x1F801824, SPU
   0x1F801C00-0x1F801FFF. */
enum PsxIoPortId {
    PSX_IO_SIO = 0,
    PSX_IO_CDROM = 1,
    PSX_IO_GPU = 2,
    PSX_IO_MDEC = 3,
    PSX_IO_SPU = 4,
    PSX_IO_PORT_COUNT
};

/* A complete row: every entry set. The bus passes the physical address and,
   for writes, the value already cut to the access width (byte and halfword
   accesses reach the port as the bus's lane rules give them). */
typedef struct PsxIoPort {
    const char* name;
    uint32_t (*read)(uint32_t phys);
    void (*write)(uint32_t phys, uint32_t value);
} PsxIoPort;

/* Null empties the port. */
void psx_bus_set_port(uint32_t id, const PsxIoPort* port);
void psx_bus_reset_ports(void);
/* The row in place (the open-bus row when empty); never null for a valid id. */
const PsxIoPort* psx_bus_port(uint32_t id);

/* The guest address the next GP0 word of a CPU store comes from (the store's
   PC, for the GPU's packet tracking). */
uint32_t memory_gp0_source_for_cpu_store(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_BUS_PORTS_H */
