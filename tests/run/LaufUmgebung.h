/*
 * Builds the trial logic on fakes that share one virtual clock, so a test can play a long run
 * quickly and see what happened at which moment. The lock, the tone and the timer reach the logic
 * through wrappers that add a journal entry before passing the call on; the display and the
 * results store add theirs through observers. Keys come either from the loop at planned times or
 * directly through taste. A test first adjusts einstellungen, then calls zeigenUndStarten, then
 * runs the loop, because planning a key does not yet handle it.
 */
#pragma once

#include "run/VersuchsLogik.h"
#include "tests/support/FakeAblage.h"
#include "tests/support/FakeAnzeige.h"
#include "tests/support/FakePrioritaet.h"
#include "tests/support/FakeSperre.h"
#include "tests/support/FakeTon.h"
#include "tests/support/FakeUhr.h"
#include "tests/support/FakeZeitgeber.h"
#include "tests/support/VirtuelleSchleife.h"

#include <QString>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// GoogleTest finds PrintTo through argument-dependent lookup, so this overload has to be in the
// global namespace, where QString is, and not in korvelin::test.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace korvelin::test {

inline Zeit ms(long long millisekunden)
{
    return Millisekunden(millisekunden);
}
inline long long alsMs(Zeit zeit)
{
    // Anything finer than a millisecond is cut off, not rounded.
    return std::chrono::duration_cast<Millisekunden>(zeit).count();
}

// One journal for the whole trial window, so that tests can check the order of calls
// across the window, the timer, the tone, the lock and the results store.
using Journal = std::vector<std::string>;

class JournalSperre final : public Eingabesperre {
public:
    JournalSperre(FakeSperre& innen, Journal& journal) : m_innen(innen), m_journal(journal) {}
    void blockInput(bool sperren) override
    {
        m_journal.push_back(sperren ? "Sperre an" : "Sperre aus");
        m_innen.blockInput(sperren);
    }
    bool gesperrt() const override { return m_innen.gesperrt(); }

private:
    FakeSperre& m_innen;
    Journal& m_journal;
};

class JournalTon final : public Tongeber {
public:
    JournalTon(FakeTon& innen, Journal& journal) : m_innen(innen), m_journal(journal) {}
    void beep(int frequenzHz, int dauerMs) override
    {
        m_journal.push_back("Ton " + std::to_string(frequenzHz) + "/" + std::to_string(dauerMs));
        // Runs after the journal entry but before the fake tone. If the hook throws, the journal
        // shows the tone as requested while the fake never receives it, which is how tests play a
        // failing audio device.
        if (beimTon)
            beimTon();
        m_innen.beep(frequenzHz, dauerMs);
    }
    bool hoerbar() const override { return true; }
    QString hinweis() const override { return {}; }
    Zeit letztesTonende() const override { return m_innen.letztesTonende(); }
    std::function<void()> beimTon;

private:
    FakeTon& m_innen;
    Journal& m_journal;
};

// Forwards to the virtual-time timer and notes every change and every tick.
class JournalZeitgeber final : public Zeitgeber {
public:
    JournalZeitgeber(FakeZeitgeber& innen, Journal& journal) : m_innen(innen), m_journal(journal)
    {
        // The handler keeps this pointer, so the wrapper must stay where it was built. The time is
        // read before takt(), because a tone inside the tick moves the virtual clock on.
        m_innen.setzeTaktHandler([this] {
            const Zeit beginn = jetzt ? jetzt() : Zeit{};
            takt();
            if (nachTakt)
                nachTakt(beginn);
        });
    }
    void setzeAktiv(bool aktiv) override
    {
        m_journal.push_back(aktiv ? "Timer an" : "Timer aus");
        m_innen.setzeAktiv(aktiv);
    }
    void setzeAktivAb(Zeit ereignis) override
    {
        // Same text as for setzeAktiv(true), so the journal does not tell the two ways of starting
        // apart.
        m_journal.push_back("Timer an");
        m_innen.setzeAktivAb(ereignis);
    }
    bool aktiv() const override { return m_innen.aktiv(); }
    void setzePeriode(int millisekunden) override
    {
        m_journal.push_back("Periode " + std::to_string(millisekunden));
        m_innen.setzePeriode(millisekunden);
    }
    int periode() const override { return m_innen.periode(); }
    std::function<Zeit()> jetzt;
    std::function<void(Zeit beginn)> nachTakt;

private:
    FakeZeitgeber& m_innen;
    Journal& m_journal;
};

// What one tick left behind.
struct Taktbild {
    // When the tick began; the other fields are read after it was handled.
    long long ms;
    int restzeit;
    bool testphase;
    int periode;
    bool aktiv;
    int durchgang;
    bool operator==(const Taktbild&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Taktbild& t)
{
    return os << "{" << t.ms << " ms, Restzeit " << t.restzeit << ", Testphase " << t.testphase
              << ", Periode " << t.periode << ", aktiv " << t.aktiv << ", Durchgang " << t.durchgang
              << "}";
}

// The trial window's logic with every platform service faked, in virtual time.
struct LaufUmgebung {
    Schnittstelle einstellungen{
        QStringLiteral("Anna Müller"), QStringLiteral("41324"), 30, 20, 12, QStringLiteral(";")};
    Journal journal;
    FakeUhr uhr;
    FakeZeitgeber fakeTimer{uhr};
    FakeTon fakeTon{uhr};
    FakeSperre fakeSperre{uhr};
    JournalZeitgeber timer{fakeTimer, journal};
    JournalTon ton{fakeTon, journal};
    JournalSperre sperre{fakeSperre, journal};
    FakeAnzeige anzeige{&uhr};
    FakeAblage ablage{&fakeSperre};
    VirtuelleSchleife schleife{uhr, fakeTimer, fakeSperre};
    FakePrioritaet prioritaet{uhr};
    // Members are built in the order of declaration and destroyed in reverse. The logic therefore
    // has to follow the objects it is given, and it can still lower the priority in its
    // destructor.
    VersuchsLogik logik{einstellungen, anzeige, timer, ton, sperre, ablage, uhr, &prioritaet};
    std::vector<Taktbild> takte;

    LaufUmgebung()
    {
        anzeige.setzeBeobachter(
            [this](const QString& was) { journal.push_back(was.toStdString()); });
        ablage.setzeBeobachter(
            [this](const QString& was) { journal.push_back(was.toStdString()); });
        timer.jetzt = [this] { return uhr.jetzt(); };
        timer.nachTakt = [this](Zeit beginn) {
            // Read once the tick is done: a tick that begins at 3000 ms and sounds a 900 ms tone
            // is stored with 3000, but with the state it left at 3900.
            const Laufzustand& z = logik.zustand();
            takte.push_back({alsMs(beginn), z.Restzeit, z.Testphase, timer.periode(), timer.aktiv(),
                             z.Durchgang});
        };
        // Planned keys go to this logik. A test that builds its own logic has to set the handler
        // again.
        schleife.setzeTastenHandler([this](const Tastenereignis& t) { logik.tasteGedrueckt(t); });
        schleife.setzeLoslassenHandler(
            [this](const Tastenereignis& t) { logik.tasteLosgelassen(t); });
    }

    const Laufzustand& zustand() const { return logik.zustand(); }

    // A key handled now, as if it had reached the window whatever the lock says.
    void taste(std::int16_t code, bool wiederholung = false)
    {
        logik.tasteGedrueckt({code, wiederholung, uhr.jetzt()});
    }
    void tasten(const QString& zeichen)
    {
        // The character's UTF-16 value serves as the key code: "4" arrives as 52, but "k" would
        // arrive as 107, the code that leaves the run.
        for (const QChar c : zeichen)
            taste(static_cast<std::int16_t>(c.unicode()));
    }

    // The window is shown (again) and ENTER pressed at `bei`.
    void zeigenUndStarten(Zeit bei)
    {
        anzeige.zeigen();
        logik.aktivieren();
        schleife.tastePlanen(bei, 13);
    }
    void laufenBis(Zeit bis) { schleife.laufenBis(bis); }
    // The limit counts from the present virtual time, so it also suits a second run in the same
    // environment.
    void bisRuhe() { schleife.laufenBisRuhe(uhr.jetzt() + std::chrono::hours(24)); }
};

} // namespace korvelin::test
