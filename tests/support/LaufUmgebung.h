#pragma once

#include "run/VersuchsLogik.h"
#include "tests/support/FakeAblage.h"
#include "tests/support/FakeAnzeige.h"
#include "tests/support/FakePrioritaet.h"
#include "tests/support/FakeSperre.h"
#include "tests/support/FakeTon.h"
#include "tests/support/FakeUhr.h"
#include "tests/support/FakeZeitgeber.h"
#include "tests/support/QtAusgabe.h"
#include "tests/support/VirtuelleSchleife.h"

#include <QString>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace korvelin::test {

inline Zeit ms(long long millisekunden)
{
    return Millisekunden(millisekunden);
}
inline long long alsMs(Zeit zeit)
{
    return std::chrono::duration_cast<Millisekunden>(zeit).count();
}

// One journal for the whole trial window, so that tests can check the order of calls
// across the window, the timer, the tone, the lock and the results store.
using Journal = std::vector<std::string>;

// What one tick left behind.
struct Taktbild {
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
    FakeZeitgeber timer{uhr};
    FakeTon ton{uhr};
    FakeSperre sperre{uhr};
    FakeAnzeige anzeige{&uhr};
    FakeAblage ablage{&sperre};
    VirtuelleSchleife schleife{uhr, timer, sperre};
    FakePrioritaet prioritaet{uhr};
    // The run's crash journal; none unless a test hands one in.
    Laufjournal* laufjournal;
    VersuchsLogik logik{einstellungen, anzeige, timer,       ton,        sperre,
                        ablage,        uhr,     &prioritaet, laufjournal};
    std::vector<Taktbild> takte;

    explicit LaufUmgebung(Laufjournal* j = nullptr) : laufjournal(j)
    {
        const auto notieren = [this](const QString& was) { journal.push_back(was.toStdString()); };
        timer.setzeBeobachter(notieren);
        ton.setzeBeobachter(notieren);
        sperre.setzeBeobachter(notieren);
        anzeige.setzeBeobachter(notieren);
        ablage.setzeBeobachter(notieren);
        timer.tonende = [this] { return ton.letztesTonende(); };
        timer.nachTakt = [this](Zeit beginn) {
            const Laufzustand& z = logik.zustand();
            takte.push_back({alsMs(beginn), z.Restzeit, z.Testphase, timer.periode(), timer.aktiv(),
                             z.Durchgang});
        };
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
    void bisRuhe() { schleife.laufenBisRuhe(uhr.jetzt() + std::chrono::hours(24)); }
};

} // namespace korvelin::test
