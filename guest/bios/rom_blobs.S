# The kernel's ROM copy and the embedded PS-X EXE, placed by rom.ld.
        .section .kernel_blob, "a"
        .incbin "kernel.bin"
        .section .exe_blob, "a"
        .incbin "boot.exe"
