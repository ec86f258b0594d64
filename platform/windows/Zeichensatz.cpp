#include "platform/Zeichensatz.h"

namespace korvelin {

// Qt talks to Windows in UTF-16 throughout: titles, typed text and file names never pass
// through the C locale's character set, so there is nothing to change.
void Utf8Zeichensatz() {}

} // namespace korvelin
