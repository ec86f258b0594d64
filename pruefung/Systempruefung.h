#pragma once

#include "platform/Eingabesperre.h"
#include "platform/Laufprioritaet.h"
#include "platform/Systemauskunft.h"
#include "platform/Tongeber.h"
#include "platform/Uhr.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvelin {

// The system check a laboratory runs on the PC where participants will be tested: it measures
// what the run's timing rests on and marks each line as met or not met against the goals.
class Systempruefung {
public:
    struct Dienste {
        const Uhr& uhr;
        // Runs a repeating timer of the given period, enabled at once, and calls `takt` at each
        // tick until `takt` returns false.
        std::function<void(int periodeMs, const std::function<bool()>& takt)> taktMessen;
        Tongeber& ton;
        Eingabesperre& sperre;
        // Whether the lock holds for the whole system right now (not only in our windows).
        std::function<bool()> systemweitGesperrt;
        Laufprioritaet& prioritaet;
        Systemauskunft& auskunft;
    };
    struct Zeile {
        QString pruefung;
        QString ergebnis;
        QString ziel;
        std::optional<bool> erfuellt; // nothing: for information, or not measurable
        // What could not be measured here, said in the verdict column ("nicht prüfbar").
        bool nichtPruefbar = false;
        // What the laboratory can do where the row falls short, listed below the table.
        QString abhilfe = {};
    };
    struct Optionen {
        // Per timer period.
        Millisekunden dauer{60000};
        int toene = 10;
        QString ablageOrdner;
        // Why there is no display to check the screen and the lock on (empty: there is one).
        QString ohneAnzeige;
    };
    // What is being done and how far the whole check is, 0 to 100.
    using Fortschritt = std::function<void(const QString& schritt, int prozent)>;

    Systempruefung(Dienste dienste, Optionen optionen);
    std::vector<Zeile> ausfuehren(const Fortschritt& fortschritt = {});

    // The table as text, with a title line naming when and where it was made.
    static QString alsText(const std::vector<Zeile>& zeilen, const QString& titel);

    // "1 Takt", "2 Takte": the count with its noun in singular or plural.
    static QString anzahl(long long n, const QString& einzahl, const QString& mehrzahl);

    // Goals, as the run's timing needs them.
    static constexpr double zielTaktMaxMs = 2.0;
    static constexpr double zielTaktMittelMs = 0.5;
    static constexpr double zielTonHalteMs = 1.0;
    // A planned tone's first sample at the converter against its due time.
    static constexpr double zielEinsatzMaxMs = 0.5;
    static constexpr double zielEinsatzSdMs = 0.2;
    static constexpr double zielBildrateHz = 60.0;
    static constexpr std::int64_t zielFreiBytes = 500LL * 1024 * 1024;
    static constexpr std::int64_t probeBytes = 16LL * 1024 * 1024;
    static constexpr double zielSichernMs = 1000.0;

private:
    Zeile taktZeile(int periodeMs, int schritt, int schritte, const Fortschritt& fortschritt);
    Zeile tonZeile();
    std::vector<Zeile> audioZeilen();
    Zeile sperrZeile();
    Zeile prioritaetZeile();
    std::optional<Zeile> kernelZeile();
    std::optional<Zeile> anzeigeserverZeile();
    Zeile bildschirmZeile();
    std::vector<Zeile> ablageZeilen();

    Dienste m_d;
    Optionen m_optionen;
};

} // namespace korvelin
