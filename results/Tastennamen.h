#pragma once

#include <QString>

namespace korvelin {

// A readable German name of a Windows virtual-key code: printable keys as their character,
// the others by name ("Umschalt", "Num 4", "Leertaste", ...). The punctuation keys are named
// after the German layout. Codes without a name give "Taste <code>".
QString Tastenname(int code);

} // namespace korvelin
