/* The compiled resource files, embedded read-only in the program:
 * frima.res is the program's own module, system.res the platform's system
 * module.  The build passes the paths of both files in. */

#ifndef FRIMA_RES_FILE
#define FRIMA_RES_FILE "frima.res"
#endif
#ifndef FRIMA_SYSTEM_RES_FILE
#define FRIMA_SYSTEM_RES_FILE "system.res"
#endif

    .section .rodata.frima_resources, "a", @progbits

    .balign 16
    .globl frima_res_start
    .type frima_res_start, @object
frima_res_start:
    .incbin FRIMA_RES_FILE
    .globl frima_res_end
frima_res_end:
    .size frima_res_start, frima_res_end - frima_res_start

    .balign 16
    .globl frima_system_res_start
    .type frima_system_res_start, @object
frima_system_res_start:
    .incbin FRIMA_SYSTEM_RES_FILE
    .globl frima_system_res_end
frima_system_res_end:
    .size frima_system_res_start, frima_system_res_end - frima_system_res_start

    .section .note.GNU-stack, "", @progbits
