/*
 * Builds the setup window in code and carries a click on its start button through to the end of a
 * run. StartButtonClick stores the settings, shows the warnings that apply to tone, input lock and
 * crash journal, then loads the trial window and shows it modally. The trial window is created
 * when first needed and kept for later starts; versuchsFormLaden and versuchsFormEntladen announce
 * its coming and going through versuchsfensterGeaendert. It is released when the setup window
 * closes or is destroyed.
 */
#include "setup/MainForm.h"

#include "settings/Einstellungen.h"
#include "setup/Dialoge.h"
#include "setup/Schrift.h"
#include "trial_window/Twips.h"
#include "trial_window/VersuchsForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>

// Resources of a static library are registered by hand, outside any namespace.
static void ressourcenLaden()
{
    Q_INIT_RESOURCE(korvelin);
}

namespace korvelin {

namespace {

// Positions and sizes in twips (trial_window/Twips.h).
constexpr int TextLinks = 2280;
constexpr int TextBreite = 1935;
constexpr int TextHoehe = 285;

} // namespace

MainForm::MainForm(Schnittstelle& einstellungen, Auswertungsablage& ablage,
                   const Laufdienste& dienste, QWidget* eltern)
    : QWidget(eltern), m_einstellungen(einstellungen), m_ablage(ablage), m_dienste(dienste)
{
    // Must run before the icon and the emblem are loaded, because their ":/korvelin" paths resolve
    // only once the resource is registered.
    ressourcenLaden();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Korvelin"));
    // The desktop's default font is wider than the captions' places allow.
    setFont(setupSchrift());
    QIcon symbol;
    for (int groesse : {16, 24, 32, 48, 64})
        symbol.addFile(QStringLiteral(":/korvelin/korvelin-%1.png").arg(groesse),
                       QSize(groesse, groesse));
    setWindowIcon(symbol);

    // The rows are 360 twips apart, and each caption sits 60 twips below the top of its text box
    // (240 against 180 here) so that the two texts line up. A new row has to keep both distances.
    neuesLabel(QStringLiteral("NameLabel"), QStringLiteral("Proband:"), 120, 240);
    m_nameText =
        neuesTextfeld(QStringLiteral("NameText"), QStringLiteral("bitte Namen eingeben"), 180);
    neuesLabel(QStringLiteral("SequenzLabel"), QStringLiteral("Sequenz:"), 120, 600);
    m_sequenzText = neuesTextfeld(QStringLiteral("SequenzText"), QStringLiteral("41324"), 540);
    neuesLabel(QStringLiteral("TestIntervallLabel"), QStringLiteral("Dauer eines Testintervalls:"),
               120, 960);
    m_testIntervallText =
        neuesTextfeld(QStringLiteral("TestIntervallText"), QStringLiteral("30"), 900);
    neuesLabel(QStringLiteral("PausenIntervallLabel"),
               QStringLiteral("Dauer eines Pausenintervalls:"), 120, 1320);
    m_pausenIntervallText =
        neuesTextfeld(QStringLiteral("PausenIntervallText"), QStringLiteral("20"), 1260);
    neuesLabel(QStringLiteral("WiederholungenLabel"), QStringLiteral("Anzahl der Wiederholungen:"),
               120, 1680);
    m_wiederholungenText =
        neuesTextfeld(QStringLiteral("WiederholungenText"), QStringLiteral("12"), 1620);

    // Built by hand rather than through neuesLabel, since this caption gets a fixed size instead
    // of one fitted to its text.
    auto* trennLabel = new QLabel(QStringLiteral("Trennzeichen:"), this);
    trennLabel->setObjectName(QStringLiteral("lblTrennzeichen"));
    trennLabel->setTextFormat(Qt::PlainText);
    trennLabel->setGeometry(pixel(120), pixel(2040), pixel(2055), pixel(195));

    m_obSemikolon = new QRadioButton(QStringLiteral("Semikolon"), this);
    m_obSemikolon->setObjectName(QStringLiteral("OBSemikolon"));
    m_obSemikolon->setGeometry(pixel(2280), pixel(2040), pixel(1215), pixel(195));
    m_obKomma = new QRadioButton(QStringLiteral("Komma"), this);
    m_obKomma->setObjectName(QStringLiteral("OBKomma"));
    m_obKomma->setGeometry(pixel(3360), pixel(2040), pixel(1575), pixel(195));
    auto* gruppe = new QButtonGroup(this);
    gruppe->setExclusive(true);
    gruppe->addButton(m_obSemikolon);
    gruppe->addButton(m_obKomma);
    // Together with the exclusive group this keeps exactly one option checked, so a start click
    // passes one true flag and one false one.
    m_obSemikolon->setChecked(true);

    auto* bild = new QLabel(this);
    bild->setObjectName(QStringLiteral("Image1"));
    bild->setPixmap(QPixmap(QStringLiteral(":/korvelin/emblem.gif")));
    bild->setGeometry(pixel(120), pixel(2640), pixel(960), pixel(960));

    m_startButton = new QPushButton(QStringLiteral("Versuch starten"), this);
    m_startButton->setObjectName(QStringLiteral("StartButton"));
    m_startButton->setAutoDefault(false);
    m_startButton->setDefault(false);
    m_startButton->setGeometry(pixel(TextLinks), pixel(2640), pixel(TextBreite), pixel(495));
    connect(m_startButton, &QPushButton::clicked, this, &MainForm::StartButtonClick);

    QLabel* label1 = neuesLabel(QStringLiteral("Label1"), QStringLiteral("Selvarin"), 1200, 3390);
    QFont arial(QStringLiteral("Arial"));
    arial.setStyleHint(QFont::SansSerif);
    arial.setPointSizeF(9.75);
    arial.setWeight(QFont::Normal);
    label1->setFont(arial);
    // neuesLabel fitted the label to the window's font; the new font needs a second fitting or the
    // text could be cut off.
    label1->adjustSize();

    // Each call places its second widget directly after its first, so the chain has to be built
    // from front to back. The start button comes before the two delimiter options.
    setTabOrder(m_nameText, m_sequenzText);
    setTabOrder(m_sequenzText, m_testIntervallText);
    setTabOrder(m_testIntervallText, m_pausenIntervallText);
    setTabOrder(m_pausenIntervallText, m_wiederholungenText);
    setTabOrder(m_wiederholungenText, m_startButton);
    setTabOrder(m_startButton, m_obSemikolon);
    setTabOrder(m_obSemikolon, m_obKomma);

    // The client area; the program centres the window itself, a window manager may be absent.
    QRect flaeche(0, 0, pixel(4380), pixel(3795));
    if (const QScreen* schirm = QGuiApplication::primaryScreen())
        flaeche.moveCenter(schirm->availableGeometry().center());
    // Without a primary screen the rectangle is not moved, and the window opens at 0, 0.
    setGeometry(flaeche);
    m_nameText->setFocus(Qt::OtherFocusReason);

    // Where the results land, without a control of its own: the layout has no place for one.
    if (const QString ordner = m_ablage.ablageordner(); !ordner.isEmpty()) {
        QString text = QStringLiteral("Die Ergebnisse werden im Ordner „%1“ gespeichert.")
                           .arg(QDir::toNativeSeparators(ordner));
        if (const QString grund = m_ablage.ablagegrund(); !grund.isEmpty())
            text += QLatin1Char('\n') + grund;
        // Set on the window itself. If the store reports no folder, there is no tooltip at all.
        setToolTip(text);
    }
}

MainForm::~MainForm()
{
    // Unloading explicitly, rather than leaving it to the member's destructor, sends the null
    // announcement while this object is still whole and before the trial window goes.
    versuchsFormEntladen();
}

QLabel* MainForm::neuesLabel(const QString& name, const QString& text, int links, int oben)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->move(pixel(links), pixel(oben));
    // The size follows the font inherited from the window, so the constructor has to call setFont
    // before it creates any label.
    label->adjustSize();
    return label;
}

QLineEdit* MainForm::neuesTextfeld(const QString& name, const QString& text, int oben)
{
    auto* feld = new QLineEdit(text, this);
    feld->setObjectName(name);
    feld->setGeometry(pixel(TextLinks), pixel(oben), pixel(TextBreite), pixel(TextHoehe));
    return feld;
}

// Maps the field named by a refusal to its text box. A new enumerator of Feld needs a case here,
// or the assertion below fires in debug builds and the name box is returned in others.
QLineEdit* MainForm::textfeld(Feld feld) const
{
    switch (feld) {
    case Feld::Name:
        return m_nameText;
    case Feld::Sequenz:
        return m_sequenzText;
    case Feld::TestIntervall:
        return m_testIntervallText;
    case Feld::PausenIntervall:
        return m_pausenIntervallText;
    case Feld::Wiederholungen:
        return m_wiederholungenText;
    }
    Q_ASSERT(false);
    return m_nameText;
}

void MainForm::StartButtonClick()
{
    // On success m_einstellungen is overwritten at once, before the warnings below. Cancelling at
    // the crash journal question therefore starts no run but leaves the new settings stored.
    const Uebernahme uebernahme = EinstellungenUebernehmen(
        m_nameText->text(), m_sequenzText->text(), m_testIntervallText->text(),
        m_pausenIntervallText->text(), m_wiederholungenText->text(), m_obKomma->isChecked(),
        m_obSemikolon->isChecked(), QLocale::system(), m_einstellungen, m_ablage.dateiablage());
    if (!uebernahme) {
        QApplication::beep();
        const auto box = meldungsfenster(this, uebernahme.meldung());
        dialogAusfuehren(*box);
        // Missing when a field was empty: that refusal names no field, so the focus is not
        // directed anywhere.
        if (uebernahme.ablehnung) {
            QLineEdit* feld = textfeld(uebernahme.ablehnung->feld);
            feld->setFocus(Qt::OtherFocusReason);
            // With the whole text selected, the next keystroke replaces the refused value.
            feld->selectAll();
        }
        return;
    }
    if (!m_dienste.ton.hoerbar() && !m_tonHinweisGezeigt) {
        // Marked before the dialog opens, so the hint appears at most once in this window's
        // lifetime; the run goes ahead without sound.
        m_tonHinweisGezeigt = true;
        const auto box = meldungsfenster(this, m_dienste.ton.hinweis(), QMessageBox::Warning);
        dialogAusfuehren(*box);
    }
    // Once per program start, before the first run: where the lock cannot hold the whole
    // system (a Wayland session), the experimenter learns it and how to choose X11.
    if (const QString hinweis = m_dienste.sperre.hinweis();
        !hinweis.isEmpty() && !m_sperrHinweisGezeigt) {
        m_sperrHinweisGezeigt = true;
        const auto box = meldungsfenster(this, hinweis, QMessageBox::Warning);
        dialogAusfuehren(*box);
    }
    // Before every run: where no crash journal can be kept, a crash would lose every trial.
    const QString ungeschuetzt =
        m_dienste.journal ? m_dienste.journal->bereitschaft(std::chrono::seconds(2)) : QString();
    // An empty text means there is nothing to ask. That also covers running without a journal
    // object, where no warning appears.
    if (!ungeschuetzt.isEmpty()) {
        const auto box = meldungsfenster(
            this,
            QStringLiteral("Absturzschutz aus: %1.\n\nEndet das Programm während dieses "
                           "Versuchs unerwartet, gehen seine Durchgänge verloren. Am Ende werden "
                           "die Ergebnisdateien wie sonst gespeichert, oder Korvelin fragt, "
                           "wohin.")
                .arg(ungeschuetzt),
            QMessageBox::Warning);
        // Replaces the single OK button that meldungsfenster provides. It has to precede the
        // button() calls, which return null for a button the box does not have.
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
        box->button(QMessageBox::Yes)->setText(QStringLiteral("Trotzdem starten"));
        box->button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
        // Pressing Enter without reading thus cancels; starting unprotected takes a deliberate
        // choice.
        box->setDefaultButton(QMessageBox::Cancel);
        if (dialogAusfuehren(*box) != QMessageBox::Yes)
            return;
    }
    versuchsFormLaden();
    m_versuchsForm->modalZeigen();
    // A journal that failed during the run (a disk full or gone) is told when it is over.
    if (const QString stoerung = m_dienste.journal ? m_dienste.journal->stoerung() : QString();
        ungeschuetzt.isEmpty() && !stoerung.isEmpty()) {
        // Shown only if the start was not already confirmed as unprotected, so the experimenter is
        // not told the same thing twice.
        const auto box = meldungsfenster(
            this,
            QStringLiteral("Während dieses Versuchs war der Absturzschutz aus: %1\n\nDie "
                           "Ergebnisdateien betrifft das nicht; Korvelin hat gemeldet, ob sie "
                           "gespeichert sind.")
                .arg(stoerung),
            QMessageBox::Warning);
        dialogAusfuehren(*box);
    }
}

void MainForm::versuchsFormLaden()
{
    // A later start reuses the existing window, so callers may call this before every run.
    if (m_versuchsForm)
        return;
    m_versuchsForm = std::make_unique<VersuchsForm>(m_einstellungen, m_ablage, m_dienste, this);
    // The native window exists from here on, so the input lock can be told of it at once.
    m_versuchsForm->winId();
    // windowHandle() can be null until winId() has created the native window. In the other order
    // the signal could carry null, the value that announces unloading.
    emit versuchsfensterGeaendert(m_versuchsForm->windowHandle());
}

void MainForm::versuchsFormEntladen()
{
    if (!m_versuchsForm)
        return;
    // Announced before the window is destroyed, so that receivers can drop their pointer while it
    // is still valid.
    emit versuchsfensterGeaendert(nullptr);
    m_versuchsForm.reset();
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored; they do not make the window claim the focus.
void MainForm::showEvent(QShowEvent* ereignis)
{
    QWidget::showEvent(ereignis);
    // Without a window manager nothing else gives the window the focus.
    if (!ereignis->spontaneous())
        activateWindow();
}

void MainForm::closeEvent(QCloseEvent* ereignis)
{
    // While a run is shown the setup window waits and cannot be closed.
    if (m_versuchsForm && m_versuchsForm->isVisible()) {
        // Ignoring the event keeps the window open. A trial window that is loaded but hidden, as
        // after an earlier run, does not block closing.
        ereignis->ignore();
        return;
    }
    // Releases a trial window kept from an earlier run; should the setup window be shown again,
    // the next start builds a new one.
    versuchsFormEntladen();
    ereignis->accept();
}

} // namespace korvelin
