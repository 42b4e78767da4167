// Packing and unpacking of the four CPU engines' registers into the save
// state's architectural form. Cyclone and DrZ80 keep their registers in
// contexts the machine owns (host pointers for the PCs and stack pointer,
// flags in the kits' own bit orders); Musashi and MAME's core are reached
// through their register numbers.
#include "saves/state_regs.h"

#include "frontend/options.h"
#include "machine/cpu_adapters.h"
#include "machine/memory_map.h"
#include "machine/z80_control.h"
#include "platform/m68k/m68k_engines.h"
#include "platform/z80/z80_engines.h"

// DrZ80 flag bit n carries the Z80 flag DRZ80_TO_Z80_FLAG[n].
static constexpr uint8_t DRZ80_TO_Z80_FLAG[6] = {0x04, 0x01, 0x40, 0x80, 0x10, 0x02};

uint8_t state_drz80_flags_to_z80(uint8_t kit_flags) {
  uint8_t f = 0;
  for (int bit = 0; bit < 6; ++bit)
    if (kit_flags & (1u << bit)) f |= DRZ80_TO_Z80_FLAG[bit];
  return f;
}

uint8_t state_z80_flags_to_drz80(uint8_t z80_flags) {
  uint8_t kit = 0;
  for (int bit = 0; bit < 6; ++bit)
    if (z80_flags & DRZ80_TO_Z80_FLAG[bit]) kit |= static_cast<uint8_t>(1u << bit);
  return kit;
}

// ---------------------------------------------------------------------------
// 68000

// Cyclone's condition codes: N, Z, C, V in flags bits 3, 2, 1, 0; X in
// x_flag bit 1. SR bits 4-0 are X N Z V C.
StateM68kRegs state_cyclone_pack() {
  const CycloneContext& c = cyclone_ctx;
  StateM68kRegs r{};
  for (int i = 0; i < 8; ++i) {
    r.d[i] = c.d[i];
    r.a[i] = c.a[i];
  }
  r.pc = static_cast<uint32_t>(c.pc - c.code_base);
  const uint32_t ccr = ((c.x_flag >> 1) & 1) << 4 | ((c.flags >> 3) & 1) << 3 | ((c.flags >> 2) & 1) << 2 |
                       (c.flags & 1) << 1 | ((c.flags >> 1) & 1);
  r.sr = static_cast<uint16_t>(c.sr_high << 8 | ccr);
  return r;
}

// The pending level, the inactive stack pointer, the STOP state and the
// cycle count stay as they are: the file does not carry them.
void state_cyclone_unpack(const StateM68kRegs& r) {
  CycloneContext& c = cyclone_ctx;
  for (int i = 0; i < 8; ++i) {
    c.d[i] = r.d[i];
    c.a[i] = r.a[i];
  }
  // With code_base 0 the rebasing callback is handed the plain 68000 PC
  // and sets code_base for the region that holds it, as a reset does.
  c.code_base = 0;
  c.pc = (c.rebase_pc ? c.rebase_pc : cyclone_checkpc)(r.pc);
  const uint32_t sr = r.sr;
  c.flags = static_cast<uint8_t>(((sr >> 3) & 1) << 3 | ((sr >> 2) & 1) << 2 | (sr & 1) << 1 | ((sr >> 1) & 1));
  c.x_flag = static_cast<uint8_t>(((sr >> 4) & 1) << 1);
  c.sr_high = static_cast<uint8_t>(sr >> 8);
}

StateM68kRegs state_musashi_pack() {
  StateM68kRegs r{};
  for (int i = 0; i < 8; ++i) {
    r.d[i] = musashi_read_register(nullptr, MUSASHI_REG_D0 + i);
    r.a[i] = musashi_read_register(nullptr, MUSASHI_REG_A0 + i);
  }
  r.pc = musashi_read_register(nullptr, MUSASHI_REG_PC);
  r.sr = static_cast<uint16_t>(musashi_read_register(nullptr, MUSASHI_REG_SR));
  return r;
}

// A7 is the stack pointer of the mode the state was saved in, so it goes
// into that mode's stack pointer, whichever mode Musashi is in now; the SR
// goes last and, when its supervisor bit differs, swaps that stack pointer
// into A7. (Written as plain A7 before the SR, it would land in the wrong
// stack pointer whenever the two modes differ.) The SR write may take a
// pending interrupt at once, so everything else is in place before it.
void state_musashi_unpack(const StateM68kRegs& r) {
  for (int i = 0; i < 8; ++i) musashi_write_register(MUSASHI_REG_D0 + i, r.d[i]);
  for (int i = 0; i < 7; ++i) musashi_write_register(MUSASHI_REG_A0 + i, r.a[i]);
  musashi_write_register((r.sr & 0x2000) ? MUSASHI_REG_SSP : MUSASHI_REG_USP, r.a[7]);
  musashi_write_register(MUSASHI_REG_PC, r.pc);
  musashi_write_register(MUSASHI_REG_SR, r.sr);
}

// ---------------------------------------------------------------------------
// Z80

// The MAME core's register number of each value of the file, in file order.
static constexpr int32_t MAMEZ80_NUMBERS[STATE_Z80_VALUE_COUNT] = {
    MAMEZ80_PC,        MAMEZ80_SP,        MAMEZ80_AF,   MAMEZ80_BC,   MAMEZ80_DE,   MAMEZ80_HL,
    MAMEZ80_IX,        MAMEZ80_IY,        MAMEZ80_R,    MAMEZ80_I,    MAMEZ80_AF2,  MAMEZ80_BC2,
    MAMEZ80_DE2,       MAMEZ80_HL2,       MAMEZ80_IM,   MAMEZ80_IFF1, MAMEZ80_IFF2, MAMEZ80_HALT,
    MAMEZ80_NMI_STATE, MAMEZ80_IRQ_STATE, MAMEZ80_DC0,  MAMEZ80_DC1,  MAMEZ80_DC2,  MAMEZ80_DC3,
};

StateZ80Regs state_mamez80_pack() {
  StateZ80Regs r{};
  for (int i = 0; i < STATE_Z80_VALUE_COUNT; ++i) r.v[i] = mamez80_read_register(MAMEZ80_NUMBERS[i]);
  return r;
}

void state_mamez80_unpack(const StateZ80Regs& r) {
  for (int i = 0; i < STATE_Z80_VALUE_COUNT; ++i) mamez80_write_register(MAMEZ80_NUMBERS[i], r.v[i]);
}

// A and F as the kit holds them: A in bits 24-31 of one word, F in bits 0-7
// of another, in the kit's flag order.
static uint32_t drz80_af(uint32_t a, uint32_t f) {
  return (a >> 24) << 8 | state_drz80_flags_to_z80(static_cast<uint8_t>(f));
}

static void drz80_set_af(uint32_t value, uint32_t& a, uint32_t& f) {
  a = ((value >> 8) & 0xFF) << 24;
  f = state_z80_flags_to_drz80(static_cast<uint8_t>(value));
}

// The kit keeps no R, no NMI line and no daisy chain: they are saved as 0
// and ignored on load.
StateZ80Regs state_drz80_pack() {
  const DrZ80Context& c = drz80_ctx;
  StateZ80Regs r{};
  r.v[STATE_Z80_PC] = static_cast<uint32_t>(c.pc - c.pc_base);
  r.v[STATE_Z80_SP] = static_cast<uint32_t>(c.sp - c.sp_base);
  r.v[STATE_Z80_AF] = drz80_af(c.reg_a, c.reg_f);
  r.v[STATE_Z80_BC] = c.reg_bc >> 16;
  r.v[STATE_Z80_DE] = c.reg_de >> 16;
  r.v[STATE_Z80_HL] = c.reg_hl >> 16;
  r.v[STATE_Z80_IX] = c.reg_ix >> 16;
  r.v[STATE_Z80_IY] = c.reg_iy >> 16;
  r.v[STATE_Z80_I] = c.reg_i >> 24;
  r.v[STATE_Z80_AF2] = drz80_af(c.reg_a_alt, c.reg_f_alt);
  r.v[STATE_Z80_BC2] = c.reg_bc_alt >> 16;
  r.v[STATE_Z80_DE2] = c.reg_de_alt >> 16;
  r.v[STATE_Z80_HL2] = c.reg_hl_alt >> 16;
  r.v[STATE_Z80_IM] = c.im;
  r.v[STATE_Z80_IFF1] = c.iff & 1;
  r.v[STATE_Z80_IFF2] = (c.iff >> 1) & 1;
  r.v[STATE_Z80_HALT] = (c.iff >> 2) & 1;
  r.v[STATE_Z80_IRQ_STATE] = c.irq_pending;
  return r;
}

void state_drz80_unpack(const StateZ80Regs& r) {
  DrZ80Context& c = drz80_ctx;
  c.pc = (c.rebase_pc ? c.rebase_pc : drz80_rebase_pc)(r.v[STATE_Z80_PC] & 0xFFFF);
  c.sp = (c.rebase_sp ? c.rebase_sp : drz80_rebase_sp)(r.v[STATE_Z80_SP] & 0xFFFF);
  drz80_set_af(r.v[STATE_Z80_AF], c.reg_a, c.reg_f);
  c.reg_bc = r.v[STATE_Z80_BC] << 16;
  c.reg_de = r.v[STATE_Z80_DE] << 16;
  c.reg_hl = r.v[STATE_Z80_HL] << 16;
  c.reg_ix = r.v[STATE_Z80_IX] << 16;
  c.reg_iy = r.v[STATE_Z80_IY] << 16;
  c.reg_i = (r.v[STATE_Z80_I] & 0xFF) << 24;
  drz80_set_af(r.v[STATE_Z80_AF2], c.reg_a_alt, c.reg_f_alt);
  c.reg_bc_alt = r.v[STATE_Z80_BC2] << 16;
  c.reg_de_alt = r.v[STATE_Z80_DE2] << 16;
  c.reg_hl_alt = r.v[STATE_Z80_HL2] << 16;
  c.im = static_cast<uint8_t>(r.v[STATE_Z80_IM]);
  c.iff = r.v[STATE_Z80_IFF1] != 0 ? 1 : 0;
  if (r.v[STATE_Z80_IFF2] != 0) c.iff |= 2;
  if (r.v[STATE_Z80_HALT] != 0) c.iff |= 4;
  c.irq_pending = static_cast<uint8_t>(r.v[STATE_Z80_IRQ_STATE]);
}

// ---------------------------------------------------------------------------
// The selected engines

StateM68kRegs state_m68k_pack() { return opt_cyclone ? state_cyclone_pack() : state_musashi_pack(); }

void state_m68k_unpack(const StateM68kRegs& r) {
  if (opt_cyclone)
    state_cyclone_unpack(r);
  else
    state_musashi_unpack(r);
}

StateZ80Regs state_z80_pack() { return opt_z80_drz80 ? state_drz80_pack() : state_mamez80_pack(); }

void state_z80_unpack(const StateZ80Regs& r) {
  if (opt_z80_drz80)
    state_drz80_unpack(r);
  else
    state_mamez80_unpack(r);
}
