// korvelin-auswertung: tables, learning curves and a BIDS export from the Auswertungen folders
// of one or more laboratory machines.
#include "auswertung/Auswertung.h"
#include "auswertung/Einlesen.h"
#include "platform/Kopflos.h"
#include "platform/Systemgrund.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

using namespace korvelin;
using namespace korvelin::auswertung;

namespace {

// Writes the UTF-8 bytes by length and adds the line break itself, so callers pass text without a
// final one.
void ausgeben(FILE* wohin, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), wohin);
    std::fputc('\n', wohin);
}

// The program's options and its parser.
struct Kommandozeile {
    // The options are members because the same objects are needed twice: the constructor registers
    // them and optionenLesen asks the parser for their values. They are initialized before the
    // constructor's body runs, so addOptions sees them complete.
    QCommandLineParser p;
    const QCommandLineOption ziel{QStringList{QStringLiteral("z"), QStringLiteral("ziel")},
                                  QStringLiteral("Zielordner (Vorgabe: Zusammenfassung)."),
                                  QStringLiteral("ZIEL"), QStringLiteral("Zusammenfassung")};
    const QCommandLineOption ueberschreiben{
        QStringLiteral("ueberschreiben"),
        QStringLiteral("Einen nicht leeren Zielordner und BIDS-Ordner als Ganzes ersetzen.")};
    const QCommandLineOption windows1252{
        QStringLiteral("windows1252"),
        QStringLiteral("Tabellen in Windows-1252 statt UTF-8 mit Byte-Order-Mark (Vorgabe).")};
    const QCommandLineOption maschinenkoepfe{
        QStringLiteral("maschinenkoepfe"),
        QStringLiteral("Spaltenköpfe für Programme (a-z, Ziffern und _, wie in Spalten.csv) "
                       "statt der deutschen.")};
    // UTF-8 was once on request; old command lines keep working.
    const QCommandLineOption utf8 = [] {
        // Built in a lambda because the flag has to be set before the object becomes const.
        // optionenLesen looks at this option just to refuse it together with --windows1252.
        QCommandLineOption o(QStringLiteral("utf8"), QStringLiteral("Wie die Vorgabe."));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        return o;
    }();
    // The default is one of the two words optionenLesen compares with; change them together, or a
    // call without this option is refused.
    const QCommandLineOption trennzeichen{
        QStringLiteral("trennzeichen"),
        QStringLiteral("Trennzeichen der Tabellen: semikolon (Vorgabe; Zahlen mit "
                       "Dezimalkomma) oder komma (Zahlen mit Dezimalpunkt)."),
        QStringLiteral("ART"), QStringLiteral("semikolon")};
    const QCommandLineOption paar{
        QStringLiteral("paar"),
        QStringLiteral("Ein Paar aus Training und Retest, z. B. \"P01 Abend=P01 Morgen\"; "
                       "mehrfach möglich."),
        QStringLiteral("TRAINING=RETEST")};
    const QCommandLineOption paare{
        QStringLiteral("paare"),
        QStringLiteral("Datei mit einem Paar je Zeile: Training und Retest, getrennt durch ; , "
                       "Tabulator oder =."),
        QStringLiteral("DATEI")};
    const QCommandLineOption studie{
        QStringLiteral("studie"),
        QStringLiteral("Studienbogen: eine Tabelle (; , oder Tabulator) mit einer Zeile je "
                       "Sitzung und den Spalten Name, Proband, Sitzung, wahlweise Gruppe und "
                       "weitere. Ordnet die Sitzungen Probanden und Gruppen zu; statt --paar."),
        QStringLiteral("DATEI")};
    // The default is text and takes the same way through toInt as a typed value. The help text
    // repeats the number, so both must change together.
    const QCommandLineOption n{QStringLiteral("n"),
                               QStringLiteral("Durchgänge je Mittelwert beim Offline-Gewinn und "
                                              "beim Zuwachs (Vorgabe 3)."),
                               QStringLiteral("N"), QStringLiteral("3")};
    // Has no default value, so value() gives an empty string when the option is absent.
    const QCommandLineOption bids{QStringLiteral("bids"),
                                  QStringLiteral("Zusätzlich ein BIDS-Datensatz in diesen Ordner."),
                                  QStringLiteral("ZIEL")};
    const QCommandLineOption ohneBilder{QStringLiteral("ohne-bilder"),
                                        QStringLiteral("Keine Lernkurven zeichnen.")};
    // An ordinary option instead of Qt's built-in help option, so that main can print the
    // translated text of hilfeText.
    const QCommandLineOption hilfe{
        QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("hilfe")},
        QStringLiteral("Diese Hilfe anzeigen.")};

    Kommandozeile()
    {
        p.setApplicationDescription(QStringLiteral(
            "Liest alle Ergebnisdateien und Tastenzeiten-Dateien der angegebenen Ordner "
            "Auswertungen (nie den Unterordner Ersetzt; die Läufe in Unterbrochen als eigene, "
            "unterbrochene Sitzungen) und schreibt Tabellen je Sitzung, je Proband, je Gruppe, "
            "je Durchgang und je Übergang, eine Prüfzeile je Sitzung, ein Verzeichnis der "
            "Spalten und Lernkurven in den Zielordner."));
        p.addPositionalArgument(QStringLiteral("ordner"),
                                QStringLiteral("Ein oder mehrere Ordner Auswertungen."),
                                QStringLiteral("ORDNER..."));
        p.addOptions({ziel, ueberschreiben, windows1252, utf8, trennzeichen, maschinenkoepfe,
                      studie, paar, paare, n, bids, ohneBilder, hilfe});
    }
};

// Why the command line was not understood, in German.
QString aufrufFehler(const QCommandLineParser& p)
{
    // An unknown option replaces Qt's text altogether, and just the first is named: `x` is shown
    // as -x, `foo` as --foo. For other errors the one known English phrase is exchanged within
    // Qt's text, and the rest stays as Qt words it.
    const QStringList unbekannt = p.unknownOptionNames();
    QString grund = p.errorText();
    grund.replace(QStringLiteral("Missing value after"), QStringLiteral("Es fehlt ein Wert nach"));
    if (!unbekannt.isEmpty()) {
        const QString name = unbekannt.first();
        grund = QStringLiteral("Unbekannte Option „%1%2“.")
                    .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    return grund + QStringLiteral(" Hilfe mit --hilfe.");
}

// Qt's own headings in German.
QString hilfeText(const QCommandLineParser& p)
{
    // Works on Qt's English headings, so a heading worded differently would simply stay as it is.
    // Trimming leaves the final line break to ausgeben.
    QString text = p.helpText();
    text.replace(QStringLiteral("Usage:"), QStringLiteral("Aufruf:"));
    text.replace(QStringLiteral("[options]"), QStringLiteral("[Optionen]"));
    text.replace(QStringLiteral("Options:"), QStringLiteral("Optionen:"));
    text.replace(QStringLiteral("Arguments:"), QStringLiteral("Argumente:"));
    return text.trimmed();
}

// The pairs of --paar and of the file of --paare, in that order.
bool paareLesen(const Kommandozeile& k, std::vector<Paar>& paare, QString& fehler)
{
    // values() returns one entry for each time --paar was given, in the order typed, and none when
    // it is absent. Pairs read before a faulty one remain in `paare`, which does no harm as main
    // stops on false.
    for (const QString& text : k.p.values(k.paar)) {
        Paar neu;
        if (!PaarLesen(text, neu)) {
            fehler = QStringLiteral("--paar: „%1“ hat nicht die Form "
                                    "\"Training=Retest\" mit zwei verschiedenen Namen.")
                         .arg(text);
            return false;
        }
        paare.push_back(neu);
    }
    // Without --paare there is no file to read, and the pairs from the command line stand alone.
    if (!k.p.isSet(k.paare))
        return true;
    const QString pfad = k.p.value(k.paare);
    const Gelesen<QByteArray> bytes = DateiLesen(pfad);
    if (!bytes.ok) {
        fehler = QStringLiteral("Paardatei: %1").arg(bytes.meldung);
        return false;
    }
    QString grund;
    // The same vector is handed on, so the file's pairs join those of --paar. `grund` holds the
    // bare reason, and the message puts the path in front of it.
    if (!PaarDateiLesen(bytes.daten, paare, grund)) {
        fehler = QStringLiteral("Paardatei „%1“: %2").arg(pfad, grund);
        return false;
    }
    return true;
}

// Stops at the first value it cannot accept and names it in `fehler`. `o` is then only partly
// filled, and main does not go on to use it.
bool optionenLesen(const Kommandozeile& k, Optionen& o, QString& fehler)
{
    const QCommandLineParser& p = k.p;
    o.ordner = p.positionalArguments();
    o.ziel = p.value(k.ziel);
    o.ueberschreiben = p.isSet(k.ueberschreiben);
    o.windows1252 = p.isSet(k.windows1252);
    o.maschinenkoepfe = p.isSet(k.maschinenkoepfe);
    // Contradictory wishes are refused instead of letting one win. --utf8 alone changes nothing,
    // as `windows1252` then stays false.
    if (o.windows1252 && p.isSet(k.utf8)) {
        fehler = QStringLiteral("--windows1252 und --utf8 schließen einander aus.");
        return false;
    }
    o.ohneBilder = p.isSet(k.ohneBilder);
    o.bids = p.value(k.bids);
    o.studienbogen = p.value(k.studie);
    // Compared in small letters, so "Komma" works as well; the message quotes the word as it was
    // typed.
    const QString t = p.value(k.trennzeichen).toLower();
    if (t == QStringLiteral("semikolon")) {
        o.trennzeichen = QStringLiteral(";");
    } else if (t == QStringLiteral("komma")) {
        o.trennzeichen = QStringLiteral(",");
    } else {
        fehler = QStringLiteral("--trennzeichen: „%1“ ist weder semikolon noch komma.")
                     .arg(p.value(k.trennzeichen));
        return false;
    }
    // `zahl` catches what is no whole number, such as "3.5" or "drei"; the second test catches 0
    // and negative numbers, which convert without trouble.
    bool zahl = false;
    o.n = p.value(k.n).toInt(&zahl);
    if (!zahl || o.n < 1) {
        fehler = QStringLiteral("--n: „%1“ ist keine ganze Zahl ab 1.").arg(p.value(k.n));
        return false;
    }
    // Comes last because it may read a file: a mistyped option is reported before that.
    return paareLesen(k, o.paare, fehler);
}

} // namespace

// Returns 1 when the command line is not understood, 0 after the help, and otherwise what the run
// itself reports.
int main(int argc, char** argv)
{
    // Both calls stand before the application object, because QGuiApplication settles on its
    // platform plugin while it is being constructed.
    kopflosZeichnen();
    konsoleAufUtf8();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("korvelin-auswertung"));

    Kommandozeile k;
    // parse() reports a failure instead of printing Qt's own message and ending the program, as
    // process() would; this is what lets aufrufFehler word it in German.
    if (!k.p.parse(QCoreApplication::arguments())) {
        ausgeben(stderr, aufrufFehler(k.p));
        return 1;
    }
    // Asked before the values are checked, so "--hilfe --n 0" still prints the help. An unknown
    // option beside --hilfe has already failed in parse().
    if (k.p.isSet(k.hilfe)) {
        ausgeben(stdout, hilfeText(k.p));
        return 0;
    }
    Optionen o;
    QString fehler;
    if (!optionenLesen(k, o, fehler)) {
        ausgeben(stderr, fehler);
        return 1;
    }

    const Ablauf a = AuswertungAusfuehren(o);
    for (const QString& m : a.meldungen)
        ausgeben(stdout, m);
    // Standard output may be buffered. Flushing it here keeps the messages ahead of the errors
    // when both streams end up in the same place.
    std::fflush(stdout);
    for (const QString& f : a.fehler)
        ausgeben(stderr, f);
    return a.rueckgabe;
}
