/*
 * Exports sessions as a BIDS dataset in two stages. Preparation turns participant codes and
 * session labels into names of ASCII letters and digits, refuses empty or clashing ones before a
 * file exists, and fixes who is exported and in which order. Writing then puts the descriptions
 * and the participant table at the top from the calling thread and leaves the participants'
 * folders to several threads. The prepared list holds pointers into the Studienaufbau and indices
 * into the sessions, so both must stay alive and unchanged until the writing is done. Tables are
 * text built by small appending helpers, with n/a for a missing value.
 */
#include "auswertung/Bids.h"

#include "platform/Systemgrund.h"
#include "results/Tastenzeitenformat.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <iterator>
#include <map>
#include <set>
#include <thread>

namespace korvelin::auswertung {

namespace {

// Without a sync of each file: the export is built beside its target and synced whole before
// it is renamed into place (Neubau). A sync for each file cost 2 of the 7 s of 500
// participants on two cores.
bool speichern(const QString& pfad, const QByteArray& inhalt, QString& fehler)
{
    // QFile buffers what it is given, so a full disk may show itself only when the buffer is
    // emptied. That is why flush() belongs to the test: without it, a file cut short could pass as
    // written.
    QFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        datei.write(inhalt) != inhalt.size() || !datei.flush()) {
        fehler = QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                     .arg(QDir::toNativeSeparators(pfad), SystemGrund(datei.errorString()));
        return false;
    }
    return true;
}

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// The buffer holds any 64-bit number, since the longest, -9223372036854775808, has 20 characters.
// The conversion therefore cannot run out of room and its error code is set aside. Appending
// straight to the table avoids a temporary string for each number.
void ganzzahl(QByteArray& aus, long long wert)
{
    char puffer[24];
    const auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, wert);
    aus.append(puffer, ende - puffer);
    Q_UNUSED(fehler);
}

// Whole milliseconds as seconds with three places, exactly.
void sekunden(QByteArray& aus, long long ms)
{
    // The sign is written on its own because the division below would lose it: -45 ms has 0 whole
    // seconds and must still read "-0.045". For 12045 the parts are 12 and a rest of 45, which the
    // three digit lines pad to "12.045".
    if (ms < 0) {
        aus += '-';
        ms = -ms;
    }
    ganzzahl(aus, ms / 1000);
    const long long rest = ms % 1000;
    aus += '.';
    aus += static_cast<char>('0' + rest / 100);
    aus += static_cast<char>('0' + rest / 10 % 10);
    aus += static_cast<char>('0' + rest % 10);
}

// A TSV cell: tabs and line breaks would break the row.
QString zelle(QString text)
{
    // An empty cell has to become n/a, because BIDS tables mark missing values that way. Text of
    // blanks alone is not empty here, so callers that want it to count as missing trim it first. A
    // Windows line break turns into two spaces.
    if (text.isEmpty())
        return QStringLiteral("n/a");
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Units and levels are left out when empty, so a column without them gets no empty entries in its
// sidecar.
QJsonObject spalte(const QString& beschreibung, const QString& einheit = {},
                   const QJsonObject& stufen = {})
{
    QJsonObject o{{QStringLiteral("Description"), beschreibung}};
    if (!einheit.isEmpty())
        o.insert(QStringLiteral("Units"), einheit);
    if (!stufen.isEmpty())
        o.insert(QStringLiteral("Levels"), stufen);
    return o;
}

// Letters beyond ASCII and their ASCII spelling, as ICU's transliteration gives them (see
// tools/umschrift.sh); sorted by code point.
struct Umschrift {
    uint zeichen;
    const char* ascii;
    const char* vorKlein; // before a small letter
};

// The binary search in Kennung depends on this order. An entry out of place could be missed, and
// its letter would then drop out of the labels without a message.
constexpr Umschrift umschrift[] = {
#include "auswertung/Umschrift.inc"
};

} // namespace

// Goes through code points rather than UTF-16 units, so a letter made of a surrogate pair is
// looked up as one character. "Änne-01" becomes "Aenne01": the umlaut is spelled out and the
// hyphen dropped. Text without a usable letter or digit gives an empty label, which callers have
// to handle.
QString BidsExport::Kennung(const QString& name)
{
    const QList<uint> zeichen = name.toUcs4();
    QString k;
    for (qsizetype i = 0; i < zeichen.size(); ++i) {
        const uint z = zeichen[i];
        // Compared with the ASCII ranges directly, because Unicode's own notion of a letter would
        // also let through characters that must be spelled out first.
        if ((z >= 'a' && z <= 'z') || (z >= 'A' && z <= 'Z') || (z >= '0' && z <= '9')) {
            k += QChar(static_cast<char16_t>(z));
            continue;
        }
        const auto* eintrag =
            std::lower_bound(std::begin(umschrift), std::end(umschrift), z,
                             [](const Umschrift& u, uint gesucht) { return u.zeichen < gesucht; });
        // The end of the table is tested before the entry is read. lower_bound gives the first
        // entry not below the character, which need not be the character itself.
        if (eintrag == std::end(umschrift) || eintrag->zeichen != z)
            continue; // neither a letter nor a digit of a script spelled in ASCII
        // "Ä" before a small letter is "Ae", as in "Aepfel"; alone or in capitals "AE".
        const bool vorKlein =
            i + 1 < zeichen.size() && QChar::isLower(static_cast<char32_t>(zeichen[i + 1]));
        k += QString::fromLatin1(vorKlein ? eintrag->vorKlein : eintrag->ascii);
    }
    return k;
}

namespace {

// A label for `text`, or a message why there is none.
bool kennungBilden(const QString& text, const QString& was, QString& kennung, QString& fehler)
{
    kennung = BidsExport::Kennung(text);
    if (kennung.isEmpty()) {
        fehler = QStringLiteral("BIDS-Export: %1 „%2“ enthält keinen Buchstaben und keine "
                                "Ziffer, aus denen sich eine Kennung bilden ließe.")
                     .arg(was, text);
        return false;
    }
    return true;
}

// Labels that differ only in case would meet on a case-insensitive disk.
bool eindeutig(std::map<QString, QString>& vergeben, const QString& kennung, const QString& text,
               const QString& art, QString& fehler)
{
    // Keys are in small letters, while the value keeps the original text for the message. The
    // codes "P-01" and "p01" give the labels P01 and p01, meet under the same key and are refused,
    // with both spellings named.
    const auto frueher = vergeben.find(kennung.toLower());
    if (frueher != vergeben.end()) {
        fehler = QStringLiteral("BIDS-Export: Die %1 „%2“ und „%3“ ergeben beide die Kennung "
                                "%4. Bitte eine davon eindeutig machen (die Kennung behält nur "
                                "Buchstaben und Ziffern).")
                     .arg(art, frueher->second, text, kennung);
        return false;
    }
    vergeben.emplace(kennung.toLower(), text);
    return true;
}

} // namespace

// Fills the list of participants with their finished "sub-" and "ses-" names. After a failure the
// list may be partly filled, but the flag stays false, so a later call to schreiben prepares again
// instead of using it.
bool BidsExport::vorbereiten(const std::vector<Sitzung>& sitzungen, const Studienaufbau& aufbau,
                             QString& fehler)
{
    m_teilnehmer.clear();
    m_vorbereitet = false;
    std::map<QString, QString> probanden;
    for (const Proband& p : aufbau.probanden) {
        Teilnehmer t;
        // A pointer and not a copy: it is valid only as long as the vector of participants in the
        // Studienaufbau is neither changed nor destroyed.
        t.proband = &p;
        QString kennung;
        // Labels are checked for every participant of the sheet, also for those left out further
        // down because they have no session. A clash with such a code is therefore refused too.
        if (!kennungBilden(p.code, QStringLiteral("Der Proband"), kennung, fehler) ||
            !eindeutig(probanden, QStringLiteral("sub-") + kennung, p.code,
                       QStringLiteral("Probanden"), fehler))
            return false;
        t.sub = QStringLiteral("sub-") + kennung;
        // A fresh map for each participant: two sessions of one person must not share a label, but
        // two people may both have a "ses-1", since their folders differ.
        std::map<QString, QString> sitzungsKennungen;
        // The sessions without a place too: sessions.tsv marks them.
        std::vector<Teilnahme> alle = p.sitzungen;
        alle.insert(alle.end(), p.ohneStelle.begin(), p.ohneStelle.end());
        for (const Teilnahme& teil : alle) {
            // An index beyond the sessions read has no data behind it and is skipped. The later
            // steps can then use the stored indices without testing them again.
            if (teil.sitzung >= sitzungen.size())
                continue;
            const QString was = QStringLiteral("Die Sitzung „%1“ von „%2“, ihre Bezeichnung")
                                    .arg(sitzungen[teil.sitzung].name, p.code);
            if (!kennungBilden(teil.label, was, kennung, fehler) ||
                !eindeutig(sitzungsKennungen, QStringLiteral("ses-") + kennung, teil.label,
                           QStringLiteral("Sitzungen von „%1“").arg(p.code), fehler))
                return false;
            t.sitzungen.push_back({teil.sitzung, QStringLiteral("ses-") + kennung});
        }
        // A participant of the sheet whose sessions were not read has no data to export.
        if (!t.sitzungen.empty())
            m_teilnehmer.push_back(std::move(t));
    }
    m_vorbereitet = true;
    return true;
}

namespace {

bool datensatzBeschreiben(const QDir& wurzel, QString& fehler)
{
    const QJsonObject beschreibung{
        {QStringLiteral("Name"), QStringLiteral("Motor sequence tapping (Korvelin)")},
        {QStringLiteral("BIDSVersion"), QStringLiteral("1.9.0")},
        {QStringLiteral("DatasetType"), QStringLiteral("raw")},
        {QStringLiteral("GeneratedBy"),
         QJsonArray{QJsonObject{{QStringLiteral("Name"), QStringLiteral("korvelin-auswertung")},
                                {QStringLiteral("Version"), QStringLiteral(KORVELIN_VERSION)}}}}};
    if (!speichern(wurzel.filePath(QStringLiteral("dataset_description.json")), json(beschreibung),
                   fehler))
        return false;
    // The version is joined to the neighbouring text by the compiler, so KORVELIN_VERSION must be
    // defined as a string literal and not as a plain number.
    const QByteArray liesMich =
        "A timed motor-sequence tapping task, exported by korvelin-auswertung " KORVELIN_VERSION
        " from the\n"
        "results files and keystroke-times files (Auswertungen, Auswertungen/Tastenzeiten). Per\n"
        "subject and session: the scores of every trial (_beh.tsv) and, where the keystrokes were\n"
        "recorded, the start of every test interval and pause and one event per key\n"
        "(_events.tsv). The columns are described once for every file, in task-mst_beh.json and\n"
        "task-mst_events.json at the top.\n";
    return speichern(wurzel.filePath(QStringLiteral("README")), liesMich, fehler);
}

// The start of a run as ISO 8601 local time: "2026-12-21 20:15:01" becomes
// "2026-12-21T20:15:01".
QString isoZeit(const QString& beginn)
{
    // Reads the time with the format constant of the keystroke-times files rather than a copy of
    // it, so both change together. A start that does not parse gives an empty string, which zelle
    // later turns into n/a.
    const QDateTime t = QDateTime::fromString(
        beginn,
        QString::fromLatin1(tastenzeitenformat::beginnFormat.data(),
                            static_cast<qsizetype>(tastenzeitenformat::beginnFormat.size())));
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

// The columns of a test interval's or a pause's row beyond onset and duration: its type, its
// trial and its time in the trial; it has no key.
void abschnittszeile(QByteArray& tsv, long long beginn, long long dauer, const char* art,
                     int durchgang, long long imDurchgang)
{
    sekunden(tsv, beginn);
    tsv += '\t';
    // A negative duration stands for an unknown one. Zero is a real length and is written as
    // "0.000".
    if (dauer >= 0)
        sekunden(tsv, dauer);
    else
        tsv += "n/a";
    tsv += '\t';
    tsv += art;
    tsv += '\t';
    ganzzahl(tsv, durchgang);
    // The row must have the same eleven cells as the header in ereignisTabelle: two n/a for key
    // and key_code, then the time in the trial, then four n/a for repeat, attempt, position and
    // correct. A new column there needs a cell here.
    tsv += "\tn/a\tn/a\t";
    sekunden(tsv, imDurchgang);
    tsv += "\tn/a\tn/a\tn/a\tn/a\n";
}

// One row per trial's test interval, per pause and per key. A trial's start is where its keys
// say (time since the start less time in the trial), so a trial without a recorded key has no
// rows; a test interval lasts as set, a pause until the next trial starts.
QByteArray ereignisTabelle(const Sitzung& s)
{
    // The keystrokes are dereferenced without a test, so the caller has to know that the session
    // has them. sitzungSchreiben returns before this call if it has none.
    const Tastendaten& t = *s.tasten;
    QByteArray tsv = "onset\tduration\ttrial_type\ttrial\tkey\tkey_code\ttime_in_trial\trepeat\t"
                     "attempt\tposition\tcorrect\n";
    // Names are cleaned and encoded once per key code, not once per keystroke. A code without an
    // entry is written as n/a further down.
    std::map<std::int16_t, QByteArray> namen;
    for (const auto& [code, name] : t.tastennamen)
        namen[code] = zelle(name).toUtf8();
    // A rough 60 bytes per row plus some room for the header and the trial rows. It only saves
    // repeated copying while the table grows; a wrong estimate does no harm to the content.
    tsv.reserve(static_cast<qsizetype>(t.zeilen.size()) * 60 + 4096);
    // The interval is kept in whole seconds and converted to milliseconds here. Without a results
    // file its length is unknown: -1 makes the test rows show n/a as duration and suppresses the
    // pause rows, whose start could not be computed.
    const long long test = s.ergebnis ? s.ergebnis->testIntervall * 1000LL : -1;
    const int anzahl = s.wiederholungen();
    int durchgang = 0;
    long long beginn = 0;
    // Writes the pause after the current trial and reads that trial's number and start by
    // reference. Before the first trial, after the last one and without a known interval it writes
    // nothing. With a start at 0, an interval of 30 s and the next trial at 60000 ms, the pause
    // starts at 30.000 and lasts 30.000. A negative or too early next start gives an unknown
    // length.
    const auto pause = [&](long long naechster) {
        if (durchgang == 0 || test < 0 || durchgang >= anzahl)
            return;
        const long long von = beginn + test;
        abschnittszeile(tsv, von, naechster >= von ? naechster - von : -1, "pause", durchgang,
                        test);
    };
    for (const Tastenzeile& z : t.zeilen) {
        // A change of the trial number marks a new trial, so the keys of one trial have to follow
        // each other in the data. Otherwise its test row would appear more than once.
        if (z.durchgang != durchgang) {
            // A key 61250 ms after the run's start and 1250 ms into its trial puts the start of
            // that trial at 60000 ms.
            const long long start = z.seitStart - z.imDurchgang;
            // Must run before the two assignments below, because the pause belongs to the trial
            // that is ending. If the numbers jump from 2 to 4, trial 3 has no recorded key and its
            // start is unknown, so the pause after trial 2 is passed -1 and gets n/a as its
            // length.
            pause(z.durchgang == durchgang + 1 ? start : -1);
            durchgang = z.durchgang;
            beginn = start;
            abschnittszeile(tsv, beginn, test, "test", durchgang, 0);
        }
        sekunden(tsv, z.seitStart);
        tsv += '\t';
        // A negative hold time means that none was recorded. Repeats are left out as well, since
        // the key was pressed once and its hold time belongs to that press.
        if (z.halten >= 0 && !z.wiederholung)
            sekunden(tsv, z.halten);
        else
            tsv += "n/a";
        tsv += "\tkey\t";
        ganzzahl(tsv, z.durchgang);
        tsv += '\t';
        const auto name = namen.find(z.code);
        tsv += name != namen.end() ? name->second : QByteArray("n/a");
        tsv += '\t';
        ganzzahl(tsv, z.code);
        tsv += '\t';
        sekunden(tsv, z.imDurchgang);
        tsv += z.wiederholung ? "\t1\t" : "\t0\t";
        ganzzahl(tsv, z.versuch);
        tsv += '\t';
        ganzzahl(tsv, z.position);
        tsv += z.korrekt ? "\t1\n" : "\t0\n";
    }
    // Closes the last trial with keys. If it is the final trial of the run, nothing is written; if
    // later trials stayed without keys, a pause of unknown length follows it.
    pause(-1);
    return tsv;
}

QJsonObject tastencodeSpalte(const QJsonObject& codes)
{
    return spalte(QStringLiteral("Windows virtual-key code of the key (Tastencode); n/a on the "
                                 "rows of a test interval or pause."),
                  {}, codes);
}

// The sidecar of every session's events, at the top: what each column means.
QJsonObject ereignisBeschreibung(const QJsonObject& codes)
{
    const QJsonObject arten{
        {QStringLiteral("test"),
         QStringLiteral("Test interval of a trial, from its start (the start tone's first "
                        "sample for the first trial, else the tick that ends the pause before "
                        "it, with the 900 ms tone during which input is blocked) for the test "
                        "interval as set (TestIntervall); the clock ends a later one 0.1 s "
                        "before that.")},
        {QStringLiteral("pause"),
         QStringLiteral("Pause after a trial's test interval, until the next trial starts (n/a "
                        "where the next trial has no recorded key).")},
        {QStringLiteral("key"),
         QStringLiteral("A key press or an automatic repeat of a held key (see repeat).")}};
    const QJsonObject stufenWdh{
        {QStringLiteral("0"), QStringLiteral("key press")},
        {QStringLiteral("1"), QStringLiteral("automatic repeat of a held key")}};
    const QJsonObject stufenKorrekt{
        {QStringLiteral("0"), QStringLiteral("not part of a correct sequence")},
        {QStringLiteral("1"), QStringLiteral("part of a counted correct sequence")}};
    // The member names have to match the header in ereignisTabelle letter for letter, as that is
    // how a reader finds the meaning of a column. Their order here has no effect on the table,
    // whose header alone sets the order of the columns.
    return QJsonObject{
        {QStringLiteral("onset"),
         spalte(QStringLiteral("Time from the run's zero, the first sample of the start tone that "
                               "followed the ENTER, to the key press (Zeit seit Start), from the "
                               "events' own time stamps, or to the start of the test interval "
                               "or pause."),
                QStringLiteral("s"))},
        {QStringLiteral("duration"),
         spalte(QStringLiteral("Of a key: time from its press to its release (Haltedauer); n/a "
                               "for an automatic repeat, a key still held when the test "
                               "interval ended, and files written without hold times. Of a "
                               "test interval or pause: its length (see trial_type)."),
                QStringLiteral("s"))},
        {QStringLiteral("trial_type"),
         spalte(QStringLiteral("What the row is: a trial's test interval, a pause, or a key."), {},
                arten)},
        {QStringLiteral("trial"), spalte(QStringLiteral("Trial (Durchgang), counted from 1."))},
        {QStringLiteral("key"),
         spalte(QStringLiteral("Readable name of the key (Taste), German layout; n/a on the "
                               "rows of a test interval or pause."))},
        {QStringLiteral("key_code"), tastencodeSpalte(codes)},
        {QStringLiteral("time_in_trial"),
         spalte(QStringLiteral("Time from the start of the trial's test interval to the key "
                               "press (Zeit im Durchgang), or to the start of the test interval "
                               "or pause."),
                QStringLiteral("s"))},
        {QStringLiteral("repeat"),
         spalte(QStringLiteral("Whether the key is an automatic repeat (Wiederholung); n/a on "
                               "the rows of a test interval or pause."),
                {}, stufenWdh)},
        {QStringLiteral("attempt"),
         spalte(QStringLiteral("Attempt within the trial, as the dot feedback counts them "
                               "(Versuch), from 1; n/a on the rows of a test interval or "
                               "pause."))},
        {QStringLiteral("position"),
         spalte(QStringLiteral("Place of the key within its attempt (Position), from 1; n/a on "
                               "the rows of a test interval or pause."))},
        {QStringLiteral("correct"),
         spalte(QStringLiteral("Whether the key belongs to a counted correct sequence "
                               "(korrekt); n/a on the rows of a test interval or pause."),
                {}, stufenKorrekt)}};
}

// The factor turns milliseconds into seconds where needed: 245.5 with 0.001 and four places gives
// "0.2455". QByteArray::number writes a point as the decimal sign whatever the system's language,
// which the table depends on.
QByteArray wert(const std::optional<double>& x, double faktor, int stellen)
{
    return x ? QByteArray::number(*x * faktor, 'f', stellen) : QByteArray("n/a");
}

// One row per trial: the scores (from the results file, or the keys re-scored) and the figures
// of its keys.
QByteArray wertungsTabelle(const Sitzungskennwerte& k)
{
    QByteArray tsv = "trial\tsequences_total\tcorrect_sequences\tsingle_errors\tkeys\t"
                     "keys_per_second\tsequence_duration_mean\tsequence_duration_median\t"
                     "hold_duration_mean\thold_duration_median\n";
    for (const Durchgangskennwerte& d : k.durchgaenge) {
        ganzzahl(tsv, d.durchgang);
        tsv += '\t';
        ganzzahl(tsv, d.wertung.SequenzenInsgesamt);
        tsv += '\t';
        ganzzahl(tsv, d.wertung.KorrekteSequenzen);
        tsv += '\t';
        ganzzahl(tsv, d.wertung.Einzelfehler);
        tsv += '\t';
        // A trial without keystroke data gets n/a and not 0, since 0 would say that nothing was
        // typed.
        if (d.tasten)
            ganzzahl(tsv, *d.tasten);
        else
            tsv += "n/a";
        tsv += '\t' + wert(d.tastenProSekunde, 1, 3);
        tsv += '\t' + wert(d.dauerMittel, 0.001, 4);
        tsv += '\t' + wert(d.dauerMedian, 0.001, 4);
        tsv += '\t' + wert(d.haltenMittel, 0.001, 4);
        tsv += '\t' + wert(d.haltenMedian, 0.001, 4);
        tsv += '\n';
    }
    return tsv;
}

// The sidecar of every session's trial scores, at the top: the task, what the participant sees,
// and what each column means. `sequenz` is the one target sequence of every session, or empty
// where they differ.
QJsonObject wertungsBeschreibung(const QString& sequenz)
{
    const QString sekunden = QStringLiteral("s");
    const QString welche = sequenz.isEmpty()
                               ? QStringLiteral("the session's target sequence (sequence in "
                                                "sub-<label>_sessions.tsv)")
                               : QStringLiteral("the target sequence %1").arg(sequenz);
    const QString gezeigt = sequenz.isEmpty() ? QStringLiteral("the target sequence")
                                              : QStringLiteral("the sequence %1").arg(sequenz);
    return QJsonObject{
        {QStringLiteral("TaskName"), QStringLiteral("mst")},
        {QStringLiteral("TaskDescription"),
         QStringLiteral("Timed motor-sequence tapping: %1 is typed as often as possible in "
                        "each test interval; a tone starts and ends each test interval, short "
                        "warning tones end each pause.")
             .arg(welche)},
        {QStringLiteral("Instructions"),
         QStringLiteral("The screen, black, shows before the start: \"Zum Starten ENTER "
                        "drücken, Abbruch mit +\". In each test interval: %1 in white in the "
                        "middle, and under it a dot for each key typed. In each pause: "
                        "\"Pause\" under the sequence in grey. At the end: \"Versuch beendet. "
                        "Zum Verlassen + drücken\". What the researcher tells the participant "
                        "beforehand is not recorded.")
             .arg(gezeigt)},
        {QStringLiteral("trial"), spalte(QStringLiteral("Trial (Durchgang), counted from 1."))},
        {QStringLiteral("sequences_total"),
         spalte(QStringLiteral("Keys of the trial over the length of the sequence, rounded "
                               "(Sequenzen insgesamt)."))},
        {QStringLiteral("correct_sequences"),
         spalte(QStringLiteral("Occurrences of the sequence in the trial's keys (korrekte "
                               "Sequenzen)."))},
        {QStringLiteral("single_errors"),
         spalte(QStringLiteral("Keys outside the correct sequences (Einzelfehler)."))},
        {QStringLiteral("keys"),
         spalte(QStringLiteral("Keys recorded in the trial, automatic repeats included; n/a "
                               "without a keystroke-times file."))},
        {QStringLiteral("keys_per_second"),
         spalte(QStringLiteral("Keys over the length of the test interval."),
                QStringLiteral("1/s"))},
        {QStringLiteral("sequence_duration_mean"),
         spalte(QStringLiteral("Mean time from the first to the last key of a correct "
                               "sequence."),
                sekunden)},
        {QStringLiteral("sequence_duration_median"),
         spalte(QStringLiteral("Median time from the first to the last key of a correct "
                               "sequence."),
                sekunden)},
        {QStringLiteral("hold_duration_mean"),
         spalte(QStringLiteral("Mean hold time of the trial's presses that have one."), sekunden)},
        {QStringLiteral("hold_duration_median"),
         spalte(QStringLiteral("Median hold time of the trial's presses that have one."),
                sekunden)}};
}

// sub-<p>/ses-<s>/beh/ with the session's trial scores and, with keystrokes, its key events,
// each with its sidecar.
bool sitzungSchreiben(const QDir& wurzel, const QString& sub, const QString& ses, const Sitzung& s,
                      const Sitzungskennwerte& k, const std::map<std::int16_t, QString>& codes,
                      QString& fehler)
{
    const QString beh = wurzel.filePath(sub + QLatin1Char('/') + ses + QStringLiteral("/beh"));
    // mkpath creates the participant's and the session's folder on the way. sitzungenBeschreiben
    // writes into the participant's folder without creating it, so it has to run after at least
    // one session was written.
    if (!QDir().mkpath(beh)) {
        fehler = QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                     .arg(QDir::toNativeSeparators(beh));
        return false;
    }
    // BIDS repeats the labels in the file name, so the score table of session 1 of P01 is
    // "sub-P01/ses-1/beh/sub-P01_ses-1_task-mst_beh.tsv".
    const QString basis =
        QDir(beh).filePath(sub + QLatin1Char('_') + ses + QStringLiteral("_task-mst"));
    if (!speichern(basis + QStringLiteral("_beh.tsv"), wertungsTabelle(k), fehler))
        return false;
    if (!s.tasten)
        return true;
    if (!speichern(basis + QStringLiteral("_events.tsv"), ereignisTabelle(s), fehler))
        return false;
    // A key named otherwise than the top's sidecar names it (a file of another layout) needs
    // the session's own names, which replace the top's for this file alone.
    bool eigene = false;
    // Collects every key name of the session and not just the differing ones, because the list
    // replaces the one at the top as a whole. In the loop, the missing entry is tested before its
    // name is read.
    QJsonObject namen;
    for (const auto& [code, name] : s.tasten->tastennamen) {
        const auto oben = codes.find(code);
        eigene = eigene || oben == codes.end() || oben->second != name;
        namen.insert(QString::number(code), name);
    }
    if (!eigene)
        return true;
    return speichern(basis + QStringLiteral("_events.json"),
                     json(QJsonObject{{QStringLiteral("key_code"), tastencodeSpalte(namen)}}),
                     fehler);
}

// The number is evaluated before this function sees the flag. A caller therefore has to guard the
// access itself, as sitzungenBeschreiben does with "e ? ... : 0"; the 0 is then not shown.
QString zahlOderNa(bool da, int wert)
{
    return da ? QString::number(wert) : QStringLiteral("n/a");
}

// A per-session column's name as the participants' columns get theirs (its unit cut off).
QString spaltenname(const QString& kopf)
{
    // Passing no values limits what Spalte can recognise: the test for numbers needs at least one,
    // so a per-session column "Alter" keeps the name "alter" and does not become "age".
    return BidsExport::Spalte(kopf, {}).name;
}

// sub-<p>/sub-<p>_sessions.tsv: each session's label, start and settings, whether it is an
// interrupted run, the hours since the previous one and the sheet's per-session columns.
bool sitzungenBeschreiben(const QDir& wurzel, const QString& sub, const Proband& proband,
                          const std::vector<std::pair<std::size_t, QString>>& teile,
                          const std::vector<Sitzung>& sitzungen, const QStringList& sitzungsSpalten,
                          QString& fehler)
{
    // The sheet's columns, each under a name of its own.
    QStringList vergeben = {QStringLiteral("session_id"),
                            QStringLiteral("acq_time"),
                            QStringLiteral("source_name"),
                            QStringLiteral("sequence"),
                            QStringLiteral("trials"),
                            QStringLiteral("test_interval"),
                            QStringLiteral("pause_interval"),
                            QStringLiteral("interrupted"),
                            QStringLiteral("hours_since_previous")};
    // Taken before the sheet's columns join the list, so the header starts with exactly the fixed
    // names. Their order must be that of the cells put together in the row below.
    QString tsv = vergeben.join(QLatin1Char('\t'));
    QStringList namen;
    for (const QString& kopf : sitzungsSpalten) {
        QString name = spaltenname(kopf);
        if (name.isEmpty())
            name = QStringLiteral("column");
        const QString basis = name;
        // Names already taken get a number from 2 upwards. A sheet column "Trials" would clash
        // with the fixed column and becomes "trials2"; "Schlaf" and "Schlaf [h]" lose their
        // difference with the unit and become "schlaf" and "schlaf2".
        for (int n = 2; vergeben.contains(name); ++n)
            name = basis + QString::number(n);
        vergeben.append(name);
        namen.append(name);
        tsv += QLatin1Char('\t') + name;
    }
    tsv += QLatin1Char('\n');
    for (const auto& [i, ses] : teile) {
        const Sitzung& s = sitzungen[i];
        const bool e = s.ergebnis.has_value();
        const Teilnahme* teil = nullptr;
        std::optional<double> stunden;
        // Finds the place k of this session in the participant's order, because the hours are
        // counted from the session at the place before it and not from the row above.
        for (std::size_t k = 0; k < proband.sitzungen.size(); ++k) {
            if (proband.sitzungen[k].sitzung == i) {
                teil = &proband.sitzungen[k];
                stunden = StundenSeitVoriger(proband, k, sitzungen);
            }
        }
        // Sessions without a place are looked up for their sheet values alone. The hours stay
        // empty for them and are written as n/a.
        for (const Teilnahme& t : proband.ohneStelle)
            teil = t.sitzung == i ? &t : teil;
        tsv += ses + QLatin1Char('\t') + zelle(isoZeit(s.beginn())) + QLatin1Char('\t') +
               zelle(s.name) + QLatin1Char('\t') + zelle(s.sequenz()) + QLatin1Char('\t') +
               QString::number(s.wiederholungen()) + QLatin1Char('\t') +
               zahlOderNa(e, e ? s.ergebnis->testIntervall : 0) + QLatin1Char('\t') +
               zahlOderNa(e, e ? s.ergebnis->pausenIntervall : 0) + QLatin1Char('\t') +
               (s.unterbrochen ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('\t') +
               (stunden ? QString::number(*stunden, 'f', 3) : QStringLiteral("n/a"));
        // value() gives an empty string if the sheet has fewer entries than columns, and zelle
        // makes n/a of it. The row so keeps its full number of cells.
        for (qsizetype w = 0; w < namen.size(); ++w)
            tsv += QLatin1Char('\t') + zelle(teil ? teil->jeSitzung.value(w) : QString());
        tsv += QLatin1Char('\n');
    }
    const QString basis =
        wurzel.filePath(sub + QLatin1Char('/') + sub + QStringLiteral("_sessions"));
    QJsonObject unterbrochen = spalte(
        QStringLiteral("Whether the session is an interrupted run (from the folder "
                       "Unterbrochen): only the trials completed before the interruption, never "
                       "paired for an offline gain."));
    unterbrochen.insert(QStringLiteral("Levels"),
                        QJsonObject{{QStringLiteral("0"), QStringLiteral("complete run")},
                                    {QStringLiteral("1"), QStringLiteral("interrupted run")}});
    QJsonObject beschreibung{
        {QStringLiteral("session_id"),
         spalte(QStringLiteral("Label of the session (Sitzung), from the study sheet; without "
                               "one Training and Retest for a pair, else 1."))},
        {QStringLiteral("acq_time"),
         spalte(QStringLiteral("Local date and time of the ENTER that started the run "
                               "(Beginn), ISO 8601; n/a without a keystroke-times file."))},
        {QStringLiteral("source_name"),
         spalte(QStringLiteral("The name in the session's files (Proband in the results "
                               "file)."))},
        {QStringLiteral("sequence"), spalte(QStringLiteral("Target key sequence (Sequenz)."))},
        {QStringLiteral("trials"),
         spalte(QStringLiteral("Number of trials (Anzahl der Wiederholungen)."))},
        {QStringLiteral("test_interval"),
         spalte(QStringLiteral("Length of one test interval."), QStringLiteral("s"))},
        {QStringLiteral("pause_interval"),
         spalte(QStringLiteral("Length of one pause."), QStringLiteral("s"))},
        {QStringLiteral("interrupted"), unterbrochen},
        {QStringLiteral("hours_since_previous"),
         spalte(QStringLiteral("Time from the end of the subject's previous session (its start "
                               "plus its test intervals and the pauses between them) to the "
                               "start of this one; n/a for the first session, for a session "
                               "without a place in the subject's order (an interrupted run) "
                               "and without both times."),
                QStringLiteral("h"))}};
    // Name w belongs to sheet column w, since exactly one name was appended per column above.
    // LongName keeps the header as the sheet has it, unit included, because the short name may
    // have lost parts of it.
    for (qsizetype w = 0; w < namen.size(); ++w) {
        QJsonObject o = spalte(QStringLiteral("Column of the study sheet, one value per session."));
        o.insert(QStringLiteral("LongName"), sitzungsSpalten[w]);
        beschreibung.insert(namen[w], o);
    }
    return speichern(basis + QStringLiteral(".tsv"), tsv.toUtf8(), fehler) &&
           speichern(basis + QStringLiteral(".json"), json(beschreibung), fehler);
}

// A sheet's header split into its words and a unit in brackets at its end: "Schlafdauer [h]"
// gives "Schlafdauer" and "h", "Alter (Jahre)" "Alter" and "Jahre".
void kopfTeilen(const QString& kopf, QString& wort, QString& einheit)
{
    wort = kopf.trimmed();
    einheit.clear();
    // Only a bracket that closes at the very end counts as a unit, so "Wert (roh) links" stays
    // whole. The result of the first kind that fits is final.
    for (const auto& [auf, zu] : {std::pair{u'[', u']'}, std::pair{u'(', u')'}}) {
        if (!wort.endsWith(QChar(zu)))
            continue;
        // The last opening bracket is taken, so "Wert (roh) (ms)" splits into "Wert (roh)" and
        // "ms". If there is none, as in "Alter)", the header stays as it is.
        const qsizetype anfang = wort.lastIndexOf(QChar(auf));
        if (anfang < 0)
            continue;
        // The 2 takes off both brackets. "Schlafdauer [h]" has 15 characters with the bracket at
        // position 12, which leaves 15 - 12 - 2 = 1 character, the "h".
        einheit = wort.mid(anfang + 1, wort.size() - anfang - 2).trimmed();
        wort = wort.left(anfang).trimmed();
        return;
    }
}

// The unit of a header as BIDS writes it: the German words for time spelled as symbols, the
// rest as the sheet has it.
QString bidsEinheit(const QString& einheit)
{
    // The writing threads reach this map through sitzungenBeschreiben. C++ initialises a local
    // static once even then, and as a const map it is only read afterwards, so no lock is needed.
    static const std::map<QString, QString> namen{
        {QStringLiteral("jahre"), QStringLiteral("year")},
        {QStringLiteral("jahr"), QStringLiteral("year")},
        {QStringLiteral("j"), QStringLiteral("year")},
        {QStringLiteral("years"), QStringLiteral("year")},
        {QStringLiteral("stunden"), QStringLiteral("h")},
        {QStringLiteral("std"), QStringLiteral("h")},
        {QStringLiteral("std."), QStringLiteral("h")},
        {QStringLiteral("minuten"), QStringLiteral("min")},
        {QStringLiteral("sekunden"), QStringLiteral("s")},
        {QStringLiteral("sek"), QStringLiteral("s")},
        {QStringLiteral("tage"), QStringLiteral("d")}};
    const auto eintrag = namen.find(einheit.toLower());
    return eintrag != namen.end() ? eintrag->second : einheit;
}

// A number as the sheet may write it ("7,5" or "7.5"), with "." as BIDS wants it; empty if the
// text is none.
QString zahlText(const QString& text)
{
    QString t = text.trimmed();
    // Each comma becomes a point, so a comma is read as the decimal sign: "1,234" is a little over
    // one. Text with both signs, such as "1.234,5", turns into "1.234.5", is no number and gives
    // an empty result. The digits stay as written, so "7,50" becomes "7.50".
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    t.toDouble(&ok);
    return ok ? t : QString();
}

bool leer(const QString& wert)
{
    const QString w = wert.trimmed();
    return w.isEmpty() || w == QLatin1String("n/a");
}

// Describes a column for which the export uses a fixed name and fixed values. It applies only if
// the sheet's header fits and every filled cell has one of the listed spellings; the rest of
// Spalte treats the column otherwise.
struct Abbildung {
    const char* name;
    const char* was;                 // for the description
    std::vector<const char*> koepfe; // labels in small letters (see Kennung)
    // The values BIDS knows, each with one of the sheet's spellings (a label in small letters).
    std::vector<std::pair<const char*, const char*>> werte;
    // What each value of the export means, for the levels in the sidecar. A value used above needs
    // an entry here to be explained there.
    std::vector<std::pair<const char*, const char*>> stufen;
};

// The spellings must look the way Kennung leaves them in small letters: "männlich" arrives as
// "maennlich", so an entry with an umlaut or a blank would match nothing.
const Abbildung geschlecht{"sex",
                           "Sex of the participant (M, F, O)",
                           {"geschlecht", "sex", "gender"},
                           {{"M", "m"},
                            {"M", "male"},
                            {"M", "mann"},
                            {"M", "maennlich"},
                            {"F", "f"},
                            {"F", "w"},
                            {"F", "female"},
                            {"F", "frau"},
                            {"F", "weiblich"},
                            {"O", "o"},
                            {"O", "d"},
                            {"O", "x"},
                            {"O", "other"},
                            {"O", "divers"},
                            {"O", "andere"},
                            {"O", "anderes"}},
                           {{"M", "male"}, {"F", "female"}, {"O", "other"}}};
const Abbildung haendigkeit{"handedness",
                            "Handedness of the participant (R, L, A)",
                            {"haendigkeit", "handedness", "hand"},
                            {{"R", "r"},
                             {"R", "right"},
                             {"R", "rechts"},
                             {"R", "rechtshaender"},
                             {"R", "rechtshaendig"},
                             {"L", "l"},
                             {"L", "left"},
                             {"L", "links"},
                             {"L", "linkshaender"},
                             {"L", "linkshaendig"},
                             {"A", "a"},
                             {"A", "b"},
                             {"A", "ambidextrous"},
                             {"A", "beide"},
                             {"A", "beidhaendig"},
                             {"A", "beidhaender"}},
                            {{"R", "right"}, {"L", "left"}, {"A", "ambidextrous"}}};

// The values of a column in BIDS's spelling, or false if one of them is none of its.
bool abbilden(const Abbildung& a, const QStringList& werte, QStringList& aus)
{
    aus.clear();
    // One unknown value rejects the whole column, so that a table does not mix two spellings. With
    // "m", "w" and "k. A.", the last becomes "ka", is not listed, and the column keeps its own
    // name and values. The output may be partly filled then, so it counts only after true.
    for (const QString& w : werte) {
        if (leer(w)) {
            aus.append(QStringLiteral("n/a"));
            continue;
        }
        const QByteArray kennung = BidsExport::Kennung(w).toLower().toLatin1();
        const auto gefunden = std::find_if(a.werte.begin(), a.werte.end(),
                                           [&](const auto& p) { return kennung == p.second; });
        if (gefunden == a.werte.end())
            return false;
        aus.append(QString::fromLatin1(gefunden->first));
    }
    return true;
}

// The whole label must agree, not a part of it: "Geschlecht der Mutter" arrives as
// "geschlechtdermutter" and is not taken for the participant's own sex.
bool kopfPasst(const Abbildung& a, const QString& kennung)
{
    return std::any_of(a.koepfe.begin(), a.koepfe.end(),
                       [&](const char* k) { return kennung == QLatin1String(k); });
}

} // namespace

// Tries the readings from the most to the least specific: a known mapping, an age, then a plain
// column of numbers or text. On each way the values keep the number and order they came in,
// because schreiben picks a participant's cell by its position.
BidsSpalte BidsExport::Spalte(const QString& kopf, const QStringList& werte)
{
    QString wort, einheit;
    kopfTeilen(kopf, wort, einheit);
    const QString kennung = Kennung(wort).toLower();
    BidsSpalte s;
    const QString spalteDesBogens =
        QStringLiteral("column \"%1\" of the study sheet").arg(kopf.trimmed());
    s.beschreibung = QStringLiteral("The %1.").arg(spalteDesBogens);

    for (const Abbildung* a : {&geschlecht, &haendigkeit}) {
        QStringList bids;
        if (kopfPasst(*a, kennung) && abbilden(*a, werte, bids)) {
            s.werte = bids;
            s.name = QString::fromLatin1(a->name);
            s.beschreibung = QStringLiteral("%1, from the %2.")
                                 .arg(QString::fromLatin1(a->was), spalteDesBogens);
            for (const auto& [wert, bedeutung] : a->stufen)
                s.stufen.push_back({QString::fromLatin1(wert), QString::fromLatin1(bedeutung)});
            return s;
        }
    }

    // Numbers with "." whatever the sheet wrote.
    QStringList zahlen;
    // Two flags are needed because a column of missing values contains no text that fails as a
    // number. Without the second one, an empty column would count as numeric.
    bool alleZahlen = true, eineZahl = false;
    for (const QString& w : werte) {
        if (leer(w)) {
            zahlen.append(QStringLiteral("n/a"));
            continue;
        }
        const QString z = zahlText(w);
        alleZahlen = alleZahlen && !z.isEmpty();
        eineZahl = true;
        zahlen.append(z);
    }
    const bool zahl = alleZahlen && eineZahl;
    const QString bidsE = bidsEinheit(einheit);
    // Taken for an age only if the unit is missing or means years. "Alter [Monate]" goes on to the
    // general case, keeps the name "alter" and gets the unit "Monate", so months are not reported
    // as years.
    if (zahl && (kennung == QLatin1String("alter") || kennung == QLatin1String("age")) &&
        (einheit.isEmpty() || bidsE == QLatin1String("year"))) {
        s.name = QStringLiteral("age");
        s.beschreibung =
            QStringLiteral("Age of the participant in years, from the %1.").arg(spalteDesBogens);
        s.einheit = QStringLiteral("year");
        s.werte = zahlen;
        return s;
    }

    // The header's words in small letters, joined by "_".
    QStringList woerter;
    // Done word by word, because Kennung drops blanks and would run the words together.
    // "Schlafdauer letzte Nacht" becomes "schlafdauer_letzte_nacht". A header made of signs alone
    // leaves the name empty, and the callers then use "column".
    for (const QString& w : wort.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString k = Kennung(w).toLower();
        if (!k.isEmpty())
            woerter.append(k);
    }
    s.name = woerter.join(QLatin1Char('_'));
    if (zahl) {
        s.werte = zahlen;
        s.einheit = bidsE;
        return s;
    }
    // Text keeps its spelling apart from blanks at the ends. A cell that says n/a is emptied first
    // and becomes n/a again in zelle, so both kinds of missing value end up the same.
    for (const QString& w : werte)
        s.werte.append(zelle(w.trimmed() == QLatin1String("n/a") ? QString() : w.trimmed()));
    // A category: up to ten distinct values, one of them at least twice, and where there are
    // more than three, each twice on average.
    std::set<QString> verschieden;
    qsizetype belegt = 0;
    for (const QString& w : s.werte) {
        if (w != QLatin1String("n/a")) {
            verschieden.insert(w);
            ++belegt;
        }
    }
    const auto n = static_cast<qsizetype>(verschieden.size());
    // With 12 filled cells, 6 distinct values make a category (2 * 6 <= 12), 7 do not. With 4
    // filled cells, 3 distinct values still do, because up to three need just one repetition. Free
    // text in which no value recurs fails at the comparison with the filled cells.
    if (n >= 1 && n <= 10 && belegt > n && (n <= 3 || 2 * n <= belegt)) {
        for (const QString& w : verschieden)
            s.stufen.push_back({w, w});
    }
    return s;
}

namespace {

QJsonObject spalteJson(const BidsSpalte& s)
{
    QJsonObject stufen;
    for (const auto& [wert, bedeutung] : s.stufen)
        stufen.insert(wert, bedeutung);
    return spalte(s.beschreibung, s.einheit, stufen);
}

// The largest number of threads that write a participant's folders: the writing waits on the
// disk more than on the processor, so more than the cores.
constexpr std::size_t schreibFaeden = 8;

} // namespace

bool BidsExport::schreiben(const QString& ziel, const std::vector<Sitzung>& sitzungen,
                           const std::vector<Sitzungskennwerte>& kennwerte,
                           const Studienaufbau& aufbau, QString& fehler)
{
    // A list prepared earlier is used as it is, so the sessions and participants passed here must
    // be the same ones. If preparing happens only now, a refusal still comes before the first
    // file.
    if (!m_vorbereitet && !vorbereiten(sitzungen, aufbau, fehler))
        return false;
    const QDir wurzel(ziel);
    if (!datensatzBeschreiben(wurzel, fehler))
        return false;

    // What the top's sidecars say for every session: its one sequence, the names of its keys.
    std::set<QString> sequenzen;
    std::map<std::int16_t, QString> codes;
    for (const Teilnehmer& t : m_teilnehmer) {
        for (const auto& [i, ses] : t.sitzungen) {
            sequenzen.insert(sitzungen[i].sequenz());
            if (sitzungen[i].tasten) {
                // emplace keeps the first name met for a code. A later session that calls the key
                // something else does not change the list at the top; sitzungSchreiben notices the
                // difference and gives that session a sidecar of its own.
                for (const auto& [code, name] : sitzungen[i].tasten->tastennamen)
                    codes.emplace(code, name);
            }
        }
    }
    QJsonObject codesJson;
    for (const auto& [code, name] : codes)
        codesJson.insert(QString::number(code), name);
    // Only a single common sequence can be named at the top. With several, or with no session at
    // all, the text stays general and refers to the sequence column of the sessions tables.
    const QString sequenz = sequenzen.size() == 1 ? *sequenzen.begin() : QString();
    if (!speichern(wurzel.filePath(QStringLiteral("task-mst_beh.json")),
                   json(wertungsBeschreibung(sequenz)), fehler) ||
        !speichern(wurzel.filePath(QStringLiteral("task-mst_events.json")),
                   json(ereignisBeschreibung(codesJson)), fehler))
        return false;

    // Looks at all participants of the study, also at those who are not exported. The column can
    // therefore be present although each exported participant has n/a in it.
    bool gruppen = false;
    for (const Proband& p : aufbau.probanden)
        gruppen = gruppen || !p.gruppe.isEmpty();
    // The sheet's further columns, each under a name of its own.
    std::vector<BidsSpalte> weitere;
    // "group" is reserved even where no group column is written, so a sheet column whose name
    // comes out as "group" becomes "group2" in either case.
    QStringList vergeben = {QStringLiteral("participant_id"), QStringLiteral("group")};
    for (qsizetype k = 0; k < aufbau.weitereSpalten.size(); ++k) {
        QStringList werte;
        // Collected from the exported participants in their order and not from the whole sheet.
        // That makes value j belong to row j below, and keeps people without data from deciding
        // whether a column is numeric or a category.
        for (const Teilnehmer& t : m_teilnehmer)
            werte.append(t.proband->weitere.value(k));
        BidsSpalte s = Spalte(aufbau.weitereSpalten[k], werte);
        if (s.name.isEmpty())
            s.name = QStringLiteral("column");
        const QString basis = s.name;
        for (int n = 2; vergeben.contains(s.name); ++n)
            s.name = basis + QString::number(n);
        vergeben.append(s.name);
        weitere.push_back(std::move(s));
    }
    QString teilnehmer = QStringLiteral("participant_id");
    if (gruppen)
        teilnehmer += QStringLiteral("\tgroup");
    for (const BidsSpalte& w : weitere)
        teilnehmer += QLatin1Char('\t') + w.name;
    teilnehmer += QLatin1Char('\n');
    // Holds the names as they stand in the table, after zelle, so that the levels in the sidecar
    // match the cells exactly.
    std::set<QString> gruppenNamen;
    for (std::size_t j = 0; j < m_teilnehmer.size(); ++j) {
        const Teilnehmer& t = m_teilnehmer[j];
        teilnehmer += t.sub;
        if (gruppen) {
            teilnehmer += QLatin1Char('\t') + zelle(t.proband->gruppe);
            if (!t.proband->gruppe.isEmpty())
                gruppenNamen.insert(zelle(t.proband->gruppe));
        }
        for (const BidsSpalte& w : weitere)
            teilnehmer += QLatin1Char('\t') + w.werte.value(static_cast<qsizetype>(j));
        teilnehmer += QLatin1Char('\n');
    }
    QJsonObject teilnehmerJson{
        {QStringLiteral("participant_id"),
         spalte(QStringLiteral("Label of the participant's code (Proband), its letters and "
                               "digits spelled in ASCII."))}};
    if (gruppen) {
        QJsonObject stufen;
        for (const QString& g : gruppenNamen)
            stufen.insert(g, QStringLiteral("Group \"%1\" of the study sheet.").arg(g));
        teilnehmerJson.insert(QStringLiteral("group"),
                              spalte(QStringLiteral("Group of the participant (Gruppe), from "
                                                    "the study sheet."),
                                     {}, stufen));
    }
    for (const BidsSpalte& w : weitere)
        teilnehmerJson.insert(w.name, spalteJson(w));
    if (!speichern(wurzel.filePath(QStringLiteral("participants.tsv")), teilnehmer.toUtf8(),
                   fehler) ||
        !speichern(wurzel.filePath(QStringLiteral("participants.json")), json(teilnehmerJson),
                   fehler))
        return false;

    // Each participant's folder by one of a few threads; the first failure, by participant,
    // is said.
    std::vector<QString> fehlerJe(m_teilnehmer.size());
    // Each thread draws its next participant from this counter, so no two of them work in the same
    // folder. Sessions, figures and key names are only read meanwhile, and each participant has an
    // error entry of its own.
    std::atomic<std::size_t> naechster{0};
    std::atomic<bool> gescheitert{false};
    const auto arbeiten = [&] {
        for (std::size_t j = naechster++; j < m_teilnehmer.size() && !gescheitert;
             j = naechster++) {
            const Teilnehmer& t = m_teilnehmer[j];
            bool ok = true;
            // Once a session has failed, the && skips the remaining ones and the sessions table,
            // so the entry keeps the first message of this participant.
            for (const auto& [i, ses] : t.sitzungen)
                ok = ok && sitzungSchreiben(wurzel, t.sub, ses, sitzungen[i], kennwerte[i], codes,
                                            fehlerJe[j]);
            ok = ok && sitzungenBeschreiben(wurzel, t.sub, *t.proband, t.sitzungen, sitzungen,
                                            aufbau.sitzungsSpalten, fehlerJe[j]);
            if (!ok)
                gescheitert = true;
        }
    };
    // One thread for every 16 participants, at least one and at most eight: 500 give 31 and are
    // capped at 8, 40 give 2, and fewer than 32 are written by the calling thread alone.
    const std::size_t anzahl =
        std::min(schreibFaeden, std::max<std::size_t>(1, m_teilnehmer.size() / 16));
    std::vector<std::thread> helfer;
    for (std::size_t f = 1; f < anzahl; ++f)
        helfer.emplace_back(arbeiten);
    arbeiten();
    // Joined before the errors are read and before the locals used by the threads go away. The
    // loop over the errors then goes by participant, so the message does not depend on which
    // thread failed first.
    for (std::thread& f : helfer)
        f.join();
    for (const QString& f : fehlerJe) {
        if (!f.isEmpty()) {
            fehler = f;
            return false;
        }
    }
    return true;
}

} // namespace korvelin::auswertung
