/* The compiled resource files, embedded read-only in the program:
 * frima.res is the program's own module, system.res the platform's system
 * module.  The build passes the paths of both files in. */

#ifndef FRIMA_RES_FILE
#define FRIMA_RES_FILE "frima.res"
#endif
#ifndef FRIMA_SYSTEM_RES_FILE
#define FRIMA_SYSTEM_RES_FILE "system.res"
#endif

#ifdef __wasm__
/* WebAssembly objects have no symbol types, and every data symbol needs a size. */
#define SECTION .section .rodata.frima_resources, "", @
#define OBJECT(name)
#define END(name) .size name, 0
#else
#define SECTION .section .rodata.frima_resources, "a", @progbits
#define OBJECT(name) .type name, @object
#define END(name)
#endif

    SECTION

    .balign 16
    .globl frima_res_start
    OBJECT(frima_res_start)
frima_res_start:
    .incbin FRIMA_RES_FILE
    .globl frima_res_end
frima_res_end:
    .size frima_res_start, frima_res_end - frima_res_start
    END(frima_res_end)

    .balign 16
    .globl frima_system_res_start
    OBJECT(frima_system_res_start)
frima_system_res_start:
    .incbin FRIMA_SYSTEM_RES_FILE
    .globl frima_system_res_end
frima_system_res_end:
    .size frima_system_res_start, frima_system_res_end - frima_system_res_start
    END(frima_system_res_end)

#ifndef __wasm__
    .section .note.GNU-stack, "", @progbits
#endif
