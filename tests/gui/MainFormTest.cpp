// The setup window: controls, geometry, tab order, focus, refusals, the start of a run and
// closing. Message boxes are answered through the dialog hook; the trial window is real.
#include "setup/MainForm.h"
#include "dienste/Systemtasten.h"
#include "settings/Einstellungen.h"
#include "setup/DialogRueckfrage.h"
#include "setup/Dialoge.h"
#include "tests/support/FakeAblage.h"
#include "tests/support/FakeJournal.h"
#include "tests/support/FakeSperre.h"
#include "tests/support/FakeTon.h"
#include "tests/support/FakeUhr.h"
#include "tests/support/FakeZeitgeber.h"
#include "trial_window/VersuchsForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <memory>

using namespace korvelin;

// A check inside a callback that runs within a modal loop or in place of a dialog: a failure
// ends the test program at once, naming the condition and its place. QVERIFY would only
// return from the callback and leave the loop waiting for an answer until the CTest time-out.
#define IM_RUECKRUF(bedingung)                                                                     \
    do {                                                                                           \
        if (!(bedingung))                                                                          \
            qFatal("%s:%d: Pruefung im Rueckruf gescheitert: %s", __FILE__, __LINE__, #bedingung); \
    } while (false)

namespace {

// What one message box looked like when the dialog hook met it. The box is gone once it has been
// answered, so the hook copies its properties here and the tests check the copies after the click
// that raised it has returned.
struct Meldung {
    QString titel;
    QString text;
    QMessageBox::Icon symbol;
    // One for a plain notice that can only be acknowledged, two where the experimenter may still
    // turn back.
    int knoepfe;
    // Sampled while the box is open, which lets a test tell a message given with the trial window
    // on screen from one given without it.
    bool versuchsfensterSichtbar;
};

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each row of a
// data-driven one, so a row starts with a fresh window, store and lock. A test arranges the fakes,
// clicks the start button and then looks at three things: the recorded messages, the settings the
// window filled in, and the state of the trial window.
class MainFormTest : public QObject {
    Q_OBJECT

private:
    FakeUhr m_uhr;
    // Held through the base type because tests exchange it: FakeTon for an ordinary run,
    // StummerTon for a machine without sound output.
    std::unique_ptr<Tongeber> m_ton;
    std::unique_ptr<FakeSperre> m_sperre;
    std::unique_ptr<FakeAblage> m_ablage;
    // Handed to the window, which fills it on an accepted start. The tests read it back to see
    // what a start took over, or that a refused one left it alone.
    Schnittstelle m_einstellungen;
    // Built from m_uhr, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    FakeZeitgeber m_timer{m_uhr};
    const Systemtasten m_tasten{};
    // Declared after the services it is given, since members are destroyed in reverse order. The
    // journal stands below it and would go first, which is one reason why cleanup() drops the
    // window itself.
    std::unique_ptr<MainForm> m_form;
    std::vector<Meldung> m_meldungen;
    FakeJournal m_journal;
    // The button the dialog hook clicks where a box has it (else OK).
    QMessageBox::StandardButton m_antwort = QMessageBox::Ok;

    // Looks a control up by type and object name, so renaming an object in the setup window breaks
    // these tests. A miss ends the program through qFatal: QVERIFY returns without a value and
    // cannot be used in a function that returns a pointer, and a null result would crash the
    // caller with no hint at the name.
    template <typename T> T* kind(const char* name)
    {
        auto* w = m_form->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // Replaces the setup window by a new one with the given tone output, keeping the present
    // store, lock, settings and journal. Tests call it after changing a fake whose state must be
    // in place when the window is constructed. A failed QVERIFY in here marks the test as failed
    // but returns only from this helper.
    void neuesFenster(std::unique_ptr<Tongeber> ton)
    {
        // The old window was given a reference to *m_ton, so it has to go before the tone output
        // it refers to is replaced.
        m_form.reset();
        m_ton = std::move(ton);
        m_form = std::make_unique<MainForm>(m_einstellungen, *m_ablage,
                                            Laufdienste{.ton = *m_ton,
                                                        .sperre = *m_sperre,
                                                        .uhr = m_uhr,
                                                        .timer = m_timer,
                                                        .tasten = m_tasten,
                                                        .journal = &m_journal});
        m_form->show();
        // Without an active window QApplication::focusWidget() is null, and the focus and tab
        // order checks would have nothing to look at.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    // Leaves the trial window with keypad plus as soon as it shows, from inside its modal loop.
    void plusSobaldSichtbar(QString* sequenzGesehen = nullptr)
    {
        // Must be armed before the click on the start button, because that click returns only when
        // the trial window's modal loop ends. The zero timer fires at the first turn of an event
        // loop, which has to be the trial window's: if some other loop turned earlier, the window
        // would not be visible yet and the check below would end the program.
        QTimer::singleShot(0, this, [this, sequenzGesehen]() {
            VersuchsForm* vf = m_form->versuchsForm();
            IM_RUECKRUF(vf && vf->isVisible());
            // Read before the key is sent, since the key ends the display.
            if (sequenzGesehen)
                *sequenzGesehen = vf->label(Beschriftung::Sequenz)->text();
            QTest::keyClick(vf, Qt::Key_Plus, Qt::KeypadModifier);
        });
    }

private slots:
    // Builds the default scene: fakes with nothing set, a working tone output, no recorded
    // messages, and OK as the answer to boxes. The window comes last, as it takes all of these.
    void init()
    {
        // The lock comes first because the store is constructed with a pointer to it.
        m_sperre = std::make_unique<FakeSperre>(m_uhr);
        m_ablage = std::make_unique<FakeAblage>(m_sperre.get());
        // Back to default values, so that a repetition count of 0 later proves that no start was
        // accepted.
        m_einstellungen = {};
        m_meldungen.clear();
        // Assigned in place rather than created anew: windows are given the address of this
        // member, and it stays the same.
        m_journal = FakeJournal{};
        m_antwort = QMessageBox::Ok;
        // Answers each dialog from code, so no test waits for a user. It accepts message boxes
        // only; a test that expects a file dialog installs a hook of its own.
        setzeDialoghaken([this](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            IM_RUECKRUF(box);
            // The trial window does not exist before the first accepted start, so both pointers
            // are checked before its visibility is asked.
            VersuchsForm* vf = m_form ? m_form->versuchsForm() : nullptr;
            m_meldungen.push_back({box->windowTitle(), box->text(), box->icon(),
                                   static_cast<int>(box->buttons().size()), vf && vf->isVisible()});
            // Null when the box lacks the chosen button. A test that sets m_antwort to Cancel for
            // one question can therefore still have plain OK notices acknowledged.
            QAbstractButton* knopf = box->button(m_antwort);
            (knopf ? knopf : box->button(QMessageBox::Ok))->click();
        });
        neuesFenster(std::make_unique<FakeTon>(m_uhr));
    }
    void cleanup()
    {
        // The window goes while the services it was given and the hook are still there.
        m_form.reset();
        // The hook is set for the whole program and captures this object, or the locals of a test
        // that installed its own, so it must not outlive the test.
        setzeDialoghaken({});
    }

    void fenster()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Korvelin"));
        QCOMPARE(m_form->size(), QSize(292, 253));
        const QRect schirm = QGuiApplication::primaryScreen()->availableGeometry();
        // One pixel of play, because QRect::center() works in whole pixels and an even and an odd
        // extent cannot share an exact middle.
        QVERIFY(qAbs(m_form->geometry().center().x() - schirm.center().x()) <= 1);
        QVERIFY(qAbs(m_form->geometry().center().y() - schirm.center().y()) <= 1);
        QVERIFY(m_form->maximumSize().width() > 292); // resizable
        const QList<QSize> groessen = m_form->windowIcon().availableSizes();
        // availableSizes() names the sizes the icon really carries, so a missing one fails here
        // instead of being scaled from another unnoticed.
        for (int n : {16, 24, 32, 48, 64})
            QVERIFY2(groessen.contains(QSize(n, n)), qPrintable(QString::number(n)));
        const QImage emblem = kind<QLabel>("Image1")->pixmap().toImage();
        QCOMPARE(emblem.size(), QSize(64, 64));
        QVERIFY(emblem.allGray());
        QCOMPARE(kind<QLabel>("Image1")->geometry(), QRect(8, 176, 64, 64));
    }

    void steuerelemente_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("ort");
        QTest::addColumn<bool>("passtSichAn");
        // Adds one row, with position and size converted to pixels. For StartButton, 2280, 2640,
        // 1935 and 495 become x 152, y 176, width 129 and height 33. With passt set, the control
        // takes its size from its text: the width and height in the row are then not compared,
        // only the position is.
        auto zeile = [](const char* name, const char* text, int l, int o, int b, int h,
                        bool passt) {
            // Twips, 15 to a pixel.
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text)
                                << QRect(l / 15, o / 15, b / 15, h / 15) << passt;
        };
        zeile("NameLabel", "Proband:", 120, 240, 645, 195, true);
        zeile("NameText", "bitte Namen eingeben", 2280, 180, 1935, 285, false);
        zeile("SequenzLabel", "Sequenz:", 120, 600, 675, 195, true);
        zeile("SequenzText", "41324", 2280, 540, 1935, 285, false);
        zeile("TestIntervallLabel", "Dauer eines Testintervalls:", 120, 960, 1875, 195, true);
        zeile("TestIntervallText", "30", 2280, 900, 1935, 285, false);
        zeile("PausenIntervallLabel", "Dauer eines Pausenintervalls:", 120, 1320, 2100, 195, true);
        zeile("PausenIntervallText", "20", 2280, 1260, 1935, 285, false);
        zeile("WiederholungenLabel", "Anzahl der Wiederholungen:", 120, 1680, 2010, 195, true);
        zeile("WiederholungenText", "12", 2280, 1620, 1935, 285, false);
        zeile("lblTrennzeichen", "Trennzeichen:", 120, 2040, 2055, 195, false);
        zeile("OBSemikolon", "Semikolon", 2280, 2040, 1215, 195, false);
        zeile("OBKomma", "Komma", 3360, 2040, 1575, 195, false);
        zeile("StartButton", "Versuch starten", 2280, 2640, 1935, 495, false);
        zeile("Label1", "Selvarin", 1200, 3390, 2985, 240, true);
    }
    // Compares each control with its row. The caption is read through whichever of the three
    // widget kinds the control is; QAbstractButton covers the push button and both options. A
    // control of another kind would leave the text empty and fail the comparison.
    void steuerelemente()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, ort);
        QFETCH(bool, passtSichAn);
        QWidget* w = m_form->findChild<QWidget*>(name);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(w->isEnabled());
        QString gezeigt;
        if (auto* l = qobject_cast<QLabel*>(w))
            gezeigt = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            gezeigt = e->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            gezeigt = b->text();
        QCOMPARE(gezeigt, text);
        // Qt takes an ampersand in a button's text as the mark of an Alt shortcut, so the raw text
        // is searched, not what is painted.
        QVERIFY2(!gezeigt.contains('&'), "no access keys");
        QCOMPARE(w->pos(), ort.topLeft());
        // sizeHint() depends on the font of the machine, so for these controls no fixed number of
        // pixels could be demanded.
        if (passtSichAn)
            QCOMPARE(w->size(), w->sizeHint());
        else
            QCOMPARE(w->size(), ort.size());
        if (auto* e = qobject_cast<QLineEdit*>(w))
            QCOMPARE(e->maxLength(), 32767); // Qt's default: no limit of our own
    }

    // Every caption shows whole in its place: the text fits its control, a label ends before
    // the text box of its row, and "Semikolon" leaves a gap before "Komma".
    void beschriftungenPassen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rechteGrenze");
        const int textboxLinks = 2280 / 15;
        const int kommaLinks = 3360 / 15;
        const int fensterBreite = 4380 / 15;
        for (const char* label : {"NameLabel", "SequenzLabel", "TestIntervallLabel",
                                  "PausenIntervallLabel", "WiederholungenLabel"})
            QTest::newRow(label) << QString::fromLatin1(label) << textboxLinks - 2;
        QTest::newRow("lblTrennzeichen") << QStringLiteral("lblTrennzeichen") << textboxLinks - 2;
        // The two option buttons overlap as widgets: the first starts at 152 and is 81 wide,
        // reaching 233, while the second starts at 224. Only the glyphs must keep apart, so the
        // limit for "Semikolon" is 224 - 4 = 220.
        QTest::newRow("OBSemikolon") << QStringLiteral("OBSemikolon") << kommaLinks - 4;
        // This widget too is wider than its room, 224 + 105 = 329 in a window of 292, so what
        // counts is where its text ends.
        QTest::newRow("OBKomma") << QStringLiteral("OBKomma") << fensterBreite;
        QTest::newRow("StartButton") << QStringLiteral("StartButton") << fensterBreite;
        QTest::newRow("Label1") << QStringLiteral("Label1") << fensterBreite;
    }
    // Works out the rectangle the caption's glyphs take inside the control, in a way that depends
    // on the kind of widget, then moves it into window coordinates and compares its right edge
    // with the limit of the row.
    void beschriftungenPassen()
    {
        QFETCH(QString, name);
        QFETCH(int, rechteGrenze);
        QWidget* w = m_form->findChild<QWidget*>(name);
        QVERIFY(w);
        const QFontMetrics m(w->font());
        // QFontInfo tells the face in use, not the one asked for. A fixed-pitch substitute would
        // distort the widths measured below, so the failure names the family found.
        QVERIFY2(!QFontInfo(w->font()).fixedPitch(), qPrintable(QFontInfo(w->font()).family()));
        QRect text; // where the caption's glyphs go, in the window's coordinates
        QString beschriftung;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            beschriftung = l->text();
            const QRect inhalt = l->contentsRect();
            text =
                QRect(inhalt.left(), inhalt.top(), m.horizontalAdvance(beschriftung), m.height());
            // The width has no tolerance; the height may exceed the room by one pixel, as the line
            // height of a font includes space that the letters need not fill.
            QVERIFY2(text.right() <= inhalt.right() && text.bottom() <= inhalt.bottom() + 1,
                     qPrintable(QStringLiteral("%1 px breit, %2 hoch; Platz %3 x %4")
                                    .arg(text.width())
                                    .arg(text.height())
                                    .arg(inhalt.width())
                                    .arg(inhalt.height())));
        } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            beschriftung = r->text();
            QStyleOptionButton option;
            option.initFrom(r);
            option.text = beschriftung;
            // The style decides how much room the round indicator takes, so the start of the text
            // is asked from it instead of being assumed.
            const QRect inhalt =
                r->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, r);
            text =
                QRect(inhalt.left(), inhalt.top(), m.horizontalAdvance(beschriftung), m.height());
            QVERIFY2(text.bottom() <= r->height() + 1, qPrintable(QString::number(text.height())));
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            beschriftung = b->text();
            const int breite = m.horizontalAdvance(beschriftung);
            // A push button centres its caption. With a width of 129, a text 89 pixels wide would
            // start at (129 - 89) / 2 = 20; the check below demands more than 4 pixels left of it.
            text = QRect((b->width() - breite) / 2, (b->height() - m.height()) / 2, breite,
                         m.height());
            QVERIFY(text.left() > 4);
        }
        // Also catches a control of a kind not handled above, whose empty rectangle would
        // otherwise pass the limit.
        QVERIFY(!beschriftung.isEmpty());
        // pos() counts from the parent widget, so this yields window coordinates as long as the
        // controls are direct children of the window.
        text.translate(w->pos());
        QVERIFY2(text.right() <= rechteGrenze,
                 qPrintable(QStringLiteral("„%1“ endet bei %2, Grenze %3")
                                .arg(beschriftung)
                                .arg(text.right())
                                .arg(rechteGrenze)));
    }

    // The results folder is named where it takes no place: as the window's tooltip, which
    // every control without one of its own shows too.
    void ergebnisordnerAlsTooltip()
    {
        QCOMPARE(m_form->toolTip(), QString()); // a store without a folder names none
        m_ablage->setzeOrdner(QStringLiteral("/home/anna/Dokumente/Korvelin/Auswertungen"));
        // init() built its window before the folder was set, so a new one is needed that has the
        // folder from its construction on.
        neuesFenster(std::make_unique<FakeTon>(m_uhr));
        // In the system's own spelling: backslashes on Windows.
        const QString erwartet = QStringLiteral("Die Ergebnisse werden im Ordner „%1“ gespeichert.")
                                     .arg(QDir::toNativeSeparators(QStringLiteral(
                                         "/home/anna/Dokumente/Korvelin/Auswertungen")));
        QCOMPARE(m_form->toolTip(), erwartet);
        auto* feld = kind<QLineEdit>("PausenIntervallText");
        // Sends the tooltip request straight to the field instead of waiting for the mouse to rest
        // there. The field has no tooltip of its own, so Qt passes the event on to its parent.
        QHelpEvent hilfe(QEvent::ToolTip, QPoint(4, 4), feld->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(feld, &hilfe);
        QTRY_COMPARE(QToolTip::text(), erwartet);
        // The tooltip is one for the whole application, and its window would count among the
        // top-level widgets that a later test wants to see hidden.
        QToolTip::hideText();
        // An installed program also says why the folder is not beside it.
        m_ablage->setzeOrdner(QStringLiteral("/home/anna/Dokumente/Korvelin/Auswertungen"),
                              QStringLiteral("Der Programmordner „/usr/bin“ gehört dem System."));
        neuesFenster(std::make_unique<FakeTon>(m_uhr));
        // The reason follows on a line of its own, after the unchanged sentence about the folder.
        QCOMPARE(m_form->toolTip(),
                 erwartet + QStringLiteral("\nDer Programmordner „/usr/bin“ gehört dem System."));
    }

    void label1SchriftUndOptionen()
    {
        const QFont f = kind<QLabel>("Label1")->font();
        QCOMPARE(f.pointSizeF(), 9.75);
        QCOMPARE(f.weight(), QFont::Normal);
        // Arial itself where the system has it (Windows), else its metric-compatible face.
        const QString familie = QFontInfo(f).family();
        QVERIFY2(familie == QStringLiteral("Arial") || familie == QStringLiteral("Liberation Sans"),
                 qPrintable(familie));
        QVERIFY(kind<QRadioButton>("OBSemikolon")->isChecked());
        QVERIFY(!kind<QRadioButton>("OBKomma")->isChecked());
        // The options exclude each other: choosing one must release the other without a second
        // click.
        kind<QRadioButton>("OBKomma")->click();
        QVERIFY(!kind<QRadioButton>("OBSemikolon")->isChecked());
        auto* start = kind<QPushButton>("StartButton");
        // A default or auto-default button can be pressed by ENTER in a dialog. Both stay off, in
        // line with enterImFeldStartetNichts.
        QVERIFY(!start->isDefault());
        QVERIFY(!start->autoDefault());
    }

    void fokusUndTabReihenfolge()
    {
        QCOMPARE(QApplication::focusWidget(), kind<QLineEdit>("NameText"));
        QStringList reihe;
        // Notes the focused control, then tabs on. Seven presses visit seven stops, so the check
        // after the list, that the focus is on NameText again, shows that the order is a closed
        // ring.
        for (int i = 0; i < 7; ++i) {
            reihe << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The option group is one stop: the selected button takes the focus.
        QCOMPARE(reihe,
                 QStringList({"NameText", "SequenzText", "TestIntervallText", "PausenIntervallText",
                              "WiederholungenText", "StartButton", "OBSemikolon"}));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("NameText"));
    }

    void enterImFeldStartetNichts_data()
    {
        QTest::addColumn<QString>("feld");
        for (const char* f : {"NameText", "SequenzText", "TestIntervallText", "PausenIntervallText",
                              "WiederholungenText"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    // Tries both ENTER keys, which are separate key codes in Qt. Three signs together show that
    // nothing started: no trial window was created, no message came, and the repetition count
    // still has its default of 0, although the field holds 12.
    void enterImFeldStartetNichts()
    {
        QFETCH(QString, feld);
        auto* e = m_form->findChild<QLineEdit*>(feld);
        e->setFocus();
        QTest::keyClick(e, Qt::Key_Return);
        QTest::keyClick(e, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!m_form->versuchsForm());
        QVERIFY(m_meldungen.empty());
        QCOMPARE(m_einstellungen.Wiederholungen, 0);
    }

    void leeresFeldWirdAbgelehnt_data()
    {
        QTest::addColumn<QString>("feld");
        for (const char* f : {"NameText", "SequenzText", "TestIntervallText", "PausenIntervallText",
                              "WiederholungenText"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    // Makes one accepted start, empties one field and starts again. The refusal must give a single
    // notice and leave the settings, the hidden trial window and the focus as they were.
    void leeresFeldWirdAbgelehnt()
    {
        QFETCH(QString, feld);
        // An accepted start first: a refusal must keep its settings.
        plusSobaldSichtbar();
        // The accepted start uses the comma and the refused one the semicolon. If the refusal
        // wrote any of its values, the separator would change from "," to ";" and show it.
        kind<QRadioButton>("OBKomma")->click();
        kind<QPushButton>("StartButton")->click();
        const Schnittstelle vorher = m_einstellungen;
        QCOMPARE(vorher.Trennzeichen, QStringLiteral(","));

        kind<QRadioButton>("OBSemikolon")->click();
        auto* e = m_form->findChild<QLineEdit*>(feld);
        e->clear();
        // Gives the focus a known place. click() called from code does not move it, so any change
        // afterwards would come from the refusal.
        kind<QLineEdit>("SequenzText")->setFocus();
        QWidget* fokus = QApplication::focusWidget();
        // Kept to show that a refused start does not lay out the trial window again either.
        const QRect trialGeom = m_form->versuchsForm()->geometry();
        kind<QPushButton>("StartButton")->click();

        QCOMPARE(m_meldungen.size(), std::size_t{1});
        QCOMPARE(m_meldungen[0].titel, QStringLiteral("Korvelin"));
        QCOMPARE(m_meldungen[0].text, QStringLiteral("Bitte alle Felder ausfüllen!"));
        QCOMPARE(m_meldungen[0].symbol, QMessageBox::NoIcon);
        QCOMPARE(m_meldungen[0].knoepfe, 1);
        QVERIFY(!m_form->versuchsForm()->isVisible());
        QCOMPARE(m_form->versuchsForm()->geometry(), trialGeom);
        QCOMPARE(QApplication::focusWidget(), fokus);
        QCOMPARE(e->text(), QString());
        QCOMPARE(m_einstellungen.Proband, vorher.Proband);
        QCOMPARE(m_einstellungen.Sequenz, vorher.Sequenz);
        QCOMPARE(m_einstellungen.TestIntervall, vorher.TestIntervall);
        QCOMPARE(m_einstellungen.Wiederholungen, vorher.Wiederholungen);
        QCOMPARE(m_einstellungen.Trennzeichen, QStringLiteral(","));
    }

    void wertAusserhalbWirdAbgelehnt_data()
    {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("text");
        QTest::newRow("Name mit Schrägstrich") << "NameText"
                                               << "a/b";
        QTest::newRow("Sequenz zu lang") << "SequenzText" << QString(256, QChar('4'));
        QTest::newRow("Test 0") << "TestIntervallText"
                                << "0";
        // A blank is not an empty field, so this row must get a message about the value and not
        // the one about filling in all fields.
        QTest::newRow("Pause keine Zahl") << "PausenIntervallText"
                                          << " ";
        QTest::newRow("Wiederholungen 256") << "WiederholungenText"
                                            << "256";
    }
    // Unlike an empty field, a value that is refused takes the focus to its own field, with the
    // text left there for correcting. The trial window must not even be created.
    void wertAusserhalbWirdAbgelehnt()
    {
        QFETCH(QString, feld);
        QFETCH(QString, text);
        auto* e = m_form->findChild<QLineEdit*>(feld);
        e->setText(text);
        // Puts the focus elsewhere first, so that for the other fields the move to the refused one
        // can be seen.
        kind<QLineEdit>("NameText")->setFocus();
        kind<QPushButton>("StartButton")->click();

        QCOMPARE(m_meldungen.size(), std::size_t{1});
        QCOMPARE(m_meldungen[0].titel, QStringLiteral("Korvelin"));
        QVERIFY(!m_meldungen[0].text.isEmpty());
        QVERIFY(m_meldungen[0].text != QStringLiteral("Bitte alle Felder ausfüllen!"));
        QCOMPARE(m_meldungen[0].knoepfe, 1);
        QVERIFY(!m_form->versuchsForm());
        QCOMPARE(QApplication::focusWidget(), e);
        QCOMPARE(e->text(), text);
    }

    // The setup asks the results store how long a name its deepest folder can take.
    void nameZuLangFuerDenOrdnerDerAblage()
    {
        Dateiablage tief;
        // A path of 4001 characters. It is set after the window was built and no new window
        // follows, so the limit has to take effect at the click.
        tief.tiefsterOrdner = QStringLiteral("/") + QString(4000, u'o');
        m_ablage->setzeDateiablage(tief);
        // The letter takes one byte in UTF-8, so this name has 64 bytes, one more than the 63 the
        // message must allow.
        kind<QLineEdit>("NameText")->setText(QString(64, u'a'));
        kind<QPushButton>("StartButton")->click();
        QCOMPARE(m_meldungen.size(), std::size_t{1});
        QVERIFY2(m_meldungen[0].text.contains(QStringLiteral("höchstens 63 Bytes (UTF-8)")),
                 qPrintable(m_meldungen[0].text));
        QVERIFY(!m_form->versuchsForm());
        QCOMPARE(QApplication::focusWidget(), kind<QLineEdit>("NameText"));
    }

    void startZeigtVersuchsfensterModalUndKehrtZurueck()
    {
        std::vector<QWindow*> fenster;
        QObject kontext; // ends the connection with this test
        connect(m_form.get(), &MainForm::versuchsfensterGeaendert, &kontext,
                [&fenster](QWindow* w) { fenster.push_back(w); });
        QString gesehen;
        plusSobaldSichtbar(&gesehen);
        kind<QPushButton>("StartButton")->click();
        // Back from the modal display: the trial window is hidden but kept.
        VersuchsForm* vf = m_form->versuchsForm();
        QVERIFY(vf);
        QVERIFY(!vf->isVisible());
        QCOMPARE(vf->windowModality(), Qt::ApplicationModal);
        QCOMPARE(gesehen, QStringLiteral("41324"));
        QCOMPARE(m_einstellungen.Proband, QStringLiteral("bitte Namen eingeben"));
        QCOMPARE(m_einstellungen.TestIntervall, 30);
        QCOMPARE(m_einstellungen.PausenIntervall, 20);
        QCOMPARE(m_einstellungen.Wiederholungen, 12);
        QCOMPARE(m_einstellungen.Trennzeichen, QStringLiteral(";"));
        QCOMPARE(fenster.size(), std::size_t{1});
        // The signal carries the native window of the trial window, so whoever listens gets a
        // usable handle and not null.
        QVERIFY(fenster[0] && fenster[0] == vf->windowHandle());
        QVERIFY(m_meldungen.empty());
        // A run left with keypad plus has no results to store.
        QVERIFY(m_ablage->geschrieben().empty());

        // A second start takes the changed texts and shows the same window again.
        kind<QLineEdit>("SequenzText")->setText(QStringLiteral("abc"));
        plusSobaldSichtbar(&gesehen);
        kind<QPushButton>("StartButton")->click();
        QCOMPARE(m_form->versuchsForm(), vf);
        // The trial window shows the sequence in capitals; the field keeps what was typed, as the
        // last check of this test confirms.
        QCOMPARE(gesehen, QStringLiteral("ABC"));
        // Still one: the second start shows the window already announced, so there is nothing new
        // to report.
        QCOMPARE(fenster.size(), std::size_t{1});
        QCOMPARE(kind<QLineEdit>("SequenzText")->text(), QStringLiteral("abc"));
    }

    // Two starts from the same window must give one message: the missing sound is told at the
    // first and not repeated at the second.
    void stummerTonWirdEinmalGemeldet()
    {
        neuesFenster(std::make_unique<StummerTon>());
        for (int lauf = 0; lauf < 2; ++lauf) {
            plusSobaldSichtbar();
            kind<QPushButton>("StartButton")->click();
        }
        QCOMPARE(m_meldungen.size(), std::size_t{1});
        QCOMPARE(m_meldungen[0].text, QStringLiteral("Kein Tonausgang."));
        QCOMPARE(m_meldungen[0].titel, QStringLiteral("Korvelin"));
        // Told before the trial window shows.
        QVERIFY(!m_meldungen[0].versuchsfensterSichtbar);
    }

    // A lock that cannot hold the whole system (a Wayland session) is told once, before the
    // first run, together with a silent tone in the order the experimenter meets them.
    void sperrhinweisEinmalVorDemErstenLauf()
    {
        m_sperre->setzeHinweis(QStringLiteral("Diese Sitzung läuft unter Wayland."));
        neuesFenster(std::make_unique<StummerTon>());
        // Three runs but two messages, one for the tone and one for the lock. A notice repeated at
        // each start would give more.
        for (int lauf = 0; lauf < 3; ++lauf) {
            plusSobaldSichtbar();
            kind<QPushButton>("StartButton")->click();
        }
        QCOMPARE(m_meldungen.size(), std::size_t{2});
        QCOMPARE(m_meldungen[0].text, QStringLiteral("Kein Tonausgang."));
        QCOMPARE(m_meldungen[1].text, QStringLiteral("Diese Sitzung läuft unter Wayland."));
        QCOMPARE(m_meldungen[1].titel, QStringLiteral("Korvelin"));
        QCOMPARE(m_meldungen[1].symbol, QMessageBox::Warning);
        QVERIFY(!m_meldungen[1].versuchsfensterSichtbar);
        // A refused start says nothing of it.
        m_meldungen.clear();
        m_sperre->setzeHinweis(QStringLiteral("Wayland"));
        // A new window has not told its hint yet, so the hint would be due at its first accepted
        // start. The empty name is refused before that point, and the refusal is the only message.
        neuesFenster(std::make_unique<FakeTon>(m_uhr));
        kind<QLineEdit>("NameText")->clear();
        kind<QPushButton>("StartButton")->click();
        QCOMPARE(m_meldungen.size(), std::size_t{1});
        QCOMPARE(m_meldungen[0].text, QStringLiteral("Bitte alle Felder ausfüllen!"));
    }

    // Where no crash journal can be kept the experimenter is asked before the run, and may
    // turn back; one that failed during the run is told after it.
    void absturzschutzAusVorDemLauf()
    {
        m_journal.grundVorher = QStringLiteral("„/labor/Auswertungen“ ist kein Ordner");
        m_antwort = QMessageBox::Cancel;
        // No keypad plus is armed here: with Cancel the click has to return without entering the
        // trial window's loop. If the run started all the same, nothing would end it.
        kind<QPushButton>("StartButton")->click();
        QCOMPARE(m_meldungen.size(), std::size_t{1});
        QVERIFY2(m_meldungen[0].text.startsWith(
                     QStringLiteral("Absturzschutz aus: „/labor/Auswertungen“ ist kein Ordner.")),
                 qPrintable(m_meldungen[0].text));
        QCOMPARE(m_meldungen[0].symbol, QMessageBox::Warning);
        QCOMPARE(m_meldungen[0].knoepfe, 2);
        // Turning back may happen before or after the trial window is created, so both a missing
        // and a hidden one will do.
        QVERIFY(!m_form->versuchsForm() || !m_form->versuchsForm()->isVisible());

        // Started anyway: the trial window shows; nothing more is said after it.
        m_meldungen.clear();
        m_antwort = QMessageBox::Yes;
        plusSobaldSichtbar();
        kind<QPushButton>("StartButton")->click();
        QCOMPARE(m_meldungen.size(), std::size_t{1});
        QVERIFY(m_form->versuchsForm());
        // Asked once for each of the two starts: the journal may become usable in between, and an
        // earlier answer does not settle the next run.
        QCOMPARE(m_journal.gefragt, 2);
    }

    void absturzschutzWaehrendDesLaufsAusgefallen()
    {
        m_journal.stoerungNachher =
            QStringLiteral("Das Laufjournal „/labor/x.journal“ ließ sich nicht schreiben.");
        plusSobaldSichtbar();
        kind<QPushButton>("StartButton")->click();
        QCOMPARE(m_meldungen.size(), std::size_t{1});
        QVERIFY(m_meldungen[0].text.startsWith(
            QStringLiteral("Während dieses Versuchs war der Absturzschutz aus: Das Laufjournal")));
        // The box came with the trial window hidden, and its wording speaks of the run as past, so
        // the run itself was not interrupted.
        QVERIFY(!m_meldungen[0].versuchsfensterSichtbar);
        // A journal that works says nothing.
        m_meldungen.clear();
        // Changed on the fake in place. The window has its address, so the next run finds a
        // working journal without a new window.
        m_journal.stoerungNachher.clear();
        plusSobaldSichtbar();
        kind<QPushButton>("StartButton")->click();
        QVERIFY(m_meldungen.empty());
    }

    void schliessenVorEinemLauf()
    {
        // Closing before any run has no trial window to take down, so listeners must not be told
        // of a change.
        QSignalSpy fenster(m_form.get(), &MainForm::versuchsfensterGeaendert);
        QVERIFY(m_form->close());
        QVERIFY(!m_form->isVisible());
        QVERIFY(!m_form->versuchsForm());
        QCOMPARE(fenster.count(), 0);
        QVERIFY(m_meldungen.empty());
    }

    void schliessenNachEinemLaufEntlaedtDasVersuchsfenster()
    {
        plusSobaldSichtbar();
        kind<QPushButton>("StartButton")->click();
        // A QPointer turns null when its object is destroyed. This tells a deleted trial window
        // from a hidden one, and being checked straight after close() it also demands that the
        // deletion is not put off to the event loop.
        QPointer<VersuchsForm> vf = m_form->versuchsForm();
        QVERIFY(vf);
        std::vector<QWindow*> fenster;
        QObject kontext; // ends the connection with this test
        // Connected only after the run, so the announcement of the new window is not in the list.
        // What remains is the one signal from closing, with null for "no window any more".
        connect(m_form.get(), &MainForm::versuchsfensterGeaendert, &kontext,
                [&fenster](QWindow* w) { fenster.push_back(w); });
        QVERIFY(m_form->close());
        QVERIFY(vf.isNull());
        QCOMPARE(fenster, std::vector<QWindow*>{nullptr});
        // A window left visible would keep the application running, since Qt by default quits when
        // the last one closes.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }

    void schliessenWaehrendDesLaufsWirdAbgewiesen()
    {
        bool abgewiesen = false;
        // Runs inside the trial window's loop. close() is called directly because the modal window
        // would keep a user's click from reaching the setup window; it returns false when the
        // window refuses.
        QTimer::singleShot(0, this, [this, &abgewiesen]() {
            abgewiesen = !m_form->close();
            // Still needed after the refusal: without it the click on the start button would not
            // return.
            QTest::keyClick(m_form->versuchsForm(), Qt::Key_Plus, Qt::KeypadModifier);
        });
        kind<QPushButton>("StartButton")->click();
        QVERIFY(abgewiesen);
        QVERIFY(m_form->isVisible());
    }

    // Checks the dialogs behind the questions without the setup window taking part: a notice, a
    // yes or no question, and the choice of a folder, each answered by a hook suited to it.
    void rueckfrageMitDialogen()
    {
        DialogRueckfrage rueckfrage;
        QTemporaryDir ordner;
        QVERIFY(ordner.isValid());

        rueckfrage.mitteilen(QStringLiteral("Datei nicht geschrieben"));
        QCOMPARE(m_meldungen.size(), std::size_t{1});
        QCOMPARE(m_meldungen[0].text, QStringLiteral("Datei nicht geschrieben"));
        QCOMPARE(m_meldungen[0].titel, QStringLiteral("Korvelin"));

        QMessageBox::StandardButton standard = QMessageBox::NoButton;
        for (auto antwort : {QMessageBox::Yes, QMessageBox::No}) {
            setzeDialoghaken([&](QDialog& d) {
                auto* box = qobject_cast<QMessageBox*>(&d);
                IM_RUECKRUF(box);
                IM_RUECKRUF(box->text() == QStringLiteral("Verwerfen?"));
                // Read before the click, while the box is open; the loop checks it for both
                // answers, so the default does not depend on what is chosen.
                standard = box->standardButton(box->defaultButton());
                box->button(antwort)->click();
            });
            QCOMPARE(rueckfrage.verwerfenBestaetigen(QStringLiteral("Verwerfen?")),
                     antwort == QMessageBox::Yes);
            // Discarding must never be what ENTER does.
            QCOMPARE(standard, QMessageBox::No);
        }

        setzeDialoghaken([&](QDialog& d) {
            auto* fd = qobject_cast<QFileDialog*>(&d);
            IM_RUECKRUF(fd);
            IM_RUECKRUF(fd->fileMode() == QFileDialog::Directory);
            fd->selectFile(ordner.path());
            // QFileDialog makes accept() protected, while in QDialog it is public. The call
            // through the base type is allowed and, being virtual, still runs the file dialog's
            // own version.
            static_cast<QDialog*>(fd)->accept();
        });
        const auto gewaehlt = rueckfrage.ordnerWaehlen(QDir::tempPath());
        QVERIFY(gewaehlt.has_value());
        // Compared as canonical paths, since the temporary folder may be reached through a
        // symbolic link and be spelled in two ways.
        QCOMPARE(QFileInfo(*gewaehlt).canonicalFilePath(),
                 QFileInfo(ordner.path()).canonicalFilePath());

        // A dialog that is dismissed must give no value at all, which the caller can tell from a
        // chosen path.
        setzeDialoghaken([](QDialog& d) { d.reject(); });
        QVERIFY(!rueckfrage.ordnerWaehlen(QDir::tempPath()).has_value());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
