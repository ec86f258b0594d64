#include "auswertung/Bids.h"

#include "auswertung/Systemgrund.h"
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

bool BidsExport::vorbereiten(const std::vector<Sitzung>& sitzungen, QString& fehler)
{
    m_kennungen.clear();
    std::map<QString, QString> vergeben;
    for (const Sitzung& s : sitzungen) {
        const QString k = Kennung(s.name);
        if (k.isEmpty()) {
            fehler =
                QStringLiteral("BIDS-Export: Der Name „%1“ enthält keinen Buchstaben und keine "
                               "Ziffer, aus denen sich eine Kennung bilden ließe.")
                    .arg(s.name);
            return false;
        }
        // Labels that differ only in case would meet on a case-insensitive disk.
        const auto frueher = vergeben.find(k.toLower());
        if (frueher != vergeben.end()) {
            fehler = QStringLiteral("BIDS-Export: Die Namen „%1“ und „%2“ ergeben beide die "
                                    "Kennung sub-%3. Bitte einen der Namen eindeutig machen "
                                    "(die Kennung behält nur Buchstaben und Ziffern).")
                         .arg(frueher->second, s.name, k);
            return false;
        }
        vergeben.emplace(k.toLower(), s.name);
        m_kennungen.push_back(k);
    }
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
        "Keystrokes of a timed motor-sequence tapping task, one row per key, exported by\r\n"
        "korvelin-auswertung from the keystroke-times files (Auswertungen/Tastenzeiten).\r\n";
    return speichern(wurzel.filePath(QStringLiteral("README")), liesMich, fehler);
}

QString teilnehmerZeile(const QString& id, const Sitzung& s)
{
    return id + QLatin1Char('\t') + zelle(s.sequenz()) + QLatin1Char('\t') +
           QString::number(s.wiederholungen()) + QLatin1Char('\t') +
           (s.ergebnis ? QString::number(s.ergebnis->testIntervall) : QStringLiteral("n/a")) +
           QLatin1Char('\t') +
           (s.ergebnis ? QString::number(s.ergebnis->pausenIntervall) : QStringLiteral("n/a")) +
           QLatin1Char('\t') + zelle(s.beginn()) + QLatin1Char('\n');
}

// One row per key; the key codes with their names go into `codes` for the sidecar.
QByteArray tastenTabelle(const Sitzung& s, QJsonObject& codes)
{
    QByteArray tsv = "trial\tkey\tkey_code\ttime_since_start\ttime_in_trial\trepeat\t"
                     "attempt\tposition\tcorrect\thold_duration\n";
    if (!s.tasten)
        return tsv;
    const Tastendaten& t = *s.tasten;
    std::map<std::int16_t, QByteArray> namen;
    for (const auto& [code, name] : t.tastennamen) {
        codes.insert(QString::number(code), name);
        namen[code] = zelle(name).toUtf8();
    }
    tsv.reserve(static_cast<qsizetype>(t.zeilen.size()) * 56);
    for (const Tastenzeile& z : t.zeilen) {
        ganzzahl(tsv, z.durchgang);
        tsv += '\t';
        const auto name = namen.find(z.code);
        tsv += name != namen.end() ? name->second : QByteArray("n/a");
        tsv += '\t';
        ganzzahl(tsv, z.code);
        tsv += '\t';
        sekunden(tsv, z.seitStart);
        tsv += '\t';
        sekunden(tsv, z.imDurchgang);
        tsv += z.wiederholung ? "\t1\t" : "\t0\t";
        ganzzahl(tsv, z.versuch);
        tsv += '\t';
        ganzzahl(tsv, z.position);
        tsv += z.korrekt ? "\t1\t" : "\t0\t";
        if (z.halten >= 0)
            sekunden(tsv, z.halten);
        else
            tsv += "n/a";
        tsv += '\n';
    }
    return tsv;
}

// The sidecar of a session's keystroke table: what each column means.
QJsonObject tastenBeschreibung(const QString& sequenz, const QJsonObject& codes)
{
    const QJsonObject stufen01Wdh{
        {QStringLiteral("0"), QStringLiteral("key press")},
        {QStringLiteral("1"), QStringLiteral("automatic repeat of a held key")}};
    const QJsonObject stufen01Korrekt{
        {QStringLiteral("0"), QStringLiteral("not part of a correct sequence")},
        {QStringLiteral("1"), QStringLiteral("part of a counted correct sequence")}};
    return QJsonObject{
        {QStringLiteral("TaskName"), QStringLiteral("mst")},
        {QStringLiteral("TaskDescription"),
         QStringLiteral("Timed motor-sequence tapping: the target sequence %1 is typed as "
                        "often as possible in each test interval.")
             .arg(sequenz)},
        {QStringLiteral("trial"), spalte(QStringLiteral("Trial (Durchgang), counted from 1."))},
        {QStringLiteral("key"),
         spalte(QStringLiteral("Readable name of the key (Taste), German layout."))},
        {QStringLiteral("key_code"),
         spalte(QStringLiteral("Windows virtual-key code of the key (Tastencode)."), {}, codes)},
        {QStringLiteral("time_since_start"),
         spalte(QStringLiteral("Time from the ENTER key that started the run to the key press "
                               "(Zeit seit Start), from the events' own time stamps."),
                QStringLiteral("s"))},
        {QStringLiteral("time_in_trial"),
         spalte(QStringLiteral("Time from the start of the trial's test interval to the key "
                               "press (Zeit im Durchgang)."),
                QStringLiteral("s"))},
        {QStringLiteral("repeat"),
         spalte(QStringLiteral("Whether the row is an automatic repeat (Wiederholung)."), {},
                stufen01Wdh)},
        {QStringLiteral("attempt"),
         spalte(QStringLiteral("Attempt within the trial, as the dot feedback counts them "
                               "(Versuch), from 1."))},
        {QStringLiteral("position"),
         spalte(QStringLiteral("Place of the key within its attempt (Position), from 1."))},
        {QStringLiteral("correct"),
         spalte(QStringLiteral("Whether the key belongs to a counted correct sequence "
                               "(korrekt)."),
                {}, stufen01Korrekt)},
        {QStringLiteral("hold_duration"),
         spalte(QStringLiteral("Time from the key's press to its release (Haltedauer); n/a "
                               "for an automatic repeat, a key still held when the test "
                               "interval ended, and files written without hold times."),
                QStringLiteral("s"))}};
}

// sub-<id>/beh/ with the session's keystroke table and its sidecar.
bool sitzungSchreiben(const QDir& wurzel, const QString& id, const Sitzung& s, QString& fehler)
{
    const QString beh = wurzel.filePath(id + QStringLiteral("/beh"));
    if (!QDir().mkpath(beh)) {
        fehler = QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                     .arg(QDir::toNativeSeparators(beh));
        return false;
    }
    const QString basis = QDir(beh).filePath(id + QStringLiteral("_task-mst_beh"));
    QJsonObject codes;
    if (!speichern(basis + QStringLiteral(".tsv"), tastenTabelle(s, codes), fehler))
        return false;
    return speichern(basis + QStringLiteral(".json"), json(tastenBeschreibung(s.sequenz(), codes)),
                     fehler);
}

bool teilnehmerBeschreiben(const QDir& wurzel, const QString& teilnehmer, QString& fehler)
{
    if (!speichern(wurzel.filePath(QStringLiteral("participants.tsv")), teilnehmer.toUtf8(),
                   fehler))
        return false;
    const QJsonObject teilnehmerJson{
        {QStringLiteral("participant_id"),
         spalte(QStringLiteral("Label derived from the participant name of the run (letters and "
                               "digits)."))},
        {QStringLiteral("sequence"), spalte(QStringLiteral("Target key sequence (Sequenz)."))},
        {QStringLiteral("trials"),
         spalte(QStringLiteral("Number of trials (Anzahl der Wiederholungen)."))},
        {QStringLiteral("test_interval"),
         spalte(QStringLiteral("Length of one test interval."), QStringLiteral("s"))},
        {QStringLiteral("pause_interval"),
         spalte(QStringLiteral("Length of one pause."), QStringLiteral("s"))},
        {QStringLiteral("start"),
         spalte(QStringLiteral("Local date and time of the ENTER that started the run "
                               "(Beginn), YYYY-MM-DD HH:MM:SS."))}};
    return speichern(wurzel.filePath(QStringLiteral("participants.json")), json(teilnehmerJson),
                     fehler);
}

} // namespace

bool BidsExport::schreiben(const QString& ziel, const std::vector<Sitzung>& sitzungen,
                           QString& fehler)
{
    if (m_kennungen.size() != sitzungen.size() && !vorbereiten(sitzungen, fehler))
        return false;
    const QDir wurzel(ziel);
    if (!datensatzBeschreiben(wurzel, fehler))
        return false;
    QString teilnehmer =
        QStringLiteral("participant_id\tsequence\ttrials\ttest_interval\tpause_interval\tstart\n");
    for (std::size_t i = 0; i < sitzungen.size(); ++i) {
        const QString id = QStringLiteral("sub-") + m_kennungen[i];
        teilnehmer += teilnehmerZeile(id, sitzungen[i]);
        if (!sitzungSchreiben(wurzel, id, sitzungen[i], fehler))
            return false;
    }
    return teilnehmerBeschreiben(wurzel, teilnehmer, fehler);
}

} // namespace korvelin::auswertung
