@ Start-up code: set up the stack, initialise the system, call main.
    .syntax unified
    .thumb

    .section .isr_vector, "a"
    .word   _estack
    .word   Reset_Handler

    .text
    .global Reset_Handler
Reset_Handler:
    ldr     r0, =_estack
    mov     sp, r0
    bl      SystemInit
    bl      main
hang:
    b       hang

    .global SystemInit
SystemInit:
    push    {r4, lr}
    movs    r4, #0
    pop     {r4, pc}
