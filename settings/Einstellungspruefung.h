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

// Where the results store writes the files it makes from a participant name, and what the file
// system allows there: a name refused here cannot fail any file of any run for its length.
struct Dateiablage {
    // The system whose limits apply, named in a refusal.
    QString system = QStringLiteral("Linux");
    // Lengths counted in UTF-16 units (Windows) instead of UTF-8 bytes (Linux).
    bool utf16 = false;
    // Longest name of one file.
    int hoechstensName = 255;
    // Longest whole path, with its terminating NUL; 0 for none.
    int hoechstensPfad = 4096;
    // How much longer than the participant name the longest file name gets: an earlier file
    // kept in Ersetzt (" JJJJ-MM-TT HH-MM-SS (999).csv").
    int zusatz = 30;
    // The folder that receives that file, as an absolute path; empty while unknown.
    QString tiefsterOrdner;
};

// The number a setup text stands for in the given locale, rounded half to even; nothing when
// the text is not a finite number. Blanks around the number are ignored.
std::optional<double> ZahlLesen(const QString& text, const QLocale& locale);

// The first rule the texts break, field by field in the window's order; nothing when every
// text lies in its field's domain. Expects texts that passed the emptiness test.
std::optional<Ablehnung> EinstellungenPruefen(const Eingabetexte& texte, const QLocale& locale,
                                              const Dateiablage& ablage = {});

} // namespace korvelin
