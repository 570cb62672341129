#pragma once

namespace lmv {
// Registers the compiled-in logo, built-in product document and translations. Safe to call
// more than once; only the first call registers.
void initResources();
}
