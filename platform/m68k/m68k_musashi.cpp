// The Musashi face of the MC68000 core.
//
// The registers live in this file; instruction words and data go straight to
// the machine's bus handlers m68k_read8 ... m68k_write32 with 24-bit
// addresses. An interrupt level is looked at when it is set (and accepted
// there and then, even from inside a bus callback of the running
// instruction) and after every instruction that writes SR.
#include "platform/m68k/m68k_engines.h"
#include "platform/m68k/m68k_table.h"

namespace {

constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;

struct MusashiFace {
  static inline m68k_core::CpuState state;
  static inline uint32_t irq_level;  // pending level 0-7, cleared on acceptance
  static constexpr bool CHECK_AFTER_SR_WRITE = true;

  static uint32_t read8(uint32_t a) { return m68k_read8(a & ADDRESS_MASK); }
  static uint32_t read16(uint32_t a) { return m68k_read16(a & ADDRESS_MASK); }
  static uint32_t read32(uint32_t a) { return m68k_read32(a & ADDRESS_MASK); }
  static void write8(uint32_t a, uint32_t v) { m68k_write8(a & ADDRESS_MASK, v); }
  static void write16(uint32_t a, uint32_t v) { m68k_write16(a & ADDRESS_MASK, v); }
  static void write32(uint32_t a, uint32_t v) { m68k_write32(a & ADDRESS_MASK, v); }
  static uint32_t fetch16(uint32_t pc) { return m68k_read16(pc & ADDRESS_MASK) & 0xFFFF; }
  static void rebase(uint32_t) {}
  static void rebase_branch(uint32_t) {}
  // Displacement words come over the bus like every other word.
  static void branch_by_word(uint32_t pc, int cycles) { m68k_core::branch_by_fetched_word<MusashiFace>(pc, cycles); }
  static uint32_t pending_level() { return irq_level; }
  static void irq_taken() { irq_level = 0; }
  static int32_t irq_ack(int32_t level) { return m68k_irq_ack(level); }
  // STOP: the run loop goes on while cycles are left, so leaving none ends it.
  static void end_run_halted() {
    if (state.cycles > 0) state.cycles = 0;
  }
};

using Core = m68k_core::Cpu<MusashiFace>;
auto& st = MusashiFace::state;

int32_t run_budget;  // the budget of the current (or last) musashi_run
bool table_built;

void ensure_table() {
  if (!table_built) {
    m68k_core::TableBuilder<MusashiFace>::build();
    table_built = true;
  }
}

}  // namespace

void musashi_select_model(int32_t) { ensure_table(); }

void musashi_reset() {
  ensure_table();
  Core::set_supervisor(1);
  st.flag_t = 0;
  st.mask = 7;
  st.stopped = 0;
  st.a[7] = Core::read<4>(0);
  Core::jump(Core::read<4>(4));
}

int32_t musashi_run(int32_t cycles) {
  ensure_table();
  run_budget = cycles;
  st.cycles = cycles;
  if (st.stopped) st.cycles = 0;
  while (st.cycles > 0) Core::step();
  return run_budget - st.cycles;
}

int32_t musashi_cycles_used() { return run_budget - st.cycles; }

void musashi_set_irq_level(int32_t level) {
  uint32_t previous = MusashiFace::irq_level;
  uint32_t now = static_cast<uint32_t>(level) & 7;
  MusashiFace::irq_level = now;
  // Level 7 cannot be masked: it is taken on its rising edge.
  if (now > st.mask || (now == 7 && previous != 7)) Core::take_interrupt(now);
}

uint32_t musashi_read_register(void*, int32_t reg) {
  if (reg >= MUSASHI_REG_D0 && reg < MUSASHI_REG_D0 + 8) return st.d[reg];
  if (reg >= MUSASHI_REG_A0 && reg < MUSASHI_REG_A0 + 8) return st.a[reg - MUSASHI_REG_A0];
  switch (reg) {
    case MUSASHI_REG_PC: return st.pc;
    case MUSASHI_REG_SR: return Core::get_sr();
    case MUSASHI_REG_SP: return st.a[7];
    case MUSASHI_REG_USP: return st.flag_s ? st.other_sp : st.a[7];
    case MUSASHI_REG_SSP: return st.flag_s ? st.a[7] : st.other_sp;
    default: return 0;
  }
}

void musashi_write_register(int32_t reg, uint32_t value) {
  if (reg >= MUSASHI_REG_D0 && reg < MUSASHI_REG_D0 + 8) {
    st.d[reg] = value;
    return;
  }
  if (reg >= MUSASHI_REG_A0 && reg < MUSASHI_REG_A0 + 8) {
    st.a[reg - MUSASHI_REG_A0] = value;
    return;
  }
  switch (reg) {
    case MUSASHI_REG_PC: Core::jump(value); break;
    case MUSASHI_REG_SR:
      Core::set_sr(value);
      Core::check_interrupt();
      break;
    case MUSASHI_REG_SP: st.a[7] = value; break;
    case MUSASHI_REG_USP: (st.flag_s ? st.other_sp : st.a[7]) = value; break;
    case MUSASHI_REG_SSP: (st.flag_s ? st.a[7] : st.other_sp) = value; break;
    default: break;
  }
}
