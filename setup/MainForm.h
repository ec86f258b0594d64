#pragma once

#include "results/Laufdaten.h"
#include "run/Laufdienste.h"
#include "settings/Einstellungspruefung.h"
#include "settings/Schnittstelle.h"

#include <QWidget>
#include <QWindow>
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
    // The run's services in `dienste` go on to the trial window.
    MainForm(Schnittstelle& einstellungen, Auswertungsablage& ablage, const Laufdienste& dienste,
             QWidget* eltern = nullptr);
    ~MainForm() override;

    // The trial window, or nothing before its first showing and after the closing.
    VersuchsForm* versuchsForm() const { return m_versuchsForm.get(); }
    // For a kiosk compositor that shows the program alone (cage in the Korvelin session): the
    // trial window is an ordinary window, since cage gives a tool window no keyboard, and after
    // a dialog over one it would leave the keyboard with no window at all; it goes after each
    // run, since cage hands the keyboard back to the setup window only when a window goes, not
    // when one hides; and a button closes the setup window, which has no title bar there, and
    // with it the session. Before the first run.
    void setzeKiosk(bool kiosk);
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
    Auswertungsablage& m_ablage;
    const Laufdienste m_dienste;
    bool m_tonHinweisGezeigt = false;
    bool m_sperrHinweisGezeigt = false;
    bool m_kiosk = false;
    QPushButton* m_beendenButton = nullptr;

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
