#pragma once

#include "platform/Tastatur.h"
#include "platform/Uhr.h"
#include "platform/Zeitgeber.h"
#include "results/Laufdaten.h"
#include "run/Laufdienste.h"
#include "run/VersuchsAnzeige.h"
#include "run/VersuchsLogik.h"
#include "settings/Schnittstelle.h"
#include "trial_window/BildLabel.h"
#include "trial_window/Twips.h"

#include <QRegion>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace korvelin {

enum class Beschriftung { Sequenz, Punkte, Start, Ende };

// The full-screen black trial window. It shows the run's four labels, hands every key to the
// run logic, which it makes on the run's services; the logic tells it through VersuchsAnzeige
// which screen to show, and the window lays that out in twips.
class VersuchsForm final : public QWidget, public VersuchsAnzeige {
    Q_OBJECT

public:
    // How the window system is to treat the window: as a tool window above its parent, out of
    // the task bar; or as an ordinary window, which a kiosk compositor gives the keyboard.
    enum class Fensterart { Werkzeug, Gewoehnlich };

    // The run's services come in `dienste`; the window sets their timer to 1000 ms, disabled.
    VersuchsForm(const Schnittstelle& einstellungen, Auswertungsablage& ablage,
                 const Laufdienste& dienste, QWidget* eltern = nullptr,
                 Fensterart art = Fensterart::Werkzeug);
    ~VersuchsForm() override;

    // Shows the window over the whole primary screen, modal, and returns when it hides.
    void modalZeigen();

    VersuchsLogik& logik() { return *m_logik; }
    BildLabel* label(Beschriftung b) const { return m_labels[index(b)]; }

    // VersuchsAnzeige
    void startZeigen(const QString& sequenz) override;
    void testZeigen() override;
    void punkteZeigen(Punktreihe punkte) override;
    void pauseZeigen() override;
    void endeZeigen() override;
    void verbergen() override;
    void zeichnen() override;

    // Where a label stands, in twips, as laid out (unrounded); the window's size in twips.
    float links(Beschriftung b) const { return m_links[index(b)]; }
    float oben(Beschriftung b) const { return m_oben[index(b)]; }
    float fensterBreite() const { return twips(width()); }
    float fensterHoehe() const { return twips(height()); }

    // For measurements: called after every update the window painted and flushed to the
    // display, with the keys handled since the one before (each key's X server time stamp, the
    // moment its handler began and the moment it returned), when that update began to be
    // handled and when it was done.
    struct GezeichneteTaste {
        Zeit stempel;
        Zeit behandelt;
        Zeit behandeltBis;
    };
    using Zeichenbeobachter = std::function<void(const std::vector<GezeichneteTaste>& tasten,
                                                 Zeit zeichnenBeginn, Zeit fertig)>;
    void setzeZeichenbeobachter(Zeichenbeobachter beobachter)
    {
        m_zeichenbeobachter = std::move(beobachter);
    }

signals:
    void verborgen();

protected:
    bool event(QEvent* ereignis) override;
    void showEvent(QShowEvent* ereignis) override;
    void hideEvent(QHideEvent* ereignis) override;
    void keyPressEvent(QKeyEvent* ereignis) override;
    void keyReleaseEvent(QKeyEvent* ereignis) override;
    void closeEvent(QCloseEvent* ereignis) override;
    bool focusNextPrevChild(bool weiter) override;

private:
    static std::size_t index(Beschriftung b) { return static_cast<std::size_t>(b); }
    void neuesLabel(Beschriftung b, const QString& name, const QString& text, double punkte,
                    float links, float oben, bool sichtbar);
    void setzeText(Beschriftung b, const QString& text);
    void setzeFarbe(Beschriftung b, QRgb farbe);
    void setzeSichtbar(Beschriftung b, bool sichtbar);
    // The start screen's layout for the window's present size and the labels' captions.
    void anordnen();
    void setzeOrt(Beschriftung b, float links, float oben);
    float breite(Beschriftung b) const { return twips(label(b)->width()); }
    float hoehe(Beschriftung b) const { return twips(label(b)->height()); }
    // The size a label takes for `text`: one line as wide as its characters.
    static QSize groesseFuer(const QLabel& l, const QString& text);
    // Draws every text the run will show, in its colours, while the start screen waits.
    void vorzeichnen();

    std::array<BildLabel*, 4> m_labels{};
    // Where the labels stood at the last zeichnen(): what it must paint over again.
    QRegion m_gezeichnet;
    std::array<float, 4> m_links{};
    std::array<float, 4> m_oben{};
    Zeitgeber& m_timer;
    const Tastenuebersetzung& m_tasten;
    std::unique_ptr<VersuchsLogik> m_logik;
    Tastenwiederholung m_wiederholung;
    Zeichenbeobachter m_zeichenbeobachter;
    std::vector<GezeichneteTaste> m_ungezeichnet;
    SystemUhr m_messuhr;
};

} // namespace korvelin
