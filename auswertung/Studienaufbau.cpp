#include "auswertung/Studienaufbau.h"

#include "auswertung/Datensaetze.h"
#include "auswertung/Textkodierung.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

namespace korvelin::auswertung {

namespace {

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
    const auto nenntDieSpalten = [&](const std::vector<std::string_view>& felder) {
        QStringList namen;
        for (const std::string_view f : felder)
            namen.append(kodierung.text(f).trimmed().remove(QLatin1Char('"')).toCaseFolded());
        return namen.contains(QStringLiteral("name")) &&
               namen.contains(QStringLiteral("proband")) &&
               namen.contains(QStringLiteral("sitzung"));
    };
    return *TrennzeichenErkennen(text.substr(0, text.find('\n')), "\t;,", nenntDieSpalten, ';');
}

} // namespace

BogenGelesen StudienbogenLesen(const QByteArray& bytes)
{
    BogenGelesen g;
    Textkodierung kodierung;
    if (!bogenKodierung(bytes, kodierung, g.hinweise, g.fehler))
        return g;
    const std::vector<Bogensatz> saetze =
        bogensaetze(kodierung, trennerDesKopfes(kodierung), g.fehler);
    if (saetze.empty()) {
        g.fehler.append(QStringLiteral("Der Studienbogen ist leer."));
        return g;
    }

    // The header: which field is which column.
    const Bogensatz& kopf = saetze.front();
    int spalteName = -1, spalteProband = -1, spalteSitzung = -1, spalteGruppe = -1;
    std::vector<int> weitereSpalten;
    QSet<QString> gesehen;
    for (qsizetype i = 0; i < kopf.felder.size(); ++i) {
        const QString titel = kopf.felder[i].trimmed();
        const QString schluessel = titel.toCaseFolded();
        if (titel.isEmpty()) {
            g.fehler.append(QStringLiteral("Zeile %1: Spalte %2 der Kopfzeile hat keinen Namen.")
                                .arg(kopf.zeile)
                                .arg(i + 1));
            continue;
        }
        if (gesehen.contains(schluessel)) {
            g.fehler.append(QStringLiteral("Zeile %1: die Spalte „%2“ steht zweimal in der "
                                           "Kopfzeile.")
                                .arg(kopf.zeile)
                                .arg(titel));
            continue;
        }
        gesehen.insert(schluessel);
        const int nr = static_cast<int>(i);
        if (schluessel == QStringLiteral("name"))
            spalteName = nr;
        else if (schluessel == QStringLiteral("proband"))
            spalteProband = nr;
        else if (schluessel == QStringLiteral("sitzung"))
            spalteSitzung = nr;
        else if (schluessel == QStringLiteral("gruppe"))
            spalteGruppe = nr;
        else if (schluessel == QStringLiteral("sitzungen") || schluessel == QStringLiteral("n") ||
                 schluessel.startsWith(QStringLiteral("sitzung ")) ||
                 schluessel.startsWith(QStringLiteral("offline-gewinn")))
            // The participants' table has columns of these names itself.
            g.fehler.append(QStringLiteral("Zeile %1: die Spalte „%2“ ist eine Spalte der "
                                           "Probandentabelle; bitte umbenennen.")
                                .arg(kopf.zeile)
                                .arg(titel));
        else {
            weitereSpalten.push_back(nr);
            g.bogen.weitereSpalten.append(titel);
        }
    }
    QStringList fehlend;
    if (spalteName < 0)
        fehlend.append(QStringLiteral("Name"));
    if (spalteProband < 0)
        fehlend.append(QStringLiteral("Proband"));
    if (spalteSitzung < 0)
        fehlend.append(QStringLiteral("Sitzung"));
    if (!fehlend.isEmpty()) {
        g.fehler.append(QStringLiteral("Zeile %1: der Kopfzeile fehlt %2 (nötig sind Name, "
                                       "Proband und Sitzung).")
                            .arg(kopf.zeile)
                            .arg(fehlend.join(QStringLiteral(", "))));
        return g;
    }

    // The rows, every fault of each one.
    QHash<QString, int> namen;            // name -> line
    QHash<QString, int> probandSitzungen; // code + label -> line
    QHash<QString, std::size_t> erste;    // code -> first row of the participant
    for (std::size_t s = 1; s < saetze.size(); ++s) {
        const Bogensatz& d = saetze[s];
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
        for (const int w : weitereSpalten)
            z.weitere.append(d.felder[w].trimmed());
        QStringList leer;
        if (z.name.isEmpty())
            leer.append(QStringLiteral("Name"));
        if (z.proband.isEmpty())
            leer.append(QStringLiteral("Proband"));
        if (z.sitzung.isEmpty())
            leer.append(QStringLiteral("Sitzung"));
        if (!leer.isEmpty()) {
            g.fehler.append(
                QStringLiteral("Zeile %1: leer ist %2.").arg(d.zeile).arg(leer.join(", ")));
            continue;
        }
        bool gut = true;
        if (namen.contains(z.name)) {
            g.fehler.append(QStringLiteral("Zeile %1: der Name „%2“ steht schon in Zeile %3.")
                                .arg(d.zeile)
                                .arg(z.name)
                                .arg(namen.value(z.name)));
            gut = false;
        }
        const QString ps = z.proband + QChar(0) + z.sitzung;
        if (probandSitzungen.contains(ps)) {
            g.fehler.append(QStringLiteral("Zeile %1: Proband „%2“ hat die Sitzung „%3“ schon in "
                                           "Zeile %4.")
                                .arg(d.zeile)
                                .arg(z.proband, z.sitzung)
                                .arg(probandSitzungen.value(ps)));
            gut = false;
        }
        if (erste.contains(z.proband)) {
            const Bogenzeile& vorher = g.bogen.zeilen[erste.value(z.proband)];
            if (vorher.gruppe != z.gruppe) {
                g.fehler.append(QStringLiteral("Zeile %1: Proband „%2“ steht in Zeile %3 in der "
                                               "Gruppe „%4“, hier in „%5“.")
                                    .arg(d.zeile)
                                    .arg(z.proband)
                                    .arg(vorher.zeile)
                                    .arg(vorher.gruppe, z.gruppe));
                gut = false;
            }
            for (qsizetype w = 0; w < z.weitere.size(); ++w) {
                // A value given once holds for all the participant's rows.
                if (!vorher.weitere[w].isEmpty() && !z.weitere[w].isEmpty() &&
                    vorher.weitere[w] != z.weitere[w]) {
                    g.fehler.append(
                        QStringLiteral("Zeile %1: Proband „%2“ hat in Zeile %3 in der "
                                       "Spalte „%4“ „%5“, hier „%6“.")
                            .arg(d.zeile)
                            .arg(z.proband)
                            .arg(vorher.zeile)
                            .arg(g.bogen.weitereSpalten[w], vorher.weitere[w], z.weitere[w]));
                    gut = false;
                }
            }
        }
        if (!gut)
            continue;
        namen.insert(z.name, z.zeile);
        probandSitzungen.insert(ps, z.zeile);
        if (!erste.contains(z.proband))
            erste.insert(z.proband, g.bogen.zeilen.size());
        g.bogen.zeilen.push_back(std::move(z));
    }
    if (g.fehler.isEmpty() && g.bogen.zeilen.empty())
        g.fehler.append(QStringLiteral("Der Studienbogen nennt keine Sitzung."));
    g.ok = g.fehler.isEmpty();
    if (!g.ok)
        g.bogen = Studienbogen{};
    return g;
}

const Proband* Studienaufbau::probandDer(std::size_t sitzung, std::size_t* stelle) const
{
    for (const Proband& p : probanden) {
        for (std::size_t i = 0; i < p.sitzungen.size(); ++i) {
            if (p.sitzungen[i].sitzung == sitzung) {
                if (stelle)
                    *stelle = i;
                return &p;
            }
        }
    }
    return nullptr;
}

namespace {

std::optional<QDateTime> beginnZeit(const Sitzung& s)
{
    const QDateTime t = QDateTime::fromString(s.beginn(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        return std::nullopt;
    return t;
}

} // namespace

Studienaufbau AufbauNachBogen(const Studienbogen& bogen, const std::vector<Sitzung>& sitzungen)
{
    Studienaufbau a;
    a.mitBogen = true;
    a.weitereSpalten = bogen.weitereSpalten;
    QHash<QString, std::size_t> nachName;
    for (std::size_t i = 0; i < sitzungen.size(); ++i)
        nachName.insert(sitzungen[i].name, i);

    QHash<QString, std::size_t> nachCode;
    QSet<std::size_t> imBogen;
    QStringList ohneDateien;
    for (const Bogenzeile& z : bogen.zeilen) {
        const auto gefunden = nachName.constFind(z.name);
        if (gefunden == nachName.constEnd()) {
            ohneDateien.append(QStringLiteral("„%1“").arg(z.name));
            continue;
        }
        imBogen.insert(*gefunden);
        if (!nachCode.contains(z.proband)) {
            nachCode.insert(z.proband, a.probanden.size());
            a.probanden.push_back(Proband{z.proband, z.gruppe, z.weitere, {}});
        }
        Proband& p = a.probanden[nachCode.value(z.proband)];
        for (qsizetype w = 0; w < z.weitere.size(); ++w) {
            if (p.weitere[w].isEmpty())
                p.weitere[w] = z.weitere[w];
        }
        p.sitzungen.push_back({*gefunden, z.sitzung});
    }
    if (!ohneDateien.isEmpty())
        a.hinweise.append(QStringLiteral("Hinweis: im Studienbogen, aber ohne Dateien: %1.")
                              .arg(ohneDateien.join(QStringLiteral(", "))));
    QStringList ohneZeile;
    for (std::size_t i = 0; i < sitzungen.size(); ++i) {
        if (!imBogen.contains(i))
            ohneZeile.append(QStringLiteral("„%1“").arg(sitzungen[i].name));
    }
    if (!ohneZeile.isEmpty())
        a.hinweise.append(QStringLiteral("Hinweis: Dateien ohne Zeile im Studienbogen, bei keinem "
                                         "Probanden und in keiner Gruppe: %1.")
                              .arg(ohneZeile.join(QStringLiteral(", "))));

    for (Proband& p : a.probanden) {
        const bool alleMitZeit =
            std::all_of(p.sitzungen.begin(), p.sitzungen.end(), [&](const Teilnahme& t) {
                return beginnZeit(sitzungen[t.sitzung]).has_value();
            });
        if (!alleMitZeit) {
            if (p.sitzungen.size() > 1)
                a.hinweise.append(QStringLiteral("Hinweis: eine Sitzung von Proband „%1“ hat "
                                                 "keine Beginnzeit (keine Tastenzeiten-Datei); "
                                                 "seine Sitzungen stehen in der Reihenfolge des "
                                                 "Studienbogens.")
                                      .arg(p.code));
            continue;
        }
        std::stable_sort(
            p.sitzungen.begin(), p.sitzungen.end(), [&](const Teilnahme& x, const Teilnahme& y) {
                return *beginnZeit(sitzungen[x.sitzung]) < *beginnZeit(sitzungen[y.sitzung]);
            });
    }
    return a;
}

QString PaarCode(const Paar& paar, const std::vector<Sitzung>& sitzungen)
{
    const QStringList t = paar.training.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList r = paar.retest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList gemeinsam;
    for (qsizetype i = 0; i < std::min(t.size(), r.size()) && t[i] == r[i]; ++i)
        gemeinsam.append(t[i]);
    const QString code = gemeinsam.join(QLatin1Char(' '));
    // Never the name of another session, which would be a participant of its own.
    const bool vergeben = std::any_of(sitzungen.begin(), sitzungen.end(),
                                      [&](const Sitzung& s) { return s.name == code; });
    return code.isEmpty() || vergeben ? paar.training : code;
}

Studienaufbau AufbauNachPaaren(const std::vector<Paar>& paare,
                               const std::vector<Sitzung>& sitzungen)
{
    Studienaufbau a;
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
        if (!t || !r)
            continue;
        QString code = PaarCode(p, sitzungen);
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
        if (!gepaart.contains(i))
            a.probanden.push_back(Proband{sitzungen[i].name, {}, {}, {{i, QStringLiteral("1")}}});
    }
    return a;
}

} // namespace korvelin::auswertung
