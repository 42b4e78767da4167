// The frame step and the machine's life cycle.
//
// One frame is 262 scan lines whatever the region. Each line, in this order:
// the 68000 slice, the Z80 slice, the withdrawal of last line's Z80
// interrupt, the drawing of the line with the next line's sprite list, the
// H-interrupt counter, on the first V-blank line the V interrupt (with 16
// more 68000 cycles before it is raised) and the Z80 interrupt, then the FM
// timers and the sound chips' targets. A lock-up clears system_running in
// the middle of a slice; the frame stops at the next check after the slice.
//
// Under Cyclone the 68000's overshoot is carried within the frame: the
// frame keeps a target and a done count, and each slice asks for the
// difference.
#include "machine/system.h"

#include <cstdio>
#include <cstring>

#include "frontend/options.h"
#include "frontend/osd.h"
#include "machine/machine.h"
#include "sound/sound.h"
#include "video/render.h"
#include "video/vdp.h"

// The 68000 cycle bookkeeping of one frame under Cyclone (cycles since the
// frame began); both start at 0 every frame.
struct FrameCycles {
  int32_t target;
  int32_t done;
};

static void run_m68k(int32_t cycles, FrameCycles& frame) {
  if (opt_cyclone) {
    frame.target += cycles;
    frame.done += cyclone_run_cycles(frame.target - frame.done);
  } else {
    musashi_run(cycles);
  }
}

static void withdraw_z80_irq() {
  if (!z80_irq_pending) return;
  z80_irq_pending = 0;
  if (opt_z80_drz80)
    drz80_ctx.irq_pending = 0;
  else
    mamez80_set_irq_line(0, 0);
}

static void assert_z80_irq() {
  if (opt_z80_drz80) {
    drz80_ctx.irq_pending = 1;
    drz80_ctx.irq_vector = Z80_IRQ_VECTOR;
    z80_irq_pending = 1;
  } else {
    // Pending first: the core may accept the interrupt inside the call,
    // and its acknowledge clears the flag again.
    z80_irq_pending = 1;
    mamez80_set_irq_line(0, 1);
  }
}

uint8_t system_run_frame(int32_t skip) {
  if (!system_running) return 0;

  vdp_status = static_cast<uint16_t>(vdp_status & ~VDP_STATUS_VBLANK);
  if (interlace_double) vdp_status = static_cast<uint16_t>(vdp_status ^ VDP_STATUS_ODD_FIELD);
  sound_state.fm_target = 0;
  sound_state.fm_pos = 0;
  sound_state.psg_target = 0;
  sound_state.psg_pos = 0;
  render_parse_sprites(128);
  FrameCycles frame{0, 0};

  for (int32_t line = 0; line < LINES_PER_FRAME; ++line) {
    v_counter = line;

    run_m68k(M68K_CYCLES_PER_LINE, frame);
    if (!system_running) break;

    if (z80_reset_line == 1 && z80_busreq == 0 && opt_z80_enabled) z80_run_cycles(Z80_CYCLES_PER_LINE);
    if (!system_running) break;

    withdraw_z80_irq();

    if (!skip) {
      if (line < visible_lines) render_line(line);
      if (line < visible_lines - 1) render_parse_sprites(line + 129);
    }

    // The counter expires when it counts down past 0; a value at or below
    // 0 (only a loaded state can hold one below) expires at once, without
    // counting further down.
    if (line > visible_lines) {
      hint_counter = vdp_reg[10];
    } else if (hint_counter > 0) {
      --hint_counter;
    } else {
      hint_counter = vdp_reg[10];
      hint_pending = 1;
      if (vdp_reg[0] & 0x10) m68k_set_irq(HINT_LEVEL);
    }

    if (line == visible_lines) {
      vdp_status = static_cast<uint16_t>(vdp_status | VDP_STATUS_VBLANK | VDP_STATUS_VINT);
      vint_pending = 1;
      run_m68k(VINT_DELAY_CYCLES, frame);
      if (!system_running) break;
      if (vdp_reg[1] & 0x20) m68k_set_irq(VINT_LEVEL);
      if (z80_reset_line == 1 && z80_busreq == 0) assert_z80_irq();
    }

    sound_fm_timers_tick();
    sound_state.fm_target = sound_line_pos[line];
    sound_state.psg_target = sound_line_pos[line];
  }

  if (sound_state.enabled) audio_frame_mix();
  return static_cast<uint8_t>(system_running);
}

void machine_init() {
  sound_init_timer_tables();
  sound_state_clear();
  // Host-order words from here on: the 68000's byte a at offset a ^ 1.
  for (std::size_t i = 0; i < CART_ROM_SIZE; i += 2) {
    const uint8_t t = cart_rom[i];
    cart_rom[i] = cart_rom[i + 1];
    cart_rom[i + 1] = t;
  }
  if (opt_cyclone) {
    cyclone_setup();
  } else {
    musashi_select_model(1);
    musashi_reset();
  }
  if (opt_z80_drz80) drz80_setup();
  system_running = 1;
}

void machine_reset() {
  std::memset(work_ram, 0, sizeof work_ram);
  std::memset(z80_ram, 0, sizeof z80_ram);
  z80_busack = 1;
  system_running = 1;
  z80_bank = 0;
  z80_irq_pending = 0;
  z80_reset_line = 0;
  z80_busreq = 0;
  io_reset();
  if (opt_cyclone)
    cyclone_reset_cpu();
  else
    musashi_reset();
  z80_engine_reset();
}

void machine_debug_dump() {
  debug_log("\nPC:%08X\tSP:%08X\tSR:%04X\n", musashi_read_register(nullptr, MUSASHI_REG_PC),
            musashi_read_register(nullptr, MUSASHI_REG_SP), musashi_read_register(nullptr, MUSASHI_REG_SR) & 0xFFFF);
  for (int32_t i = 0; i < 8; ++i)
    debug_log("D%d:%08X\tA%d:%08X\n", i, musashi_read_register(nullptr, MUSASHI_REG_D0 + i), i,
              musashi_read_register(nullptr, MUSASHI_REG_A0 + i));
  debug_log("\n");
  debug_log("PC:%04X\tSP:%04X\n", mamez80_read_register(MAMEZ80_PC), mamez80_read_register(MAMEZ80_SP));
  debug_log("AF:%04X\tAF:%04X\n", mamez80_read_register(MAMEZ80_AF), mamez80_read_register(MAMEZ80_AF2));
  debug_log("BC:%04X\tBC:%04X\n", mamez80_read_register(MAMEZ80_BC), mamez80_read_register(MAMEZ80_BC2));
  debug_log("DE:%04X\tDE:%04X\n", mamez80_read_register(MAMEZ80_DE), mamez80_read_register(MAMEZ80_DE2));
  debug_log("HL:%04X\tHL:%04X\n", mamez80_read_register(MAMEZ80_HL), mamez80_read_register(MAMEZ80_HL2));
  debug_log("IX:%04X\tIY:%04X\n", mamez80_read_register(MAMEZ80_IX), mamez80_read_register(MAMEZ80_IY));
  debug_log("\n");
}

// 0 once render_init could not allocate the renderer's tables: the machine
// then stays halted, through every reset, so no frame runs without them.
static int32_t renderer_ready = 1;

int32_t system_init() {
  machine_init();
  vdp_init();
  renderer_ready = render_init() != 0 ? 1 : 0;
  if (!renderer_ready) {
    system_running = 0;
    return 0;
  }
  char text[OSD_TEXT_SIZE];
  std::snprintf(text, sizeof text, "VDP Rate: %dHz", vdp_rate);
  osd_message_add(text, 80);
  return 1;
}

void system_reset() {
  machine_reset();
  if (!renderer_ready) system_running = 0;
  vdp_reset();
  render_reset();
  if (sound_state.enabled) {
    sound_fm_reset();
    sound_clear_buffers();
  }
  osd_message_add("System reset", 60);
}

void system_shutdown() {
  machine_debug_dump();
  vdp_shutdown();
  render_shutdown();
}
