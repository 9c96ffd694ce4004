// Placeholder until template expansion lands.
#include "varnek/reply/expansion.h"
#include "varnek/run/run.h"
void expand_macros(const MacroTable&, std::string&) {}
void refresh_macro_values(Run&) {}
bool copy_template(const MacroTable&, TextReader&, TextWriter&) { return false; }
