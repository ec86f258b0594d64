#include "trial_window/VersuchsForm.h"

#include "run/Konstanten.h"
#include "trial_window/BildLabel.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <cmath>

namespace korvelin {

namespace k = konstanten;

namespace {

constexpr double PunkteGross = 60.0;
constexpr double PunkteKlein = 15.75;
// Inner size when not maximised, in twips.
constexpr int BreiteNormal = 10230;
constexpr int HoeheNormal = 5895;

} // namespace

VersuchsForm::VersuchsForm(const Schnittstelle& einstellungen, Auswertungsablage& ablage,
                           const Laufdienste& dienste, QWidget* eltern, Fensterart art)
    : QWidget(eltern,
              Qt::FramelessWindowHint | (art == Fensterart::Werkzeug ? Qt::Tool : Qt::Window)),
      m_timer(dienste.timer), m_tasten(dienste.tasten)
{
    setObjectName(QStringLiteral("VersuchsForm"));
    setWindowTitle(QStringLiteral("Korvelin - Versuch"));
    // Set before the native window exists: changing it later would make a new one, and the
    // input lock holds on to the first.
    setWindowModality(Qt::ApplicationModal);
    QPalette farben = palette();
    farben.setColor(QPalette::Window, Qt::black);
    farben.setColor(QPalette::WindowText, Qt::white);
    setPalette(farben);
    setAutoFillBackground(true);
    setCursor(Qt::BlankCursor);
    // The window itself takes the focus, so every key reaches its own key handler.
    setFocusPolicy(Qt::StrongFocus);
    resize(pixel(BreiteNormal), pixel(HoeheNormal));

    neuesLabel(Beschriftung::Sequenz, QStringLiteral("SequenzLabel"), QStringLiteral("ABCDEF"),
               PunkteGross, 1920, 720, false);
    neuesLabel(Beschriftung::Punkte, QStringLiteral("PunkteLabel"), QStringLiteral("......"),
               PunkteGross, 2040, 1680, false);
    neuesLabel(Beschriftung::Start, QStringLiteral("StartLabel"),
               QStringLiteral("Zum Starten ENTER drücken, Abbruch mit +"), PunkteKlein, 120, 120,
               true);
    neuesLabel(Beschriftung::Ende, QStringLiteral("EndeLabel"),
               QStringLiteral("Versuch beendet. Zum Verlassen + drücken"), PunkteKlein, 1080, 2880,
               false);
    m_labels[index(Beschriftung::Punkte)]->setCursor(Qt::WaitCursor);

    m_timer.setzeAktiv(false);
    m_timer.setzePeriode(1000);
    m_logik =
        std::make_unique<VersuchsLogik>(einstellungen, *this, m_timer, dienste.ton, dienste.sperre,
                                        ablage, dienste.uhr, dienste.prioritaet, dienste.journal);
}

VersuchsForm::~VersuchsForm()
{
    // The logic refers to the timer and to this window: it goes first.
    m_timer.setzeAktiv(false);
    m_logik.reset();
    m_timer.setzeTaktHandler({});
}

void VersuchsForm::neuesLabel(Beschriftung b, const QString& name, const QString& text,
                              double punkte, float links, float oben, bool sichtbar)
{
    auto* label = new BildLabel(this);
    label->setObjectName(name);
    QFont schrift(QStringLiteral("Courier New"));
    schrift.setStyleHint(QFont::TypeWriter);
    schrift.setPointSizeF(punkte);
    schrift.setWeight(QFont::Bold);
    // Whole-pixel advances, as the system's own text has: 13 px a character at 15.75 pt.
    schrift.setHintingPreference(QFont::PreferFullHinting);
    label->setFont(schrift);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMargin(0);
    label->setIndent(0);
    label->setAutoFillBackground(true);
    label->setFocusPolicy(Qt::NoFocus);
    label->setVisible(sichtbar);
    m_labels[index(b)] = label;
    setzeText(b, text);
    setzeOrt(b, links, oben);
}

void VersuchsForm::modalZeigen()
{
    // Without a window manager nothing else sizes the window: it covers the screen itself.
    if (QScreen* schirm = QGuiApplication::primaryScreen())
        setGeometry(schirm->geometry());
    QEventLoop schleife;
    connect(this, &VersuchsForm::verborgen, &schleife, &QEventLoop::quit);
    show();
    if (isVisible())
        schleife.exec();
}

void VersuchsForm::showEvent(QShowEvent* ereignis)
{
    QWidget::showEvent(ereignis);
    if (ereignis->spontaneous())
        return;
    // Without a window manager nothing else gives the window the focus.
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    m_logik->aktivieren();
    vorzeichnen();
}

void VersuchsForm::hideEvent(QHideEvent* ereignis)
{
    QWidget::hideEvent(ereignis);
    if (!ereignis->spontaneous())
        emit verborgen();
}

bool VersuchsForm::event(QEvent* ereignis)
{
    const bool beobachtet =
        ereignis->type() == QEvent::UpdateRequest && m_zeichenbeobachter && !m_ungezeichnet.empty();
    const Zeit beginn = beobachtet ? m_messuhr.jetzt() : Zeit{};
    const bool erledigt = QWidget::event(ereignis);
    // The backing store is painted and flushed when the update request has been handled.
    if (beobachtet) {
        m_zeichenbeobachter(m_ungezeichnet, beginn, m_messuhr.jetzt());
        m_ungezeichnet.clear();
    }
    return erledigt;
}

void VersuchsForm::keyPressEvent(QKeyEvent* ereignis)
{
    ereignis->accept();
    const Zeit angekommen = m_zeichenbeobachter ? m_messuhr.jetzt() : Zeit{};
    const bool wiederholung =
        m_wiederholung.istWiederholung(ereignis->nativeScanCode(), ereignis->timestamp());
    for (Tastenereignis taste : m_tasten.tastenereignisseAus(*ereignis)) {
        taste.wiederholung = taste.wiederholung || wiederholung;
        m_logik->tasteGedrueckt(taste);
        if (m_zeichenbeobachter)
            m_ungezeichnet.push_back({taste.zeit, angekommen, m_messuhr.jetzt()});
    }
}

void VersuchsForm::keyReleaseEvent(QKeyEvent* ereignis)
{
    ereignis->accept();
    if (!ereignis->isAutoRepeat())
        m_wiederholung.losgelassen(ereignis->nativeScanCode(), ereignis->timestamp());
    // Flagged as a repeat by Qt, the release ends no hold; unflagged, the press that may follow
    // with the same stamp tells the logic it was one.
    m_logik->tasteLosgelassen(m_tasten.tastenereignisAus(*ereignis));
}

bool VersuchsForm::focusNextPrevChild(bool)
{
    // TAB is a key like any other here.
    return false;
}

void VersuchsForm::closeEvent(QCloseEvent* ereignis)
{
    // Only the keypad plus key leaves the trial window.
    ereignis->ignore();
}

void VersuchsForm::setzeText(Beschriftung b, const QString& text)
{
    QLabel* l = label(b);
    l->setText(text);
    l->resize(groesseFuer(*l, text));
}

QSize VersuchsForm::groesseFuer(const QLabel& l, const QString& text)
{
    // The height is the font's ascent plus descent cut to whole pixels, which gives the
    // system's own label heights (1350 twips at 60 pt); from the outlines, for the hinting the
    // text is drawn with rounds each of the two up or down as the Qt version likes.
    QFont umrisse = l.font();
    umrisse.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF masse(umrisse);
    return {QFontMetrics(l.font()).horizontalAdvance(text),
            static_cast<int>(std::floor(masse.height()))};
}

void VersuchsForm::vorzeichnen()
{
    BildLabel* sequenz = label(Beschriftung::Sequenz);
    const QString folge = sequenz->text();
    for (const QRgb farbe : {k::FarbeTest, k::FarbePause})
        sequenz->vorzeichnen(folge, farbe, groesseFuer(*sequenz, folge));
    // The pause's caption, and the dots growing up to the sequence's length, then shrinking
    // from the left, spaces taking their places; until the pictures are full.
    BildLabel* punkte = label(Beschriftung::Punkte);
    const QRgb farbe = punkte->palette().color(punkte->foregroundRole()).rgb();
    QStringList texte{QStringLiteral("Pause")};
    for (qsizetype n = 1; n <= folge.size(); ++n) {
        texte.push_back(QString(n, QLatin1Char('.')));
        texte.push_back(QString(n, QLatin1Char(' ')) + QString(folge.size() - n, QLatin1Char('.')));
    }
    for (const QString& text : texte)
        if (!punkte->vorzeichnen(text, farbe, groesseFuer(*punkte, text)))
            break;
}

void VersuchsForm::startZeigen(const QString& sequenz)
{
    setzeText(Beschriftung::Sequenz, sequenz);
    setzeSichtbar(Beschriftung::Sequenz, false);
    setzeSichtbar(Beschriftung::Punkte, false);
    setzeSichtbar(Beschriftung::Start, true);
    setzeSichtbar(Beschriftung::Ende, false);
    // Sized to the empty caption, the dot row keeps the height of one line.
    setzeText(Beschriftung::Punkte, QString());
    anordnen();
}

void VersuchsForm::anordnen()
{
    // Computed in double and kept unrounded: half twips do occur (5587.5).
    const double w = fensterBreite();
    const double h = fensterHoehe();
    const double sequenzBreite = breite(Beschriftung::Sequenz);
    const double sequenzHoehe = hoehe(Beschriftung::Sequenz);
    const auto sequenzLinks = static_cast<float>((w - sequenzBreite) / 2);
    setzeOrt(Beschriftung::Sequenz, sequenzLinks, static_cast<float>((h - 2 * sequenzHoehe) / 4));
    setzeFarbe(Beschriftung::Sequenz, k::FarbeTest);
    // Under the sequence's first character, in the same monospaced font: the i-th dot lies
    // under the i-th key of the sequence.
    const double punkteHoehe = hoehe(Beschriftung::Punkte);
    setzeOrt(Beschriftung::Punkte, sequenzLinks, static_cast<float>((h - punkteHoehe) / 2));
    const double endeBreite = breite(Beschriftung::Ende);
    const double endeHoehe = hoehe(Beschriftung::Ende);
    setzeOrt(Beschriftung::Ende, static_cast<float>((w - endeBreite) / 2),
             static_cast<float>((h - endeHoehe) / 2));
    // The start message keeps its place at the top left.
}

void VersuchsForm::testZeigen()
{
    setzeSichtbar(Beschriftung::Start, false);
    setzeSichtbar(Beschriftung::Ende, false);
    setzeFarbe(Beschriftung::Sequenz, k::FarbeTest);
    setzeText(Beschriftung::Punkte, QString());
    setzeSichtbar(Beschriftung::Sequenz, true);
    setzeSichtbar(Beschriftung::Punkte, true);
}

void VersuchsForm::punkteZeigen(Punktreihe punkte)
{
    setzeText(Beschriftung::Punkte, punkte.text());
}

void VersuchsForm::pauseZeigen()
{
    setzeFarbe(Beschriftung::Sequenz, k::FarbePause);
    setzeText(Beschriftung::Punkte, QStringLiteral("Pause"));
}

void VersuchsForm::endeZeigen()
{
    setzeSichtbar(Beschriftung::Sequenz, false);
    setzeSichtbar(Beschriftung::Punkte, false);
    setzeSichtbar(Beschriftung::Ende, true);
    // Hidden, the sequence and the dot row take the look of the pause that would follow.
    pauseZeigen();
}

void VersuchsForm::setzeFarbe(Beschriftung b, QRgb farbe)
{
    QLabel* l = label(b);
    QPalette farben = l->palette();
    // The run's start shows the sequence in the white it has: no new palette, no repaint.
    if (farben.color(QPalette::WindowText).rgb() == QColor::fromRgb(farbe).rgb() &&
        farben.color(QPalette::Window) == Qt::black)
        return;
    farben.setColor(QPalette::WindowText, QColor::fromRgb(farbe));
    farben.setColor(QPalette::Window, Qt::black);
    l->setPalette(farben);
}

void VersuchsForm::setzeSichtbar(Beschriftung b, bool sichtbar)
{
    label(b)->setVisible(sichtbar);
}

void VersuchsForm::setzeOrt(Beschriftung b, float links, float oben)
{
    m_links[index(b)] = links;
    m_oben[index(b)] = oben;
    label(b)->move(pixel(links), pixel(oben));
}

void VersuchsForm::verbergen()
{
    hide();
}

void VersuchsForm::zeichnen()
{
    // Paints into the backing store and flushes it to the display before returning: only where
    // the labels stand and stood, as the rest of the window stays black; a whole screen's paint
    // and flush costs milliseconds on a busy machine, at the moment of a switch.
    // A hidden label keeps its place, which it may just have left.
    QRegion flaeche = m_gezeichnet;
    m_gezeichnet = QRegion();
    for (const QLabel* l : m_labels)
        m_gezeichnet += l->geometry();
    flaeche += m_gezeichnet;
    repaint(flaeche);
}

} // namespace korvelin
