#include "auswertung/Einlesen.h"

#include "platform/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <charconv>
#include <deque>
#include <string_view>

namespace korvelin::auswertung {

namespace {

const QString OrdnerTastenzeiten = QStringLiteral("Tastenzeiten");

QString anzeige(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

QString ausWindows1252(std::string_view bytes)
{
    QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80 && c <= 0x9f)
            text[i] = zeichenAusWindows1252(static_cast<unsigned char>(c));
    }
    return text;
}

std::string_view ohneRand(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

template <typename Zahl> bool zahlLesen(std::string_view s, Zahl& wert)
{
    s = ohneRand(s);
    if (s.empty())
        return false;
    const auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), wert);
    return fehler == std::errc() && ende == s.data() + s.size();
}

// The lines of a file, without their line ends (CRLF, or LF from an editor).
std::vector<std::string_view> zeilenVon(const QByteArray& bytes)
{
    std::vector<std::string_view> zeilen;
    const std::string_view alles(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::size_t ab = 0;
    while (ab < alles.size()) {
        std::size_t ende = alles.find('\n', ab);
        const bool letzte = ende == std::string_view::npos;
        if (letzte)
            ende = alles.size();
        std::string_view zeile = alles.substr(ab, ende - ab);
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.remove_suffix(1);
        zeilen.push_back(zeile);
        ab = ende + 1;
    }
    return zeilen;
}

std::vector<std::string_view> teilen(std::string_view zeile, char t)
{
    std::vector<std::string_view> felder;
    std::size_t ab = 0;
    while (true) {
        const std::size_t ende = zeile.find(t, ab);
        if (ende == std::string_view::npos) {
            felder.push_back(zeile.substr(ab));
            return felder;
        }
        felder.push_back(zeile.substr(ab, ende - ab));
        ab = ende + 1;
    }
}

// Reads one record of a delimiter-separated file at `pos` (RFC 4180 quoting, a quoted field
// may hold line breaks). Quoted fields are unquoted into `speicher`. False at the end of the
// data or, with `kaputt` set, at an unclosed quote.
bool datensatzLesen(std::string_view b, std::size_t& pos, char t,
                    std::vector<std::string_view>& felder, std::deque<std::string>& speicher,
                    bool& kaputt)
{
    felder.clear();
    speicher.clear();
    kaputt = false;
    if (pos >= b.size())
        return false;
    while (true) {
        if (pos < b.size() && b[pos] == '"') {
            std::string& f = speicher.emplace_back();
            ++pos;
            while (true) {
                const std::size_t q = b.find('"', pos);
                if (q == std::string_view::npos) {
                    kaputt = true;
                    return false;
                }
                f.append(b.substr(pos, q - pos));
                pos = q + 1;
                if (pos < b.size() && b[pos] == '"') {
                    f.push_back('"');
                    ++pos;
                    continue;
                }
                break;
            }
            felder.emplace_back(f);
        } else {
            std::size_t ende = pos;
            while (ende < b.size() && b[ende] != t && b[ende] != '\r' && b[ende] != '\n')
                ++ende;
            felder.push_back(b.substr(pos, ende - pos));
            pos = ende;
        }
        if (pos >= b.size())
            return true;
        if (b[pos] == t) {
            ++pos;
            continue;
        }
        if (b[pos] == '\r')
            ++pos;
        if (pos < b.size() && b[pos] == '\n') {
            ++pos;
            return true;
        }
        if (pos >= b.size())
            return true;
        kaputt = true; // text right after a closing quote
        return false;
    }
}

const char* const KopfTastenzeiten[] = {"Proband",
                                        "Sequenz",
                                        "Beginn",
                                        "Durchgang",
                                        "Taste",
                                        "Tastencode",
                                        "Zeit seit Start [ms]",
                                        "Zeit im Durchgang [ms]",
                                        "Wiederholung",
                                        "Versuch",
                                        "Position",
                                        "korrekt",
                                        "Haltedauer [ms]"};

QString fremd(const QString& pfad, const QString& grund)
{
    return QStringLiteral("„%1“ ist keine Datei von Korvelin: %2").arg(anzeige(pfad), grund);
}

Gelesen<QByteArray> dateiLesen(const QString& pfad)
{
    // A link whose target is gone (a disconnected share) is reported, a device or pipe is
    // never opened (it could block).
    const QFileInfo info(pfad);
    if (info.isSymLink() && !info.exists()) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: die Verknüpfung zeigt auf „%2“, "
                               "das es nicht gibt.")
                    .arg(anzeige(pfad), anzeige(info.symLinkTarget())),
                {}};
    }
    if (!info.isFile()) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: keine gewöhnliche Datei.")
                    .arg(anzeige(pfad)),
                {}};
    }
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly)) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: %2")
                    .arg(anzeige(pfad), datei.errorString()),
                {}};
    }
    QByteArray bytes = datei.readAll();
    if (datei.error() != QFileDevice::NoError) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: %2")
                    .arg(anzeige(pfad), datei.errorString()),
                {}};
    }
    return {true, {}, std::move(bytes)};
}

} // namespace

QString Tastendaten::tastenname(std::int16_t code) const
{
    for (const auto& [c, name] : tastennamen) {
        if (c == code)
            return name;
    }
    return {};
}

QString Sitzung::sequenz() const
{
    if (ergebnis)
        return ergebnis->sequenz;
    return tasten ? tasten->sequenz : QString();
}

int Sitzung::wiederholungen() const
{
    if (ergebnis)
        return ergebnis->wiederholungen;
    int w = 0;
    if (tasten) {
        for (const Tastenzeile& z : tasten->zeilen)
            w = std::max(w, static_cast<int>(z.durchgang));
    }
    return w;
}

Gelesen<Ergebnisdaten> ErgebnisdateiLesen(const QByteArray& bytes, const QString& pfad)
{
    Gelesen<Ergebnisdaten> r;
    Ergebnisdaten& e = r.daten;
    e.pfad = pfad;
    std::vector<std::string_view> z = zeilenVon(bytes);
    constexpr std::string_view proband = "Proband:";
    if (z.empty() || z[0].substr(0, proband.size()) != proband || z[0].size() <= proband.size() ||
        (z[0][proband.size()] != ';' && z[0][proband.size()] != ',')) {
        r.meldung = fremd(pfad, QStringLiteral("die erste Zeile beginnt nicht mit „Proband:“."));
        return r;
    }
    const char t = z[0][proband.size()];
    e.trennzeichen = QString(QLatin1Char(t));
    // A name may hold the delimiter: it is the rest of the line.
    e.proband = ausWindows1252(z[0].substr(proband.size() + 1));
    const auto einstellung = [&](std::size_t zeile, std::string_view text, std::string_view& wert) {
        if (zeile >= z.size() || z[zeile].substr(0, text.size()) != text ||
            z[zeile].size() <= text.size() || z[zeile][text.size()] != t)
            return false;
        wert = z[zeile].substr(text.size() + 1);
        return true;
    };
    std::string_view sequenz, test, pause, wiederholungen;
    if (!einstellung(1, "Sequenz:", sequenz) ||
        !einstellung(2, "Dauer des Testintervalls:", test) ||
        !einstellung(3, "Dauer des Pausenintervalls:", pause) ||
        !einstellung(4, "Anzahl der Wiederholungen:", wiederholungen)) {
        r.meldung = fremd(pfad, QStringLiteral("die Einstellungen in den Zeilen 2 bis 5 fehlen."));
        return r;
    }
    e.sequenz = ausWindows1252(sequenz);
    if (!zahlLesen(test, e.testIntervall) || !zahlLesen(pause, e.pausenIntervall) ||
        !zahlLesen(wiederholungen, e.wiederholungen) || e.wiederholungen < 0 ||
        e.wiederholungen > 255 || e.testIntervall < 0 || e.testIntervall > 255) {
        r.meldung = fremd(pfad, QStringLiteral("eine Einstellung ist keine Zahl von 0 bis 255."));
        return r;
    }
    const std::string tt(1, t);
    const std::string kopf =
        "Durchgang" + tt + "Sequenzen insgesamt" + tt + "korrekte Sequenzen" + tt + "Einzelfehler";
    if (z.size() < 7 || !z[5].empty() || z[6] != kopf) {
        r.meldung = fremd(pfad, QStringLiteral("die Kopfzeile der Durchgänge fehlt (Zeile 7)."));
        return r;
    }
    const auto w = static_cast<std::size_t>(e.wiederholungen);
    for (std::size_t i = 1; i <= w; ++i) {
        const std::size_t zeile = 6 + i;
        if (zeile >= z.size()) {
            r.meldung = fremd(pfad, QStringLiteral("die Zeile des Durchgangs %1 fehlt.").arg(i));
            return r;
        }
        const auto felder = teilen(z[zeile], t);
        std::size_t nummer = 0;
        long long werte[3] = {};
        if (felder.size() != 4 || !zahlLesen(felder[0], nummer) || nummer != i ||
            !zahlLesen(felder[1], werte[0]) || !zahlLesen(felder[2], werte[1]) ||
            !zahlLesen(felder[3], werte[2])) {
            r.meldung = fremd(pfad, QStringLiteral("Zeile %1 ist keine Zeile des Durchgangs %2.")
                                        .arg(zeile + 1)
                                        .arg(i));
            return r;
        }
        Durchgangswertung d;
        d.SequenzenInsgesamt = static_cast<std::int16_t>(werte[0]);
        d.KorrekteSequenzen = static_cast<std::int32_t>(werte[1]);
        d.Einzelfehler = static_cast<std::int32_t>(werte[2]);
        e.durchgaenge.push_back(d);
    }
    const std::string r7 = std::to_string(w + 7);
    const std::string summen = "Summen:" + tt + "=Summe(B8:B" + r7 + ")" + tt + "=Summe(C8:C" + r7 +
                               ")" + tt + "=Summe(D8:D" + r7 + ")";
    e.summenZeileStimmt = z.size() > w + 8 && z[w + 7].empty() && z[w + 8] == summen;
    // Only line ends may follow the sums row.
    for (std::size_t i = w + 9; i < z.size(); ++i) {
        if (!z[i].empty()) {
            e.summenZeileStimmt = false;
            break;
        }
    }
    r.ok = true;
    return r;
}

Gelesen<Tastendaten> TastenzeitenLesen(const QByteArray& bytes, const QString& pfad)
{
    Gelesen<Tastendaten> r;
    Tastendaten& d = r.daten;
    d.pfad = pfad;
    const std::string_view b(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    constexpr std::string_view anfang = "Proband";
    if (b.substr(0, anfang.size()) != anfang || b.size() <= anfang.size() ||
        (b[anfang.size()] != ';' && b[anfang.size()] != ',')) {
        r.meldung = fremd(pfad, QStringLiteral("die Kopfzeile der Tastenzeiten fehlt."));
        return r;
    }
    const char t = b[anfang.size()];
    d.trennzeichen = QString(QLatin1Char(t));
    std::size_t pos = 0;
    std::vector<std::string_view> felder;
    std::deque<std::string> speicher;
    bool kaputt = false;
    datensatzLesen(b, pos, t, felder, speicher, kaputt);
    const std::size_t spalten = felder.size();
    bool kopfStimmt = spalten == 12 || spalten == 13;
    for (std::size_t i = 0; kopfStimmt && i < spalten; ++i)
        kopfStimmt = felder[i] == KopfTastenzeiten[i];
    if (!kopfStimmt) {
        r.meldung = fremd(pfad, QStringLiteral("die Kopfzeile nennt nicht die Spalten der "
                                               "Tastenzeiten."));
        return r;
    }
    d.mitHaltedauer = spalten == 13;
    std::string proband, sequenz, beginn;
    QHash<int, bool> bekannt;
    std::size_t zeile = 1;
    while (true) {
        const bool da = datensatzLesen(b, pos, t, felder, speicher, kaputt);
        ++zeile;
        if (kaputt) {
            r.meldung = fremd(pfad, QStringLiteral("Zeile %1: ein Anführungszeichen ist nicht "
                                                   "geschlossen.")
                                        .arg(zeile));
            return r;
        }
        if (!da)
            break;
        if (felder.size() == 1 && felder[0].empty() && pos >= b.size())
            break;
        if (felder.size() != spalten) {
            r.meldung = fremd(pfad, QStringLiteral("Zeile %1 hat %2 statt %3 Felder.")
                                        .arg(zeile)
                                        .arg(felder.size())
                                        .arg(spalten));
            return r;
        }
        if (d.zeilen.empty()) {
            proband = felder[0];
            sequenz = felder[1];
            beginn = felder[2];
        } else if (felder[0] != proband || felder[1] != sequenz || felder[2] != beginn) {
            r.meldung = fremd(pfad, QStringLiteral("Zeile %1 gehört zu einem anderen Lauf als die "
                                                   "Zeilen davor.")
                                        .arg(zeile));
            return r;
        }
        Tastenzeile z;
        int wiederholung = 0, korrekt = 0;
        const bool zahlen =
            zahlLesen(felder[3], z.durchgang) && zahlLesen(felder[5], z.code) &&
            zahlLesen(felder[6], z.seitStart) && zahlLesen(felder[7], z.imDurchgang) &&
            zahlLesen(felder[8], wiederholung) && zahlLesen(felder[9], z.versuch) &&
            zahlLesen(felder[10], z.position) && zahlLesen(felder[11], korrekt) &&
            (wiederholung == 0 || wiederholung == 1) && (korrekt == 0 || korrekt == 1) &&
            z.durchgang >= 1 && z.durchgang <= 255 &&
            (spalten == 12 || felder[12].empty() || zahlLesen(felder[12], z.halten));
        if (!zahlen) {
            r.meldung =
                fremd(pfad, QStringLiteral("Zeile %1: ein Zahlenfeld ist keine Zahl.").arg(zeile));
            return r;
        }
        if (!d.zeilen.empty() && z.durchgang < d.zeilen.back().durchgang) {
            r.meldung = fremd(pfad, QStringLiteral("Zeile %1: die Durchgänge sind nicht "
                                                   "aufsteigend.")
                                        .arg(zeile));
            return r;
        }
        z.wiederholung = wiederholung == 1;
        z.korrekt = korrekt == 1;
        if (!bekannt.contains(z.code)) {
            bekannt.insert(z.code, true);
            d.tastennamen.emplace_back(z.code, ausWindows1252(felder[4]));
        }
        d.zeilen.push_back(z);
    }
    d.proband = ausWindows1252(proband);
    d.sequenz = ausWindows1252(sequenz);
    d.beginn = ausWindows1252(beginn);
    r.ok = true;
    return r;
}

Gelesen<std::vector<Sitzung>> OrdnerLesen(const QStringList& ordner)
{
    Gelesen<std::vector<Sitzung>> r;
    QHash<QString, QString> herkunft; // name -> file that brought it
    for (const QString& o : ordner) {
        const QFileInfo info(o);
        if (!info.isDir()) {
            r.meldung = QStringLiteral("„%1“ ist kein Ordner.").arg(anzeige(o));
            return r;
        }
        const QDir dir(o);
        const QStringList ergebnisse =
            dir.entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::System, QDir::Name);
        const QDir tastenOrdner(dir.filePath(OrdnerTastenzeiten));
        const QStringList tasten =
            tastenOrdner.exists() ? tastenOrdner.entryList({QStringLiteral("*.csv")},
                                                           QDir::Files | QDir::System, QDir::Name)
                                  : QStringList();
        if (ergebnisse.isEmpty() && tasten.isEmpty()) {
            r.meldung = QStringLiteral("In „%1“ liegt weder eine Ergebnisdatei noch eine "
                                       "Tastenzeiten-Datei.")
                            .arg(anzeige(o));
            // The program's folder given instead of the results folder beside the program.
            if (QFileInfo(dir.filePath(QStringLiteral("Auswertungen"))).isDir())
                r.meldung += QStringLiteral(" Gemeint ist wohl „%1“.")
                                 .arg(anzeige(dir.filePath(QStringLiteral("Auswertungen"))));
            return r;
        }
        QStringList namen = ergebnisse;
        for (const QString& n : tasten) {
            if (!namen.contains(n))
                namen.append(n);
        }
        for (const QString& dateiname : namen) {
            Sitzung s;
            s.ordner = o;
            if (ergebnisse.contains(dateiname)) {
                const QString pfad = dir.filePath(dateiname);
                const auto bytes = dateiLesen(pfad);
                if (!bytes.ok) {
                    r.meldung = bytes.meldung;
                    return r;
                }
                auto e = ErgebnisdateiLesen(bytes.daten, pfad);
                if (!e.ok) {
                    r.meldung = e.meldung;
                    return r;
                }
                s.ergebnis = std::move(e.daten);
            }
            if (tasten.contains(dateiname)) {
                const QString pfad = tastenOrdner.filePath(dateiname);
                const auto bytes = dateiLesen(pfad);
                if (!bytes.ok) {
                    r.meldung = bytes.meldung;
                    return r;
                }
                auto tz = TastenzeitenLesen(bytes.daten, pfad);
                if (!tz.ok) {
                    r.meldung = tz.meldung;
                    return r;
                }
                s.tasten = std::move(tz.daten);
            }
            // The name as the run stored it; a keystroke file without rows only has its file
            // name.
            if (s.ergebnis)
                s.name = s.ergebnis->proband;
            else if (s.tasten && !s.tasten->zeilen.empty())
                s.name = s.tasten->proband;
            else
                s.name = QFileInfo(dateiname).completeBaseName();
            const QString pfad = s.ergebnis ? s.ergebnis->pfad : s.tasten->pfad;
            if (herkunft.contains(s.name)) {
                r.meldung = QStringLiteral("Der Name „%1“ kommt zweimal vor: in „%2“ und in "
                                           "„%3“. Bitte nur einen der Ordner angeben.")
                                .arg(s.name, anzeige(herkunft.value(s.name)), anzeige(pfad));
                return r;
            }
            herkunft.insert(s.name, pfad);
            r.daten.push_back(std::move(s));
        }
    }
    r.ok = true;
    return r;
}

} // namespace korvelin::auswertung
