// The Cyclone face's table for instructions whose words all lie inside the
// code region (see CycloneWholeFace). It is a second copy of every handler,
// so it is compiled on its own, in parallel with m68k_cyclone.cpp, and
// outside link-time optimisation: its handlers reach the machine only
// through the context's callbacks, so there is nothing across files for
// the link to inline, and keeping them out leaves the whole-program
// inliner's budget to the code that has.
#include "platform/m68k/m68k_cyclone_face.h"

namespace cyclone_face {

void cyclone_build_whole_table() { m68k_core::TableBuilder<CycloneWholeFace>::build(); }

}  // namespace cyclone_face
