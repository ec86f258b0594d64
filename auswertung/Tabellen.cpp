/*
 * Turns the values of a study into tables of text cells and writes such a table as CSV bytes. The
 * table functions share one pattern: they list columns, each with header, type, meaning and a
 * function that reads its cell from a row, collect rows that point into the study, and hand both
 * to TabelleBauen. Cells keep a decimal point and carry no protection against formulas;
 * TabelleAlsText adds both by column type, so a column's type decides how its text is written.
 * SpaltenTabelle comes last, since it describes the tables that are already built.
 */
#include "auswertung/Tabellen.h"

#include "auswertung/Bids.h"
#include "dateien/Textdatei.h"
#include "results/Ergebnisdatei.h"

#include <QDir>
#include <algorithm>

namespace korvelin::auswertung {

namespace {

// A missing value becomes an empty cell, which keeps "not measured" apart from a measured 0.
QString ganz(const std::optional<int>& wert)
{
    return wert ? QString::number(*wert) : QString();
}

// The columns that name the session (first) and its participant (last); every row type has
// its session in `sitzung` and its participant, if any, in `proband`.
template <typename Zeile> std::vector<Spalte<Zeile>> sitzungsspalten()
{
    return {
        {QStringLiteral("Name"), Spaltentyp::Text,
         QStringLiteral("Der Name in den Dateien der Sitzung (Feld Proband der Versuchsmaske)."),
         [](const Zeile& z) { return z.sitzung->name; }},
        {QStringLiteral("Sequenz"), Spaltentyp::Text, QStringLiteral("Die Zielsequenz."),
         [](const Zeile& z) { return z.sitzung->sequenz(); }},
        {QStringLiteral("Beginn"), Spaltentyp::Zeitpunkt,
         QStringLiteral("Ortszeit des Starts mit ENTER, JJJJ-MM-TT hh:mm:ss; leer ohne "
                        "Tastenzeiten-Datei."),
         [](const Zeile& z) { return z.sitzung->beginn(); }}};
}

// The participant may be null, so the code and the group test the pointer before they read it. The
// label is a field of the row itself and needs no participant.
template <typename Zeile> std::vector<Spalte<Zeile>> probandenspalten()
{
    return {{QStringLiteral("Proband"), Spaltentyp::Text,
             QStringLiteral("Der Code des Probanden; leer für eine Sitzung ohne Zeile im "
                            "Studienbogen."),
             [](const Zeile& z) { return z.proband ? z.proband->code : QString(); }},
            {QStringLiteral("Sitzung"), Spaltentyp::Text,
             QStringLiteral("Die Bezeichnung der Sitzung (Studienbogen; ohne ihn Training und "
                            "Retest eines Paars, sonst 1)."),
             [](const Zeile& z) { return z.label; }},
            {QStringLiteral("Gruppe"), Spaltentyp::Text,
             QStringLiteral("Die Gruppe des Probanden; leer ohne Gruppe."),
             [](const Zeile& z) { return z.proband ? z.proband->gruppe : QString(); }}};
}

// Both lists are taken by value, so a caller's named list stays intact while the columns are moved
// here. The row type can be deduced from the first list, which is why the second may be written as
// a plain braced list at the call.
template <typename Zeile>
std::vector<Spalte<Zeile>> dahinter(std::vector<Spalte<Zeile>> vorn,
                                    std::vector<Spalte<Zeile>> hinten)
{
    for (Spalte<Zeile>& s : hinten)
        vorn.push_back(std::move(s));
    return vorn;
}

// Where a session stands in the study: its participant and label, when it has one.
struct Einordnung {
    // Null for a session without a participant; the column functions rely on that to leave its
    // cells empty.
    const Proband* proband = nullptr;
    QString label;
};

// Finds the participant of session i and, in the same search, the place of that session among the
// participant's own. The place indexes p->sitzungen, whereas i indexes studie.sitzungen; mixing
// the two up would give another session's label.
Einordnung einordnen(const Studie& studie, std::size_t i)
{
    std::size_t stelle = 0;
    const Proband* p = studie.aufbau.probandDer(i, &stelle);
    if (!p)
        return {};
    return {p, p->sitzungen[stelle].label};
}

// A row borrows what it shows: the pointers lead into the study, which must stay unchanged until
// TabelleBauen has read the cells.
struct DurchgangsZeile {
    const Sitzung* sitzung;
    const Durchgangskennwerte* d;
    const Proband* proband;
    QString label;
};

struct UebergangsZeile {
    const Sitzung* sitzung;
    const Uebergangskennwerte* u;
    const Proband* proband;
    QString label;
};

// The means are stored in the row because several columns read them, so they are computed once for
// each session and not once for each cell.
struct SitzungsZeile {
    const Sitzung* sitzung;
    const Sitzungskennwerte* k;
    const Proband* proband;
    QString label;
    std::size_t nummer; // 1-based place among the participant's sessions; 0 without one
    Randmittel rand;
    std::optional<double> mittel;
};

// The vectors sitzungen, kennwerte and rand run parallel to proband->sitzungen: index s means the
// same session in all of them. gewinne[s] belongs to the step from s to s + 1, so it has one entry
// fewer when there are sessions.
struct ProbandenZeile {
    const Proband* proband;
    std::vector<const Sitzung*> sitzungen;
    std::vector<const Sitzungskennwerte*> kennwerte;
    std::vector<Randmittel> rand;
    std::vector<Paarkennwerte> gewinne;
};

// One row describes one measure of one group at one session or step, so a further measure adds
// rows and leaves the columns as they are.
struct GruppenZeile {
    QString gruppe;
    QString kennwert;
    QString sitzung;     // "1" or the step "1-2"
    QString bezeichnung; // the labels at these places, when all the group's participants agree
    Streuung streuung;
    // The decimals of the measure itself; the columns print mean, deviation, error and limits with
    // one more, so 2 gives three decimals and 1 gives two.
    int stellen;
};

struct PruefZeile {
    const Sitzung* sitzung;
    const Pruefung* p;
};

// The cast picks one overload of QString::number, whatever integer type std::size_t is on the
// platform.
QString ganzText(std::size_t n)
{
    return QString::number(static_cast<qulonglong>(n));
}

// The switch has no default, so a compiler can warn when a new column type lacks its text here.
// The words are those that SpaltenTabelle explains in the meaning of its type column.
QString typText(Spaltentyp t)
{
    switch (t) {
    case Spaltentyp::Text:
        return QStringLiteral("Text");
    case Spaltentyp::Ganzzahl:
        return QStringLiteral("ganze Zahl");
    case Spaltentyp::Zahl:
        return QStringLiteral("Zahl");
    case Spaltentyp::Zeitpunkt:
        return QStringLiteral("Zeitpunkt");
    case Spaltentyp::JaNein:
        return QStringLiteral("0 oder 1");
    }
    return {};
}

// The unit a header names in square brackets, e.g. "ms" of "Intervall Mittelwert [ms]".
QString einheit(const QString& kopf)
{
    // Only a bracket that closes the header counts. In "Haltedauer Median [ms]" the bracket opens
    // at index 18 of 22 characters, so 22 - 18 - 2 = 2 characters from index 19 remain: "ms".
    const qsizetype auf = kopf.lastIndexOf(QLatin1Char('['));
    if (auf < 0 || !kopf.endsWith(QLatin1Char(']')))
        return {};
    return kopf.mid(auf + 1, kopf.size() - auf - 2);
}

} // namespace

// QString::number writes a decimal point whatever the locale is. TabelleAlsText relies on this
// when it replaces the point, so a number formatted in another way would break the decimal comma.
QString Zahl(const std::optional<double>& wert, int stellen)
{
    return wert ? QString::number(*wert, 'f', stellen) : QString();
}

// A leading apostrophe makes a spreadsheet take the cell as text: "-A" becomes "'-A". The test for
// empty text must come first, since front() needs a character. The apostrophe is not in the list
// itself, so a second call changes nothing more.
QString AlsTextzelle(const QString& text)
{
    static constexpr QStringView formelanfang = u"=+-@\t\r";
    if (!text.isEmpty() && formelanfang.contains(text.front()))
        return u'\'' + text;
    return text;
}

// Cuts the header into words at each character that is no letter, digit or mark, and joins the
// words with underscores. As long as Kennung leaves plain letters and digits as they are, "95 %-KI
// unten" gives the words 95, prozent, ki and unten, and then "x95_prozent_ki_unten".
QString Maschinenkopf(const QString& kopf)
{
    QString text = kopf;
    // Must happen before the split, where a percent sign would only separate words. "beste N" and
    // "beste N [%]" would then get the same name and differ by a number alone. The spaces keep the
    // new word apart from its neighbours.
    text.replace(QLatin1Char('%'), QStringLiteral(" prozent "));
    QStringList woerter;
    QString wort;
    const auto wortEnde = [&] {
        const QString ascii = BidsExport::Kennung(wort).toLower();
        // Separators in a row, such as the space and bracket in "Median [ms]", end an empty word.
        // Dropping it avoids double underscores.
        if (!ascii.isEmpty())
            woerter.append(ascii);
        wort.clear();
    };
    // Going by code points keeps a character outside the basic plane whole, where QString holds it
    // as two halves. Marks count as part of the word, so an umlaut stored as letter and combining
    // dots is not torn apart before Kennung sees it.
    for (const char32_t z : text.toUcs4()) {
        if (QChar::isLetterOrNumber(z) || QChar::isMark(z))
            wort += QString::fromUcs4(&z, 1);
        else
            wortEnde();
    }
    // The last word has no separator behind it and would be lost without this call.
    wortEnde();
    QString k = woerter.join(QLatin1Char('_'));
    // A header made of signs alone leaves no word, but its column still needs a name.
    if (k.isEmpty())
        return QStringLiteral("spalte");
    // Many programs do not accept a name that begins with a digit.
    if (k.front().isDigit())
        k.prepend(QLatin1Char('x'));
    return k;
}

// Makes the names unique within one table by numbering repeats from 2. A number is skipped if it
// would yield the basic name of another column: the basic names name, name, name_2 become name,
// name_3, name_2. Names depend on the whole list and its order, so pass all headers of a table
// together.
QStringList Maschinenkoepfe(const QStringList& koepfe)
{
    QStringList grund;
    for (const QString& k : koepfe)
        grund.append(Maschinenkopf(k));
    QStringList vergeben;
    for (const QString& g : grund) {
        QString k = g;
        // A column's own basic name is in grund as well, hence the test k != g: without it even a
        // name that occurs once would be numbered.
        for (int n = 2; vergeben.contains(k) || (k != g && grund.contains(k)); ++n)
            k = QStringLiteral("%1_%2").arg(g).arg(n);
        vergeben.append(k);
    }
    return vergeben;
}

// With a semicolon between the fields the comma is free to be the decimal sign. With any other
// separator the point is used, so that a comma between fields does not clash with one inside a
// number.
QChar Dezimalzeichen(const QString& trennzeichen)
{
    return trennzeichen == QStringLiteral(";") ? QLatin1Char(',') : QLatin1Char('.');
}

// Writes the header and the rows through the same lambda, which treats a cell by its column's
// type. Numbers get the decimal sign of the format, texts the protection against formulas, and the
// other types are passed on unchanged. CsvFeld receives each finished cell together with the
// separator.
QByteArray TabelleAlsText(const Tabelle& tabelle, const Tabellenformat& format)
{
    const QChar dezimal = Dezimalzeichen(format.trennzeichen);
    QString text;
    const auto zeile = [&](const QStringList& felder, bool kopf) {
        for (qsizetype i = 0; i < felder.size(); ++i) {
            if (i > 0)
                text += format.trennzeichen;
            const auto spalte = static_cast<std::size_t>(i);
            // The type stays empty for the header and for a cell beyond the typed columns. Such a
            // cell in a data row is then neither number nor text and is written as it is.
            const std::optional<Spaltentyp> typ = !kopf && spalte < tabelle.typen.size()
                                                      ? std::optional(tabelle.typen[spalte])
                                                      : std::nullopt;
            if (typ == Spaltentyp::Zahl) {
                // With a semicolon as separator "12.500" becomes "12,500". Numbers do not pass
                // through AlsTextzelle, because a negative value such as "-3.2" begins with a
                // minus and would turn into text.
                QString zahl = felder[i];
                // This comes before CsvFeld, which has to see the cell as it will stand in the
                // file: a replaced point may matter for quoting.
                zahl.replace(QLatin1Char('.'), dezimal);
                text += CsvFeld(zahl, format.trennzeichen);
                continue;
            }
            // Names from older files may begin like a formula; only a text cell can.
            const bool alsText = kopf || typ == Spaltentyp::Text;
            text += CsvFeld(alsText ? AlsTextzelle(felder[i]) : felder[i], format.trennzeichen);
        }
        // Each line ends with carriage return and line feed, the last one too, on every platform.
        text += QStringLiteral("\r\n");
    };
    // The machine names are formed from the complete header list, as in SpaltenTabelle, so file
    // and dictionary show the same names.
    zeile(format.maschinenkoepfe ? Maschinenkoepfe(tabelle.kopf) : tabelle.kopf, true);
    for (const QStringList& z : tabelle.zeilen)
        zeile(z, false);
    if (format.kodierung == Tabellenkodierung::Windows1252)
        return alsWindows1252(text);
    // The byte order mark lets spreadsheets recognise UTF-8; without it umlauts may come out
    // garbled. It belongs to UTF-8 alone, so the other encoding returns before it.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

// Returns one value for each trial, in the order of k.durchgaenge. Callers that take the first or
// last N values depend on that order.
std::vector<double> KorrekteSequenzen(const Sitzungskennwerte& k)
{
    std::vector<double> werte;
    for (const auto& d : k.durchgaenge)
        werte.push_back(d.wertung.KorrekteSequenzen);
    return werte;
}

// The three means may share trials when there are fewer than 2n of them. For the values 14, 10, 12
// and n = 2, erste is (14 + 10) / 2 = 12, letzte is (10 + 12) / 2 = 11 and beste is (14 + 12) / 2
// = 13.
Randmittel RandmittelBerechnen(const std::vector<double>& werte, int n)
{
    Randmittel r;
    // The bound of 1 is applied before the cast, since a negative n would become a huge unsigned
    // number.
    const auto nn = static_cast<std::size_t>(std::max(n, 1));
    // With fewer than n values all three means stay empty and no mean of a smaller number is
    // given, so the figures of different sessions rest on equally many trials.
    if (n < 1 || werte.size() < nn)
        return r;
    const auto m = static_cast<std::ptrdiff_t>(nn);
    r.erste = Mittelwert({werte.begin(), werte.begin() + m});
    r.letzte = Mittelwert({werte.end() - m, werte.end()});
    // The sorting needs a copy: the input is constant, and its order is that of the trials.
    std::vector<double> sortiert = werte;
    std::sort(sortiert.begin(), sortiert.end(), std::greater<>());
    r.beste = Mittelwert({sortiert.begin(), sortiert.begin() + m});
    return r;
}

// Compares each session with the next one, the earlier as first argument of PaarBerechnen. Three
// sessions give two results, 1-2 and 2-3; a participant with one session or none gets an empty
// list.
std::vector<Paarkennwerte> Gewinne(const Studie& studie, const Proband& proband)
{
    std::vector<Paarkennwerte> g;
    // Written as i + 1 < size, since size - 1 would wrap round to a huge number for a participant
    // without sessions.
    for (std::size_t i = 0; i + 1 < proband.sitzungen.size(); ++i)
        g.push_back(PaarBerechnen(
            KorrekteSequenzen(studie.kennwerte[proband.sitzungen[i].sitzung]),
            KorrekteSequenzen(studie.kennwerte[proband.sitzungen[i + 1].sitzung]), studie.n));
    return g;
}

// Sets how many session columns and group places are needed. The result is 0 without participants,
// and the loops that use it then do nothing.
std::size_t Sitzungshoechstzahl(const Studienaufbau& aufbau)
{
    std::size_t h = 0;
    for (const Proband& p : aufbau.probanden)
        h = std::max(h, p.sitzungen.size());
    return h;
}

// Groups keep the order in which the participants first name them. Participants without a group
// share the empty name and so form a group of their own.
QStringList Gruppen(const Studienaufbau& aufbau)
{
    QStringList g;
    for (const Proband& p : aufbau.probanden) {
        if (!g.contains(p.gruppe))
            g.append(p.gruppe);
    }
    return g;
}

// One row for each trial, by session in the order of the study. Sessions without a participant are
// included, with code, group and label empty.
Tabelle DurchgangsTabelle(const Studie& studie)
{
    using Z = DurchgangsZeile;
    const Spaltentyp G = Spaltentyp::Ganzzahl;
    const Spaltentyp R = Spaltentyp::Zahl;
    // The nesting sets the column order: session, trial values, participant. Cell functions and
    // headers stand in the same entry, so a column can be moved or added without touching the
    // rows.
    const std::vector<Spalte<Z>> spalten = dahinter(
        dahinter(
            sitzungsspalten<Z>(),
            {{QStringLiteral("Durchgang"), G, QStringLiteral("Die Nummer des Durchgangs, ab 1."),
              [](const Z& z) { return QString::number(z.d->durchgang); }},
             {QStringLiteral("Sequenzen insgesamt"), G,
              QStringLiteral("Getippte Sequenzen (Tasten geteilt durch die Sequenzlänge, "
                             "gerundet, ein halbes zur geraden Zahl), aus der Ergebnisdatei."),
              [](const Z& z) { return QString::number(z.d->wertung.SequenzenInsgesamt); }},
             {QStringLiteral("korrekte Sequenzen"), G,
              QStringLiteral("Vorkommen der Zielsequenz in den Tasten des Durchgangs."),
              [](const Z& z) { return QString::number(z.d->wertung.KorrekteSequenzen); }},
             {QStringLiteral("Einzelfehler"), G,
              QStringLiteral("Tasten außerhalb der korrekten Sequenzen."),
              [](const Z& z) { return QString::number(z.d->wertung.Einzelfehler); }},
             {QStringLiteral("Tasten"), G,
              QStringLiteral("Erfasste Tasten samt Wiederholungen; leer ohne "
                             "Tastenzeiten-Datei."),
              [](const Z& z) { return ganz(z.d->tasten); }},
             {QStringLiteral("Tasten pro Sekunde"), R,
              QStringLiteral("Tasten geteilt durch die Länge des Testintervalls."),
              [](const Z& z) { return Zahl(z.d->tastenProSekunde, 3); }},
             {QStringLiteral("Sequenzdauer Mittelwert [ms]"), R,
              QStringLiteral("Mittlere Dauer einer korrekten Sequenz, erste bis letzte Taste."),
              [](const Z& z) { return Zahl(z.d->dauerMittel, 1); }},
             {QStringLiteral("Sequenzdauer Median [ms]"), R,
              QStringLiteral("Median der Dauer der korrekten Sequenzen."),
              [](const Z& z) { return Zahl(z.d->dauerMedian, 1); }},
             {QStringLiteral("Haltedauer Mittelwert [ms]"), R,
              QStringLiteral("Mittlere Haltedauer der Tasten, die eine haben."),
              [](const Z& z) { return Zahl(z.d->haltenMittel, 1); }},
             {QStringLiteral("Haltedauer Median [ms]"), R, QStringLiteral("Median der Haltedauer."),
              [](const Z& z) { return Zahl(z.d->haltenMedian, 1); }}}),
        probandenspalten<Z>());
    std::vector<Z> zeilen;
    // studie.sitzungen and studie.kennwerte are parallel: index i means the same session in both.
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        const Einordnung e = einordnen(studie, i);
        // The loop variable must be a reference, because the row keeps its address. The address of
        // a copy would be invalid before TabelleBauen reads it.
        for (const Durchgangskennwerte& d : studie.kennwerte[i].durchgaenge)
            zeilen.push_back({&studie.sitzungen[i], &d, e.proband, e.label});
    }
    return TabelleBauen(QStringLiteral("Durchgaenge.csv"), spalten, zeilen);
}

// Built like the table of trials, but with one row for each step between two keys within a trial.
// A session without such steps adds no rows.
Tabelle UebergangsTabelle(const Studie& studie)
{
    using Z = UebergangsZeile;
    const Spaltentyp G = Spaltentyp::Ganzzahl;
    const Spaltentyp R = Spaltentyp::Zahl;
    const std::vector<Spalte<Z>> spalten = dahinter(
        dahinter(
            sitzungsspalten<Z>(),
            {{QStringLiteral("Durchgang"), G, QStringLiteral("Die Nummer des Durchgangs, ab 1."),
              [](const Z& z) { return QString::number(z.u->durchgang); }},
             {QStringLiteral("Stelle"), G,
              QStringLiteral("Der Schritt von der i-ten zur (i+1)-ten Taste der Sequenz; die "
                             "Sequenzlänge: von der letzten Taste zur ersten der folgenden "
                             "Sequenz."),
              [](const Z& z) { return QString::number(z.u->stelle); }},
             {QStringLiteral("Übergang"), Spaltentyp::Text,
              QStringLiteral("Die beiden Tasten des Schritts, z. B. 4-1."),
              [](const Z& z) { return z.u->uebergang; }},
             {QStringLiteral("zwischen Sequenzen"), Spaltentyp::JaNein,
              QStringLiteral("1 für den Schritt von einer korrekten Sequenz zur nächsten."),
              [](const Z& z) {
                  return z.u->zwischenSequenzen ? QStringLiteral("1") : QStringLiteral("0");
              }},
             {QStringLiteral("Anzahl"), G, QStringLiteral("Gemessene Intervalle dieses Schritts."),
              [](const Z& z) { return QString::number(z.u->anzahl); }},
             {QStringLiteral("Intervall Mittelwert [ms]"), R,
              QStringLiteral("Mittleres Intervall zwischen den beiden Tastendrücken."),
              [](const Z& z) { return Zahl(z.u->mittel, 1); }},
             {QStringLiteral("Intervall Median [ms]"), R, QStringLiteral("Median der Intervalle."),
              [](const Z& z) { return Zahl(z.u->median, 1); }}}),
        probandenspalten<Z>());
    std::vector<Z> zeilen;
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        const Einordnung e = einordnen(studie, i);
        // A reference here too, since &u goes into the row and must point into the study.
        for (const Uebergangskennwerte& u : studie.kennwerte[i].uebergaenge)
            zeilen.push_back({&studie.sitzungen[i], &u, e.proband, e.label});
    }
    return TabelleBauen(QStringLiteral("Uebergaenge.csv"), spalten, zeilen);
}

// One row for each session, this time with the participant's columns in front. The means over N
// trials can be empty while the mean over all trials is there, namely when a session has fewer
// than N trials.
Tabelle SitzungsTabelle(const Studie& studie)
{
    using Z = SitzungsZeile;
    const Spaltentyp G = Spaltentyp::Ganzzahl;
    const Spaltentyp R = Spaltentyp::Zahl;
    std::vector<Spalte<Z>> spalten = probandenspalten<Z>();
    // A place of 0 marks a session without a participant and becomes an empty cell, not the number
    // 0.
    spalten.push_back({QStringLiteral("Sitzung Nummer"), G,
                       QStringLiteral("Die Stelle der Sitzung unter denen des Probanden in "
                                      "zeitlicher Reihenfolge, ab 1; leer ohne Proband."),
                       [](const Z& z) { return z.nummer ? ganzText(z.nummer) : QString(); }});
    // The first inner call copies spalten, so the list is still whole while the new one is put
    // together, and is replaced only at the end.
    spalten =
        dahinter(dahinter(spalten, sitzungsspalten<Z>()),
                 {{QStringLiteral("Durchgänge"), G, QStringLiteral("Die Zahl der Durchgänge."),
                   [](const Z& z) { return ganzText(z.k->durchgaenge.size()); }},
                  {QStringLiteral("korrekte Sequenzen Mittelwert"), R,
                   QStringLiteral("Mittel der korrekten Sequenzen über alle Durchgänge."),
                   [](const Z& z) { return Zahl(z.mittel, 6); }},
                  {QStringLiteral("erste N"), R,
                   QStringLiteral("Mittel der korrekten Sequenzen der ersten N Durchgänge."),
                   [](const Z& z) { return Zahl(z.rand.erste, 6); }},
                  {QStringLiteral("letzte N"), R,
                   QStringLiteral("Mittel der korrekten Sequenzen der letzten N Durchgänge."),
                   [](const Z& z) { return Zahl(z.rand.letzte, 6); }},
                  {QStringLiteral("beste N"), R,
                   QStringLiteral("Mittel der korrekten Sequenzen der N besten Durchgänge."),
                   [](const Z& z) { return Zahl(z.rand.beste, 6); }},
                  {QStringLiteral("Steigung [korrekte Sequenzen je Durchgang]"), R,
                   QStringLiteral("Steigung der Ausgleichsgeraden der korrekten Sequenzen über die "
                                  "Durchgangsnummer."),
                   [](const Z& z) { return Zahl(z.k->steigung, 4); }},
                  {QStringLiteral("Zuwachs letzte N - erste N"), R,
                   QStringLiteral("Mittel der letzten N minus Mittel der ersten N Durchgänge."),
                   [](const Z& z) { return Zahl(z.k->zuwachs, 6); }},
                  {QStringLiteral("N"), G, QStringLiteral("Durchgänge je Mittelwert (Option --n)."),
                   [n = studie.n](const Z&) { return QString::number(n); }}});
    std::vector<Z> zeilen;
    // Takes the session's index as an argument, because rows are added by participant and not in
    // the order of studie.sitzungen.
    const auto zeile = [&](std::size_t i, const Proband* p, const QString& label,
                           std::size_t nummer) {
        // Read once for both the means over N trials and the mean over all of them.
        const std::vector<double> ks = KorrekteSequenzen(studie.kennwerte[i]);
        zeilen.push_back({&studie.sitzungen[i], &studie.kennwerte[i], p, label, nummer,
                          RandmittelBerechnen(ks, studie.n), Mittelwert(ks)});
    };
    // The participants' sessions in time order, then the sessions of no participant.
    for (const Proband& p : studie.aufbau.probanden) {
        // The place s counts from 0 and the table from 1, hence s + 1.
        for (std::size_t s = 0; s < p.sitzungen.size(); ++s)
            zeile(p.sitzungen[s].sitzung, &p, p.sitzungen[s].label, s + 1);
    }
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        // Skips the sessions the first loop has already written, so that none appears twice.
        if (!studie.aufbau.probandDer(i))
            zeile(i, nullptr, QString(), 0);
    }
    return TabelleBauen(QStringLiteral("Sitzungen.csv"), spalten, zeilen);
}

// One row for each participant, with the sessions side by side. The width follows the participant
// with the most sessions: three sessions at most give 3 * 8 session columns and 2 * 4 columns for
// the steps between them. Participants with fewer sessions have empty cells at the end of each
// part.
Tabelle ProbandenTabelle(const Studie& studie)
{
    using Z = ProbandenZeile;
    const Spaltentyp G = Spaltentyp::Ganzzahl;
    const Spaltentyp R = Spaltentyp::Zahl;
    std::vector<Spalte<Z>> spalten = {
        {QStringLiteral("Proband"), Spaltentyp::Text, QStringLiteral("Der Code des Probanden."),
         [](const Z& z) { return z.proband->code; }},
        {QStringLiteral("Gruppe"), Spaltentyp::Text,
         QStringLiteral("Die Gruppe des Probanden; leer ohne Gruppe."),
         [](const Z& z) { return z.proband->gruppe; }}};
    // Takes over the extra columns of the study sheet. The index w is captured by value, since the
    // function runs in TabelleBauen, after this loop has ended; value(w) gives an empty text if a
    // participant has no entry there.
    for (qsizetype w = 0; w < studie.aufbau.weitereSpalten.size(); ++w)
        spalten.push_back({studie.aufbau.weitereSpalten[w], Spaltentyp::Text,
                           QStringLiteral("Aus der gleichnamigen Spalte des Studienbogens."),
                           [w](const Z& z) { return z.proband->weitere.value(w); }});
    spalten.push_back({QStringLiteral("Sitzungen"), G,
                       QStringLiteral("Die Zahl der Sitzungen des Probanden."),
                       [](const Z& z) { return ganzText(z.proband->sitzungen.size()); }});
    // Captures the number itself and not the study, so the function depends on nothing outside.
    spalten.push_back({QStringLiteral("N"), G,
                       QStringLiteral("Durchgänge je Mittelwert (Option --n)."),
                       [n = studie.n](const Z&) { return QString::number(n); }});
    const std::size_t hoechstens = Sitzungshoechstzahl(studie.aufbau);
    for (std::size_t s = 0; s < hoechstens; ++s) {
        const QString v = QStringLiteral("Sitzung %1").arg(s + 1);
        const QString von = QStringLiteral(" der %1. Sitzung in zeitlicher Reihenfolge").arg(s + 1);
        // Has to be asked before any access by s: the columns exist for the longest participant,
        // and an index beyond a shorter list would be undefined. The cell functions hold a copy of
        // it, because it ends with this pass of the loop.
        const auto hat = [s](const Z& z) { return s < z.sitzungen.size(); };
        spalten.push_back(
            {v, Spaltentyp::Text, QStringLiteral("Die Bezeichnung") + von + '.',
             [s, hat](const Z& z) { return hat(z) ? z.proband->sitzungen[s].label : QString(); }});
        spalten.push_back(
            {v + QStringLiteral(" Name"), Spaltentyp::Text,
             QStringLiteral("Der Name in den Dateien") + von + '.',
             [s, hat](const Z& z) { return hat(z) ? z.sitzungen[s]->name : QString(); }});
        spalten.push_back({v + QStringLiteral(" Beginn"), Spaltentyp::Zeitpunkt,
                           QStringLiteral("Der Beginn") + von + '.', [s, hat](const Z& z) {
                               return hat(z) ? z.sitzungen[s]->beginn() : QString();
                           }});
        spalten.push_back(
            {v + QStringLiteral(" Durchgänge"), G,
             QStringLiteral("Die Zahl der Durchgänge") + von + '.', [s, hat](const Z& z) {
                 return hat(z) ? ganzText(z.kennwerte[s]->durchgaenge.size()) : QString();
             }});
        spalten.push_back(
            {v + QStringLiteral(" korrekte Sequenzen Mittelwert"), R,
             QStringLiteral("Mittel der korrekten Sequenzen") + von + '.', [s, hat](const Z& z) {
                 return hat(z) ? Zahl(Mittelwert(KorrekteSequenzen(*z.kennwerte[s])), 6)
                               : QString();
             }});
        // Adds one column for the mean that feld selects, so the three means share one cell
        // function. The outer lambda may use references because it is called at once; the inner
        // one outlives the loop pass and therefore copies s, hat and feld.
        const auto rand = [&](const QString& kopf, const QString& was,
                              std::optional<double> Randmittel::*feld) {
            spalten.push_back(
                {v + ' ' + kopf, R,
                 QStringLiteral("Mittel der korrekten Sequenzen der ") + was + von + '.',
                 [s, hat, feld](const Z& z) {
                     return hat(z) ? Zahl(z.rand[s].*feld, 6) : QString();
                 }});
        };
        rand(QStringLiteral("erste N"), QStringLiteral("ersten N Durchgänge"), &Randmittel::erste);
        rand(QStringLiteral("letzte N"), QStringLiteral("letzten N Durchgänge"),
             &Randmittel::letzte);
        rand(QStringLiteral("beste N"), QStringLiteral("N besten Durchgänge"), &Randmittel::beste);
    }
    // One pass for each step between neighbouring places. The form s + 1 < hoechstens also holds
    // for 0, where a subtraction would wrap round.
    for (std::size_t s = 0; s + 1 < hoechstens; ++s) {
        const QString schritt = QStringLiteral("%1-%2").arg(s + 1).arg(s + 2);
        const QString von = QStringLiteral(" von der %1. zur %2. Sitzung").arg(s + 1).arg(s + 2);
        // Works like rand above, with the decimals as a further argument: differences get six,
        // percentages four. For the first step and "beste N [%]" the header is "Offline-Gewinn 1-2
        // beste N [%]", whose brackets also supply the unit in the dictionary.
        const auto gewinn = [&](const QString& kopf, const QString& was,
                                std::optional<double> Paarkennwerte::*feld, int stellen) {
            spalten.push_back({QStringLiteral("Offline-Gewinn %1 %2").arg(schritt, kopf), R,
                               was + von + '.', [s, feld, stellen](const Z& z) {
                                   // A participant with two sessions has one gain, so the cell of
                                   // step 2-3 stays empty. A gain that could not be computed is
                                   // empty as well, through Zahl.
                                   return s < z.gewinne.size() ? Zahl(z.gewinne[s].*feld, stellen)
                                                               : QString();
                               }});
        };
        gewinn(QStringLiteral("letzte N"),
               QStringLiteral("Erste N der späteren minus letzte N der früheren Sitzung"),
               &Paarkennwerte::gewinnLetzte, 6);
        gewinn(QStringLiteral("letzte N [%]"),
               QStringLiteral("Der Gewinn gegen die letzten N in Prozent von deren Mittel"),
               &Paarkennwerte::gewinnLetzteProzent, 4);
        gewinn(QStringLiteral("beste N"),
               QStringLiteral("Erste N der späteren minus beste N der früheren Sitzung"),
               &Paarkennwerte::gewinnBeste, 6);
        gewinn(QStringLiteral("beste N [%]"),
               QStringLiteral("Der Gewinn gegen die besten N in Prozent von deren Mittel"),
               &Paarkennwerte::gewinnBesteProzent, 4);
    }
    std::vector<Z> zeilen;
    for (const Proband& p : studie.aufbau.probanden) {
        // The gains need the participant's whole list of sessions and are computed at once; the
        // three other vectors are filled session by session below.
        Z z{&p, {}, {}, {}, Gewinne(studie, p)};
        // One entry goes into each vector per pass, in the order of p.sitzungen. Skipping one of
        // them would shift all later columns of this participant.
        for (const Teilnahme& t : p.sitzungen) {
            z.sitzungen.push_back(&studie.sitzungen[t.sitzung]);
            z.kennwerte.push_back(&studie.kennwerte[t.sitzung]);
            z.rand.push_back(
                RandmittelBerechnen(KorrekteSequenzen(studie.kennwerte[t.sitzung]), studie.n));
        }
        zeilen.push_back(std::move(z));
    }
    return TabelleBauen(QStringLiteral("Probanden.csv"), spalten, zeilen);
}

// Describes each group by the spread of its participants' values. Within a group the rows of the
// session means come first, by place, then the gains step by step with four measures each. A
// participant counts once for each row, however many trials the sessions have.
Tabelle GruppenTabelle(const Studie& studie)
{
    using Z = GruppenZeile;
    const Spaltentyp R = Spaltentyp::Zahl;
    const std::vector<Spalte<Z>> spalten = {
        {QStringLiteral("Gruppe"), Spaltentyp::Text,
         QStringLiteral("Die Gruppe; leer für die Probanden ohne Gruppe."),
         [](const Z& z) { return z.gruppe; }},
        {QStringLiteral("Kennwert"), Spaltentyp::Text,
         QStringLiteral("Was beschrieben wird: korrekte Sequenzen Mittelwert (je Sitzung) oder "
                        "ein Offline-Gewinn (je Schritt), wie in Probanden.csv."),
         [](const Z& z) { return z.kennwert; }},
        {QStringLiteral("Sitzung"), Spaltentyp::Text,
         QStringLiteral("Die Stelle der Sitzung in zeitlicher Reihenfolge (1, 2, ...) oder der "
                        "Schritt (1-2, 2-3, ...)."),
         [](const Z& z) { return z.sitzung; }},
        {QStringLiteral("Bezeichnung"), Spaltentyp::Text,
         QStringLiteral("Die Bezeichnungen der Sitzungen an dieser Stelle, wenn sie bei allen "
                        "Probanden der Gruppe gleich sind (z. B. Abend-Morgen); sonst leer."),
         [](const Z& z) { return z.bezeichnung; }},
        {QStringLiteral("n"), Spaltentyp::Ganzzahl, QStringLiteral("Probanden mit einem Wert."),
         [](const Z& z) { return ganzText(z.streuung.n); }},
        {QStringLiteral("Mittelwert"), R, QStringLiteral("Das arithmetische Mittel."),
         [](const Z& z) { return Zahl(z.streuung.mittel, z.stellen + 1); }},
        {QStringLiteral("Standardabweichung"), R,
         QStringLiteral("Die Standardabweichung der Stichprobe (durch n - 1); leer für n < 2."),
         [](const Z& z) { return Zahl(z.streuung.sd, z.stellen + 1); }},
        {QStringLiteral("Standardfehler"), R,
         QStringLiteral("Der Standardfehler des Mittelwerts, Standardabweichung durch Wurzel n."),
         [](const Z& z) { return Zahl(z.streuung.se, z.stellen + 1); }},
        {QStringLiteral("95 %-KI unten"), R,
         QStringLiteral("Untere Grenze des 95 %-Konfidenzintervalls des Mittelwerts: Mittelwert "
                        "minus t(0,975; n - 1) mal Standardfehler."),
         [](const Z& z) { return Zahl(z.streuung.kiUnten, z.stellen + 1); }},
        {QStringLiteral("95 %-KI oben"), R,
         QStringLiteral("Obere Grenze des 95 %-Konfidenzintervalls des Mittelwerts."),
         [](const Z& z) { return Zahl(z.streuung.kiOben, z.stellen + 1); }}};

    const std::size_t hoechstens = Sitzungshoechstzahl(studie.aufbau);
    std::vector<Z> zeilen;
    for (const QString& gruppe : Gruppen(studie.aufbau)) {
        // Holds pointers into the study's list of participants. It has at least one entry, because
        // the group names were gathered from the same list.
        std::vector<const Proband*> mitglieder;
        for (const Proband& p : studie.aufbau.probanden) {
            if (p.gruppe == gruppe)
                mitglieder.push_back(&p);
        }
        // The labels of places von..bis, when every member with those sessions has the same.
        const auto bezeichnung = [&](std::size_t von, std::size_t bis) {
            QString einig;
            bool erster = true;
            for (const Proband* p : mitglieder) {
                // Members who have no session at the last of these places do not take part in the
                // comparison, just as they give no value for it.
                if (bis >= p->sitzungen.size())
                    continue;
                QStringList teile;
                for (std::size_t s = von; s <= bis; ++s)
                    teile.append(p->sitzungen[s].label);
                const QString b = teile.join(QLatin1Char('-'));
                // A flag is needed because an empty label is a possible first label. If
                // einig.isEmpty() decided, the labels "" and "Abend" would count as equal; this
                // way they differ and the result is empty.
                if (erster)
                    einig = b;
                else if (einig != b)
                    return QString();
                erster = false;
            }
            // If the members have the sessions Abend and Morgen, places 0 to 1 give
            // "Abend-Morgen". One member with the reverse order makes the result empty.
            return einig;
        };
        for (std::size_t s = 0; s < hoechstens; ++s) {
            std::vector<double> werte;
            for (const Proband* p : mitglieder) {
                if (s < p->sitzungen.size()) {
                    const auto m =
                        Mittelwert(KorrekteSequenzen(studie.kennwerte[p->sitzungen[s].sitzung]));
                    // A session without a mean is left out and not counted as 0, so n in the table
                    // is the number of values and can be smaller than the group.
                    if (m)
                        werte.push_back(*m);
                }
            }
            if (werte.empty())
                continue; // no member of the group has a session at this place
            // The place is shown from 1. The last argument, 2, makes the columns print three
            // decimals.
            zeilen.push_back({gruppe, QStringLiteral("korrekte Sequenzen Mittelwert"),
                              ganzText(s + 1), bezeichnung(s, s), StreuungBerechnen(werte), 2});
        }
        // One list of gains for each member, gathered before the loop over the steps because
        // Gewinne computes all steps of a participant at once.
        std::vector<std::vector<Paarkennwerte>> gewinne;
        for (const Proband* p : mitglieder)
            gewinne.push_back(Gewinne(studie, *p));
        // Pairs the name of a measure with the field that holds it; a new gain needs one more
        // entry. The ending of the name has a meaning too, as it selects the decimals below.
        const std::pair<const char*, std::optional<double> Paarkennwerte::*> arten[] = {
            {"Offline-Gewinn letzte N", &Paarkennwerte::gewinnLetzte},
            {"Offline-Gewinn letzte N [%]", &Paarkennwerte::gewinnLetzteProzent},
            {"Offline-Gewinn beste N", &Paarkennwerte::gewinnBeste},
            {"Offline-Gewinn beste N [%]", &Paarkennwerte::gewinnBesteProzent}};
        for (std::size_t s = 0; s + 1 < hoechstens; ++s) {
            for (const auto& [kennwert, feld] : arten) {
                std::vector<double> werte;
                for (const auto& g : gewinne) {
                    // The member may have too few sessions for this step, or the gain may be
                    // empty; both are left out. The brackets round g[s].*feld are required,
                    // because the dereferencing star binds more tightly than the .* operator.
                    if (s < g.size() && g[s].*feld)
                        werte.push_back(*(g[s].*feld));
                }
                // Without a value there is nothing to describe, so the measure gets no row for
                // this step.
                if (werte.empty())
                    continue;
                // Percentages are given one decimal fewer than counts, so their spread is printed
                // with two decimals and that of the others with three.
                const bool prozent = QString::fromUtf8(kennwert).endsWith(QStringLiteral("[%]"));
                // The step is written like the one in the headers of ProbandenTabelle, so rows and
                // columns can be matched: s = 0 gives "1-2".
                zeilen.push_back({gruppe, QString::fromUtf8(kennwert),
                                  QStringLiteral("%1-%2").arg(s + 1).arg(s + 2),
                                  bezeichnung(s, s + 1), StreuungBerechnen(werte),
                                  prozent ? 1 : 2});
            }
        }
    }
    return TabelleBauen(QStringLiteral("Gruppen.csv"), spalten, zeilen);
}

// One row for each session, also where the two files agree, so the table shows what was checked
// and not just the deviations. The outcome is read from the session's values; nothing is compared
// here.
Tabelle PruefTabelle(const Studie& studie)
{
    using Z = PruefZeile;
    const std::vector<Spalte<Z>> spalten = {
        {QStringLiteral("Name"), Spaltentyp::Text,
         QStringLiteral("Der Name in den Dateien der Sitzung."),
         [](const Z& z) { return z.sitzung->name; }},
        {QStringLiteral("Ergebnisdatei"), Spaltentyp::Text,
         QStringLiteral("Der Pfad der gelesenen Ergebnisdatei; leer, wenn sie fehlt."),
         [](const Z& z) {
             // Either file can be missing, so it is tested before its path is read. The path is
             // shown with the separators of the platform, which are backslashes under Windows.
             return z.sitzung->ergebnis ? QDir::toNativeSeparators(z.sitzung->ergebnis->pfad)
                                        : QString();
         }},
        {QStringLiteral("Tastenzeiten-Datei"), Spaltentyp::Text,
         QStringLiteral("Der Pfad der gelesenen Tastenzeiten-Datei; leer, wenn sie fehlt."),
         [](const Z& z) {
             return z.sitzung->tasten ? QDir::toNativeSeparators(z.sitzung->tasten->pfad)
                                      : QString();
         }},
        {QStringLiteral("Prüfung"), Spaltentyp::Text,
         QStringLiteral("stimmt überein, weicht ab, Ergebnisdatei fehlt oder Tastenzeiten-Datei "
                        "fehlt."),
         [](const Z& z) { return z.p->standText(); }},
        {QStringLiteral("Einzelheiten"), Spaltentyp::Text,
         QStringLiteral("Jede Abweichung, durch Semikolon getrennt."),
         [](const Z& z) { return z.p->einzelheiten.join(QStringLiteral("; ")); }}};
    std::vector<Z> zeilen;
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i)
        zeilen.push_back({&studie.sitzungen[i], &studie.kennwerte[i].pruefung});
    return TabelleBauen(QStringLiteral("Pruefung.csv"), spalten, zeilen);
}

// Builds the dictionary, with one row for each column of the given tables and then one for each of
// its own. Only the tables passed in are described, so a new table must be in the list to appear.
Tabelle SpaltenTabelle(const std::vector<Tabelle>& tabellen)
{
    // The index i is valid in kopf, typen and bedeutungen alike, since these lists of a table run
    // parallel. The pointer leads into tabellen, which outlives the rows.
    struct Z {
        const Tabelle* t;
        qsizetype i;
        QString maschinenkopf;
    };
    const std::vector<Spalte<Z>> spalten = {
        {QStringLiteral("Tabelle"), Spaltentyp::Text, QStringLiteral("Der Dateiname der Tabelle."),
         [](const Z& z) { return z.t->dateiname; }},
        {QStringLiteral("Spalte"), Spaltentyp::Text,
         QStringLiteral("Der Spaltenkopf, wie er in der Tabelle steht."),
         [](const Z& z) { return z.t->kopf[z.i]; }},
        {QStringLiteral("Typ"), Spaltentyp::Text,
         QStringLiteral("Text, ganze Zahl, Zahl (Dezimalkomma bei Semikolon als Trennzeichen, "
                        "Dezimalpunkt bei Komma), Zeitpunkt (JJJJ-MM-TT hh:mm:ss) oder 0 oder 1. "
                        "Einem Text, der mit =, +, -, @, Tabulator oder "
                        "Wagenrücklauf beginnt, ist ein ' vorangestellt, damit eine "
                        "Tabellenkalkulation ihn nicht als Formel rechnet."),
         [](const Z& z) { return typText(z.t->typen[static_cast<std::size_t>(z.i)]); }},
        {QStringLiteral("Einheit"), Spaltentyp::Text,
         QStringLiteral("Die Einheit, wo der Kopf eine in eckigen Klammern nennt."),
         [](const Z& z) { return einheit(z.t->kopf[z.i]); }},
        {QStringLiteral("Bedeutung"), Spaltentyp::Text, QStringLiteral("Was die Spalte enthält."),
         [](const Z& z) { return z.t->bedeutungen[z.i]; }},
        {QStringLiteral("Maschinenkopf"), Spaltentyp::Text,
         QStringLiteral("Der Spaltenkopf für Programme: Kleinbuchstaben a-z, Ziffern und _, aus "
                        "dem deutschen Kopf gebildet (ä als ae, % als prozent), in der Tabelle "
                        "eindeutig; mit --maschinenkoepfe steht er statt des deutschen Kopfs in "
                        "der Tabelle."),
         [](const Z& z) { return z.maschinenkopf; }}};
    std::vector<Z> zeilen;
    for (const Tabelle& t : tabellen) {
        // Formed for each table separately, because the names have to be unique within a table and
        // not across tables: "name" may occur in several.
        const QStringList maschinenkoepfe = Maschinenkoepfe(t.kopf);
        for (qsizetype i = 0; i < t.kopf.size(); ++i)
            zeilen.push_back({&t, i, maschinenkoepfe[i]});
    }
    Tabelle woerterbuch = TabelleBauen(QStringLiteral("Spalten.csv"), spalten, zeilen);
    // The dictionary names its own columns too.
    const Tabelle selbst = woerterbuch;
    // Taken from the finished header list, as for the other tables.
    const QStringList eigene = Maschinenkoepfe(selbst.kopf);
    // These rows bypass the column functions, so their six cells must follow the order of spalten
    // by hand: table, header, type, unit, meaning, machine name. The unit is empty because none of
    // the six headers has square brackets. The loop reads from the copy while woerterbuch grows.
    for (qsizetype i = 0; i < selbst.kopf.size(); ++i)
        woerterbuch.zeilen.push_back({selbst.dateiname, selbst.kopf[i],
                                      typText(selbst.typen[static_cast<std::size_t>(i)]), QString(),
                                      selbst.bedeutungen[i], eigene[i]});
    return woerterbuch;
}

} // namespace korvelin::auswertung
