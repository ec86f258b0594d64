#pragma once

#include <QFont>

namespace korvelin {

// The setup window's font: Arial (Liberation Sans, its metric twin, on Linux) at 10 pixels,
// whose captions fit the places the window's layout gives them.
QFont setupSchrift();

// Gives dialogs and message boxes a proportional sans-serif font where the desktop's default
// resolves to a typewriter face (fontconfig does so on a system with only the Liberation
// fonts). A proper desktop font is kept. Call after the QApplication is made.
void programmschriftEinrichten();

} // namespace korvelin
