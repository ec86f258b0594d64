// The trial window: layout, labels in each state, pointer, showing again. Runs offscreen and
// under Xvfb; the run advances in virtual time through a fake timer, clock and tone.
#include "trial_window/VersuchsForm.h"
#include "dienste/Systemtasten.h"
#include "run/Konstanten.h"
#include "tests/support/FakeAblage.h"
#include "tests/support/FakeSperre.h"
#include "tests/support/FakeTon.h"
#include "tests/support/FakeUhr.h"
#include "tests/support/FakeZeitgeber.h"
#include "tests/support/VirtuelleSchleife.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>
#include <cmath>
#include <memory>

using namespace korvelin;

namespace {

QColor textfarbe(const QLabel* l)
{
    return l->palette().color(QPalette::WindowText);
}

} // namespace

class VersuchsFormTest : public QObject {
    Q_OBJECT

private:
    FakeUhr m_uhr;
    std::unique_ptr<FakeTon> m_ton;
    std::unique_ptr<FakeSperre> m_sperre;
    std::unique_ptr<FakeAblage> m_ablage;
    Schnittstelle m_einstellungen;
    std::unique_ptr<FakeZeitgeber> m_timer;
    const Systemtasten m_tasten{};
    std::unique_ptr<VersuchsForm> m_form;
    std::unique_ptr<VirtuelleSchleife> m_schleife;

    QLabel* label(Beschriftung b) { return m_form->label(b); }

    // Shows the window at the given size, as the setup window would (without modality, so
    // that the test keeps control).
    void zeigen(int breite = 1024, int hoehe = 768)
    {
        m_form->setGeometry(0, 0, breite, hoehe);
        m_form->show();
        // On a real X server the window becomes active only when the server says so, later on
        // a busy machine.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // Handles what is still queued after activation, so that the test starts from a settled
        // window.
        QCoreApplication::processEvents();
    }
    void taste(Qt::Key key, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        QTest::keyClick(m_form.get(), key, mod);
    }
    // Takes a point in time counted from the zero set in init, not a duration: laufenBis(2.95)
    // followed by laufenBis(30.0) ends at 30 s, not at 32.95 s.
    void laufenBis(double sekunden)
    {
        m_schleife->laufenBis(
            std::chrono::duration_cast<Zeit>(std::chrono::duration<double>(sekunden)));
    }

private slots:
    void init()
    {
        m_uhr.stellen(Zeit{});
        m_ton = std::make_unique<FakeTon>(m_uhr);
        m_sperre = std::make_unique<FakeSperre>(m_uhr);
        m_ablage = std::make_unique<FakeAblage>(m_sperre.get());
        m_einstellungen = {QStringLiteral("Anna"), QStringLiteral("41324"), 2, 2, 2,
                           QStringLiteral(";")};
        m_timer = std::make_unique<FakeZeitgeber>(m_uhr, 555);
        m_form = std::make_unique<VersuchsForm>(m_einstellungen, *m_ablage,
                                                Laufdienste{.ton = *m_ton,
                                                            .sperre = *m_sperre,
                                                            .uhr = m_uhr,
                                                            .timer = *m_timer,
                                                            .tasten = m_tasten});
        m_schleife = std::make_unique<VirtuelleSchleife>(m_uhr, *m_timer, *m_sperre);
    }
    void cleanup()
    {
        m_schleife.reset();
        m_form.reset();
        m_timer.reset();
    }

    void fensterBeimErstellen()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Korvelin - Versuch"));
        QVERIFY(m_form->windowFlags().testFlag(Qt::FramelessWindowHint));
        // Tool windows stay out of the task bar.
        QCOMPARE(m_form->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QCOMPARE(m_form->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(m_form->autoFillBackground());
        // The size before any showing; zeigen replaces it with the screen size a test asks for.
        QCOMPARE(m_form->size(), QSize(682, 393));
        QVERIFY(!m_timer->aktiv());
        QCOMPARE(m_timer->periode(), 1000);
        QVERIFY(!m_form->isVisible());
    }

    void labelsBeimErstellen_data()
    {
        QTest::addColumn<int>("beschriftung");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("punkte");
        QTest::addColumn<bool>("sichtbar");
        QTest::addColumn<QPoint>("ort");
        QTest::newRow("SequenzLabel") << int(Beschriftung::Sequenz) << QStringLiteral("ABCDEF")
                                      << 60.0 << false << QPoint(128, 48);
        QTest::newRow("PunkteLabel") << int(Beschriftung::Punkte) << QStringLiteral("......")
                                     << 60.0 << false << QPoint(136, 112);
        QTest::newRow("StartLabel") << int(Beschriftung::Start)
                                    << QStringLiteral("Zum Starten ENTER drücken, Abbruch mit +")
                                    << 15.75 << true << QPoint(8, 8);
        QTest::newRow("EndeLabel")
            << int(Beschriftung::Ende) << QStringLiteral("Versuch beendet. Zum Verlassen + drücken")
            << 15.75 << false << QPoint(72, 192);
    }
    void labelsBeimErstellen()
    {
        QFETCH(int, beschriftung);
        QFETCH(QString, text);
        QFETCH(double, punkte);
        QFETCH(bool, sichtbar);
        QFETCH(QPoint, ort);
        const QLabel* l = label(static_cast<Beschriftung>(beschriftung));
        QCOMPARE(l->text(), text);
        QCOMPARE(l->font().pointSizeF(), punkte);
        QCOMPARE(l->font().weight(), QFont::Bold);
        QVERIFY(!l->font().italic());
        QVERIFY(!l->font().underline());
        // "Courier New" resolves through fontconfig to its metric twin.
        // Courier New itself where the system has it (Windows), else its metric-compatible face.
        const QString familie = QFontInfo(l->font()).family();
        QVERIFY2(familie == QStringLiteral("Courier New") ||
                     familie == QStringLiteral("Liberation Mono"),
                 qPrintable(familie));
        QCOMPARE(textfarbe(l), QColor(Qt::white));
        QCOMPARE(l->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(l->autoFillBackground());
        QVERIFY(!l->wordWrap());
        QCOMPARE(l->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(l->focusPolicy(), Qt::NoFocus);
        QCOMPARE(l->isVisibleTo(m_form.get()), sichtbar);
        QCOMPARE(l->pos(), ort);
        // Sized to the caption on one line, 1350 twips high at 60 pt and 345 at 15.75 pt,
        // whatever the hinting of the Qt version.
        QCOMPARE(l->width(), QFontMetrics(l->font()).horizontalAdvance(text));
        QCOMPARE(l->height(), punkte == 60.0 ? 90 : 23);
    }

    void layoutWieImBeispiel()
    {
        zeigen(1024, 768);
        // Window measures and label positions are kept in units of 15 to the pixel: 1024 * 15 =
        // 15360 and 768 * 15 = 11520.
        QCOMPARE(m_form->fensterBreite(), 15360.0f);
        QCOMPARE(m_form->fensterHoehe(), 11520.0f);
        QCOMPARE(label(Beschriftung::Sequenz)->size(), QSize(240, 90));
        // Centred: the label is 240 * 15 = 3600 wide, (15360 - 3600) / 2 = 5880, and 5880 / 15
        // gives the pixel position 392.
        QCOMPARE(m_form->links(Beschriftung::Sequenz), 5880.0f);
        // With a label height of 90 * 15 = 1350 this is (11520 - 2 * 1350) / 4 = 2205, or 147
        // pixels.
        QCOMPARE(m_form->oben(Beschriftung::Sequenz), 2205.0f);
        QCOMPARE(label(Beschriftung::Sequenz)->pos(), QPoint(392, 147));
        QCOMPARE(label(Beschriftung::Punkte)->text(), QString());
        QCOMPARE(label(Beschriftung::Punkte)->height(), 90);
        // The dot label is empty here, yet it takes the sequence's left edge instead of being
        // centred by its own width; otherwise the row would shift as dots are added.
        QCOMPARE(m_form->links(Beschriftung::Punkte), 5880.0f);
        QCOMPARE(m_form->oben(Beschriftung::Punkte), 5085.0f);
        QCOMPARE(label(Beschriftung::Punkte)->pos(), QPoint(392, 339));
        QCOMPARE(label(Beschriftung::Ende)->size(), QSize(520, 23));
        QCOMPARE(m_form->links(Beschriftung::Ende), 3780.0f);
        QCOMPARE(m_form->oben(Beschriftung::Ende), 5587.5f);
        QCOMPARE(label(Beschriftung::Ende)->x(), 252);
        // 5587.5 / 15 is 372.5, halfway between two pixels, so the check accepts 372 as well as
        // 373.
        QVERIFY(qAbs(label(Beschriftung::Ende)->y() - 372.5) <= 0.5);
        QCOMPARE(label(Beschriftung::Start)->pos(), QPoint(8, 8));
    }

    // The labels are placed from their sizes in twips, unrounded.
    void anordnungInTwips_data()
    {
        QTest::addColumn<QSize>("schirm");
        QTest::addColumn<QString>("sequenz");
        QTest::addColumn<float>("sequenzLinks");
        QTest::addColumn<float>("sequenzOben");
        QTest::addColumn<float>("punkteOben");
        QTest::addColumn<float>("endeLinks");
        QTest::addColumn<float>("endeOben");
        // 15360 x 11520 twips.
        QTest::newRow("Standard") << QSize(1024, 768) << QStringLiteral("41324") << 5880.0f
                                  << 2205.0f << 5085.0f << 3780.0f << 5587.5f;
        // Odd sizes give quarter and half twips, which must not be rounded away.
        QTest::newRow("Bruchteile") << QSize(1025, 769) << QStringLiteral("ABC") << 6607.5f
                                    << 2208.75f << 5092.5f << 3787.5f << 5595.0f;
        // Wider than the screen: cut off on both sides, nothing wraps.
        QTest::newRow("ZuBreit") << QSize(1024, 768)
                                 << QStringLiteral("123456789012345678901234567890") << -3120.0f
                                 << 2205.0f << 5085.0f << 3780.0f << 5587.5f;
        QTest::newRow("EinZeichen") << QSize(1920, 1081) << QStringLiteral("7") << 14040.0f
                                    << 3378.75f << 7432.5f << 10500.0f << 7935.0f;
    }
    void anordnungInTwips()
    {
        QFETCH(QSize, schirm);
        QFETCH(QString, sequenz);
        QFETCH(float, sequenzLinks);
        QFETCH(float, sequenzOben);
        QFETCH(float, punkteOben);
        QFETCH(float, endeLinks);
        QFETCH(float, endeOben);
        m_einstellungen.Sequenz = sequenz;
        zeigen(schirm.width(), schirm.height());
        // 720 twips a character and 1350 high at 60 pt, 7800 x 345 for the end message.
        QCOMPARE(label(Beschriftung::Sequenz)->size(),
                 QSize(48 * static_cast<int>(sequenz.size()), 90));
        QCOMPARE(label(Beschriftung::Ende)->size(), QSize(520, 23));
        QCOMPARE(m_form->links(Beschriftung::Sequenz), sequenzLinks);
        QCOMPARE(m_form->oben(Beschriftung::Sequenz), sequenzOben);
        QCOMPARE(m_form->links(Beschriftung::Punkte), sequenzLinks);
        QCOMPARE(m_form->oben(Beschriftung::Punkte), punkteOben);
        QCOMPARE(m_form->links(Beschriftung::Ende), endeLinks);
        QCOMPARE(m_form->oben(Beschriftung::Ende), endeOben);
        QCOMPARE(m_form->links(Beschriftung::Start), 120.0f);
        QCOMPARE(m_form->oben(Beschriftung::Start), 120.0f);
        // On screen at the nearest pixel, halves away from zero.
        for (auto b :
             {Beschriftung::Sequenz, Beschriftung::Punkte, Beschriftung::Start, Beschriftung::Ende})
            QCOMPARE(label(b)->pos(), QPoint(static_cast<int>(std::lround(m_form->links(b) / 15)),
                                             static_cast<int>(std::lround(m_form->oben(b) / 15))));
    }

    void layoutFolgtSchirmUndSequenz_data()
    {
        QTest::addColumn<QSize>("schirm");
        QTest::addColumn<QString>("sequenz");
        QTest::newRow("1024x768, eine Taste") << QSize(1024, 768) << QStringLiteral("7");
        QTest::newRow("1920x1080, Standard") << QSize(1920, 1080) << QStringLiteral("41324");
        QTest::newRow("800x600, breiter als der Schirm")
            << QSize(800, 600) << QStringLiteral("4132441324413244132441324");
        QTest::newRow("1024x768, 255 Zeichen") << QSize(1024, 768) << QString(255, QChar('9'));
    }
    void layoutFolgtSchirmUndSequenz()
    {
        QFETCH(QSize, schirm);
        QFETCH(QString, sequenz);
        // The form was built in init with the default sequence; the new one must be in place
        // before zeigen, which is when the layout is expected to pick it up.
        m_einstellungen.Sequenz = sequenz;
        zeigen(schirm.width(), schirm.height());
        const QLabel* seq = label(Beschriftung::Sequenz);
        // One line, as wide as its characters, nothing shrunk.
        QCOMPARE(seq->text(), sequenz);
        // The 60 point fixed-pitch font is 48 pixels wide per character, so 25 keys need 1200
        // pixels.
        QCOMPARE(seq->width(), 48 * static_cast<int>(sequenz.size()));
        QCOMPARE(seq->height(), 90);
        const float w = schirm.width() * 15.0f;
        const float h = schirm.height() * 15.0f;
        // Goes negative when the sequence is wider than the screen: 25 keys at 800 pixels give
        // (12000 - 18000) / 2 = -3000, so the label starts 200 pixels left of the screen and
        // overhangs equally on both sides.
        const float links = (w - seq->width() * 15.0f) / 2;
        QCOMPARE(m_form->links(Beschriftung::Sequenz), links);
        // A quarter of the height minus half the label, h / 4 - 1350 / 2, written as one fraction.
        // At 1080 pixels it is (16200 - 2700) / 4 = 3375, or 225 pixels, and 225 + 45 = 270 is a
        // quarter of 1080.
        QCOMPARE(m_form->oben(Beschriftung::Sequenz), (h - 2 * 1350.0f) / 4);
        QCOMPARE(m_form->links(Beschriftung::Punkte), links);
        QCOMPARE(m_form->oben(Beschriftung::Punkte), (h - 1350.0f) / 2);
        QCOMPARE(seq->x(), qRound(links / 15));
        if (seq->width() > schirm.width())
            QVERIFY(seq->x() < 0);
        // The middle of the sequence lies at a quarter of the height.
        QVERIFY(qAbs(seq->y() + seq->height() / 2.0 - schirm.height() / 4.0) <= 1.0);
    }

    void zustaendeEinesLaufs()
    {
        zeigen();
        auto sichtbar = [this]() {
            QStringList namen;
            for (auto b : {Beschriftung::Sequenz, Beschriftung::Punkte, Beschriftung::Start,
                           Beschriftung::Ende})
                if (label(b)->isVisible())
                    namen << label(b)->objectName();
            return namen.join(',');
        };
        QCOMPARE(sichtbar(), QStringLiteral("StartLabel"));

        taste(Qt::Key_Return);
        QCOMPARE(sichtbar(), QStringLiteral("SequenzLabel,PunkteLabel"));
        QCOMPARE(textfarbe(label(Beschriftung::Sequenz)), QColor(Qt::white));
        QCOMPARE(label(Beschriftung::Sequenz)->text(), QStringLiteral("41324"));
        QCOMPARE(label(Beschriftung::Punkte)->text(), QString());
        QVERIFY(m_timer->aktiv());

        taste(Qt::Key_4);
        taste(Qt::Key_1);
        QCOMPARE(label(Beschriftung::Punkte)->text(), QStringLiteral(".."));
        // The dot row grows from the sequence's own left edge.
        QCOMPARE(label(Beschriftung::Punkte)->x(), label(Beschriftung::Sequenz)->x());

        laufenBis(2.95); // the test interval of 2 s and its closing tone are over
        QCOMPARE(sichtbar(), QStringLiteral("SequenzLabel,PunkteLabel"));
        QCOMPARE(label(Beschriftung::Punkte)->text(), QStringLiteral("Pause"));
        QCOMPARE(textfarbe(label(Beschriftung::Sequenz)), QColor::fromRgb(konstanten::FarbePause));

        laufenBis(30.0);
        QCOMPARE(sichtbar(), QStringLiteral("EndeLabel"));
        // Hidden, the sequence and the dot row wear the look of the pause that would follow.
        QCOMPARE(textfarbe(label(Beschriftung::Sequenz)), QColor::fromRgb(konstanten::FarbePause));
        QCOMPARE(label(Beschriftung::Punkte)->text(), QStringLiteral("Pause"));
        QVERIFY(!m_timer->aktiv());
        QCOMPARE(m_ablage->geschrieben().size(), std::size_t{1});
        QCOMPARE(m_ablage->geschrieben().front().tastenprotokoll.front(), QStringLiteral("41"));
        // Centred in both directions.
        const QLabel* ende = label(Beschriftung::Ende);
        QVERIFY(qAbs(ende->x() + ende->width() / 2.0 - 512) <= 1.0);
        QVERIFY(qAbs(ende->y() + ende->height() / 2.0 - 384) <= 1.0);
        QVERIFY(!m_sperre->gesperrt());
    }

    // Every text of a run is drawn while the start screen waits: no key's dot and no switch
    // draws a picture of its own.
    void jedeSchriftIstVorgezeichnet()
    {
        zeigen();
        BildLabel* sequenz = m_form->label(Beschriftung::Sequenz);
        BildLabel* punkte = m_form->label(Beschriftung::Punkte);
        const std::size_t sequenzBilder = sequenz->bilder();
        const std::size_t punkteBilder = punkte->bilder();
        QCOMPARE(sequenzBilder, std::size_t{2}); // test and pause colour

        taste(Qt::Key_Return);
        for (const Qt::Key k : {Qt::Key_4, Qt::Key_1, Qt::Key_3, Qt::Key_2, Qt::Key_4, Qt::Key_4,
                                Qt::Key_1, Qt::Key_9}) {
            taste(k);
            QCoreApplication::processEvents();
        }
        // Five dots, then three of them blanked from the left.
        QCOMPARE(punkte->text(), QStringLiteral("   .."));
        QCOMPARE(punkte->width(), 5 * 48);
        laufenBis(2.95); // into the pause
        QCoreApplication::processEvents();
        QCOMPARE(punkte->text(), QStringLiteral("Pause"));
        laufenBis(4.95); // the second trial
        QCoreApplication::processEvents();
        QCOMPARE(sequenz->bilder(), sequenzBilder);
        QCOMPARE(punkte->bilder(), punkteBilder);

        // A row longer than the sequence (keys left over from a run that was left) is drawn
        // at its paint.
        m_form->punkteZeigen({0, 6});
        m_form->zeichnen();
        QCOMPARE(punkte->text(), QStringLiteral("......"));
        QCOMPARE(punkte->bilder(), punkteBilder + 1);
    }

    // A sequence of 255 keys has 510 rows of dots: the pictures drawn ahead keep to their
    // bound, and the rows beyond it are shown all the same.
    void langeSequenzBleibtInDerGrenze()
    {
        m_einstellungen.Sequenz = QString(255, QLatin1Char('A'));
        zeigen();
        for (const Beschriftung b : {Beschriftung::Sequenz, Beschriftung::Punkte}) {
            // A label that had drawn nothing ahead would keep to the bound as well, so there must
            // be at least one picture.
            QVERIFY(m_form->label(b)->bilder() > 0);
            QVERIFY(m_form->label(b)->bytes() <= BildLabel::hoechstBytes);
        }
        taste(Qt::Key_Return);
        // 200 keys stay short of the 255 that complete the attempt, so the row is not started
        // afresh and must show one dot for each key.
        for (int i = 0; i < 200; ++i)
            taste(Qt::Key_A);
        m_form->zeichnen();
        QCOMPARE(label(Beschriftung::Punkte)->text(), QString(200, QLatin1Char('.')));
        // Checked again because the row just painted may lie beyond those drawn ahead, and its
        // picture must not push the label over the bound.
        QVERIFY(m_form->label(Beschriftung::Punkte)->bytes() <= BildLabel::hoechstBytes);
    }

    void tabIstEineTasteWieJedeAndere()
    {
        zeigen();
        // Under Xvfb the focus comes with the window manager's answer, later on a busy machine.
        QTRY_VERIFY(m_form->hasFocus());
        taste(Qt::Key_Return);
        // Qt by default uses Tab to move the focus and the widget gets no ordinary key press. One
        // recorded key and an unchanged focus show that the form takes it for itself.
        taste(Qt::Key_Tab);
        QCOMPARE(m_form->logik().zustand().protokoll(1).size(), 1);
        QVERIFY(m_form->hasFocus());
    }

    // AltGr is two keys on Windows, Ctrl and then Alt, and so it is recorded here too.
    void altGrZaehltAlsStrgUndAlt()
    {
        zeigen();
        taste(Qt::Key_Return);
        // QTest has no text for AltGr; the event as Qt delivers it.
        QKeyEvent altGr(QEvent::KeyPress, Qt::Key_AltGr, Qt::NoModifier);
        // sendEvent handles the event before it returns, so it may live on the stack; postEvent
        // would take ownership of it.
        QCoreApplication::sendEvent(m_form.get(), &altGr);
        // The record holds key codes as characters: 0x11 is the Windows code for Ctrl and 0x12 the
        // one for Alt, so a single Qt event leaves two entries and two dots.
        QCOMPARE(m_form->logik().zustand().protokoll(1), QStringLiteral("\x11\x12"));
        QCOMPARE(label(Beschriftung::Punkte)->text(), QStringLiteral(".."));
    }

    void zeiger()
    {
        QCOMPARE(m_form->cursor().shape(), Qt::BlankCursor);
        QCOMPARE(label(Beschriftung::Punkte)->cursor().shape(), Qt::WaitCursor);
        // cursor() falls back to the parent's pointer when a widget has none of its own. The shape
        // alone could not tell the two cases apart, hence the check of the attribute as well.
        for (auto b : {Beschriftung::Sequenz, Beschriftung::Start, Beschriftung::Ende}) {
            // These inherit the window's blank pointer.
            QVERIFY(!label(b)->testAttribute(Qt::WA_SetCursor));
            QCOMPARE(label(b)->cursor().shape(), Qt::BlankCursor);
        }
        zeigen();
        taste(Qt::Key_Return);
        laufenBis(2.95);
        QCOMPARE(label(Beschriftung::Punkte)->text(), QStringLiteral("Pause"));
        QCOMPARE(label(Beschriftung::Punkte)->cursor().shape(), Qt::WaitCursor);
    }

    void plusVerbirgtOhneLauf()
    {
        zeigen();
        QSignalSpy verborgen(m_form.get(), &VersuchsForm::verborgen);
        // The modifier makes this the keypad's plus, the key that leaves the window; the main
        // keyboard's plus is a different key to the run.
        taste(Qt::Key_Plus, Qt::KeypadModifier);
        QVERIFY(!m_form->isVisible());
        QCOMPARE(verborgen.count(), 1);
        // No run was started, so leaving must not write any results.
        QVERIFY(m_ablage->geschrieben().empty());
    }

    void wiederZeigenNachBeendetemLauf()
    {
        zeigen();
        taste(Qt::Key_Return);
        laufenBis(30.0);
        QVERIFY(label(Beschriftung::Ende)->isVisible());
        taste(Qt::Key_Plus, Qt::KeypadModifier);
        QVERIFY(!m_form->isVisible());

        // Changed while the window is hidden, as between two runs; the second showing has to drop
        // the old sequence together with its layout.
        m_einstellungen.Sequenz = QStringLiteral("ABC");
        zeigen();
        QVERIFY(label(Beschriftung::Start)->isVisible());
        QVERIFY(!label(Beschriftung::Ende)->isVisible());
        QVERIFY(!label(Beschriftung::Sequenz)->isVisible());
        QVERIFY(!label(Beschriftung::Punkte)->isVisible());
        QCOMPARE(label(Beschriftung::Sequenz)->text(), QStringLiteral("ABC"));
        // The finished run went through a pause, which recolours the sequence; the new showing
        // must not inherit that colour.
        QCOMPARE(textfarbe(label(Beschriftung::Sequenz)), QColor(Qt::white));
        QCOMPARE(label(Beschriftung::Punkte)->text(), QString());
        // Three keys of 48 * 15 = 720 each: (15360 - 2160) / 2 = 6600, or 440 pixels.
        QCOMPARE(m_form->links(Beschriftung::Sequenz), (15360.0f - 3 * 720.0f) / 2);
        QCOMPARE(m_timer->periode(), konstanten::PeriodeWechsel);
        QVERIFY(!m_timer->aktiv());
    }
};

// Runs the private slots as tests, with init before and cleanup after each one. A slot with a
// matching _data slot runs once per row, so its rows do not share a form either.
QTEST_MAIN(VersuchsFormTest)
#include "VersuchsFormTest.moc"
