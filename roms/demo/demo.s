| The demo cartridge: a small program that uses the console the way games
| do, so that a person sees and hears the whole machine work and the tests
| and benchmarks have a realistic workload.
|
| Picture (H32, 256 x 224, shadow/highlight mode on):
|   - window: the top two cell rows, a title with the start counter kept in
|     battery RAM, and a line naming the pad buttons that are held;
|   - plane B: a checkered sky whose every line is shifted by the H
|     interrupt (a wave), bright where its cells have priority and shadowed
|     where they have not, over a backdrop band;
|   - plane A: a brick wall that scrolls left and bobs column by column
|     (2-cell vertical scroll);
|   - sprites of six sizes: the pad-driven face with a shadow operator under
|     it, balls circling in front of and behind the wall, arrows in all four
|     flips, and a highlight operator sweeping to and fro.
| Sound is the Z80's job (demo.z80): the 68000 loads it through the bus
| request at start and releases it from reset; it then plays the tune from
| the song data below, read through the bank window.
|
| Flow: start-up runs with interrupts masked and sets everything up with the
| three DMA kinds (fill, copy, 68000 bus). Then the main loop waits for the
| V interrupt's flag (a polling loop; STOP is not carried across a state
| save or a 68000 engine switch), reads the pad and builds the next frame's
| sprite, scroll, text and colour buffers in work RAM. The V interrupt moves
| those buffers into the VDP by DMA; the H interrupt, every line, writes the
| next line's plane B scroll. Only the two interrupt handlers touch the VDP
| once the display runs, so their command sequences never interleave.

    .include "cart.inc"
    cart_header entry=start, vint=on_vint, hint=on_hint, title="QVLPC DEMO", region="JUE", sram_start=0x200001, sram_end=0x203FFF

    .equ VDP_DATA,      0xC00000
    .equ VDP_CTRL,      0xC00004
    .equ VDP_HV,        0xC00008
    .equ IO_VERSION,    0xA10001
    .equ IO_PAD_A,      0xA10003
    .equ IO_CTRL_A,     0xA10009
    .equ Z80_RAM,       0xA00000
    .equ Z80_BUSREQ,    0xA11100
    .equ Z80_RESET,     0xA11200
    .equ SRAM_CONTROL,  0xA130F1
    .equ SRAM_BASE,     0x200001          | battery RAM: odd bytes only
    .equ TMSS_REG,      0xA14000

| VRAM layout
    .equ VRAM_FONT,     0x0400            | tile = character code (0x20-0x5F)
    .equ VRAM_ART,      0x0C00            | sprite and wall tiles from tile 0x60
    .equ VRAM_PLANE_A,  0xC000            | 64 x 32 cells
    .equ VRAM_WINDOW,   0xD000            | 32 cells a row in H32
    .equ VRAM_SPRITES,  0xD800
    .equ VRAM_HSCROLL,  0xDC00
    .equ VRAM_PLANE_B,  0xE000            | 64 x 32 cells

| Tile numbers
    .equ T_SKY_LIGHT,   1                 | solid colour 1 (filled by DMA)
    .equ T_SKY_DARK,    2                 | solid colour 2 (filled by DMA)
    .equ T_PLAYER,      0x60              | 32 x 32, 16 tiles
    .equ T_SHADOW,      0x70              | 32 x 8
    .equ T_SPOT,        0x74              | 32 x 32
    .equ T_BALL8,       0x84
    .equ T_BALL16,      0x85              | 16 x 16
    .equ T_BALL24,      0x89              | 24 x 24
    .equ T_ARROW,       0x92              | 24 x 16
    .equ T_BRICK,       0x98
    .equ T_GRASS,       0x99

| Name-table and sprite attribute bits
    .equ PRIO,          0x8000
    .equ PAL1,          0x2000
    .equ PAL2,          0x4000
    .equ PAL3,          0x6000
    .equ VFLIP,         0x1000
    .equ HFLIP,         0x0800

    .equ NUM_SPRITES,   11

| Work RAM variables (absolute short addresses, 0xFF8000 on)
    .equ vblank_flag,   0xFF8000          | byte: set by the V interrupt
    .equ wave_phase,    0xFF8001          | byte: first line's wave index
    .equ pad_held,      0xFF8002          | byte: S A C B R L D U, 1 = held
    .equ frame_count,   0xFF8004          | long: V interrupts so far
    .equ player_x,      0xFF8008          | word: screen x
    .equ player_y,      0xFF800A          | word: screen y
    .equ player_flip,   0xFF800C          | word: HFLIP when facing left
    .equ hscroll_a,     0xFF800E          | word: plane A scroll this frame
    .equ start_count,   0xFF8010          | word: starts counted in battery RAM
    .equ sprite_buf,    0xFF8100          | NUM_SPRITES x 8 bytes
    .equ vscroll_buf,   0xFF8200          | 32 words: plane A even, plane B odd
    .equ text_buf,      0xFF8280          | 32 name-table words: window row 1
    .equ colour_buf,    0xFF8300          | 2 words: CRAM entries 1 and 2

| VDP command words: address bits 0-13 in the first word, 14-15 and the
| access code's upper bits in the second.
    .macro vdp_cmd_long code, addr
    move.l  #((((\code) & 3) << 30) + (((\addr) & 0x3FFF) << 16) + (((\addr) >> 14) & 3) + (((\code) & 0x3C) << 2)), (a5)
    .endm
    .equ VRAM_WRITE,    0x01
    .equ CRAM_WRITE,    0x03
    .equ VSRAM_WRITE,   0x05
    .equ DMA_BIT,       0x20

start:
    move.w  #0x2700, sr
    move.b  IO_VERSION, d0                 | consoles with the security chip
    andi.b  #0x0F, d0                      | (version 1 or later) must be
    beq.s   1f                             | told the licence word first
    move.l  #0x53454741, TMSS_REG
1:  lea     0xFF0000, a0                   | clear work RAM
    moveq   #0, d0
    move.w  #0x10000 / 4 - 1, d1
2:  move.l  d0, (a0)+
    dbra    d1, 2b

    bsr     load_z80
    bsr     count_start

    lea     VDP_CTRL, a5
    lea     VDP_DATA, a4
    move.w  (a5), d0                       | clear a half-written command
    lea     vdp_init_regs(pc), a0
    move.w  #0x8000, d0                    | register write: 0x8000 + (r << 8) + v
    moveq   #vdp_init_regs_end - vdp_init_regs - 1, d1
3:  move.b  (a0)+, d0
    move.w  d0, (a5)
    addi.w  #0x0100, d0
    dbra    d1, 3b

| DMA fill: all of VRAM to 0, then the two solid sky tiles.
    move.w  #0x8F01, (a5)                  | fills step one byte
    move.l  #0x93FF94FF, (a5)              | length 0xFFFF bytes
    move.w  #0x9780, (a5)                  | DMA kind: fill
    move.l  #0x40000080, (a5)              | VRAM 0x0000, DMA
    move.w  #0x0000, (a4)                  | the fill byte is the high byte
    move.l  #0x931F9400, (a5)              | 31 bytes after the first word
    move.w  #0x9780, (a5)
    vdp_cmd_long VRAM_WRITE + DMA_BIT, T_SKY_LIGHT * 32
    move.w  #0x1111, (a4)
    move.l  #0x931F9400, (a5)
    move.w  #0x9780, (a5)
    vdp_cmd_long VRAM_WRITE + DMA_BIT, T_SKY_DARK * 32
    move.w  #0x2222, (a4)
    move.w  #0x8F02, (a5)                  | back to word steps

| 68000-bus DMA: colours, then the sprite and wall tiles.
    move.l  #palettes, d0
    moveq   #64, d1
    move.l  #0xC0000080, d2                | CRAM 0, DMA
    bsr     dma_68k
    move.l  #art_player, d0
    move.w  #(art_grass_end - art_player) / 2, d1
    move.l  #0x40000080 + ((VRAM_ART & 0x3FFF) << 16), d2
    bsr     dma_68k

    bsr     expand_font
    bsr     draw_planes
    bsr     draw_title

    move.w  #112, player_x
    move.w  #104, player_y
    bsr     build_frame                    | buffers for the first frame
    bsr     on_vint_body                   | and into the VDP

    move.w  #0x8014, (a5)                  | H interrupt on
    move.w  #0x8174, (a5)                  | display, V interrupt, DMA on
    move.w  #0x2000, sr

| The frame loop: wait for the V interrupt, then prepare the next frame.
main_loop:
    tst.b   vblank_flag
    beq.s   main_loop
    clr.b   vblank_flag
    bsr     build_frame
    bra.s   main_loop

build_frame:
    bsr     read_pad
    bsr     move_player
    bsr     build_sprites
    bsr     build_vscroll
    bsr     build_text
    bsr     build_colours
    rts

| ---------------------------------------------------------------------------
| Start-up helpers

| Copies the sound program into Z80 RAM with the Z80's bus held, then
| resets the Z80 and lets it run from address 0.
load_z80:
    move.w  #0x100, Z80_BUSREQ
    move.w  #0x100, Z80_RESET
1:  btst    #0, Z80_BUSREQ                 | 0 once the bus is ours
    bne.s   1b
    lea     z80_program(pc), a1
    lea     Z80_RAM, a2
    move.w  #z80_program_end - z80_program - 1, d0
2:  move.b  (a1)+, (a2)+
    dbra    d0, 2b
    move.w  #0, Z80_RESET
    move.w  #0, Z80_BUSREQ
    move.w  #0x100, Z80_RESET
    rts

| Battery RAM: a signature "QVLP" and a 16-bit start counter on the odd
| bytes from 0x200001. A missing signature starts the count afresh.
count_start:
    move.b  #1, SRAM_CONTROL               | battery RAM on, writable
    lea     SRAM_BASE, a0
    lea     sram_signature(pc), a1
    moveq   #3, d1
1:  move.b  (a1)+, d0
    cmp.b   (a0), d0
    bne.s   2f
    addq.l  #2, a0
    dbra    d1, 1b
    lea     SRAM_BASE, a0
    bra.s   3f
2:  lea     SRAM_BASE, a0
    lea     sram_signature(pc), a1
    moveq   #3, d1
4:  move.b  (a1)+, (a0)
    addq.l  #2, a0
    dbra    d1, 4b
    lea     SRAM_BASE, a0
    clr.b   8(a0)
    clr.b   10(a0)
3:  move.b  8(a0), d0
    lsl.w   #8, d0
    move.b  10(a0), d0
    addq.w  #1, d0
    move.b  d0, 10(a0)
    move.w  d0, start_count
    lsr.w   #8, d0
    move.b  d0, 8(a0)
    rts

sram_signature:
    .ascii  "QVLP"

| d0 = 68000 source address, d1 = length in words, d2 = the command long
| with its DMA bit. a5 = VDP control port.
dma_68k:
    move.w  #0x9300, d3
    move.b  d1, d3
    move.w  d3, (a5)
    lsr.w   #8, d1
    move.w  #0x9400, d3
    move.b  d1, d3
    move.w  d3, (a5)
    lsr.l   #1, d0
    move.w  #0x9500, d3
    move.b  d0, d3
    move.w  d3, (a5)
    lsr.l   #8, d0
    move.w  #0x9600, d3
    move.b  d0, d3
    move.w  d3, (a5)
    lsr.l   #8, d0
    move.w  #0x9700, d3
    move.b  d0, d3
    andi.b  #0x7F, d3                      | bit 7 clear: from the 68000 bus
    move.w  d3, (a5)
    move.l  d2, (a5)                       | the second word starts it
    rts

| Expands the one-bit glyphs into four-bit tiles: set pixels colour 1,
| clear pixels colour 2 (the window bar).
expand_font:
    vdp_cmd_long VRAM_WRITE, VRAM_FONT
    lea     font_glyphs, a0
    move.w  #font_glyphs_end - font_glyphs - 1, d7
1:  move.b  (a0)+, d0
    moveq   #0, d1
    moveq   #7, d2
2:  lsl.l   #4, d1
    add.b   d0, d0
    bcc.s   3f
    addq.b  #1, d1
    bra.s   4f
3:  addq.b  #2, d1
4:  dbra    d2, 2b
    move.l  d1, (a4)
    dbra    d7, 1b
    rts

| Plane B: rows 2-9 a checkerboard of 2 x 2 cells with priority (bright in
| shadow/highlight mode), rows 10-15 the same without (shadowed), rows 16-17
| empty cells with priority (the backdrop at normal intensity), the rest
| empty without (shadowed backdrop). Two rows are drawn by the CPU and
| repeated by VRAM copy. Plane A: the wall, grass on row 20, bricks below;
| with its +-16 lines of column scroll its top stays below line 143.
draw_planes:
    vdp_cmd_long VRAM_WRITE, VRAM_PLANE_B + 2 * 128
    move.w  #PRIO, d3
    bsr.s   checker_rows
    move.l  #(0x9300 << 16) + 0x9403, (a5)   | copy 768 bytes: rows 4-9
    move.w  #0x8F01, (a5)                  | copies step one byte
    move.w  #0x9500 + ((VRAM_PLANE_B + 2 * 128) & 0xFF), (a5)
    move.w  #0x9600 + ((VRAM_PLANE_B + 2 * 128) >> 8), (a5)
    move.w  #0x97C0, (a5)                  | DMA kind: VRAM copy
    vdp_cmd_long 0x30, VRAM_PLANE_B + 4 * 128       | code 0x30: VRAM copy (DMA bit set)
    move.w  #0x8F02, (a5)

    vdp_cmd_long VRAM_WRITE, VRAM_PLANE_B + 10 * 128
    moveq   #0, d3
    bsr.s   checker_rows
    move.l  #0x93009402, (a5)              | copy 512 bytes: rows 12-15
    move.w  #0x8F01, (a5)
    move.w  #0x9500 + ((VRAM_PLANE_B + 10 * 128) & 0xFF), (a5)
    move.w  #0x9600 + ((VRAM_PLANE_B + 10 * 128) >> 8), (a5)
    move.w  #0x97C0, (a5)
    vdp_cmd_long 0x30, VRAM_PLANE_B + 12 * 128
    move.w  #0x8F02, (a5)

    vdp_cmd_long VRAM_WRITE, VRAM_PLANE_B + 16 * 128
    move.w  #2 * 64 - 1, d1
1:  move.w  #PRIO, (a4)
    dbra    d1, 1b

    vdp_cmd_long VRAM_WRITE, VRAM_PLANE_A + 20 * 128
    moveq   #63, d1
2:  move.w  #PRIO + PAL1 + T_GRASS, (a4)
    dbra    d1, 2b
    move.w  #11 * 64 - 1, d1               | rows 21-31
3:  move.w  #PRIO + PAL1 + T_BRICK, (a4)
    dbra    d1, 3b
    rts

| Two rows of 64 cells: light, light, dark, dark, ... then the opposite.
| d3 = the priority bit for all of them.
checker_rows:
    moveq   #1, d2                         | two cell rows
1:  moveq   #63, d1
2:  move.w  d1, d0
    lsr.w   #1, d0
    add.w   d2, d0
    andi.w  #1, d0
    addq.w  #T_SKY_LIGHT, d0
    or.w    d3, d0
    move.w  d0, (a4)
    dbra    d1, 2b
    dbra    d2, 1b
    rts

| Window row 0: the title and the start counter in four decimal digits.
draw_title:
    vdp_cmd_long VRAM_WRITE, VRAM_WINDOW
    lea     title_text(pc), a0
    moveq   #title_text_end - title_text - 1, d1
1:  moveq   #0, d0
    move.b  (a0)+, d0
    ori.w   #PRIO + PAL2, d0
    move.w  d0, (a4)
    dbra    d1, 1b
    moveq   #0, d0
    move.w  start_count, d0
    lea     -8(sp), sp
    moveq   #3, d1
2:  divu    #10, d0
    swap    d0
    addi.w  #'0', d0
    move.b  d0, (sp, d1.w)
    clr.w   d0
    swap    d0
    dbra    d1, 2b
    moveq   #3, d1
    moveq   #0, d2
3:  moveq   #0, d0
    move.b  (sp, d2.w), d0
    ori.w   #PRIO + PAL2, d0
    move.w  d0, (a4)
    addq.w  #1, d2
    dbra    d1, 3b
    lea     8(sp), sp
    rts

title_text:
    .ascii  " QVLPC DEMO          STARTS "
title_text_end:
    .even

| ---------------------------------------------------------------------------
| Per-frame work of the main loop

| Three-button pad on port A: TH high gives C B Right Left Down Up, TH low
| Start A in bits 5-4; all active low.
read_pad:
    lea     IO_PAD_A, a0
    move.b  #0x40, IO_CTRL_A               | TH is an output
    move.b  #0x40, (a0)
    nop
    nop
    move.b  (a0), d0
    move.b  #0x00, (a0)
    nop
    nop
    move.b  (a0), d1
    andi.b  #0x3F, d0
    andi.b  #0x30, d1
    lsl.b   #2, d1
    or.b    d1, d0
    not.b   d0
    move.b  d0, pad_held
    rts

move_player:
    move.b  pad_held, d0
    move.w  player_x, d1
    move.w  player_y, d2
    btst    #3, d0                         | Right
    beq.s   1f
    addq.w  #2, d1
    clr.w   player_flip
1:  btst    #2, d0                         | Left
    beq.s   2f
    subq.w  #2, d1
    move.w  #HFLIP, player_flip
2:  btst    #0, d0                         | Up
    beq.s   3f
    subq.w  #2, d2
3:  btst    #1, d0                         | Down
    beq.s   4f
    addq.w  #2, d2
4:  cmpi.w  #0, d1
    bge.s   5f
    moveq   #0, d1
5:  cmpi.w  #224, d1
    ble.s   6f
    move.w  #224, d1
6:  cmpi.w  #16, d2
    bge.s   7f
    moveq   #16, d2
7:  cmpi.w  #176, d2
    ble.s   8f
    move.w  #176, d2
8:  move.w  d1, player_x
    move.w  d2, player_y
    rts

| One sprite into the buffer at a0: d0 = screen x, d1 = screen y,
| d2 = size byte, d3 = attribute word. The link is the next sprite's
| number, 0 after the last. d7 counts sprites written.
put_sprite:
    addi.w  #128, d1
    move.w  d1, (a0)+
    move.w  d7, d4
    addq.w  #1, d4
    cmpi.w  #NUM_SPRITES, d4
    blt.s   1f
    moveq   #0, d4
1:  lsl.w   #8, d2
    or.w    d4, d2
    move.w  d2, (a0)+
    move.w  d3, (a0)+
    addi.w  #128, d0
    move.w  d0, (a0)+
    addq.w  #1, d7
    rts

| d0 = angle (0-255) -> d0 = sine x 64 (signed word)
sine:
    andi.w  #0xFF, d0
    add.w   d0, d0
    lea     sine_table(pc), a2
    move.w  (a2, d0.w), d0
    rts

build_sprites:
    lea     sprite_buf, a0
    moveq   #0, d7
    move.l  frame_count, d6                | d6 = time in frames
| 0: the face, 32 x 32, in front of everything
    move.w  player_x, d0
    move.w  player_y, d1
    moveq   #0x0F, d2
    move.w  #PRIO + PAL3 + T_PLAYER, d3
    or.w    player_flip, d3
    bsr     put_sprite
| 1: its shadow, 32 x 8, just below it
    move.w  player_x, d0
    move.w  player_y, d1
    addi.w  #30, d1
    moveq   #0x0C, d2
    move.w  #PRIO + PAL3 + T_SHADOW, d3
    bsr     put_sprite
| 2-5: balls on an ellipse, alternately in front of and behind the wall
    lea     ball_table(pc), a1
    moveq   #3, d5
1:  move.w  d6, d0
    add.w   d0, d0
    add.w   (a1)+, d0                      | phase
    move.w  d0, -(sp)
    addi.w  #64, d0                        | cosine
    bsr     sine
    move.w  d0, d1
    asr.w   #2, d1
    add.w   d1, d0                         | x 80 / 64
    addi.w  #112, d0
    move.w  d0, d4
    move.w  (sp)+, d0
    bsr     sine
    move.w  d0, d1
    asr.w   #1, d1
    asr.w   #3, d0
    add.w   d0, d1                         | x 40 / 64
    addi.w  #120, d1
    move.w  d4, d0
    move.w  (a1)+, d2
    move.w  (a1)+, d3
    bsr     put_sprite
    dbra    d5, 1b
| 6-9: arrows in the four flips, two flying right and two left
    lea     arrow_table(pc), a1
    moveq   #3, d5
2:  move.w  d6, d0
    muls    (a1)+, d0                      | speed, may be negative
    add.w   (a1)+, d0
    andi.w  #0x1FF, d0
    cmpi.w  #320, d0
    blt.s   3f
    subi.w  #320, d0
3:  subi.w  #32, d0                        | -32 to 287: enters and leaves
    move.w  (a1)+, d1
    moveq   #0x09, d2
    move.w  (a1)+, d3
    bsr     put_sprite
    dbra    d5, 2b
| 10: the highlight operator, 32 x 32, sweeping over the wall's top
    move.w  d6, d0
    bsr     sine
    move.w  d0, d1
    asr.w   #1, d1
    add.w   d1, d0                         | x 96 / 64
    addi.w  #112, d0
    move.w  #136, d1
    moveq   #0x0F, d2
    move.w  #PRIO + PAL3 + T_SPOT, d3
    bsr     put_sprite
    rts

| phase, size byte, attribute
ball_table:
    .word   0,   0x00, PRIO + PAL3 + T_BALL8
    .word   64,  0x05, PAL3 + T_BALL16
    .word   128, 0x0A, PRIO + PAL3 + T_BALL24
    .word   192, 0x05, PAL3 + VFLIP + T_BALL16
| speed, start, y, attribute
arrow_table:
    .word   2,  0,   24, PRIO + PAL3 + T_ARROW
    .word   -3, 100, 44, PRIO + PAL3 + HFLIP + T_ARROW
    .word   3,  200, 64, PRIO + PAL3 + VFLIP + T_ARROW
    .word   -2, 50,  84, PRIO + PAL3 + HFLIP + VFLIP + T_ARROW

| 2-cell vertical scroll: plane A's columns bob on a sine that travels
| along the wall; plane B stays put. Plane A scrolls left a pixel a frame.
build_vscroll:
    lea     vscroll_buf, a0
    move.l  frame_count, d6
    moveq   #15, d5
    moveq   #0, d4
1:  move.w  d6, d0
    lsl.w   #2, d0
    add.w   d4, d0
    bsr     sine
    asr.w   #2, d0                         | +-16 lines
    move.w  d0, (a0)+
    clr.w   (a0)+
    addi.w  #24, d4
    dbra    d5, 1b
    move.w  d6, d0
    neg.w   d0
    move.w  d0, hscroll_a
    rts

| Window row 1: "PAD" and the name of every held button, "-" for the rest.
build_text:
    lea     text_buf, a0
    lea     pad_text(pc), a1
    lea     pad_bits(pc), a2
    move.b  pad_held, d2
    moveq   #31, d1
1:  moveq   #0, d0
    move.b  (a1)+, d0
    move.b  (a2)+, d3
    bmi.s   2f                             | always shown
    btst    d3, d2
    bne.s   2f
    moveq   #'-', d0
2:  ori.w   #PRIO + PAL2, d0
    move.w  d0, (a0)+
    dbra    d1, 1b
    rts

pad_text:
    .ascii  " PAD UP DN LF RT A B C ST       "
| for each character above: the pad_held bit that shows it, -1 = always
pad_bits:
    .byte   -1, -1, -1, -1, -1, 0, 0, -1, 1, 1, -1, 2, 2, -1, 3, 3
    .byte   -1, 6, -1, 4, -1, 5, -1, 7, 7, -1, -1, -1, -1, -1, -1, -1

| The sky's two colours pulse through a ramp, a step every 4 frames.
build_colours:
    lea     colour_buf, a0
    lea     sky_ramp(pc), a1
    move.l  frame_count, d0
    lsr.w   #2, d0
    move.w  d0, d1
    andi.w  #15, d0
    add.w   d0, d0
    move.w  (a1, d0.w), (a0)+
    addq.w  #8, d1
    andi.w  #15, d1
    add.w   d1, d1
    move.w  (a1, d1.w), (a0)+
    rts

sky_ramp:
    .word   0x0C84, 0x0C86, 0x0C88, 0x0E8A, 0x0E8C, 0x0EAC, 0x0ECE, 0x0ECC
    .word   0x0CCA, 0x0CA8, 0x0C86, 0x0A84, 0x0A62, 0x0A64, 0x0A66, 0x0A86

| ---------------------------------------------------------------------------
| Interrupts

| V interrupt: the frame clock. Moves the buffers the main loop built into
| the VDP and sets line 0's scroll; the H interrupt does the other lines.
on_vint:
    movem.l d0-d7/a0-a6, -(sp)
    addq.b  #1, wave_phase
    bsr.s   on_vint_body
    addq.l  #1, frame_count
    st      vblank_flag
    movem.l (sp)+, d0-d7/a0-a6
    rte

on_vint_body:
    lea     VDP_CTRL, a5
    lea     VDP_DATA, a4
    move.w  (a5), d0                       | status read
    move.l  #sprite_buf, d0
    moveq   #NUM_SPRITES * 4, d1
    move.l  #0x40000080 + ((VRAM_SPRITES & 0x3FFF) << 16) + (VRAM_SPRITES >> 14), d2
    bsr     dma_68k
    move.l  #vscroll_buf, d0
    moveq   #32, d1
    move.l  #0x40000090, d2                | VSRAM 0, DMA
    bsr     dma_68k
    move.l  #text_buf, d0
    moveq   #32, d1
    move.l  #0x40000080 + (((VRAM_WINDOW + 64) & 0x3FFF) << 16) + (VRAM_WINDOW >> 14), d2
    bsr     dma_68k
    move.l  #colour_buf, d0
    moveq   #2, d1
    move.l  #0xC0020080, d2                | CRAM entry 1, DMA
    bsr     dma_68k
    vdp_cmd_long VRAM_WRITE, VRAM_HSCROLL
    move.w  hscroll_a, (a4)
    moveq   #0, d0
    move.b  wave_phase, d0
    bsr     wave_at
    move.w  d0, (a4)
    rts

| H interrupt, every line: plane B's scroll for the line about to be drawn,
| taken from the V counter, so a late or doubled interrupt still writes the
| right value. Nothing is written during the V blank.
on_hint:
    movem.l d0-d1/a0, -(sp)
    moveq   #0, d0
    move.b  VDP_HV, d0
    cmpi.w  #224, d0
    bhs.s   1f
    add.b   d0, d0                         | two wave steps a line
    move.b  wave_phase, d1
    add.b   d1, d0
    bsr.s   wave_at
    move.l  #0x40000000 + (((VRAM_HSCROLL + 2) & 0x3FFF) << 16) + (VRAM_HSCROLL >> 14), VDP_CTRL
    move.w  d0, VDP_DATA
1:  movem.l (sp)+, d0-d1/a0
    rte

| d0 = wave index (byte) -> d0 = plane B scroll: sine x 3 / 16 (+-12).
wave_at:
    andi.w  #0xFF, d0
    add.w   d0, d0
    lea     sine_table(pc), a0
    move.w  (a0, d0.w), d0
    move.w  d0, d1
    add.w   d0, d0
    add.w   d1, d0
    asr.w   #4, d0
    rts

| ---------------------------------------------------------------------------
| Data

| Registers 0-23 in order. 0: H interrupt off for now; 1: display off, DMA
| on; planes A 0xC000, window 0xD000, B 0xE000, sprites 0xD800, backdrop
| colour 0; H interrupt every line; 11: 2-cell vertical scroll, whole-screen
| horizontal scroll; 12: H32, shadow/highlight; H scroll table 0xDC00;
| auto-increment 2; 64 x 32 cells; window the top two cell rows.
vdp_init_regs:
    .byte   0x04, 0x14, 0x30, 0x34, 0x07, 0x6C, 0x00, 0x00
    .byte   0x00, 0x00, 0x00, 0x04, 0x08, 0x37, 0x00, 0x02
    .byte   0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00
vdp_init_regs_end:

| CRAM: palette 0 sky and backdrop, 1 the wall, 2 the window text,
| 3 the sprites (14 and 15 are the highlight and shadow operators).
palettes:
    .word   0x0620, 0x0C84, 0x0A62, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
    .word   0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
    .word   0x0000, 0x004C, 0x0AAA, 0x0026, 0x00C4, 0x0060, 0x0000, 0x0000
    .word   0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
    .word   0x0000, 0x0EEE, 0x0422, 0x00EE, 0x0000, 0x0000, 0x0000, 0x0000
    .word   0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
    .word   0x0000, 0x00EE, 0x006E, 0x0000, 0x0EEE, 0x000A, 0x004E, 0x0060
    .word   0x00E4, 0x0A20, 0x0E86, 0x0000, 0x0000, 0x0000, 0x0EEE, 0x0000

    .include "tables.inc"
    .include "font.inc"
    .include "art.inc"

z80_program:
    .incbin "demo_z80.bin"
z80_program_end:
    .even

| The song, read by the Z80 through its bank window (bank 0x008000). Six
| bytes a step: bass, lead, pad low, pad high, PSG arpeggio (0 = nothing
| new, 1 = key off, else a note number, 60 = middle C) and drums (bit 0
| kick on the DAC, bit 1 snare, bit 2 hi-hat on the PSG noise). 0xFF ends
| the song and it starts again. A step lasts six frames.
    .org    0x8000
    .include "song.inc"
    .org    0x9000
    .include "kick.inc"
