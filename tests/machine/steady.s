| A program whose work RAM after any whole frame does not depend on the CPU
| engines: the Z80 program of z80_bus runs once, and every frame the 68000
| steps a 32-bit LFSR 128 times into a ring of longs, counts the frame in its
| V-interrupt handler and waits in STOP.
|   0xFF0004.l  V interrupts taken
|   0xFF0008.l  LFSR state
|   0xFF000C.w  ring position
|   0xFF1000    ring of 1024 longs
    .include "cart.inc"
    cart_header entry=start, vint=on_vint, title="QVLPC MACHINE STEADY"

start:
    move.w  #0x2700, sr
    lea     0xFF0000, a0
    load_z80 z80_program, z80_program_end
    move.l  #0xACE1ACE1, 8(a0)
    move.w  #0x8164, 0xC00004          | register 1: display on, V interrupt on
    stop    #0x2500                    | start in step with the frame

frame:
    move.l  8(a0), d0
    move.w  12(a0), d1
    lea     0xFF1000, a1
    moveq   #127, d2
3:  lsr.l   #1, d0                     | Galois LFSR, taps 0xA3000000
    bcc.s   4f
    eori.l  #0xA3000000, d0
4:  move.l  d0, 0(a1, d1.w)
    addq.w  #4, d1
    andi.w  #0x0FFC, d1
    dbra    d2, 3b
    move.l  d0, 8(a0)
    move.w  d1, 12(a0)
    stop    #0x2500
    bra.s   frame

on_vint:
    addq.l  #1, 4(a0)
    rte

z80_program:
    .incbin "machine_steady_z80.bin"
z80_program_end:
    .even

    .org 0x8000
    .byte 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88
    .byte 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01
