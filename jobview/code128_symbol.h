// Code 128 as an ESC/POS printer draws GS k 73 data: the data names its code sets ("{A",
// "{B", "{C"), shifts ("{S"), FNC1-4 ("{1".."{4") and a brace ("{{"); in code set C each
// byte is one symbol value (a digit pair). Drawn here from the symbol values, not through a
// library that would choose its own code sets.
#pragma once

#include <string>
#include <string_view>

#include "jobview/symbol_encoder.h"

namespace jobview {

/// Draws `data` with modules `module` dots wide and bars `bar_height` dots high, with the
/// human-readable line in `symbol->text`; false with the reason a printer prints nothing
/// in `error` (data not starting with a code set, a byte the current set lacks, a
/// selection the set cannot follow).
[[nodiscard]] bool EncodePrinterCode128(std::string_view data, int module, int bar_height,
                                        Symbol* symbol, std::string* error);

}  // namespace jobview
