#include "auswertung/Bids.h"

#include "platform/Systemgrund.h"
#include "results/Tastenzeitenformat.h"
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>

namespace korvelin::auswertung {

namespace {

bool speichern(const QString& pfad, const QByteArray& inhalt, QString& fehler)
{
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(inhalt) != inhalt.size() ||
        !datei.commit()) {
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
    if (text.isEmpty())
        return QStringLiteral("n/a");
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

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

constexpr Umschrift umschrift[] = {
#include "auswertung/Umschrift.inc"
};

} // namespace

QString BidsExport::Kennung(const QString& name)
{
    const QList<uint> zeichen = name.toUcs4();
    QString k;
    for (qsizetype i = 0; i < zeichen.size(); ++i) {
        const uint z = zeichen[i];
        if ((z >= 'a' && z <= 'z') || (z >= 'A' && z <= 'Z') || (z >= '0' && z <= '9')) {
            k += QChar(static_cast<char16_t>(z));
            continue;
        }
        const auto* eintrag =
            std::lower_bound(std::begin(umschrift), std::end(umschrift), z,
                             [](const Umschrift& u, uint gesucht) { return u.zeichen < gesucht; });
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

bool BidsExport::vorbereiten(const std::vector<Sitzung>& sitzungen, const Studienaufbau& aufbau,
                             QString& fehler)
{
    m_teilnehmer.clear();
    m_vorbereitet = false;
    std::map<QString, QString> probanden;
    for (const Proband& p : aufbau.probanden) {
        Teilnehmer t;
        t.proband = &p;
        QString kennung;
        if (!kennungBilden(p.code, QStringLiteral("Der Proband"), kennung, fehler) ||
            !eindeutig(probanden, QStringLiteral("sub-") + kennung, p.code,
                       QStringLiteral("Probanden"), fehler))
            return false;
        t.sub = QStringLiteral("sub-") + kennung;
        std::map<QString, QString> sitzungsKennungen;
        // The sessions without a place too: sessions.tsv marks them.
        std::vector<Teilnahme> alle = p.sitzungen;
        alle.insert(alle.end(), p.ohneStelle.begin(), p.ohneStelle.end());
        for (const Teilnahme& teil : alle) {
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
         QJsonArray{QJsonObject{{QStringLiteral("Name"), QStringLiteral("korvelin-auswertung")}}}}};
    if (!speichern(wurzel.filePath(QStringLiteral("dataset_description.json")), json(beschreibung),
                   fehler))
        return false;
    const QByteArray liesMich =
        "A timed motor-sequence tapping task, exported by korvelin-auswertung from the results\r\n"
        "files and keystroke-times files (Auswertungen, Auswertungen/Tastenzeiten). Per subject\r\n"
        "and session: the scores of every trial (_beh.tsv) and, where the keystrokes were\r\n"
        "recorded, one event per key (_events.tsv).\r\n";
    return speichern(wurzel.filePath(QStringLiteral("README")), liesMich, fehler);
}

// The start of a run as ISO 8601 local time: "2026-12-21 20:15:01" becomes
// "2026-12-21T20:15:01".
QString isoZeit(const QString& beginn)
{
    const QDateTime t = QDateTime::fromString(
        beginn,
        QString::fromLatin1(tastenzeitenformat::beginnFormat.data(),
                            static_cast<qsizetype>(tastenzeitenformat::beginnFormat.size())));
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

// One row per key; the key codes with their names go into `codes` for the sidecar.
QByteArray ereignisTabelle(const Tastendaten& t, QJsonObject& codes)
{
    QByteArray tsv = "onset\tduration\ttrial\tkey\tkey_code\ttime_in_trial\trepeat\tattempt\t"
                     "position\tcorrect\n";
    std::map<std::int16_t, QByteArray> namen;
    for (const auto& [code, name] : t.tastennamen) {
        codes.insert(QString::number(code), name);
        namen[code] = zelle(name).toUtf8();
    }
    tsv.reserve(static_cast<qsizetype>(t.zeilen.size()) * 56);
    for (const Tastenzeile& z : t.zeilen) {
        sekunden(tsv, z.seitStart);
        tsv += '\t';
        if (z.halten >= 0 && !z.wiederholung)
            sekunden(tsv, z.halten);
        else
            tsv += "n/a";
        tsv += '\t';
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
    return tsv;
}

// The sidecar of a session's key events: what each column means.
QJsonObject ereignisBeschreibung(const QJsonObject& codes)
{
    const QJsonObject stufenWdh{
        {QStringLiteral("0"), QStringLiteral("key press")},
        {QStringLiteral("1"), QStringLiteral("automatic repeat of a held key")}};
    const QJsonObject stufenKorrekt{
        {QStringLiteral("0"), QStringLiteral("not part of a correct sequence")},
        {QStringLiteral("1"), QStringLiteral("part of a counted correct sequence")}};
    return QJsonObject{
        {QStringLiteral("onset"),
         spalte(QStringLiteral("Time from the ENTER key that started the run to the key press "
                               "(Zeit seit Start), from the events' own time stamps."),
                QStringLiteral("s"))},
        {QStringLiteral("duration"),
         spalte(QStringLiteral("Time from the key's press to its release (Haltedauer); n/a "
                               "for an automatic repeat, a key still held when the test "
                               "interval ended, and files written without hold times."),
                QStringLiteral("s"))},
        {QStringLiteral("trial"), spalte(QStringLiteral("Trial (Durchgang), counted from 1."))},
        {QStringLiteral("key"),
         spalte(QStringLiteral("Readable name of the key (Taste), German layout."))},
        {QStringLiteral("key_code"),
         spalte(QStringLiteral("Windows virtual-key code of the key (Tastencode)."), {}, codes)},
        {QStringLiteral("time_in_trial"),
         spalte(QStringLiteral("Time from the start of the trial's test interval to the key "
                               "press (Zeit im Durchgang)."),
                QStringLiteral("s"))},
        {QStringLiteral("repeat"),
         spalte(QStringLiteral("Whether the row is an automatic repeat (Wiederholung)."), {},
                stufenWdh)},
        {QStringLiteral("attempt"),
         spalte(QStringLiteral("Attempt within the trial, as the dot feedback counts them "
                               "(Versuch), from 1."))},
        {QStringLiteral("position"),
         spalte(QStringLiteral("Place of the key within its attempt (Position), from 1."))},
        {QStringLiteral("correct"),
         spalte(QStringLiteral("Whether the key belongs to a counted correct sequence "
                               "(korrekt)."),
                {}, stufenKorrekt)}};
}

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

QJsonObject wertungsBeschreibung(const QString& sequenz)
{
    const QString sekunden = QStringLiteral("s");
    return QJsonObject{
        {QStringLiteral("TaskName"), QStringLiteral("mst")},
        {QStringLiteral("TaskDescription"),
         QStringLiteral("Timed motor-sequence tapping: the target sequence %1 is typed as "
                        "often as possible in each test interval.")
             .arg(sequenz)},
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
         spalte(QStringLiteral("Keys over the length of the test interval."))},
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
                      const Sitzungskennwerte& k, QString& fehler)
{
    const QString beh = wurzel.filePath(sub + QLatin1Char('/') + ses + QStringLiteral("/beh"));
    if (!QDir().mkpath(beh)) {
        fehler = QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                     .arg(QDir::toNativeSeparators(beh));
        return false;
    }
    const QString basis =
        QDir(beh).filePath(sub + QLatin1Char('_') + ses + QStringLiteral("_task-mst"));
    if (!speichern(basis + QStringLiteral("_beh.tsv"), wertungsTabelle(k), fehler) ||
        !speichern(basis + QStringLiteral("_beh.json"), json(wertungsBeschreibung(s.sequenz())),
                   fehler))
        return false;
    if (!s.tasten)
        return true;
    QJsonObject codes;
    const QByteArray ereignisse = ereignisTabelle(*s.tasten, codes);
    return speichern(basis + QStringLiteral("_events.tsv"), ereignisse, fehler) &&
           speichern(basis + QStringLiteral("_events.json"), json(ereignisBeschreibung(codes)),
                     fehler);
}

QString zahlOderNa(bool da, int wert)
{
    return da ? QString::number(wert) : QStringLiteral("n/a");
}

QString spaltenname(const QString& kopf);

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
    QString tsv = vergeben.join(QLatin1Char('\t'));
    QStringList namen;
    for (const QString& kopf : sitzungsSpalten) {
        QString name = spaltenname(kopf);
        if (name.isEmpty())
            name = QStringLiteral("column");
        const QString basis = name;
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
        for (std::size_t k = 0; k < proband.sitzungen.size(); ++k) {
            if (proband.sitzungen[k].sitzung == i) {
                teil = &proband.sitzungen[k];
                stunden = StundenSeitVoriger(proband, k, sitzungen);
            }
        }
        for (const Teilnahme& t : proband.ohneStelle)
            teil = t.sitzung == i ? &t : teil;
        tsv += ses + QLatin1Char('\t') + zelle(isoZeit(s.beginn())) + QLatin1Char('\t') +
               zelle(s.name) + QLatin1Char('\t') + zelle(s.sequenz()) + QLatin1Char('\t') +
               QString::number(s.wiederholungen()) + QLatin1Char('\t') +
               zahlOderNa(e, e ? s.ergebnis->testIntervall : 0) + QLatin1Char('\t') +
               zahlOderNa(e, e ? s.ergebnis->pausenIntervall : 0) + QLatin1Char('\t') +
               (s.unterbrochen ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('\t') +
               (stunden ? QString::number(*stunden, 'f', 3) : QStringLiteral("n/a"));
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
    for (qsizetype w = 0; w < namen.size(); ++w) {
        QJsonObject o = spalte(QStringLiteral("Column of the study sheet, one value per session."));
        o.insert(QStringLiteral("LongName"), sitzungsSpalten[w]);
        beschreibung.insert(namen[w], o);
    }
    return speichern(basis + QStringLiteral(".tsv"), tsv.toUtf8(), fehler) &&
           speichern(basis + QStringLiteral(".json"), json(beschreibung), fehler);
}

// A column name of participants.tsv for a column of the sheet: its label in small letters.
QString spaltenname(const QString& kopf)
{
    return BidsExport::Kennung(kopf).toLower();
}

} // namespace

bool BidsExport::schreiben(const QString& ziel, const std::vector<Sitzung>& sitzungen,
                           const std::vector<Sitzungskennwerte>& kennwerte,
                           const Studienaufbau& aufbau, QString& fehler)
{
    if (!m_vorbereitet && !vorbereiten(sitzungen, aufbau, fehler))
        return false;
    const QDir wurzel(ziel);
    if (!datensatzBeschreiben(wurzel, fehler))
        return false;
    bool gruppen = false;
    for (const Proband& p : aufbau.probanden)
        gruppen = gruppen || !p.gruppe.isEmpty();
    // The sheet's further columns, each under a name of its own.
    QStringList weitere;
    QStringList vergeben = {QStringLiteral("participant_id"), QStringLiteral("group")};
    for (const QString& kopf : aufbau.weitereSpalten) {
        QString name = spaltenname(kopf);
        if (name.isEmpty())
            name = QStringLiteral("column");
        const QString basis = name;
        for (int n = 2; vergeben.contains(name); ++n)
            name = basis + QString::number(n);
        vergeben.append(name);
        weitere.append(name);
    }
    QString teilnehmer = QStringLiteral("participant_id");
    if (gruppen)
        teilnehmer += QStringLiteral("\tgroup");
    for (const QString& w : weitere)
        teilnehmer += QLatin1Char('\t') + w;
    teilnehmer += QLatin1Char('\n');
    for (const Teilnehmer& t : m_teilnehmer) {
        teilnehmer += t.sub;
        if (gruppen)
            teilnehmer += QLatin1Char('\t') + zelle(t.proband->gruppe);
        for (qsizetype i = 0; i < weitere.size(); ++i)
            teilnehmer += QLatin1Char('\t') + zelle(t.proband->weitere.value(i));
        teilnehmer += QLatin1Char('\n');
        for (const auto& [i, ses] : t.sitzungen) {
            if (!sitzungSchreiben(wurzel, t.sub, ses, sitzungen[i], kennwerte[i], fehler))
                return false;
        }
        if (!sitzungenBeschreiben(wurzel, t.sub, *t.proband, t.sitzungen, sitzungen,
                                  aufbau.sitzungsSpalten, fehler))
            return false;
    }
    QJsonObject teilnehmerJson{
        {QStringLiteral("participant_id"),
         spalte(QStringLiteral("Label of the participant's code (Proband), its letters and "
                               "digits spelled in ASCII."))}};
    if (gruppen)
        teilnehmerJson.insert(QStringLiteral("group"),
                              spalte(QStringLiteral("Group of the participant (Gruppe), from "
                                                    "the study sheet.")));
    for (qsizetype i = 0; i < weitere.size(); ++i) {
        QJsonObject o = spalte(QStringLiteral("Column of the study sheet."));
        o.insert(QStringLiteral("LongName"), aufbau.weitereSpalten[i]);
        teilnehmerJson.insert(weitere[i], o);
    }
    return speichern(wurzel.filePath(QStringLiteral("participants.tsv")), teilnehmer.toUtf8(),
                     fehler) &&
           speichern(wurzel.filePath(QStringLiteral("participants.json")), json(teilnehmerJson),
                     fehler);
}

} // namespace korvelin::auswertung
