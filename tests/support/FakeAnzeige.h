#pragma once

#include "platform/Uhr.h"
#include "run/VersuchsAnzeige.h"

#include <array>
#include <functional>
#include <vector>

namespace korvelin {

// The trial window's labels without a widget. Each label sizes itself to its caption in
// Courier New bold: 720 twips per character and 1350 twips high at 60 pt (sequence and
// dot row), 195 twips per character and 345 high at 15.75 pt (start and end message). An
// empty caption keeps the height of one line.
class FakeAnzeige final : public VersuchsAnzeige {
public:
    struct Label {
        QString text;
        Rgb farbe = 0xFFFFFF;
        bool sichtbar = false;
        float links = 0;
        float oben = 0;
        std::vector<QString> texte; // every caption set, in order
    };
    // One entry per call, for tests that check the order of what the logic does.
    using Beobachter = std::function<void(const QString&)>;

    // Without a history (`verlauf` false) a label keeps only what it shows now and no drawing
    // is noted: a window that lives through millions of keys must not keep them all.
    explicit FakeAnzeige(const Uhr* uhr = nullptr, bool verlauf = true)
        : m_uhr(uhr), m_verlauf(verlauf)
    {
        m_labels[index(Beschriftung::Sequenz)] = {
            QStringLiteral("ABCDEF"), 0xFFFFFF, false, 1920, 720, {}};
        m_labels[index(Beschriftung::Punkte)] = {
            QStringLiteral("......"), 0xFFFFFF, false, 2040, 1680, {}};
        m_labels[index(Beschriftung::Start)] = {
            QStringLiteral("Zum Starten ENTER drücken, Abbruch mit +"),
            0xFFFFFF,
            true,
            120,
            120,
            {}};
        m_labels[index(Beschriftung::Ende)] = {
            QStringLiteral("Versuch beendet. Zum Verlassen + drücken"),
            0xFFFFFF,
            false,
            1080,
            2880,
            {}};
    }

    void setzeText(Beschriftung b, const QString& text) override
    {
        eintrag(b).text = text;
        if (m_verlauf)
            eintrag(b).texte.push_back(text);
        if (m_beobachter)
            melden(QStringLiteral("Text %1 '%2'").arg(name(b), text));
    }
    QString text(Beschriftung b) const override { return label(b).text; }
    void setzeFarbe(Beschriftung b, Rgb farbe) override
    {
        eintrag(b).farbe = farbe;
        if (m_beobachter)
            melden(QStringLiteral("Farbe %1 %2")
                       .arg(name(b))
                       .arg(farbe & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    }
    void setzeSichtbar(Beschriftung b, bool sichtbar) override
    {
        eintrag(b).sichtbar = sichtbar;
        if (m_beobachter)
            melden(QStringLiteral("%1 %2").arg(
                sichtbar ? QStringLiteral("Zeigen") : QStringLiteral("Verbergen"), name(b)));
    }
    void setzeLinks(Beschriftung b, float twips) override { eintrag(b).links = twips; }
    float links(Beschriftung b) const override { return label(b).links; }
    void setzeOben(Beschriftung b, float twips) override { eintrag(b).oben = twips; }
    float breite(Beschriftung b) const override
    {
        return static_cast<float>(label(b).text.size()) * (gross(b) ? 720.0f : 195.0f);
    }
    float hoehe(Beschriftung b) const override { return gross(b) ? 1350.0f : 345.0f; }
    float fensterBreite() const override { return m_breite; }
    float fensterHoehe() const override { return m_hoehe; }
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

    const Label& label(Beschriftung b) const { return m_labels[index(b)]; }
    void setzeFenstergroesse(float breite, float hoehe)
    {
        m_breite = breite;
        m_hoehe = hoehe;
    }
    // What the window manager does when the setup window shows the trial window again.
    void zeigen() { m_fensterSichtbar = true; }
    bool fensterSichtbar() const { return m_fensterSichtbar; }
    int verborgen() const { return m_verborgen; }
    const std::vector<Zeit>& zeichnenZeiten() const { return m_zeichnenZeiten; }
    void setzeBeobachter(Beobachter beobachter) { m_beobachter = std::move(beobachter); }

    static QString name(Beschriftung b)
    {
        switch (b) {
        case Beschriftung::Sequenz:
            return QStringLiteral("SequenzLabel");
        case Beschriftung::Punkte:
            return QStringLiteral("PunkteLabel");
        case Beschriftung::Start:
            return QStringLiteral("StartLabel");
        case Beschriftung::Ende:
            return QStringLiteral("EndeLabel");
        }
        return {};
    }

private:
    static std::size_t index(Beschriftung b) { return static_cast<std::size_t>(b); }
    static bool gross(Beschriftung b)
    {
        return b == Beschriftung::Sequenz || b == Beschriftung::Punkte;
    }
    Label& eintrag(Beschriftung b) { return m_labels[index(b)]; }
    void melden(const QString& was)
    {
        if (m_beobachter)
            m_beobachter(was);
    }

    const Uhr* m_uhr;
    bool m_verlauf;
    std::array<Label, 4> m_labels;
    float m_breite = 15360;
    float m_hoehe = 11520;
    bool m_fensterSichtbar = true;
    int m_verborgen = 0;
    std::vector<Zeit> m_zeichnenZeiten;
    Beobachter m_beobachter;
};

} // namespace korvelin
