#pragma once

#include "dienste/Feinwarten.h"
#include "platform/TimerLogik.h"
#include "platform/Uhr.h"
#include "platform/Zeitgeber.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace korvelin {

// The repeating timer on the Qt event loop. The due times live in TimerLogik on the
// monotonic clock; a single-shot precise QTimer is armed for the rest of the time to the
// next due tick, so ticks neither drift nor come early, and a tick that fell due while the
// thread was busy arrives once, as soon as the event loop runs again.
class QtZeitgeber final : public QObject, public Zeitgeber {
public:
    // `tonende` tells when the last tone that held the GUI thread ended (see TimerLogik).
    explicit QtZeitgeber(int periodeMs = 1000, std::function<Zeit()> tonende = {},
                         QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(QtZeitgeber)

    void setzeAktiv(bool aktiv) override;
    void setzeAktivAb(Zeit ereignis) override;
    bool aktiv() const override { return m_logik.aktiv(); }
    void setzePeriode(int millisekunden) override;
    int periode() const override { return m_logik.periode(); }
    std::optional<Zeit> naechsterTakt() const override { return m_logik.faellig(); }

    // The due time of the tick being delivered (valid inside the tick handler), so that a
    // measurement can tell how late the tick came.
    Zeit faelligkeitDesTakts() const { return m_faelligkeitDesTakts; }

private:
    void scharfstellen();
    void ablaufen();

    // How long before a due tick the event loop is asked to wake.
    static constexpr Zeit kVorlauf = std::chrono::microseconds(1500);

    SystemUhr m_uhr;
    std::function<Zeit()> m_tonende;
    TimerLogik m_logik;
    Zeitaufloesung m_aufloesung;
    QTimer m_timer;
    Zeit m_faelligkeitDesTakts{};
};

} // namespace korvelin
