#pragma once

namespace lmv {
// Registers the compiled-in logo and built-in product document. Safe to call
// more than once; only the first call registers.
void initResources();
}
