#pragma once

#include "platform/Eingabesperre.h"
#include "platform/Laufprioritaet.h"
#include "platform/Tongeber.h"
#include "platform/Uhr.h"
#include "platform/Zeitgeber.h"
#include "results/Laufdaten.h"
#include "settings/Einstellungspruefung.h"
#include "settings/Schnittstelle.h"

#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvelin {

class VersuchsForm;

// The setup window: the experimenter's five fields, the delimiter choice and the Start click.
class MainForm final : public QWidget {
    Q_OBJECT

public:
    MainForm(Schnittstelle& einstellungen, Tongeber& ton, Eingabesperre& sperre,
             Auswertungsablage& ablage, const Uhr& uhr, Laufprioritaet* prioritaet = nullptr,
             QWidget* eltern = nullptr);
    ~MainForm() override;

    // For tests: the trial window's timer comes from here instead of the precise Qt timer.
    void setzeTimerFabrik(std::function<std::unique_ptr<Zeitgeber>()> fabrik);

    // The trial window, or nothing before its first showing and after the closing.
    VersuchsForm* versuchsForm() const { return m_versuchsForm.get(); }
    QLineEdit* textfeld(Feld feld) const;

public slots:
    void StartButtonClick();

signals:
    // The trial window's native window, once it exists, and nothing before it is deleted:
    // the input lock needs it.
    void versuchsfensterGeaendert(QWindow* fenster);

protected:
    void closeEvent(QCloseEvent* ereignis) override;
    void showEvent(QShowEvent* ereignis) override;

private:
    QLabel* neuesLabel(const QString& name, const QString& text, int links, int oben);
    QLineEdit* neuesTextfeld(const QString& name, const QString& text, int oben);
    void versuchsFormLaden();
    void versuchsFormEntladen();

    Schnittstelle& m_einstellungen;
    Tongeber& m_ton;
    Eingabesperre& m_sperre;
    Auswertungsablage& m_ablage;
    const Uhr& m_uhr;
    Laufprioritaet* m_prioritaet;
    std::function<std::unique_ptr<Zeitgeber>()> m_timerFabrik;
    bool m_tonHinweisGezeigt = false;
    bool m_sperrHinweisGezeigt = false;

    QLineEdit* m_nameText = nullptr;
    QLineEdit* m_sequenzText = nullptr;
    QLineEdit* m_testIntervallText = nullptr;
    QLineEdit* m_pausenIntervallText = nullptr;
    QLineEdit* m_wiederholungenText = nullptr;
    QRadioButton* m_obSemikolon = nullptr;
    QRadioButton* m_obKomma = nullptr;
    QPushButton* m_startButton = nullptr;
    std::unique_ptr<VersuchsForm> m_versuchsForm;
};

} // namespace korvelin
