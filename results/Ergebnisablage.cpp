#include "results/Ergebnisablage.h"

#include "platform/Dateigrenzen.h"
#include "results/Ergebnisdatei.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <functional>
#include <memory>

namespace korvelin {

namespace {

const QString OrdnerAuswertungen = QStringLiteral("Auswertungen");
const QString OrdnerTastenzeiten = QStringLiteral("Tastenzeiten");
const QString OrdnerErsetzt = QStringLiteral("Ersetzt");
const QString Zeitformat = QStringLiteral("yyyy-MM-dd HH-mm-ss");
constexpr int kHoechsterZaehler = 999;

QString anzeige(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

Dateiergebnis ordnerSicherstellen(const QString& pfad)
{
    if (ordnerExistiert(pfad))
        return {};
    return ordnerAnlegen(pfad);
}

// A file written completely beside its target before it takes the target's name.
class Entwurf {
public:
    Entwurf(QString ziel, const std::function<bool(Textschreiber&)>& inhalt)
        : m_ziel(std::move(ziel)), m_datei(m_ziel)
    {
        // Never write into the target itself, even where no temporary file can be made.
        m_datei.setDirectWriteFallback(false);
        if (QFileInfo(m_ziel).isDir()) {
            m_ergebnis = Dateiergebnis::fehler(
                QStringLiteral("Die Datei „%1“ konnte nicht angelegt werden: Dort steht ein "
                               "Ordner dieses Namens.")
                    .arg(anzeige(m_ziel)));
            return;
        }
        if (!m_datei.open(QIODevice::WriteOnly)) {
            m_ergebnis = Dateiergebnis::fehler(
                QStringLiteral("Die Datei „%1“ konnte nicht angelegt werden: %2")
                    .arg(anzeige(m_ziel), m_datei.errorString()));
            return;
        }
        Textschreiber schreiber(m_datei, m_ziel);
        inhalt(schreiber);
        schreiber.schliessen();
        m_ergebnis = schreiber.ergebnis();
        if (!m_ergebnis.ok)
            m_datei.cancelWriting();
    }

    const Dateiergebnis& ergebnis() const { return m_ergebnis; }

    // Moves an earlier file of the target's name into `ersetztOrdner`, then gives the new
    // file its name (QSaveFile syncs it to disk before the rename).
    Dateiergebnis festschreiben(const QString& ersetztOrdner, const QString& stamm)
    {
        if (!m_ergebnis.ok)
            return m_ergebnis;
        const QFileInfo alt(m_ziel);
        if (alt.exists()) {
            if (auto r = ordnerSicherstellen(ersetztOrdner); !r.ok)
                return abbrechen(r);
            if (auto r = beiseiteLegen(alt, ersetztOrdner, stamm); !r.ok)
                return abbrechen(r);
        }
        if (!m_datei.commit()) {
            return Dateiergebnis::fehler(
                QStringLiteral("Die Datei „%1“ konnte nicht gespeichert werden: %2")
                    .arg(anzeige(m_ziel), m_datei.errorString()));
        }
        return ordnerSichern(alt.absolutePath());
    }

private:
    Dateiergebnis abbrechen(const Dateiergebnis& grund)
    {
        m_datei.cancelWriting();
        m_datei.commit();
        return grund;
    }

    static Dateiergebnis beiseiteLegen(const QFileInfo& alt, const QString& ersetztOrdner,
                                       const QString& stamm)
    {
        const QString zeit = alt.lastModified().toLocalTime().toString(Zeitformat);
        const QDir ordner(ersetztOrdner);
        // Never overwrite what is already there: the rename refuses an existing name.
        for (int n = 1; n <= kHoechsterZaehler; ++n) {
            const QString name = Ergebnisablage::ErsetztName(stamm, zeit, n);
            const QString neu = ordner.filePath(name);
            if (QFileInfo::exists(neu))
                continue;
            QFile datei(alt.absoluteFilePath());
            if (datei.rename(neu))
                return ordnerSichern(ersetztOrdner);
            if (!QFileInfo::exists(neu)) {
                return Dateiergebnis::fehler(
                    QStringLiteral("Die frühere Datei „%1“ konnte nicht nach „%2“ verschoben "
                                   "werden: %3")
                        .arg(anzeige(alt.absoluteFilePath()), anzeige(neu), datei.errorString()));
            }
        }
        return Dateiergebnis::fehler(
            QStringLiteral("Die frühere Datei „%1“ konnte nicht verschoben werden: Im Ordner "
                           "„%2“ ist kein freier Name mehr.")
                .arg(anzeige(alt.absoluteFilePath()), anzeige(ersetztOrdner)));
    }

    QString m_ziel;
    QSaveFile m_datei;
    Dateiergebnis m_ergebnis;
};

} // namespace

Ergebnisablage::Ergebnisablage(QString programmordner, Rueckfrage& rueckfrage)
    : Ergebnisablage(Ablageort{Ablageort::Art::Programmordner, std::move(programmordner), {}},
                     rueckfrage)
{
}

Ergebnisablage::Ergebnisablage(Ablageort ort, Rueckfrage& rueckfrage)
    : m_ort(std::move(ort)), m_rueckfrage(rueckfrage)
{
}

QString Ergebnisablage::auswertungsordner() const
{
    return QDir(m_ort.ordner).filePath(OrdnerAuswertungen);
}

QString Ergebnisablage::ErsetztName(const QString& stamm, const QString& zeit, int n)
{
    return n == 1 ? QStringLiteral("%1 %2.csv").arg(stamm, zeit)
                  : QStringLiteral("%1 %2 (%3).csv").arg(stamm, zeit, QString::number(n));
}

Dateiablage Ergebnisablage::dateiablage() const
{
    const Dateigrenzen grenzen = DateigrenzenDesSystems();
    Dateiablage a;
    a.system = grenzen.system;
    a.utf16 = grenzen.utf16;
    a.hoechstensName = grenzen.hoechstensName;
    a.hoechstensPfad = grenzen.hoechstensPfad;
    // The longest name of all: an earlier file in Ersetzt with the highest counter (the
    // temporary files, name.csv.XXXXXX, are shorter).
    a.zusatz = static_cast<int>(
        ErsetztName(QString(), QString(Zeitformat.size(), u'0'), kHoechsterZaehler).size());
    if (!m_ort.ordner.isEmpty()) {
        a.tiefsterOrdner =
            anzeige(QDir(auswertungsordner())
                        .filePath(OrdnerTastenzeiten + QLatin1Char('/') + OrdnerErsetzt));
    }
    return a;
}

QString Ergebnisablage::Dateiname(const QString& proband)
{
    QString name = proband;
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    }
    return name + QStringLiteral(".csv");
}

Schreibergebnis Ergebnisablage::schreiben(const Laufdaten& daten)
{
    if (m_ort.art == Ablageort::Art::Dokumente && !m_ort.ordner.isEmpty() &&
        !ordnerExistiert(m_ort.ordner)) {
        // The documents folder and Korvelin inside it may not exist yet on a new account.
        errno = 0;
        if (!QDir().mkpath(m_ort.ordner)) {
            const int nummer = errno;
            return {false, QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2")
                               .arg(anzeige(m_ort.ordner),
                                    nummer != 0 ? systemGrund(nummer)
                                                : QStringLiteral("unbekannter Grund"))};
        }
    }
    if (m_ort.ordner.isEmpty() || !ordnerExistiert(m_ort.ordner)) {
        return {false, QStringLiteral("Der Programmordner „%1“ wurde nicht gefunden.")
                           .arg(anzeige(m_ort.ordner))};
    }
    const QString ordner = auswertungsordner();
    if (auto r = ordnerSicherstellen(ordner); !r.ok)
        return {false, r.meldung};
    return inOrdnerSchreiben(ordner, daten);
}

Schreibergebnis Ergebnisablage::inOrdnerSchreiben(const QString& ordner, const Laufdaten& daten,
                                                  Dateien welche)
{
    const QString name = Dateiname(daten.einstellungen.Proband);
    const QString stamm = name.chopped(4);
    const QDir basis(ordner);
    const QString tastenOrdner = basis.filePath(OrdnerTastenzeiten);
    const QString ergebnisPfad = basis.filePath(name);
    const QString tastenPfad = QDir(tastenOrdner).filePath(name);

    // The results file first: it is the one the laboratory cannot do without.
    Dateiergebnis e;
    if (welche != Dateien::Tastenzeiten) {
        Entwurf ergebnis(ergebnisPfad,
                         [&](Textschreiber& aus) { return ErgebnisdateiSchreiben(aus, daten); });
        e = ergebnis.festschreiben(basis.filePath(OrdnerErsetzt), stamm);
    }
    Dateiergebnis t;
    if (welche != Dateien::Ergebnisdatei) {
        t = ordnerSicherstellen(tastenOrdner);
        if (t.ok) {
            Entwurf tastenzeiten(
                tastenPfad, [&](Textschreiber& aus) { return TastenzeitenSchreiben(aus, daten); });
            t = tastenzeiten.festschreiben(QDir(tastenOrdner).filePath(OrdnerErsetzt), stamm);
        }
    }
    if (e.ok && t.ok)
        return {};
    if (!e.ok && !t.ok) {
        return {false, e.meldung + QStringLiteral("\n\n") + t.meldung, welche};
    }
    // One of the two is saved: the message says which is missing, where and why.
    if (!t.ok) {
        QString meldung = QStringLiteral("Die Tastenzeiten „%1“ wurden nicht gespeichert.\n\n%2")
                              .arg(anzeige(tastenPfad), t.meldung);
        if (welche == Dateien::Beide)
            meldung += QStringLiteral("\n\nDie Ergebnisdatei „%1“ wurde gespeichert.")
                           .arg(anzeige(ergebnisPfad));
        return {false, meldung, Dateien::Tastenzeiten};
    }
    QString meldung = QStringLiteral("Die Ergebnisdatei „%1“ wurde nicht gespeichert.\n\n%2")
                          .arg(anzeige(ergebnisPfad), e.meldung);
    if (welche == Dateien::Beide)
        meldung += QStringLiteral("\n\nDie Tastenzeiten „%1“ wurden gespeichert.")
                       .arg(anzeige(tastenPfad));
    return {false, meldung, Dateien::Ergebnisdatei};
}

namespace {

// What the save-elsewhere dialog says of the files still missing.
struct Fehltexte {
    QString ordnerFrage;
    QString verwerfenFrage;
    QString gespeichert;
};

Fehltexte fehltexte(Dateien fehlt, const QString& proband)
{
    switch (fehlt) {
    case Dateien::Ergebnisdatei:
        return {QStringLiteral("Bitte einen anderen Ordner wählen, in dem die Ergebnisdatei "
                               "gespeichert wird."),
                QStringLiteral("Die Ergebnisdatei von „%1“ ist nicht gespeichert (die "
                               "Tastenzeiten wurden gespeichert). Soll sie wirklich verworfen "
                               "werden?")
                    .arg(proband),
                QStringLiteral("Die Ergebnisdatei wurde im Ordner „%1“ gespeichert.")};
    case Dateien::Tastenzeiten:
        return {QStringLiteral("Bitte einen anderen Ordner wählen, in dem die Tastenzeiten "
                               "gespeichert werden."),
                QStringLiteral("Die Tastenzeiten von „%1“ sind nicht gespeichert (die "
                               "Ergebnisdatei wurde gespeichert). Sollen sie wirklich verworfen "
                               "werden?")
                    .arg(proband),
                QStringLiteral("Die Tastenzeiten wurden im Ordner „%1“ gespeichert.")};
    case Dateien::Beide:
        break;
    }
    return {QStringLiteral("Bitte einen anderen Ordner wählen, in dem die Ergebnisse gespeichert "
                           "werden."),
            QStringLiteral("Die Ergebnisse von „%1“ sind nicht vollständig gespeichert. Sollen "
                           "sie wirklich verworfen werden?")
                .arg(proband),
            QStringLiteral("Die Ergebnisse wurden im Ordner „%1“ gespeichert.")};
}

} // namespace

void Ergebnisablage::fehlschlagBehandeln(const Laufdaten& daten, const Schreibergebnis& fehler)
{
    QString meldung = fehler.meldung;
    Dateien fehlt = fehler.fehlt;
    QString vorschlag = QDir::homePath();
    for (;;) {
        const Fehltexte texte = fehltexte(fehlt, daten.einstellungen.Proband);
        m_rueckfrage.mitteilen(meldung + QStringLiteral("\n\n") + texte.ordnerFrage);
        for (;;) {
            const std::optional<QString> ordner = m_rueckfrage.ordnerWaehlen(vorschlag);
            if (!ordner) {
                if (m_rueckfrage.verwerfenBestaetigen(texte.verwerfenFrage))
                    return;
                continue;
            }
            vorschlag = *ordner;
            Schreibergebnis r;
            if (!ordnerExistiert(*ordner))
                r = {false,
                     QStringLiteral("Der Ordner „%1“ existiert nicht.").arg(anzeige(*ordner)),
                     fehlt};
            else
                r = inOrdnerSchreiben(*ordner, daten, fehlt);
            if (r.ok) {
                m_rueckfrage.mitteilen(texte.gespeichert.arg(anzeige(*ordner)));
                return;
            }
            meldung = r.meldung;
            fehlt = r.fehlt;
            break;
        }
    }
}

} // namespace korvelin
