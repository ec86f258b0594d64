#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace korvelin {

// The text box of the setup window that a refusal points at.
enum class Feld { Name, Sequenz, TestIntervall, PausenIntervall, Wiederholungen };

// Why a start is refused: the field to put the focus in and a German message for the
// experimenter.
struct Ablehnung {
    Feld feld;
    QString meldung;
};

// The five texts of the setup window, as typed.
struct Eingabetexte {
    QString proband;
    QString sequenz;
    QString testIntervall;
    QString pausenIntervall;
    QString wiederholungen;
};

// The number a setup text stands for in the given locale, rounded half to even; nothing when
// the text is not a finite number. Blanks around the number are ignored.
std::optional<double> ZahlLesen(const QString& text, const QLocale& locale);

// The first rule the texts break, field by field in the window's order; nothing when every
// text lies in its field's domain. Expects texts that passed the emptiness test.
std::optional<Ablehnung> EinstellungenPruefen(const Eingabetexte& texte, const QLocale& locale);

} // namespace korvelin
