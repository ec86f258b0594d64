#pragma once

#include "platform/Uhr.h"
#include "run/VersuchsAnzeige.h"

#include <functional>
#include <vector>

namespace korvelin {

// The trial window without a widget: it notes which screen the logic asks for, the sequence
// of the start screen and the dot row.
class FakeAnzeige final : public VersuchsAnzeige {
public:
    // What the window shows; as created, it shows the start message.
    enum class Bild { Start, Test, Pause, Ende };
    // One entry per call, for tests that check the order of what the logic does.
    using Beobachter = std::function<void(const QString&)>;

    // Without a history (`verlauf` false) only what is shown now is kept and no drawing is
    // noted: a window that lives through millions of keys must not keep them all.
    explicit FakeAnzeige(const Uhr* uhr = nullptr, bool verlauf = true)
        : m_uhr(uhr), m_verlauf(verlauf)
    {
    }

    void startZeigen(const QString& sequenz) override
    {
        m_sequenz = sequenz;
        m_punkte = {};
        zeigen(Bild::Start, QStringLiteral("Start '%1'").arg(sequenz));
    }
    void testZeigen() override
    {
        m_punkte = {};
        zeigen(Bild::Test, QStringLiteral("Test"));
    }
    void punkteZeigen(Punktreihe punkte) override
    {
        m_punkte = punkte;
        if (m_verlauf)
            m_punktreihen.push_back(punkte.text());
        if (m_beobachter)
            melden(QStringLiteral("Punkte '%1'").arg(punkte.text()));
    }
    void pauseZeigen() override { zeigen(Bild::Pause, QStringLiteral("Pause")); }
    void endeZeigen() override { zeigen(Bild::Ende, QStringLiteral("Ende")); }
    void verbergen() override
    {
        m_fensterSichtbar = false;
        ++m_verborgen;
        melden(QStringLiteral("Fenster verbergen"));
    }
    void zeichnen() override
    {
        if (m_verlauf)
            m_zeichnenZeiten.push_back(m_uhr ? m_uhr->jetzt() : Zeit{});
        melden(QStringLiteral("Zeichnen"));
    }

    Bild bild() const { return m_bild; }
    // Every screen asked for, in order.
    const std::vector<Bild>& bilder() const { return m_bilder; }
    // The sequence of the last start screen.
    const QString& sequenz() const { return m_sequenz; }
    Punktreihe punkte() const { return m_punkte; }
    // What stands under the sequence: the dot row, or "Pause" in a pause.
    QString punkteText() const
    {
        return m_bild == Bild::Pause ? QStringLiteral("Pause") : m_punkte.text();
    }
    // Every dot row shown, in order.
    const std::vector<QString>& punktreihen() const { return m_punktreihen; }
    // What the window manager does when the setup window shows the trial window again.
    void zeigen() { m_fensterSichtbar = true; }
    bool fensterSichtbar() const { return m_fensterSichtbar; }
    int verborgen() const { return m_verborgen; }
    const std::vector<Zeit>& zeichnenZeiten() const { return m_zeichnenZeiten; }
    void setzeBeobachter(Beobachter beobachter) { m_beobachter = std::move(beobachter); }

private:
    void zeigen(Bild bild, const QString& was)
    {
        m_bild = bild;
        if (m_verlauf)
            m_bilder.push_back(bild);
        melden(was);
    }
    void melden(const QString& was)
    {
        if (m_beobachter)
            m_beobachter(was);
    }

    const Uhr* m_uhr;
    bool m_verlauf;
    Bild m_bild = Bild::Start;
    std::vector<Bild> m_bilder;
    QString m_sequenz;
    Punktreihe m_punkte;
    std::vector<QString> m_punktreihen;
    bool m_fensterSichtbar = true;
    int m_verborgen = 0;
    std::vector<Zeit> m_zeichnenZeiten;
    Beobachter m_beobachter;
};

} // namespace korvelin
