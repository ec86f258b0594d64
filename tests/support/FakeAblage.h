#pragma once

#include "platform/Eingabesperre.h"
#include "results/Laufdaten.h"

#include <functional>
#include <stdexcept>
#include <vector>

namespace korvelin {

// A results store that keeps what it was given; it can be told to fail or to throw.
class FakeAblage final : public Auswertungsablage {
public:
    enum class Verhalten { Gelingt, Scheitert, Wirft };
    using Beobachter = std::function<void(const QString&)>;

    // With a lock, each call also records whether input was blocked at that moment. Without a
    // history (`verlauf` false) nothing is kept: for sessions of many runs, which look at each
    // run's data in beimSchreiben.
    explicit FakeAblage(const Eingabesperre* sperre = nullptr, bool verlauf = true)
        : m_sperre(sperre), m_verlauf(verlauf)
    {
    }

    Schreibergebnis schreiben(const Laufdaten& daten) override
    {
        if (m_verlauf) {
            m_geschrieben.push_back(daten);
            m_gesperrtBeimSchreiben.push_back(m_sperre && m_sperre->gesperrt());
        }
        melden(QStringLiteral("Schreiben"));
        if (beimSchreiben)
            beimSchreiben(daten);
        switch (m_verhalten) {
        case Verhalten::Gelingt:
            return {};
        case Verhalten::Scheitert:
            return {false, m_meldung};
        case Verhalten::Wirft:
            throw std::runtime_error("Datenträger entfernt");
        }
        return {};
    }
    bool fehlschlagBehandeln(const Laufdaten& daten, const Schreibergebnis& fehler) override
    {
        if (m_verlauf) {
            m_behandelt.push_back(daten);
            m_fehler.push_back(fehler);
            m_gesperrtBeimBehandeln.push_back(m_sperre && m_sperre->gesperrt());
        }
        melden(QStringLiteral("Fehlschlag behandeln"));
        return gerettet;
    }
    // What the failure handling answers: false as when not even an emergency copy was saved.
    bool gerettet = true;

    void setzeVerhalten(Verhalten verhalten,
                        QString meldung = QStringLiteral("Ordner nicht beschreibbar"))
    {
        m_verhalten = verhalten;
        m_meldung = std::move(meldung);
    }
    void setzeBeobachter(Beobachter beobachter) { m_beobachter = std::move(beobachter); }
    Dateiablage dateiablage() const override { return m_dateiablage; }
    void setzeDateiablage(Dateiablage ablage) { m_dateiablage = std::move(ablage); }
    void setzeOrdner(QString ordner, QString grund = {})
    {
        m_ordner = std::move(ordner);
        m_grund = std::move(grund);
    }
    QString ablageordner() const override { return m_ordner; }
    QString ablagegrund() const override { return m_grund; }

    // Called with the data of each run as it is written, before the answer.
    std::function<void(const Laufdaten&)> beimSchreiben;

    const std::vector<Laufdaten>& geschrieben() const { return m_geschrieben; }
    const std::vector<Laufdaten>& behandelt() const { return m_behandelt; }
    const std::vector<Schreibergebnis>& fehler() const { return m_fehler; }
    const std::vector<bool>& gesperrtBeimSchreiben() const { return m_gesperrtBeimSchreiben; }
    const std::vector<bool>& gesperrtBeimBehandeln() const { return m_gesperrtBeimBehandeln; }

private:
    QString m_ordner;
    QString m_grund;
    void melden(const QString& was)
    {
        if (m_beobachter)
            m_beobachter(was);
    }

    const Eingabesperre* m_sperre;
    bool m_verlauf;
    Verhalten m_verhalten = Verhalten::Gelingt;
    QString m_meldung;
    Beobachter m_beobachter;
    Dateiablage m_dateiablage;
    std::vector<Laufdaten> m_geschrieben;
    std::vector<Laufdaten> m_behandelt;
    std::vector<Schreibergebnis> m_fehler;
    std::vector<bool> m_gesperrtBeimSchreiben;
    std::vector<bool> m_gesperrtBeimBehandeln;
};

} // namespace korvelin
