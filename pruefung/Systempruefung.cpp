/*
 * Measures how well the machine suits a run and turns each finding into a table row. ausfuehren()
 * fixes the order: the priority and kernel rows come first, then timers, tone and audio under
 * raised priority, then the input lock, screen, display server and result folder. A row's verdict
 * is met, missed or absent, and a separate mark says that it could not be checked. alsText() works
 * from the finished rows alone, so it measures nothing and can be called at any time after them.
 */
#include "pruefung/Systempruefung.h"

#include "platform/Tonprotokoll.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace korvelin {

namespace {

// Converts to floating point so that fractions of a millisecond survive; a cast to whole
// milliseconds would hide small delays.
double alsMs(Zeit z)
{
    return std::chrono::duration<double, std::milli>(z).count();
}

// Formats with a decimal comma whatever the system's locale. With two places the limit for zero is
// 0.005, so -0.004 is shown as "0,00" and -0.006 as "-0,01".
QString zahl(double wert, int stellen = 2)
{
    // No "-0,00" for a value that rounds to zero.
    if (std::abs(wert) < 0.5 * std::pow(10.0, -stellen))
        wert = 0.0;
    return QLocale(QLocale::German).toString(wert, 'f', stellen);
}

QString ms(double wert, int stellen = 2)
{
    return zahl(wert, stellen) + QStringLiteral(" ms");
}

struct Kennzahlen {
    double mittel = 0, p95 = 0, max = 0;
};

// Takes a copy because it sorts. The p95 is the value at rank ceil(0.95 n), without interpolation:
// of 10 values rank 10, the largest; of 30 rank 29, the second largest. Empty input returns zeros,
// which look like a perfect result, so callers must test for emptiness themselves.
Kennzahlen kennzahlen(std::vector<double> werte)
{
    Kennzahlen k;
    if (werte.empty())
        return k;
    std::sort(werte.begin(), werte.end());
    for (double w : werte)
        k.mittel += w;
    k.mittel /= static_cast<double>(werte.size());
    const auto i = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(werte.size())));
    k.p95 = werte[std::min(werte.size(), std::max<std::size_t>(i, 1)) - 1];
    k.max = werte.back();
    return k;
}

// Leaves the verdict empty and sets the mark, so that alsText() counts the row as not checkable
// instead of as missed.
Systempruefung::Zeile nichtPruefbar(const QString& pruefung, const QString& grund,
                                    const QString& ziel)
{
    return {pruefung, QStringLiteral("nicht prüfbar: %1").arg(grund), ziel, std::nullopt, true};
}

} // namespace

// Only exactly 1 takes the singular; 0 takes the plural, as German does.
QString Systempruefung::anzahl(long long n, const QString& einzahl, const QString& mehrzahl)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? einzahl : mehrzahl);
}

Systempruefung::Systempruefung(Dienste dienste, Optionen optionen)
    : m_d(std::move(dienste)), m_optionen(std::move(optionen))
{
}

// Rows appear in the order they are measured. The kernel and display server rows are left out when
// the machine gives no answer for them, so callers must not rely on fixed positions.
std::vector<Systempruefung::Zeile> Systempruefung::ausfuehren(const Fortschritt& fortschritt)
{
    // Progress is optional: an empty function is skipped here, so the steps below can report
    // without testing it.
    const auto melden = [&](const QString& schritt, int prozent) {
        if (fortschritt)
            fortschritt(schritt, prozent);
    };
    std::vector<Zeile> zeilen;
    // The timers are measured at the priority a run gets, as a run would see them.
    melden(QStringLiteral("Priorität anheben"), 0);
    zeilen.push_back(prioritaetZeile());
    if (std::optional<Zeile> kernel = kernelZeile())
        zeilen.push_back(std::move(*kernel));
    {
        // prioritaetZeile() raised the priority under a guard of its own that is already gone, so
        // it is raised again here. This guard lives to the end of the block and therefore covers
        // the timer, tone and audio rows; a measurement that depends on the priority belongs
        // inside.
        Prioritaetswaechter waechter(&m_d.prioritaet);
        m_d.prioritaet.anheben();
        int schritt = 0;
        namespace tp = tonprotokoll;
        // The three timers share the first 90 percent, 30 each, which is why the next report
        // starts at 90. Adding a period means changing the 3 as well, or the progress would run
        // past that.
        for (int periode : {tp::WechseltaktMs, tp::WarntaktMs, tp::TaktMs})
            zeilen.push_back(taktZeile(periode, schritt++, 3, melden));
        melden(QStringLiteral("Tondauer von beep()"), 90);
        zeilen.push_back(tonZeile());
        melden(QStringLiteral("Audiogerät"), 93);
        for (Zeile& z : audioZeilen())
            zeilen.push_back(std::move(z));
    }
    melden(QStringLiteral("Eingabesperre"), 95);
    zeilen.push_back(sperrZeile());
    melden(QStringLiteral("Bildschirm"), 96);
    zeilen.push_back(bildschirmZeile());
    if (std::optional<Zeile> server = anzeigeserverZeile())
        zeilen.push_back(std::move(*server));
    melden(QStringLiteral("Ergebnisordner"), 97);
    for (Zeile& z : ablageZeilen())
        zeilen.push_back(std::move(z));
    melden(QStringLiteral("fertig"), 100);
    return zeilen;
}

// Runs one timer for the configured time and records how late each tick comes against a grid fixed
// at the start. Measuring against the grid, not against the previous tick, keeps small delays from
// adding up unseen.
Systempruefung::Zeile Systempruefung::taktZeile(int periodeMs, int schritt, int schritte,
                                                const Fortschritt& melden)
{
    const Zeit periode = Millisekunden(periodeMs);
    // The division drops an incomplete last period: 1020 ms at 50 ms gives 20 ticks. A duration
    // shorter than one period still gives one tick.
    const auto anzahl = std::max<long long>(1, m_optionen.dauer / periode);
    std::vector<double> spaet;
    spaet.reserve(static_cast<std::size_t>(anzahl));
    const QString name = QStringLiteral("Zeitgeber %1 ms").arg(periodeMs);
    const Zeit start = m_d.uhr.jetzt();
    // Due one period after the start; after each tick, at the first whole period after it
    // (the periods it missed are not made up).
    Zeit faellig = start + periode;
    // No percentage equals -1, so the first tick reports even when it stands at 0.
    int letzteMeldung = -1;
    m_d.taktMessen(periodeMs, [&] {
        // The clock is read before anything else in the tick, so that the bookkeeping and the
        // progress report do not count as lateness of this tick.
        const Zeit jetzt = m_d.uhr.jetzt();
        spaet.push_back(alsMs(jetzt - faellig));
        // Counts the whole periods since the start and adds one. With a period of 50 ms, a tick at
        // 130 ms gives 130 / 50 = 2, so the next is due at 150 ms; the one missed at 100 ms is not
        // recorded separately.
        faellig = start + ((jetzt - start) / periode + 1) * periode;
        // Finished timers plus the share of this one, scaled to 90: halfway through the second of
        // three gives 90 * 1.5 / 3 = 45.
        const int prozent = static_cast<int>(
            90 * (schritt + static_cast<double>(spaet.size()) / static_cast<double>(anzahl)) /
            schritte);
        // Reports only when the whole percentage changes. The report runs inside the tick, and one
        // for each tick would load the very timer being measured.
        if (prozent != letzteMeldung) {
            letzteMeldung = prozent;
            melden(QStringLiteral("%1, Takt %2 von %3").arg(name).arg(spaet.size()).arg(anzahl),
                   prozent);
        }
        // Tells the timer whether another tick is wanted; it is tested after recording, so a tick
        // that comes is always counted.
        return static_cast<long long>(spaet.size()) < anzahl;
    });
    const Kennzahlen k = kennzahlen(spaet);
    // Without a tick the figures are all zero and would meet both limits; the test for emptiness
    // makes that a miss. The p95 is shown but not rated. The class name before anzahl() is needed
    // because the local count hides the method.
    return {
        QStringLiteral("%1: Verspätung über %2")
            .arg(name, Systempruefung::anzahl(static_cast<long long>(spaet.size()),
                                              QStringLiteral("Takt"), QStringLiteral("Takte"))),
        QStringLiteral("mittel %1, p95 %2, max %3").arg(ms(k.mittel), ms(k.p95), ms(k.max)),
        QStringLiteral("max ≤ %1, mittel ≤ %2").arg(ms(zielTaktMaxMs, 1), ms(zielTaktMittelMs, 1)),
        !spaet.empty() && k.max <= zielTaktMaxMs && k.mittel <= zielTaktMittelMs};
}

Systempruefung::Zeile Systempruefung::tonZeile()
{
    // Warning tones as a pause plays them, one per tick of the warning grid, so that none
    // follows another directly (that one would count from the previous tone's end).
    namespace tp = tonprotokoll;
    // Worked out before the first return because the row names its target even when nothing can be
    // measured.
    const QString ziel = QStringLiteral("0 bis %1").arg(ms(zielTonHalteMs, 1));
    // A tone that cannot be heard returns at once: its hold says nothing of the device's.
    if (!m_d.ton.hoerbar())
        return nichtPruefbar(QStringLiteral("beep(): Haltedauer − Tondauer"),
                             QStringLiteral("kein Audiogerät, es erklingt kein Ton"), ziel);
    std::vector<double> abweichung;
    m_d.taktMessen(tp::WarntaktMs, [&] {
        const Zeit vorher = m_d.uhr.jetzt();
        m_d.ton.beep(tp::WarntonHz, tp::WarntonMs);
        // How much longer the call held than the tone lasts: a 100 ms tone that returns after 103
        // ms gives 3. A negative value means that beep() came back before the tone's length was
        // over.
        abweichung.push_back(alsMs(m_d.uhr.jetzt() - vorher) - tp::WarntonMs);
        return static_cast<int>(abweichung.size()) < m_optionen.toene;
    });
    // For an empty list both iterators point to the end and must not be read; the verdict and the
    // result text each test for emptiness first.
    const auto [lo, hi] = std::minmax_element(abweichung.begin(), abweichung.end());
    // Both ends are limited: one tone that returns too early fails the row just as one that holds
    // too long.
    const bool ok = !abweichung.empty() && *lo >= 0.0 && *hi <= zielTonHalteMs;
    return {QStringLiteral("beep(): Haltedauer − Tondauer, %1 zu %2 ms")
                .arg(Systempruefung::anzahl(static_cast<long long>(abweichung.size()),
                                            QStringLiteral("Ton"), QStringLiteral("Töne")))
                .arg(tp::WarntonMs),
            abweichung.empty() ? QStringLiteral("keine Messung")
                               : QStringLiteral("%1 bis %2").arg(ms(*lo), ms(*hi)),
            ziel, ok};
}

// Returns a varying number of rows: one when there is no device, otherwise the device, the start
// tone's delay and one row each for the onset at the converter and over the loopback.
std::vector<Systempruefung::Zeile> Systempruefung::audioZeilen()
{
    const Systemauskunft::Audio a = m_d.auskunft.audio();
    std::vector<Zeile> zeilen;
    // The device name decides whether there is a device; without one the remaining figures mean
    // nothing, so the list ends here.
    if (a.geraet.isEmpty()) {
        zeilen.push_back({QStringLiteral("Audiogerät"),
                          a.hinweis.isEmpty() ? QStringLiteral("keines gefunden") : a.hinweis,
                          QStringLiteral("ein Ausgabegerät"), false});
        return zeilen;
    }
    // The empty verdict makes this row information: it gets no rating and enters none of the
    // totals.
    zeilen.push_back({QStringLiteral("Audiogerät"), a.geraet, QString(), std::nullopt});
    // The start tone follows ENTER, which nothing foresees: it comes the stream's lead after
    // the key, and a run counts from its first sample.
    zeilen.push_back(
        {QStringLiteral("Startton (Nullpunkt des Laufs): ENTER bis Wandler"),
         QStringLiteral("%1 (Gerät meldet %2)").arg(ms(a.tonLatenzMs), ms(a.gemeldeteLatenzMs)),
         QString(), std::nullopt});
    const QString ziel =
        QStringLiteral("max ≤ %1, SD ≤ %2").arg(ms(zielEinsatzMaxMs, 1), ms(zielEinsatzSdMs, 1));
    // Rates a list of onset errors, for converter and loopback alike. The spread divides by n, and
    // the maximum is the largest distance from zero in either direction: -1 and 3 give mean 1, SD
    // 2, max 3. The mean is shown without a limit of its own, though a constant offset still
    // counts through the maximum.
    const auto einsatz = [&](const QString& wo, const std::vector<double>& werte) {
        if (werte.empty())
            return Zeile{QStringLiteral("Ton: Einsatz %1 − Fälligkeit").arg(wo),
                         QStringLiteral("keine Messung"), ziel, false};
        double mittel = 0, sd = 0, betrag = 0;
        for (double w : werte)
            mittel += w;
        mittel /= static_cast<double>(werte.size());
        for (double w : werte) {
            sd += (w - mittel) * (w - mittel);
            betrag = std::max(betrag, std::abs(w));
        }
        sd = std::sqrt(sd / static_cast<double>(werte.size()));
        return Zeile{
            QStringLiteral("Ton: Einsatz %1 − Fälligkeit, %2")
                .arg(wo, Systempruefung::anzahl(static_cast<long long>(werte.size()),
                                                QStringLiteral("Ton"), QStringLiteral("Töne"))),
            QStringLiteral("mittel %1, SD %2, max %3").arg(ms(mittel), ms(sd), ms(betrag)), ziel,
            betrag <= zielEinsatzMaxMs && sd <= zielEinsatzSdMs};
    };
    // A device without converter times misses the target, since the onset cannot be shown to be on
    // time; it is not treated as merely not checkable.
    if (a.wandlerzeitGemeldet)
        zeilen.push_back(einsatz(QStringLiteral("am Wandler (Strom)"), a.einsatzWandlerMs));
    else
        zeilen.push_back({QStringLiteral("Ton: Einsatz am Wandler − Fälligkeit"),
                          QStringLiteral("das Gerät meldet keine Wandlerzeit: die Töne beginnen, "
                                         "so früh der Strom es erlaubt; der Nullpunkt eines "
                                         "Laufs (der Startton) ebenso"),
                          ziel, false});
    // Absent and empty differ here: no loopback measurement gives an unrated row, while one that
    // was made but holds no values is a miss.
    if (a.einsatzEingangMs)
        zeilen.push_back(einsatz(QStringLiteral("am Eingang (Rückführung)"), *a.einsatzEingangMs));
    else
        zeilen.push_back({QStringLiteral("Ton: Einsatz über die Rückführung"),
                          a.hinweis.isEmpty() ? QStringLiteral("nicht gemessen") : a.hinweis,
                          QString(), std::nullopt});
    return zeilen;
}

// Really locks the input of the whole system for a moment, so it must not run where nobody expects
// that. It has three ways out before the lock: no display, no possibility, or the trial itself.
Systempruefung::Zeile Systempruefung::sperrZeile()
{
    const QString name = QStringLiteral("Systemweite Eingabesperre");
    const QString ziel = QStringLiteral("setzen und lösen");
    // The text is switch and reason in one: when it is not empty, the check is skipped and the
    // text is shown as the reason.
    if (!m_optionen.ohneAnzeige.isEmpty())
        return nichtPruefbar(name, m_optionen.ohneAnzeige, ziel);
    const Systemauskunft::Sperrmoeglichkeit m = m_d.auskunft.sperrmoeglichkeit();
    if (!m.moeglich)
        return {name, QStringLiteral("nicht möglich: %1").arg(m.grund), ziel, false};
    Sperrwaechter waechter(m_d.sperre);
    m_d.sperre.blockInput(true);
    // The lock object's own state and the separate question to the system must agree; the object
    // alone could believe in a lock that is not in force.
    const bool gesetzt = m_d.sperre.gesperrt() && m_d.systemweitGesperrt();
    m_d.sperre.blockInput(false);
    const bool geloest = !m_d.sperre.gesperrt() && !m_d.systemweitGesperrt();
    // A lock that was not set is reported first, whatever the release then showed, because the
    // release says little without it.
    QString ergebnis = gesetzt && geloest ? QStringLiteral("gesetzt und gelöst")
                       : !gesetzt         ? QStringLiteral("ließ sich nicht setzen")
                                          : QStringLiteral("ließ sich nicht lösen");
    // Set and released on a Wayland desktop, it still keeps nothing from the desktop itself.
    if (!m.umfang.isEmpty())
        ergebnis += QStringLiteral(", ") + m.umfang;
    // Stricter than the result text: a lock that was set and released but does not cover the whole
    // input still misses the target, and the scope added above tells why.
    return {name, ergebnis, ziel, gesetzt && geloest && m.ganzeEingabe};
}

Systempruefung::Zeile Systempruefung::prioritaetZeile()
{
    // The level and its description are read while the priority is raised, since the row speaks of
    // the state during a run, not of the one at rest.
    Prioritaetswaechter waechter(&m_d.prioritaet);
    m_d.prioritaet.anheben();
    const bool echtzeit = m_d.prioritaet.stufe() == Laufprioritaet::Stufe::Echtzeit;
    Zeile z{QStringLiteral("Priorität während eines Laufs"), m_d.prioritaet.beschreibung(),
            QStringLiteral("Echtzeit"), echtzeit};
    // The remedy goes only with a miss; alsText() lists every remedy it finds, whatever the
    // verdict.
    if (!echtzeit)
        z.abhilfe = m_d.prioritaet.abhilfe();
    return z;
}

// Three cases: no answer gives no row, an answer without a model gives a row that cannot be
// checked, with the source as its reason, and a named model is rated.
std::optional<Systempruefung::Zeile> Systempruefung::kernelZeile()
{
    const std::optional<Systemauskunft::Vorrang> v = m_d.auskunft.kernelvorrang();
    if (!v)
        return std::nullopt;
    const QString name = QStringLiteral("Kernel: Vorrang (preemption)");
    const QString ziel = QStringLiteral("full oder Echtzeitkernel");
    if (v->modell.isEmpty())
        return nichtPruefbar(name, v->quelle, ziel);
    // An exact comparison with the accepted names; another model, such as "voluntary" or "none",
    // misses and brings the remedy along.
    const bool ok = v->modell == QStringLiteral("full") || v->modell == QStringLiteral("rt") ||
                    v->modell == QStringLiteral("lazy");
    Zeile z{name, QStringLiteral("%1 (%2)").arg(v->modell, v->quelle), ziel, ok};
    if (!ok)
        z.abhilfe = QStringLiteral(
            "Ohne Vorrang wartet ein geweckter Faden, bis der Kernel einen anderen loslässt "
            "(hier bis 6,5 ms), und PipeWire verliert bei Quantum 64 und 256 Zyklen. Den "
            "Debian-Kernel mit „preempt=full“ starten (in /etc/default/grub an "
            "GRUB_CMDLINE_LINUX_DEFAULT anfügen, „update-grub“ ausführen, neu starten) oder "
            "den Echtzeitkernel linux-image-rt-amd64 installieren; bis dahin PipeWire mit "
            "Quantum 1024 betreiben.");
    return z;
}

// Tells no answer, which gives no row, from an empty list, which means that a search found no
// server and gives a row that cannot be checked.
std::optional<Systempruefung::Zeile> Systempruefung::anzeigeserverZeile()
{
    const std::optional<std::vector<Systemauskunft::Planung>> server = m_d.auskunft.anzeigeserver();
    if (!server)
        return std::nullopt;
    const QString name = QStringLiteral("Anzeigeserver: Planung");
    const QString ziel = QStringLiteral("wahlweise Echtzeit");
    if (server->empty())
        return nichtPruefbar(name, QStringLiteral("kein X-Server und kein Compositor gefunden"),
                             ziel);
    QStringList teile;
    // One server without real-time scheduling is enough to add the advice below.
    bool alleEchtzeit = true;
    for (const Systemauskunft::Planung& p : *server) {
        alleEchtzeit = alleEchtzeit && p.echtzeit;
        // The last figure depends on the scheduling: a real-time process is ordered by its
        // priority, the others by their nice value, which has no effect on a real-time one.
        teile << (p.echtzeit ? QStringLiteral("%1 (PID %2): %3 %4")
                                   .arg(p.name)
                                   .arg(p.pid)
                                   .arg(p.politik)
                                   .arg(p.prioritaet)
                             : QStringLiteral("%1 (PID %2): %3, nice %4")
                                   .arg(p.name)
                                   .arg(p.pid)
                                   .arg(p.politik)
                                   .arg(p.nice));
    }
    // For information: the laboratory decides; the program never raises another process.
    Zeile z{name, teile.join(QStringLiteral("; ")), ziel, std::nullopt};
    // Advice without a verdict: the row stays unrated, yet its remedy still appears in the list
    // under the table.
    if (!alleEchtzeit)
        z.abhilfe = QStringLiteral(
            "Unter Last wartet das Zeichnen der Punkte auf den Anzeigeserver. Wer das "
            "ausdrücklich will, gibt ihm Echtzeit, für die laufende Sitzung als root: „chrt -f "
            "-p 5 PID“ (PID aus dieser Zeile), oder einen Vorrang: „renice -n -10 -p PID“. "
            "Ein Anzeigeserver in Echtzeit, der hängt, kann den Rechner blockieren; Korvelin "
            "ändert ihn nie selbst.");
    return z;
}

Systempruefung::Zeile Systempruefung::bildschirmZeile()
{
    const QString ziel = QStringLiteral("≥ %1 Hz").arg(zahl(zielBildrateHz, 0));
    if (!m_optionen.ohneAnzeige.isEmpty())
        return nichtPruefbar(QStringLiteral("Bildschirm"), m_optionen.ohneAnzeige, ziel);
    const Systemauskunft::Bildschirm b = m_d.auskunft.bildschirm();
    const QString ergebnis =
        QStringLiteral("%1 × %2 Pixel, %3%4")
            .arg(b.breite)
            .arg(b.hoehe)
            .arg(b.bildrate > 0 ? zahl(b.bildrate, 1) + QStringLiteral(" Hz")
                                : QStringLiteral("Bildrate unbekannt"))
            .arg(b.name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(b.name));
    // Half a hertz of tolerance lets rates just under a round number pass: against a target of 60,
    // 59.94 is met and 59.4 is not.
    return {QStringLiteral("Bildschirm"), ergebnis, ziel, b.bildrate >= zielBildrateHz - 0.5};
}

// Asking for the storage figures writes a probe into the result folder. If that fails there is one
// row with the error; otherwise one for the free space and one for the times.
std::vector<Systempruefung::Zeile> Systempruefung::ablageZeilen()
{
    const Systemauskunft::Ablage a = m_d.auskunft.ablage(m_optionen.ablageOrdner, probeBytes);
    const QString ort = QStringLiteral("Ergebnisordner %1").arg(m_optionen.ablageOrdner);
    if (!a.ok)
        return {{ort, QStringLiteral("nicht beschreibbar: %1").arg(a.fehler),
                 QStringLiteral("beschreibbar"), false}};
    // Megabytes of 1024 * 1024 bytes, as in the target. An unknown size arrives as -1: it is shown
    // as "unbekannt" and, being below the target, counts as a miss.
    const double mb = static_cast<double>(a.freiBytes) / (1024.0 * 1024.0);
    return {
        {QStringLiteral("%1: frei").arg(ort),
         a.freiBytes < 0 ? QStringLiteral("unbekannt") : QStringLiteral("%1 MB").arg(zahl(mb, 0)),
         QStringLiteral("≥ %1 MB").arg(zielFreiBytes / (1024 * 1024)),
         a.freiBytes >= zielFreiBytes},
        {QStringLiteral("Ergebnisordner: %1 MB schreiben / auf die Platte sichern")
             .arg(probeBytes / (1024 * 1024)),
         QStringLiteral("%1 / %2").arg(ms(a.schreibenMs, 1), ms(a.sichernMs, 1)),
         QStringLiteral("sichern ≤ %1").arg(ms(zielSichernMs, 0)), a.sichernMs <= zielSichernMs}};
}

// Builds the whole report: title, table, totals and, if there are any, the remedies. It goes
// through the rows once for the column widths before it writes the first line, because the header
// needs them too.
QString Systempruefung::alsText(const std::vector<Zeile>& zeilen, const QString& titel)
{
    // Columns as wide as their texts, up to widths that keep each line within 80 characters
    // ("NICHT erfüllt" and three separators take the rest); longer texts wrap.
    constexpr qsizetype grenzeP = 24, grenzeE = 20, grenzeZ = 14;
    // The starting widths are the lengths of the headings "Prüfung", "Ergebnis" and "Ziel", so
    // that a heading never wraps, even without rows.
    qsizetype breiteP = 7, breiteE = 8, breiteZ = 4;
    for (const Zeile& z : zeilen) {
        breiteP = std::max(breiteP, std::min(grenzeP, z.pruefung.size()));
        breiteE = std::max(breiteE, std::min(grenzeE, z.ergebnis.size()));
        breiteZ = std::max(breiteZ, std::min(grenzeZ, z.ziel.size()));
    }
    // Fills lines word by word up to the width; runs of spaces shrink to one. Empty text gives one
    // empty line, not none.
    const auto umbrechen = [](const QString& text, qsizetype breite) {
        QStringList zeilen;
        QString zeile;
        for (QString wort : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // A word longer than the column, such as a path, is cut hard after the line begun so
            // far is closed. In a column of 4, ten characters become 4, 4 and 2, and the next word
            // may still join the last piece.
            while (wort.size() > breite) {
                if (!zeile.isEmpty()) {
                    zeilen << zeile;
                    zeile.clear();
                }
                zeilen << wort.left(breite);
                wort = wort.mid(breite);
            }
            if (zeile.isEmpty())
                zeile = wort;
            else if (zeile.size() + 1 + wort.size() <= breite)
                zeile += QLatin1Char(' ') + wort;
            else {
                zeilen << zeile;
                zeile = wort;
            }
        }
        if (!zeile.isEmpty() || zeilen.isEmpty())
            zeilen << zeile;
        return zeilen;
    };
    // Sets one row of the table, as many lines high as its tallest cell. A negative field width
    // pads on the right, which keeps the separators aligned.
    const auto zeile = [&](const QString& p, const QString& e, const QString& z, const QString& s) {
        const QStringList sp = umbrechen(p, breiteP), se = umbrechen(e, breiteE),
                          sz = umbrechen(z, breiteZ);
        const qsizetype n = std::max({sp.size(), se.size(), sz.size()});
        QString text;
        // value() gives an empty string past the end of a list, so shorter cells need no test. The
        // verdict stands on the first line only.
        for (qsizetype i = 0; i < n; ++i) {
            QString linie = QStringLiteral("%1 | %2 | %3 | %4")
                                .arg(sp.value(i), -static_cast<int>(breiteP))
                                .arg(se.value(i), -static_cast<int>(breiteE))
                                .arg(sz.value(i), -static_cast<int>(breiteZ))
                                .arg(i == 0 ? s : QString());
            // Only the end: a continuation line begins with its empty first column.
            while (linie.endsWith(QLatin1Char(' ')))
                linie.chop(1);
            text += linie + QLatin1Char('\n');
        }
        return text;
    };
    QString text = titel + QStringLiteral("\n\n");
    text += zeile(QStringLiteral("Prüfung"), QStringLiteral("Ergebnis"), QStringLiteral("Ziel"),
                  QStringLiteral("Bewertung"));
    // The 22 are three separators of 3 characters and the 13 of "NICHT erfüllt"; at full widths 24
    // + 20 + 14 + 22 = 80. A longer verdict or another separator must change this number and the
    // limits above.
    text += QString(breiteP + breiteE + breiteZ + 22, QLatin1Char('-')) + QLatin1Char('\n');
    int erfuellt = 0, nicht = 0, offen = 0;
    for (const Zeile& z : zeilen) {
        offen += z.nichtPruefbar ? 1 : 0;
        // The mark goes before the verdict, and an absent verdict leaves the column blank. Reading
        // the value is allowed only after that test.
        const QString bewertung = z.nichtPruefbar ? QStringLiteral("nicht prüfbar")
                                  : !z.erfuellt   ? QStringLiteral("")
                                  : *z.erfuellt   ? QStringLiteral("erfüllt")
                                                  : QStringLiteral("NICHT erfüllt");
        // Rows for information raise none of the three counters, so the totals can add up to less
        // than the number of rows.
        if (z.erfuellt)
            (*z.erfuellt ? erfuellt : nicht) += 1;
        text += zeile(z.pruefung, z.ergebnis, z.ziel, bewertung);
    }
    text += QStringLiteral("\n%1 erfüllt, %2 nicht erfüllt").arg(erfuellt).arg(nicht);
    if (offen > 0)
        text += QStringLiteral(", %1 nicht prüfbar").arg(offen);
    text += QStringLiteral(".\n");
    bool ueberschrift = false;
    for (const Zeile& z : zeilen) {
        if (z.abhilfe.isEmpty())
            continue;
        // The heading waits for the first remedy, so a report without any ends after the totals.
        if (!ueberschrift) {
            text += QStringLiteral("\nWas sich verbessern lässt:\n");
            ueberschrift = true;
        }
        // Wraps at 76 because the dash or the indent adds two characters, which keeps these lines
        // at 78 at most.
        const QStringList absatz = umbrechen(z.pruefung + QStringLiteral(": ") + z.abhilfe, 76);
        for (qsizetype i = 0; i < absatz.size(); ++i)
            text += (i == 0 ? QStringLiteral("- ") : QStringLiteral("  ")) + absatz[i] +
                    QLatin1Char('\n');
    }
    return text;
}

} // namespace korvelin
