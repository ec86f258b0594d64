#pragma once

#include "platform/Dateidienste.h"
#include "results/Laufjournal.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace korvelin {

// The crash journal as a file in a hidden working folder inside Auswertungen. A thread of its
// own creates, appends to, syncs and removes the file; the GUI thread only hands it whole
// records. Each trial's record is on disk early in the pause after its test interval.
class Dateijournal final : public Laufjournal {
public:
    // `auswertungsordner` need not exist yet: the working folder is made at the first ENTER.
    explicit Dateijournal(QString auswertungsordner);
    // Finishes what was handed over (an open journal stays on disk for the next start).
    ~Dateijournal() override;
    Dateijournal(const Dateijournal&) = delete;
    Dateijournal& operator=(const Dateijournal&) = delete;

    void beginnen(const Schnittstelle& einstellungen, const QDateTime& beginn,
                  Zeit beginnMonoton) override;
    void durchgangBeendet(const Journaldurchgang& durchgang) override;
    void schliessen() override;

    // Waits until everything handed over so far is on disk (or has failed), for tests.
    void abwarten();
    // The open journal's path, once the thread has created it; empty otherwise.
    QString pfad() const override;
    // Asked of the thread, so a stalled disk holds it, not the caller.
    QString bereitschaft(std::chrono::milliseconds frist) override;
    QString stoerung() const override;

    // The hidden working folder inside `auswertungsordner`.
    static QString Arbeitsordner(const QString& auswertungsordner);

private:
    enum class Art { Beginnen, Anhaengen, Schliessen, Pruefen };
    struct Auftrag {
        Art art;
        QByteArray daten;
    };
    void arbeiten();
    void ausfuehren(const Auftrag& auftrag);
    void einstellen(Art art, QByteArray daten);
    void stoeren(const QString& grund);
    QString pruefen() const;

    const QString m_ordner;
    mutable std::mutex m_mutex;
    std::condition_variable m_neu;
    std::condition_variable m_erledigt;
    std::deque<Auftrag> m_auftraege;
    bool m_beschaeftigt = false;
    bool m_ende = false;
    QString m_pfad;     // guarded by m_mutex; written by the thread
    QString m_stoerung; // guarded by m_mutex
    // The answers to Pruefen, by their number; guarded by m_mutex.
    std::uint64_t m_pruefungen = 0;
    std::uint64_t m_beantwortet = 0;
    QString m_pruefergebnis;
    // Only the thread touches the open file, its folder and its name there.
    std::unique_ptr<QFile> m_datei;
    Ordnerzugang m_arbeit;
    QString m_name;
    bool m_auswertungenAngelegt = false;
    std::thread m_faden;
};

struct Wiederherstellung {
    // German, for the experimenter: what was saved and where, or why not; empty when no
    // journal was left behind.
    QString meldung;
    // Runs whose files are now in Unterbrochen.
    int gesichert = 0;
    // Journals left in place because their files could not be written.
    int verblieben = 0;
    // Journals left alone because another program holds their lock: a run that is going.
    int belegt = 0;
};

// At program start, before any run: turns every journal left behind in the working folder of
// `auswertungsordner` into the files of its completed trials in Auswertungen/Unterbrochen, and
// removes it once they are in place. Only journals whose lock it takes: one that another
// program holds belongs to a run that is going, and the message says so. A journal it cannot
// read, whose settings the setup would refuse, or that holds more than the files do moves as it
// is into Unterbrochen/Unlesbar; a run whose files are in place already is not written again.
Wiederherstellung JournaleWiederherstellen(const QString& auswertungsordner);

} // namespace korvelin
