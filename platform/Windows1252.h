#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace korvelin {

// Windows-1252 is the fixed single-byte character set of the results files and of key texts,
// where a Windows system would use its ANSI code page.

// The text in Windows-1252; false in *ok (and an empty result) when a character has no
// place in it.
QByteArray nachWindows1252(const QString& text, bool* ok = nullptr);
bool inWindows1252Darstellbar(const QString& text);
// The character of a byte 0..255. The five bytes that Windows-1252 leaves undefined
// (129, 141, 143, 144, 157) give the control characters of the same number, as on Windows.
QChar zeichenAusWindows1252(unsigned char byte);

} // namespace korvelin
