// The Cyclone face of the MC68000 core.
//
// It runs on the CycloneContext that the machine owns: registers are taken
// from the context on entry and put back on return; every bus access goes
// through the context's callbacks, with `cycles` stored first so that a
// callback can read what is left of the budget. Instruction words are read
// through the host pointer while it lies inside the code region that
// rebase_pc chose ([code_start, code_end)), and through fetch16 outside it,
// so a program running off the end of a buffer never reads past it. An
// instruction whose opcode lies far enough below the region's end that all
// its words are inside runs from a second table, whose handlers read their
// extension words without testing each one. A relative branch whose target
// lies inside the region does not rebase. The
// pending level in `irq_level` is looked at on entry and after every
// instruction that writes SR.
#include "platform/m68k/m68k_cyclone_face.h"

namespace cyclone_face {

// CycloneFace's data, defined here for both files that compile its handlers.
m68k_core::CpuState CycloneFace::state;
CycloneContext* CycloneFace::ctx;
uintptr_t CycloneFace::fetch_base;
uintptr_t CycloneFace::region_start;
uintptr_t CycloneFace::code_span;
uint32_t CycloneFace::region_limit;
uint32_t CycloneFace::fetch_limit;
uint32_t CycloneFace::whole_limit;
uintptr_t CycloneFace::seen_base, CycloneFace::seen_start, CycloneFace::seen_end;
bool CycloneFace::halt_pending;
int32_t CycloneFace::halt_cycles;

}  // namespace cyclone_face

namespace {

using cyclone_face::CycloneFace;
using cyclone_face::CycloneWholeFace;
using Core = m68k_core::Cpu<CycloneFace>;
using WholeCore = m68k_core::Cpu<CycloneWholeFace>;
auto& st = CycloneFace::state;

bool table_built;

// The status bytes (sr_high, x_flag, flags) that packing the state's flags
// gives, as store last wrote them. A run entered with the same bytes in its
// context finds the flags they were packed from still in the state (nothing
// else touches it between runs), so they need not be unpacked again;
// whether the bytes came back from the same context does not matter. Before
// the first run they are what the zeroed state packs to (Z set, since
// z_value is 0). Each byte is compared on its own: a wider read of bytes
// just stored would wait for the stores to complete.
uint8_t stored_sr_high = 0, stored_x_flag = 0, stored_flags = 0x04;

bool status_as_stored(const CycloneContext* c) {
  return c->sr_high == stored_sr_high && c->x_flag == stored_x_flag && c->flags == stored_flags;
}

[[gnu::noinline]] void unpack_status(const CycloneContext* c) {
  st.flag_t = (c->sr_high >> 7) & 1;
  st.flag_s = (c->sr_high >> 5) & 1;
  st.mask = c->sr_high & 7;
  Core::set_flag_n((c->flags >> 3) & 1);
  Core::set_flag_z((c->flags >> 2) & 1);
  Core::set_flag_v(c->flags & 1);
  st.flag_x = static_cast<uint8_t>((c->x_flag >> 1) & 1);
  st.flag_c = static_cast<uint8_t>((c->flags >> 1) & 1);
}

// Both copy functions read everything they need before they write: the
// context's byte fields may alias anything, so a read after a byte store
// would be a reload.
void load(CycloneContext* c) {
  const uintptr_t pc = c->pc, code_base = c->code_base;
  const uint32_t other_sp = c->other_sp, stopped = c->stopped;
  const int32_t cycles = c->cycles;
  CycloneFace::ctx = c;
  std::memcpy(st.d, c->d, sizeof st.d);
  std::memcpy(st.a, c->a, sizeof st.a);
  st.other_sp = other_sp;
  st.pc = static_cast<uint32_t>(pc - code_base);
  st.stopped = stopped != 0;
  st.cycles = cycles;
  CycloneFace::fetch_base = code_base;
  if (code_base != CycloneFace::seen_base || c->code_start != CycloneFace::seen_start ||
      c->code_end != CycloneFace::seen_end) {
    CycloneFace::load_region();
  }
  CycloneFace::set_fetch_limit(st.pc);
  if (!status_as_stored(c)) unpack_status(c);
}

void store(CycloneContext* c) {
  const uint32_t sr_high = (st.flag_t << 7) | (st.flag_s << 5) | st.mask;
  const uint32_t x_flag = uint32_t{st.flag_x} << 1;
  const uint32_t flags = (Core::flag_n() << 3) | (Core::flag_z() << 2) | (uint32_t{st.flag_c} << 1) | Core::flag_v();
  const uintptr_t pc = CycloneFace::fetch_base + st.pc;
  const uint32_t other_sp = st.other_sp, stopped = st.stopped;
  const int32_t cycles = st.cycles;
  std::memcpy(c->d, st.d, sizeof c->d);
  std::memcpy(c->a, st.a, sizeof c->a);
  c->other_sp = other_sp;
  c->pc = pc;
  c->stopped = stopped;
  c->cycles = cycles;
  stored_sr_high = static_cast<uint8_t>(sr_high);
  stored_x_flag = static_cast<uint8_t>(x_flag);
  stored_flags = static_cast<uint8_t>(flags);
  c->sr_high = static_cast<uint8_t>(sr_high);
  c->x_flag = static_cast<uint8_t>(x_flag);
  c->flags = static_cast<uint8_t>(flags);
}

}  // namespace

void cyclone_run(CycloneContext* context) {
  if (!table_built) {
    m68k_core::TableBuilder<CycloneFace>::build();
    cyclone_face::cyclone_build_whole_table();
    table_built = true;
  }
  load(context);
  // Level 0 is never taken: the common entry tests one byte.
  if (context->irq_level & 7) Core::check_interrupt();
  if (st.stopped) {
    st.cycles = 0;
  } else {
    // Core::step, with an opcode that has all its words inside the region
    // dispatched to the table that reads them untested.
    const auto* const whole = WholeCore::table;
    while (st.cycles >= 0) {
      const uint32_t pc = st.pc;
      if (pc < CycloneFace::whole_limit) {
        st.pc = pc + 2;
        const uint32_t op = CycloneFace::read_host(pc);
        whole[op](op);
      } else {
        Core::step();
      }
    }
    if (CycloneFace::halt_pending) {
      // Ended by STOP: the rest of the budget passes halted.
      st.cycles = CycloneFace::halt_cycles;
      CycloneFace::halt_pending = false;
    }
  }
  store(context);
}
