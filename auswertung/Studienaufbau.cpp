/*
 * Reads a study sheet, a delimited text with one row per session, and joins its rows with the
 * sessions read from the result files into participants whose sessions stand in time order.
 * StudienbogenLesen checks the sheet and gathers its faults; AufbauNachBogen then matches rows to
 * sessions by name and lets ordnen give each participant's complete sessions their places. Without
 * a sheet, AufbauNachPaaren builds the same structure from training and retest pairs. Participants
 * refer to sessions by their index in the session list, so that list must keep its order as long
 * as the structure is used.
 */
#include "auswertung/Studienaufbau.h"

#include "auswertung/Datensaetze.h"
#include "auswertung/Textkodierung.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>

namespace korvelin::auswertung {

namespace {

// One record with its fields decoded; zeile is kept because blank lines are dropped, so a record's
// index does not tell its line for the messages.
struct Bogensatz {
    int zeile = 0;
    QStringList felder;
};

// The sheet's text as the one decoder finds it, and what is said of it.
bool bogenKodierung(const QByteArray& bytes, Textkodierung& kodierung, QStringList& hinweise,
                    QStringList& fehler)
{
    kodierung = KodierungErkennen(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Plain ASCII reads the same as UTF-8 and as Windows-1252, so it needs no note.
    switch (kodierung.zeichensatz) {
    case Zeichensatz::Ascii:
        break;
    case Zeichensatz::Utf8:
    case Zeichensatz::Utf8MitBom:
        hinweise.append(QStringLiteral("Der Studienbogen wurde als UTF-8 gelesen."));
        break;
    case Zeichensatz::Windows1252:
        hinweise.append(QStringLiteral("Der Studienbogen wurde als Windows-1252 gelesen."));
        break;
    case Zeichensatz::Utf16:
        fehler.append(QStringLiteral("Der Studienbogen ist in UTF-16 gespeichert (so speichern "
                                     "manche Editoren „Unicode“); bitte wieder als Windows-1252 "
                                     "oder UTF-8 speichern."));
        return false;
    }
    return true;
}

// The records of the sheet; empty lines are left out. An unclosed quote is reported with the
// line it opened on, and its record is no row of the sheet.
std::vector<Bogensatz> bogensaetze(const Textkodierung& kodierung, char trenner,
                                   QStringList& fehler)
{
    std::vector<Bogensatz> saetze;
    Datensatzleser leser(kodierung.inhalt, trenner, Lesart::Nachsichtig);
    Datensatz satz;
    while (leser.naechster(satz)) {
        Bogensatz b;
        b.zeile = static_cast<int>(satz.zeile);
        for (const std::string_view f : satz.felder)
            b.felder.append(kodierung.text(f));
        // A blank line comes as one field of blanks. A line ";;" has three fields and stays a
        // record, so that StudienbogenLesen reports its empty required fields.
        const bool leer =
            b.felder.size() == 1 && b.felder.front().trimmed().isEmpty() && !satz.begonnen;
        if (!leer)
            saetze.push_back(std::move(b));
    }
    if (leser.fehler() == Datensatzleser::Fehler::OffeneAnfuehrung)
        fehler.append(QStringLiteral("Zeile %1: das Anführungszeichen wird nicht geschlossen.")
                          .arg(leser.fehlerZeile()));
    return saetze;
}

// The delimiter of the header line: the one of tab, ";" and "," that splits it into a header
// naming the three required columns; else the one that occurs most.
char trennerDesKopfes(const Textkodierung& kodierung)
{
    const std::string_view text = kodierung.inhalt;
    // Titles are compared without quotes, blanks and case, so that a quoted "Name" in the header
    // counts as the column too.
    const auto nenntDieSpalten = [&](const std::vector<std::string_view>& felder) {
        QStringList namen;
        for (const std::string_view f : felder)
            namen.append(kodierung.text(f).trimmed().remove(QLatin1Char('"')).toCaseFolded());
        return namen.contains(QStringLiteral("name")) &&
               namen.contains(QStringLiteral("proband")) &&
               namen.contains(QStringLiteral("sitzung"));
    };
    // Only the header line is judged, so delimiters inside the rows have no say. In a text without
    // a line feed, find() gives npos and substr() takes the whole of it.
    return *TrennzeichenErkennen(text.substr(0, text.find('\n')), "\t;,", nenntDieSpalten, ';');
}

// The headers of the columns that order a participant's sessions where a start time is missing,
// German and English, compared without regard to case.
const QStringList reihenfolgeKoepfe = {
    QStringLiteral("reihenfolge"),   QStringLiteral("sitzungsnummer"),
    QStringLiteral("nr."),           QStringLiteral("nr"),
    QStringLiteral("order"),         QStringLiteral("session order"),
    QStringLiteral("session number")};
// The entries must be written in lower case, since they are looked up with the case-folded title.
// A date column may hold the time of day as well.
const QStringList terminKoepfe = {QStringLiteral("datum"), QStringLiteral("sitzungsdatum"),
                                  QStringLiteral("termin"), QStringLiteral("date"),
                                  QStringLiteral("session date")};
// A time of day in a column of its own, which StudienbogenLesen accepts only beside a date column.
const QStringList uhrzeitKoepfe = {QStringLiteral("uhrzeit"), QStringLiteral("startzeit"),
                                   QStringLiteral("time"), QStringLiteral("start time")};

// A time of day hh:mm or hh:mm:ss: its seconds since midnight and whether it gave the seconds.
std::optional<std::pair<int, bool>> uhrzeitLesen(const QString& text)
{
    // The minutes and seconds need two digits, the hour may have one. Being static, the pattern is
    // compiled once and not for each row.
    static const QRegularExpression muster(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = muster.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt(), min = m.captured(2).toInt();
    const int sek = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The pattern admits two digits of any value, so the ranges are checked here; 24:00 is refused
    // too.
    if (h > 23 || min > 59 || sek > 59)
        return std::nullopt;
    // "9:05" gives 32700 and false, "9:05:30" gives 32730 and true. terminLesen needs the flag to
    // tell a whole minute from an exact second.
    return std::pair{h * 3600 + min * 60 + sek, !m.captured(3).isEmpty()};
}

// A date 2026-12-21, 21.12.2026 or 21.12.26, with a time after it or from the time column:
// a day alone spans the whole day, a time without seconds its minute. Empty when not a date.
std::optional<Zeitspanne> terminLesen(const QString& datum, const QString& uhrzeit)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression deutsch(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})$"));
    QString tag = datum;
    QString zeit = uhrzeit;
    // The first blank or "T" parts the date from a time behind it, as in "2026-12-21 14:30" or
    // "2026-12-21T14:30".
    const qsizetype trenner = datum.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    if (trenner > 0) {
        if (!zeit.isEmpty())
            return std::nullopt; // a time in both
        tag = datum.left(trenner);
        zeit = datum.mid(trenner + 1).trimmed();
    }
    // Stays invalid when neither pattern fits. QDate is also invalid for a day the calendar lacks,
    // such as 30.02.2026, so the one check below refuses both.
    QDate d;
    if (const QRegularExpressionMatch m = iso.match(tag); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (const QRegularExpressionMatch m = deutsch.match(tag); m.hasMatch()) {
        int jahr = m.captured(3).toInt();
        // Two digits always mean this century: 26 becomes 2026 and 99 becomes 2099.
        if (m.captured(3).size() == 2)
            jahr += 2000;
        d = QDate(jahr, m.captured(2).toInt(), m.captured(1).toInt());
    }
    if (!d.isValid())
        return std::nullopt;
    const QDateTime mitternacht(d, QTime(0, 0));
    // Both ends belong to the span, hence one second less than 24 hours. ordnen relies on this
    // when it asks whether one span ends before the next begins.
    if (zeit.isEmpty())
        return Zeitspanne{mitternacht, mitternacht.addSecs(24 * 3600 - 1)};
    const auto u = uhrzeitLesen(zeit);
    if (!u)
        return std::nullopt;
    const QDateTime von = mitternacht.addSecs(u->first);
    // "14:30" spans 14:30:00 to 14:30:59, while "14:30:15" is a single instant.
    return Zeitspanne{von, von.addSecs(u->second ? 0 : 59)};
}

} // namespace

// Faults are collected so that one reading names as many as possible. Only a sheet in UTF-16, an
// empty one or one lacking a required column ends the reading early, as nothing after that could
// be read sensibly. The bogen in the result is filled only when ok is true; the notes may be there
// in either case.
BogenGelesen StudienbogenLesen(const QByteArray& bytes)
{
    BogenGelesen g;
    Textkodierung kodierung;
    if (!bogenKodierung(bytes, kodierung, g.hinweise, g.fehler))
        return g;
    const std::vector<Bogensatz> saetze =
        bogensaetze(kodierung, trennerDesKopfes(kodierung), g.fehler);
    // Also reached by a sheet of blank lines, since bogensaetze drops them.
    if (saetze.empty()) {
        g.fehler.append(QStringLiteral("Der Studienbogen ist leer."));
        return g;
    }

    // The header: which field is which column.
    const Bogensatz& kopf = saetze.front();
    // Indexes into the fields of a record; -1 means that the sheet has no such column.
    int spalteName = -1, spalteProband = -1, spalteSitzung = -1, spalteGruppe = -1;
    int spalteReihenfolge = -1, spalteTermin = -1, spalteUhrzeit = -1;
    // Column numbers and titles of the further columns. Both lists grow together, so that one
    // index serves both and later the values of each row.
    std::vector<int> weitereSpalten;
    QStringList weitereTitel;
    QSet<QString> gesehen;
    // A second column of the same kind of order would leave the order in doubt.
    const auto ordnend = [&](int& spalte, int nr, const QString& titel) {
        // Two titles of one kind, such as "Datum" and "Termin", differ as texts and pass the check
        // for repeated titles, so they are caught here. The first column keeps its role.
        if (spalte >= 0) {
            g.fehler.append(QStringLiteral("Zeile %1: die Spalten „%2“ und „%3“ geben beide die "
                                           "Reihenfolge oder den Termin der Sitzungen an; bitte "
                                           "eine umbenennen.")
                                .arg(kopf.zeile)
                                .arg(kopf.felder[spalte].trimmed(), titel));
            return;
        }
        spalte = nr;
    };
    for (qsizetype i = 0; i < kopf.felder.size(); ++i) {
        const QString titel = kopf.felder[i].trimmed();
        const QString schluessel = titel.toCaseFolded();
        // A faulty title is skipped, but the loop goes on to report the other faults of the
        // header.
        if (titel.isEmpty()) {
            g.fehler.append(QStringLiteral("Zeile %1: Spalte %2 der Kopfzeile hat keinen Namen.")
                                .arg(kopf.zeile)
                                .arg(i + 1));
            continue;
        }
        // Judged by the trimmed and case-folded title: "Gruppe" and "gruppe " are the same column.
        if (gesehen.contains(schluessel)) {
            g.fehler.append(QStringLiteral("Zeile %1: die Spalte „%2“ steht zweimal in der "
                                           "Kopfzeile.")
                                .arg(kopf.zeile)
                                .arg(titel));
            continue;
        }
        gesehen.insert(schluessel);
        const int nr = static_cast<int>(i);
        // The reserved prefix "sitzung " includes its blank: it catches "Sitzung 2" but lets
        // "Sitzungsdatum" and "Sitzungsnummer" through to the columns that order the sessions.
        if (schluessel == QStringLiteral("name"))
            spalteName = nr;
        else if (schluessel == QStringLiteral("proband"))
            spalteProband = nr;
        else if (schluessel == QStringLiteral("sitzung"))
            spalteSitzung = nr;
        else if (schluessel == QStringLiteral("gruppe"))
            spalteGruppe = nr;
        else if (schluessel == QStringLiteral("sitzungen") || schluessel == QStringLiteral("n") ||
                 schluessel == QStringLiteral("unterbrochen") ||
                 schluessel == QStringLiteral("sitzungen ohne stelle") ||
                 schluessel.startsWith(QStringLiteral("sitzung ")) ||
                 schluessel.startsWith(QStringLiteral("offline-gewinn")) ||
                 schluessel.startsWith(QStringLiteral("abstand ")))
            // The participants' table has columns of these names itself.
            g.fehler.append(QStringLiteral("Zeile %1: die Spalte „%2“ ist eine Spalte der "
                                           "Probandentabelle; bitte umbenennen.")
                                .arg(kopf.zeile)
                                .arg(titel));
        else {
            // The columns of the order are further columns too, shown as they were written.
            if (reihenfolgeKoepfe.contains(schluessel))
                ordnend(spalteReihenfolge, nr, titel);
            else if (terminKoepfe.contains(schluessel))
                ordnend(spalteTermin, nr, titel);
            else if (uhrzeitKoepfe.contains(schluessel))
                ordnend(spalteUhrzeit, nr, titel);
            weitereSpalten.push_back(nr);
            weitereTitel.append(titel);
        }
    }
    QStringList fehlend;
    if (spalteName < 0)
        fehlend.append(QStringLiteral("Name"));
    if (spalteProband < 0)
        fehlend.append(QStringLiteral("Proband"));
    if (spalteSitzung < 0)
        fehlend.append(QStringLiteral("Sitzung"));
    // Reading ends here because the rows are indexed with these three numbers, and -1 is no valid
    // index.
    if (!fehlend.isEmpty()) {
        g.fehler.append(QStringLiteral("Zeile %1: der Kopfzeile fehlt %2 (nötig sind Name, "
                                       "Proband und Sitzung).")
                            .arg(kopf.zeile)
                            .arg(fehlend.join(QStringLiteral(", "))));
        return g;
    }
    // No return here: the rows are still checked, and without a date column the time column is not
    // evaluated in them.
    if (spalteUhrzeit >= 0 && spalteTermin < 0)
        g.fehler.append(QStringLiteral("Zeile %1: die Spalte „%2“ gibt eine Uhrzeit, aber keine "
                                       "Spalte ein Datum (Datum, Date).")
                            .arg(kopf.zeile)
                            .arg(kopf.felder[spalteUhrzeit].trimmed()));

    // The rows, every fault of each one.
    QHash<QString, int> namen;            // name -> line
    QHash<QString, int> probandSitzungen; // code + label -> line
    // Holds an index into zeilen, unlike the two maps above, which hold line numbers for the
    // messages.
    QHash<QString, std::size_t> erste;    // code -> first row of the participant
    std::vector<Bogenzeile> zeilen;
    // Record 0 is the header. A row with a fault is left out of zeilen, and the loop goes on to
    // the next.
    for (std::size_t s = 1; s < saetze.size(); ++s) {
        const Bogensatz& d = saetze[s];
        // The column numbers come from the header, so a shorter row would be indexed past its end
        // and a longer one could have its values shifted.
        if (d.felder.size() != kopf.felder.size()) {
            g.fehler.append(QStringLiteral("Zeile %1 hat %2 Felder, die Kopfzeile %3.")
                                .arg(d.zeile)
                                .arg(d.felder.size())
                                .arg(kopf.felder.size()));
            continue;
        }
        Bogenzeile z;
        z.zeile = d.zeile;
        z.name = d.felder[spalteName].trimmed();
        z.proband = d.felder[spalteProband].trimmed();
        z.sitzung = d.felder[spalteSitzung].trimmed();
        if (spalteGruppe >= 0)
            z.gruppe = d.felder[spalteGruppe].trimmed();
        // From here z.weitere has one entry for each of weitereSpalten, in the same order, blank
        // cells included.
        for (const int w : weitereSpalten)
            z.weitere.append(d.felder[w].trimmed());
        QStringList leer;
        if (z.name.isEmpty())
            leer.append(QStringLiteral("Name"));
        if (z.proband.isEmpty())
            leer.append(QStringLiteral("Proband"));
        if (z.sitzung.isEmpty())
            leer.append(QStringLiteral("Sitzung"));
        // Without its name, code or label the row cannot be compared with others, so the checks
        // below are skipped.
        if (!leer.isEmpty()) {
            g.fehler.append(
                QStringLiteral("Zeile %1: leer ist %2.").arg(d.zeile).arg(leer.join(", ")));
            continue;
        }
        // The remaining checks do not leave the loop at once, so that a row with several faults
        // has each of them reported.
        bool gut = true;
        if (spalteReihenfolge >= 0) {
            const QString text = d.felder[spalteReihenfolge].trimmed();
            bool zahl = false;
            const int r = text.toInt(&zahl);
            // A blank cell is no fault: reihenfolge stays empty, and ordnen then passes over the
            // column for this participant. Text that is no integer, or one too large for int, is a
            // fault.
            if (zahl)
                z.reihenfolge = r;
            else if (!text.isEmpty()) {
                g.fehler.append(QStringLiteral("Zeile %1: „%2“ in der Spalte „%3“ ist keine ganze "
                                               "Zahl.")
                                    .arg(d.zeile)
                                    .arg(text, kopf.felder[spalteReihenfolge].trimmed()));
                gut = false;
            }
        }
        if (spalteTermin >= 0) {
            const QString datum = d.felder[spalteTermin].trimmed();
            const QString uhrzeit =
                spalteUhrzeit >= 0 ? d.felder[spalteUhrzeit].trimmed() : QString();
            // With both cells blank the row simply has no date. A time without a date goes on to
            // terminLesen, which refuses it, and is reported.
            if (!datum.isEmpty() || !uhrzeit.isEmpty()) {
                z.termin = terminLesen(datum, uhrzeit);
                if (!z.termin) {
                    g.fehler.append(
                        QStringLiteral("Zeile %1: „%2“ ist kein Datum mit Uhrzeit, wie der Bogen "
                                       "sie nimmt (JJJJ-MM-TT oder TT.MM.JJJJ, wahlweise mit "
                                       "hh:mm oder hh:mm:ss).")
                            .arg(d.zeile)
                            .arg(QStringList{datum, uhrzeit}.join(QLatin1Char(' ')).trimmed()));
                    gut = false;
                }
            }
        }
        // Names are compared exactly, case included, as in the later look-up of the session. A
        // repeated name would give one session to two rows.
        if (namen.contains(z.name)) {
            g.fehler.append(QStringLiteral("Zeile %1: der Name „%2“ steht schon in Zeile %3.")
                                .arg(d.zeile)
                                .arg(z.name)
                                .arg(namen.value(z.name)));
            gut = false;
        }
        // The null character keeps the two parts apart: without it, "P1" with "12" and "P11" with
        // "2" would both give "P112".
        const QString ps = z.proband + QChar(0) + z.sitzung;
        if (probandSitzungen.contains(ps)) {
            g.fehler.append(QStringLiteral("Zeile %1: Proband „%2“ hat die Sitzung „%3“ schon in "
                                           "Zeile %4.")
                                .arg(d.zeile)
                                .arg(z.proband, z.sitzung)
                                .arg(probandSitzungen.value(ps)));
            gut = false;
        }
        // Comparing with the participant's first accepted row is enough, since each later one was
        // accepted only with the same group. A blank group beside a named one counts as a
        // difference.
        if (erste.contains(z.proband)) {
            const Bogenzeile& vorher = zeilen[erste.value(z.proband)];
            if (vorher.gruppe != z.gruppe) {
                g.fehler.append(QStringLiteral("Zeile %1: Proband „%2“ steht in Zeile %3 in der "
                                               "Gruppe „%4“, hier in „%5“.")
                                    .arg(d.zeile)
                                    .arg(z.proband)
                                    .arg(vorher.zeile)
                                    .arg(vorher.gruppe, z.gruppe));
                gut = false;
            }
        }
        // A rejected row is not entered in the maps, so later rows are compared with accepted rows
        // only.
        if (!gut)
            continue;
        namen.insert(z.name, z.zeile);
        probandSitzungen.insert(ps, z.zeile);
        // Must come before push_back: the present size is the index this row is about to get.
        if (!erste.contains(z.proband))
            erste.insert(z.proband, zeilen.size());
        zeilen.push_back(std::move(z));
    }
    // Said only when nothing else was found, as for a sheet with a header and no rows. Otherwise
    // the faults already tell why no row is left.
    if (g.fehler.isEmpty() && zeilen.empty())
        g.fehler.append(QStringLiteral("Der Studienbogen nennt keine Sitzung."));
    g.ok = g.fehler.isEmpty();
    if (!g.ok)
        return g;

    // A further column is per session when one participant has two values in it; a value given
    // on only one of a participant's rows holds for all of them.
    std::vector<bool> jeSitzung(weitereSpalten.size(), false);
    // With the values 24 and blank on a participant's two rows, a column stays with the
    // participant; with 1 and 3 it becomes a column per session, for all participants.
    for (std::size_t w = 0; w < weitereSpalten.size(); ++w) {
        QHash<QString, std::size_t> wertZeile; // code -> the row of its first value
        // The condition on jeSitzung ends the search at the first contradiction, so a column gets
        // one note, with the two rows that differ.
        for (std::size_t i = 0; i < zeilen.size() && !jeSitzung[w]; ++i) {
            const QString& wert = zeilen[i].weitere[static_cast<qsizetype>(w)];
            if (wert.isEmpty())
                continue;
            const auto vorher = wertZeile.constFind(zeilen[i].proband);
            if (vorher == wertZeile.constEnd()) {
                wertZeile.insert(zeilen[i].proband, i);
                continue;
            }
            // The first non-empty value stands for all so far: had an earlier row differed from
            // it, the loop would have ended there.
            const Bogenzeile& v = zeilen[*vorher];
            if (v.weitere[static_cast<qsizetype>(w)] == wert)
                continue;
            jeSitzung[w] = true;
            g.hinweise.append(
                QStringLiteral("Die Spalte „%1“ hat je Sitzung eigene Werte (Proband „%2“: Zeile "
                               "%3 „%4“, Zeile %5 „%6“); sie steht je Sitzung in Sitzungen.csv "
                               "und in sessions.tsv des BIDS-Exports, nicht in Probanden.csv.")
                    .arg(weitereTitel[static_cast<qsizetype>(w)], zeilen[i].proband)
                    .arg(v.zeile)
                    .arg(v.weitere[static_cast<qsizetype>(w)])
                    .arg(zeilen[i].zeile)
                    .arg(wert));
        }
    }
    // Titles here and values below are divided by the same flags in the same order, so that entry
    // i of a row's list belongs to title i of the matching list.
    for (std::size_t w = 0; w < weitereSpalten.size(); ++w)
        (jeSitzung[w] ? g.bogen.sitzungsSpalten : g.bogen.weitereSpalten)
            .append(weitereTitel[static_cast<qsizetype>(w)]);
    for (Bogenzeile& z : zeilen) {
        QStringList alle;
        // The swap leaves z.weitere empty, to be refilled with the values that stay with the
        // participant.
        std::swap(alle, z.weitere);
        for (std::size_t w = 0; w < weitereSpalten.size(); ++w)
            (jeSitzung[w] ? z.jeSitzung : z.weitere).append(alle[static_cast<qsizetype>(w)]);
    }
    // The titles as the sheet writes them, for the notes of ordnen.
    if (spalteReihenfolge >= 0)
        g.bogen.reihenfolgeSpalte = kopf.felder[spalteReihenfolge].trimmed();
    if (spalteTermin >= 0)
        g.bogen.terminSpalte = kopf.felder[spalteTermin].trimmed();
    // Moved last, since the loops above still read and change the rows.
    g.bogen.zeilen = std::move(zeilen);
    return g;
}
// Searches the placed sessions and those without a place. Null means that no participant has the
// session, as for files without a row in the sheet. The caller's pointer is written only on a find
// and may be null; both results point into probanden and hold only while that is unchanged.
const Proband* Studienaufbau::probandDer(std::size_t sitzung, const Teilnahme** teilnahme) const
{
    for (const Proband& p : probanden) {
        for (const std::vector<Teilnahme>* liste : {&p.sitzungen, &p.ohneStelle}) {
            for (const Teilnahme& t : *liste) {
                if (t.sitzung == sitzung) {
                    if (teilnahme)
                        *teilnahme = &t;
                    return &p;
                }
            }
        }
    }
    return nullptr;
}

std::optional<double> StundenSeitVoriger(const Proband& proband, std::size_t stelle,
                                         const std::vector<Sitzung>& sitzungen)
{
    // The first session has none before it. Positions count in proband.sitzungen alone, so a
    // session in ohneStelle neither has a gap nor takes part in one.
    if (stelle == 0 || stelle >= proband.sitzungen.size())
        return std::nullopt;
    // Empty as well when the earlier session has no known end or the later one no start time.
    return StundenZwischen(sitzungen[proband.sitzungen[stelle - 1].sitzung],
                           sitzungen[proband.sitzungen[stelle].sitzung]);
}

namespace {

// A session of a participant as the sheet gives it, before it has its place.
struct Kandidat {
    Teilnahme teilnahme;
    // Points into the rows of the sheet and does not own them: the sheet must stay alive and
    // unchanged until ordnen is done.
    const Bogenzeile* zeile;
};

// The names for a note, each in quotation marks and in the order of k.
QString namenListe(const std::vector<Kandidat>& k, const std::vector<Sitzung>& sitzungen)
{
    QStringList namen;
    for (const Kandidat& c : k)
        namen.append(QStringLiteral("„%1“").arg(sitzungen[c.teilnahme.sitzung].name));
    return namen.join(QStringLiteral(", "));
}

// The participant's complete sessions in time order: by their start times; where one has none,
// by the sheet's order column, else by start times and the sheet's dates where they overlap
// nowhere. Never by the rows' order: a session without a place gets none.
void ordnen(Proband& p, std::vector<Kandidat> k, const Studienbogen& bogen,
            const std::vector<Sitzung>& sitzungen, QStringList& hinweise)
{
    // Appends the sessions in the present order of k and moves them out of it, so k must be sorted
    // before and not used after; each branch that calls this returns at once.
    const auto uebernehmen = [&] {
        for (Kandidat& c : k)
            p.sitzungen.push_back(std::move(c.teilnahme));
    };
    const auto beginn = [&](const Kandidat& c) {
        return sitzungen[c.teilnahme.sitzung].beginnZeit();
    };
    // One row without a number is enough to rule the column out for this participant, as that
    // session's place would be a guess.
    const bool alleReihenfolge = std::all_of(
        k.begin(), k.end(), [](const Kandidat& c) { return c.zeile->reihenfolge.has_value(); });
    // Reads the numbers without a check, so it may be used only where alleReihenfolge is true.
    const auto nachReihenfolge = [](const Kandidat& x, const Kandidat& y) {
        return *x.zeile->reihenfolge < *y.zeile->reihenfolge;
    };
    // A single session needs neither a start time nor a number. The list is empty when each of the
    // participant's sessions found was interrupted.
    if (k.size() < 2) {
        uebernehmen();
        return;
    }
    if (std::all_of(k.begin(), k.end(), [&](const Kandidat& c) { return beginn(c).has_value(); })) {
        std::stable_sort(k.begin(), k.end(), [&](const Kandidat& x, const Kandidat& y) {
            return *beginn(x) < *beginn(y);
        });
        // The start times win over the column. Equal numbers are no contradiction here: sessions
        // in time order with 1, 1, 2 give no note, with 2, 1 they do.
        if (alleReihenfolge && !std::is_sorted(k.begin(), k.end(), nachReihenfolge))
            hinweise.append(QStringLiteral("Hinweis: die Spalte „%1“ ordnet die Sitzungen von "
                                           "Proband „%2“ anders als ihr Beginn; sie stehen nach "
                                           "ihrem Beginn.")
                                .arg(bogen.reihenfolgeSpalte, p.code));
        uebernehmen();
        return;
    }
    // From here at least one session lacks its start time, so this list is never empty and the
    // notes below have a name to give.
    std::vector<Kandidat> ohneBeginn;
    for (const Kandidat& c : k) {
        if (!beginn(c))
            ohneBeginn.push_back(c);
    }
    // The common beginning of the three notes below, which differ in what was done about it.
    const QString fehlt =
        QStringLiteral("Ohne Beginnzeit (keine Tastenzeiten-Datei) %1 %2")
            .arg(ohneBeginn.size() == 1 ? QStringLiteral("ist") : QStringLiteral("sind"),
                 namenListe(ohneBeginn, sitzungen));
    if (alleReihenfolge) {
        std::sort(k.begin(), k.end(), nachReihenfolge);
        // After sorting, equal numbers stand side by side, so comparing neighbours finds every
        // repetition. With 1, 2, 2 the order is in doubt and the dates are tried next.
        const bool verschieden =
            std::adjacent_find(k.begin(), k.end(), [](const Kandidat& x, const Kandidat& y) {
                return *x.zeile->reihenfolge == *y.zeile->reihenfolge;
            }) == k.end();
        if (verschieden) {
            hinweise.append(QStringLiteral("Hinweis: %1; die Sitzungen von Proband „%2“ stehen in "
                                           "der Reihenfolge der Spalte „%3“.")
                                .arg(fehlt, p.code, bogen.reihenfolgeSpalte));
            uebernehmen();
            return;
        }
    }
    // Start times and the sheet's dates on one scale: a known start is a span of no length. A
    // session with neither is left out, which the comparison of sizes below detects.
    std::vector<std::pair<Zeitspanne, Kandidat>> wann;
    for (const Kandidat& c : k) {
        // The recorded start is preferred to the sheet's date, which may be no more exact than a
        // day.
        if (const auto t = beginn(c))
            wann.push_back({Zeitspanne{*t, *t}, c});
        else if (c.zeile->termin)
            wann.push_back({*c.zeile->termin, c});
    }
    std::stable_sort(wann.begin(), wann.end(),
                     [](const auto& x, const auto& y) { return x.first.von < y.first.von; });
    bool eindeutig = wann.size() == k.size();
    // With the spans sorted by their beginning, it is enough that each ends before the next
    // begins. A bare 03.03.2026 and a start on 04.03.2026 at 09:00 have a clear order; the same
    // date and a start on 03.03.2026 at 10:00 overlap, and the order stays open.
    for (std::size_t i = 1; eindeutig && i < wann.size(); ++i)
        eindeutig = wann[i - 1].first.bis < wann[i].first.von;
    if (eindeutig) {
        // wann holds a copy of each candidate, so k can be emptied and refilled in the order
        // found.
        k.clear();
        for (auto& [spanne, c] : wann)
            k.push_back(std::move(c));
        // terminSpalte is set here: at least one session had no start time and was placed by its
        // date.
        hinweise.append(QStringLiteral("Hinweis: %1; die Sitzungen von Proband „%2“ stehen nach "
                                       "ihrem Beginn und dem Datum der Spalte „%3“.")
                            .arg(fehlt, p.code, bogen.terminSpalte));
        uebernehmen();
        return;
    }
    hinweise.append(QStringLiteral("Hinweis: %1, und keine Spalte des Studienbogens ordnet die "
                                   "Sitzungen von Proband „%2“ eindeutig (eine Reihenfolge oder "
                                   "ein Datum für jede Sitzung); sie bleiben ohne Stelle, ohne "
                                   "Offline-Gewinn und in keinem Gruppenwert.")
                        .arg(fehlt, p.code));
    // Either all complete sessions of the participant get a place or none does, since one with an
    // unknown time could lie between any two others. AufbauNachBogen sorts this list afterwards.
    for (Kandidat& c : k)
        p.ohneStelle.push_back(std::move(c.teilnahme));
}

} // namespace

// Expects a sheet that StudienbogenLesen accepted: its checks ensure that a name stands on one row
// and that a participant has one group. Participants come in the order of their first row with
// files. Rows without files and files without a row are no faults but give notes.
Studienaufbau AufbauNachBogen(const Studienbogen& bogen, const std::vector<Sitzung>& sitzungen)
{
    Studienaufbau a;
    a.mitBogen = true;
    a.weitereSpalten = bogen.weitereSpalten;
    a.sitzungsSpalten = bogen.sitzungsSpalten;
    // Session names must differ, as a later one would replace an earlier one here; OrdnerLesen
    // refuses a name that comes twice.
    QHash<QString, std::size_t> nachName;
    for (std::size_t i = 0; i < sitzungen.size(); ++i)
        nachName.insert(sitzungen[i].name, i);

    // Gives an index that holds for both a.probanden and kandidaten, which therefore must grow
    // together.
    QHash<QString, std::size_t> nachCode;
    std::vector<std::vector<Kandidat>> kandidaten;
    QSet<std::size_t> imBogen;
    QStringList ohneDateien;
    QStringList unterbrochen;
    for (const Bogenzeile& z : bogen.zeilen) {
        const auto gefunden = nachName.constFind(z.name);
        // Such a row is passed over whole: it creates no participant, and its further values are
        // not taken over from it.
        if (gefunden == nachName.constEnd()) {
            ohneDateien.append(QStringLiteral("„%1“").arg(z.name));
            continue;
        }
        imBogen.insert(*gefunden);
        if (!nachCode.contains(z.proband)) {
            nachCode.insert(z.proband, a.probanden.size());
            a.probanden.push_back(Proband{z.proband, z.gruppe, z.weitere, {}});
            kandidaten.emplace_back();
        }
        const std::size_t nr = nachCode.value(z.proband);
        // The reference is taken after the push_back above, which may move the elements.
        Proband& p = a.probanden[nr];
        // Fills what earlier rows left blank. No value is lost, because the columns kept here have
        // no two different values for one participant.
        for (qsizetype w = 0; w < z.weitere.size(); ++w) {
            if (p.weitere[w].isEmpty())
                p.weitere[w] = z.weitere[w];
        }
        Teilnahme t{*gefunden, z.sitzung, z.jeSitzung};
        // An interrupted run lacks trials: its gain would not be the session's.
        if (sitzungen[*gefunden].unterbrochen) {
            unterbrochen.append(QStringLiteral("„%1“ (Proband „%2“, Sitzung „%3“)")
                                    .arg(z.name, z.proband, z.sitzung));
            // Goes past ordnen, so an interrupted run neither takes a place among the complete
            // sessions nor, for want of a start time, puts their order in doubt.
            p.ohneStelle.push_back(std::move(t));
        } else {
            kandidaten[nr].push_back({std::move(t), &z});
        }
    }
    if (!ohneDateien.isEmpty())
        a.hinweise.append(QStringLiteral("Hinweis: im Studienbogen, aber ohne Dateien: %1.")
                              .arg(ohneDateien.join(QStringLiteral(", "))));
    QStringList ohneZeile;
    // Found by index after all rows have been matched; these sessions are named in the note and
    // belong to no participant.
    for (std::size_t i = 0; i < sitzungen.size(); ++i) {
        if (!imBogen.contains(i))
            ohneZeile.append(QStringLiteral("„%1“").arg(sitzungen[i].name));
    }
    if (!ohneZeile.isEmpty())
        a.hinweise.append(QStringLiteral("Hinweis: Dateien ohne Zeile im Studienbogen, bei keinem "
                                         "Probanden und in keiner Gruppe: %1.")
                              .arg(ohneZeile.join(QStringLiteral(", "))));
    if (!unterbrochen.isEmpty())
        a.hinweise.append(QStringLiteral("Hinweis: ein unterbrochener Lauf steht in keinem Paar, "
                                         "auch nach dem Studienbogen nicht: %1 bleibt eine "
                                         "Sitzung des Probanden ohne Stelle, ohne "
                                         "Offline-Gewinn und in keinem Gruppenwert.")
                              .arg(unterbrochen.join(QStringLiteral(", "))));

    // Runs after all rows have been read, since a session's place depends on the participant's
    // other sessions.
    for (std::size_t nr = 0; nr < a.probanden.size(); ++nr) {
        Proband& p = a.probanden[nr];
        ordnen(p, std::move(kandidaten[nr]), bogen, sitzungen, a.hinweise);
        // Sorted after ordnen, which may have added sessions to the interrupted ones already
        // there. The order by name only makes the output steady and says nothing about time.
        std::sort(p.ohneStelle.begin(), p.ohneStelle.end(),
                  [&](const Teilnahme& x, const Teilnahme& y) {
                      return sitzungen[x.sitzung].name < sitzungen[y.sitzung].name;
                  });
    }
    return a;
}

// The participant's code is the run of whole words with which both names begin: "P07 Tag 1" and
// "P07 Tag 2" give "P07 Tag". "P07a" and "P07b" share no word, so the training's name is used.
QString PaarCode(const Paar& paar, const std::vector<Sitzung>& sitzungen)
{
    // Repeated blanks give no empty words, so names that differ only in their spacing still match
    // word for word.
    const QStringList t = paar.training.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList r = paar.retest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList gemeinsam;
    // Stops at the first word that differs; equal words further on do not count.
    for (qsizetype i = 0; i < std::min(t.size(), r.size()) && t[i] == r[i]; ++i)
        gemeinsam.append(t[i]);
    const QString code = gemeinsam.join(QLatin1Char(' '));
    // Never the name of another session, which would be a participant of its own.
    const bool vergeben = std::any_of(sitzungen.begin(), sitzungen.end(),
                                      [&](const Sitzung& s) { return s.name == code; });
    return code.isEmpty() || vergeben ? paar.training : code;
}

// Each pair becomes a participant with the training at position 0 and the retest at position 1, so
// that StundenSeitVoriger gives the time between them at position 1. There are no groups and no
// further columns, and mitBogen is not set.
Studienaufbau AufbauNachPaaren(const std::vector<Paar>& paare,
                               const std::vector<Sitzung>& sitzungen)
{
    Studienaufbau a;
    // Empty for a name that no session has; otherwise the index by which a Teilnahme refers to it.
    const auto index = [&](const QString& name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < sitzungen.size(); ++i) {
            if (sitzungen[i].name == name)
                return i;
        }
        return std::nullopt;
    };
    QSet<std::size_t> gepaart;
    for (const Paar& p : paare) {
        const auto t = index(p.training);
        const auto r = index(p.retest);
        // A pair counts only when both its sessions were read. If one was, it follows below as
        // unpaired, unless another pair includes it.
        if (!t || !r)
            continue;
        QString code = PaarCode(p, sitzungen);
        // If "P07 Tag 1" with "P07 Tag 2" already took the code "P07 Tag", the pair "P07 Tag 3"
        // with "P07 Tag 4" would get it too and is called "P07 Tag 3" instead.
        if (std::any_of(a.probanden.begin(), a.probanden.end(),
                        [&](const Proband& q) { return q.code == code; }))
            code = p.training; // two pairs of one beginning stay two participants
        a.probanden.push_back(Proband{
            code, {}, {}, {{*t, QStringLiteral("Training")}, {*r, QStringLiteral("Retest")}}});
        gepaart.insert(*t);
        gepaart.insert(*r);
    }
    // Unpaired sessions, in the order read, after the pairs.
    for (std::size_t i = 0; i < sitzungen.size(); ++i) {
        // The session's own name serves as the code, which PaarCode keeps free by not using a
        // shared beginning that is a session's name.
        if (!gepaart.contains(i))
            a.probanden.push_back(Proband{sitzungen[i].name, {}, {}, {{i, QStringLiteral("1")}}});
    }
    return a;
}

} // namespace korvelin::auswertung
