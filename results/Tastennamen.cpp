/*
 * Turns a key code into a German label by trying its sources in a fixed order: a lookup table,
 * then the code itself as a digit or capital letter, then its Windows-1252 character, and last a
 * numbered fallback. The table has to come first because many key codes coincide with character
 * codes: 97 is the numpad's 1 but also the letter a.
 */
#include "results/Tastennamen.h"

#include "platform/Windows1252.h"

#include <QHash>

namespace korvelin {

namespace {

const QHash<int, QString>& benannteTasten()
{
    // Built on the first call and shared by later ones; the language runs this initialisation only
    // once, even with several threads.
    static const QHash<int, QString> tabelle = [] {
        QHash<int, QString> t{
            {3, QStringLiteral("Untbr")},
            {8, QStringLiteral("Rücktaste")},
            {9, QStringLiteral("Tab")},
            {12, QStringLiteral("Num 5 ohne NumLock")},
            {13, QStringLiteral("Eingabe")},
            {16, QStringLiteral("Umschalt")},
            {17, QStringLiteral("Strg")},
            {18, QStringLiteral("Alt")},
            {19, QStringLiteral("Pause")},
            {20, QStringLiteral("Feststell")},
            {27, QStringLiteral("Esc")},
            {32, QStringLiteral("Leertaste")},
            {33, QStringLiteral("Bild auf")},
            {34, QStringLiteral("Bild ab")},
            {35, QStringLiteral("Ende")},
            {36, QStringLiteral("Pos1")},
            {37, QStringLiteral("Pfeil links")},
            {38, QStringLiteral("Pfeil oben")},
            {39, QStringLiteral("Pfeil rechts")},
            {40, QStringLiteral("Pfeil unten")},
            {44, QStringLiteral("Druck")},
            {45, QStringLiteral("Einfg")},
            {46, QStringLiteral("Entf")},
            {91, QStringLiteral("Windows links")},
            {92, QStringLiteral("Windows rechts")},
            {93, QStringLiteral("Kontextmenü")},
            {106, QStringLiteral("Num *")},
            {107, QStringLiteral("Num +")},
            {108, QStringLiteral("Num Trenn")},
            {109, QStringLiteral("Num -")},
            {110, QStringLiteral("Num ,")},
            {111, QStringLiteral("Num /")},
            {144, QStringLiteral("Num")},
            {145, QStringLiteral("Rollen")},
            {160, QStringLiteral("Umschalt links")},
            {161, QStringLiteral("Umschalt rechts")},
            {162, QStringLiteral("Strg links")},
            {163, QStringLiteral("Strg rechts")},
            {164, QStringLiteral("Alt links")},
            {165, QStringLiteral("Alt Gr")},
            // The punctuation keys as the German layout labels them.
            {186, QStringLiteral("Ü")},
            {187, QStringLiteral("+")},
            {188, QStringLiteral(",")},
            {189, QStringLiteral("-")},
            {190, QStringLiteral(".")},
            {191, QStringLiteral("#")},
            {192, QStringLiteral("Ö")},
            {219, QStringLiteral("ß")},
            {220, QStringLiteral("^")},
            {221, QStringLiteral("´")},
            {222, QStringLiteral("Ä")},
            {226, QStringLiteral("<")},
        };
        // Codes 96 to 105 follow the digits, so 100 becomes "Num 4".
        for (int n = 0; n <= 9; ++n)
            t.insert(96 + n, QStringLiteral("Num %1").arg(n));
        // Codes 112 to 135: 112 becomes "F1" and 135 "F24", which stays clear of the fixed entry
        // at 144.
        for (int n = 1; n <= 24; ++n)
            t.insert(111 + n, QStringLiteral("F%1").arg(n));
        return t;
    }();
    return tabelle;
}

} // namespace

QString Tastenname(int code)
{
    const auto& tabelle = benannteTasten();
    if (const auto it = tabelle.constFind(code); it != tabelle.constEnd())
        return it.value();
    // Digits and letters: the key's code is its character.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return QString(QChar(code));
    // The range is checked before the cast, which keeps only the low eight bits: 300 would turn
    // into 44 and come out as a comma instead of "Taste 300".
    if (code >= 0 && code <= 255) {
        const QChar zeichen = zeichenAusWindows1252(static_cast<unsigned char>(code));
        // A control character or blank would give an invisible label, so code 1 falls through to
        // "Taste 1".
        if (zeichen.isPrint() && !zeichen.isSpace())
            return QString(zeichen);
    }
    return QStringLiteral("Taste %1").arg(code);
}

} // namespace korvelin
