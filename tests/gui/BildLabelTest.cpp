// The trial window's label that shows each text from a picture drawn once: it must look
// exactly like the plain label it stands for, and never show a picture of an older text,
// colour or size.
#include "trial_window/BildLabel.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QTest>

using namespace korvelin;

namespace {

// The trial window's large labels.
void einrichten(QLabel& l)
{
    QFont schrift(QStringLiteral("Courier New"));
    schrift.setStyleHint(QFont::TypeWriter);
    schrift.setPointSizeF(60.0);
    schrift.setWeight(QFont::Bold);
    schrift.setHintingPreference(QFont::PreferFullHinting);
    l.setFont(schrift);
    l.setTextFormat(Qt::PlainText);
    l.setWordWrap(false);
    l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l.setMargin(0);
    l.setIndent(0);
    l.setAutoFillBackground(true);
}

void setzen(QLabel& l, const QString& text, QRgb farbe, int breite)
{
    QPalette p = l.palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(farbe));
    p.setColor(QPalette::Window, Qt::black);
    l.setPalette(p);
    l.setText(text);
    l.resize(breite, 90);
}

QImage bildVon(QLabel& l)
{
    return l.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class BildLabelTest : public QObject {
    Q_OBJECT

private slots:
    void siehtAusWieDasLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("farbe");
        QTest::addColumn<int>("breite");
        QTest::newRow("sequence, test") << QStringLiteral("41324") << 0xFFFFFFu << 480;
        QTest::newRow("sequence, pause") << QStringLiteral("41324") << 0x404040u << 480;
        QTest::newRow("one dot") << QStringLiteral(".") << 0xFFFFFFu << 96;
        QTest::newRow("six dots") << QStringLiteral("......") << 0xFFFFFFu << 576;
        QTest::newRow("dots after spaces") << QStringLiteral("   ...") << 0xFFFFFFu << 576;
        QTest::newRow("only spaces") << QStringLiteral("      ") << 0xFFFFFFu << 576;
        QTest::newRow("pause") << QStringLiteral("Pause") << 0xFFFFFFu << 480;
        QTest::newRow("umlauts, cut off") << QStringLiteral("Übung läuft") << 0xFFFFFFu << 300;
        QTest::newRow("empty") << QString() << 0xFFFFFFu << 10;
    }
    void siehtAusWieDasLabel()
    {
        QFETCH(QString, text);
        QFETCH(uint, farbe);
        QFETCH(int, breite);
        QLabel vorbild;
        BildLabel label;
        einrichten(vorbild);
        einrichten(label);
        setzen(vorbild, text, farbe, breite);
        setzen(label, text, farbe, breite);
        const QImage soll = bildVon(vorbild);
        QCOMPARE(bildVon(label), soll);
        // Shown again from its stored picture.
        QCOMPARE(bildVon(label), soll);
    }

    // Each change shows the new state, also when going back to a text it has a picture of.
    void folgtJederAenderung()
    {
        QLabel vorbild;
        BildLabel label;
        einrichten(vorbild);
        einrichten(label);
        const struct {
            const char* text;
            QRgb farbe;
            int breite;
        } schritte[] = {
            {"41324", 0xFFFFFF, 480}, {"41324", 0x404040, 480}, {"41324", 0xFFFFFF, 480},
            {".", 0xFFFFFF, 96},      {"..", 0xFFFFFF, 192},    {"", 0xFFFFFF, 1},
            {".", 0xFFFFFF, 96},      {"Pause", 0xFFFFFF, 480}, {"Pause", 0xFFFFFF, 300}};
        for (const auto& s : schritte) {
            setzen(vorbild, QString::fromUtf8(s.text), s.farbe, s.breite);
            setzen(label, QString::fromUtf8(s.text), s.farbe, s.breite);
            QCOMPARE(bildVon(label), bildVon(vorbild));
        }
        QFont kleiner = label.font();
        kleiner.setPointSizeF(15.75);
        vorbild.setFont(kleiner);
        label.setFont(kleiner);
        QCOMPARE(bildVon(label), bildVon(vorbild));
    }

    // A picture drawn ahead is the one the paint shows, and the paint draws no other.
    void vorgezeichnetWieGemalt()
    {
        QLabel vorbild;
        BildLabel label;
        einrichten(vorbild);
        einrichten(label);
        setzen(vorbild, QStringLiteral("41324"), 0xFFFFFF, 480);
        setzen(label, QStringLiteral("41324"), 0xFFFFFF, 480);
        label.vorzeichnen(QStringLiteral("41324"), 0x404040, QSize(480, 90));
        label.vorzeichnen(QStringLiteral("..."), 0xFFFFFF, QSize(288, 90));
        QCOMPARE(label.bilder(), std::size_t{2});
        setzen(vorbild, QStringLiteral("41324"), 0x404040, 480);
        setzen(label, QStringLiteral("41324"), 0x404040, 480);
        QCOMPARE(bildVon(label), bildVon(vorbild));
        setzen(vorbild, QStringLiteral("..."), 0xFFFFFF, 288);
        setzen(label, QStringLiteral("..."), 0xFFFFFF, 288);
        QCOMPARE(bildVon(label), bildVon(vorbild));
        QCOMPARE(label.bilder(), std::size_t{2});
    }

    // The pictures of one label stay within their bound; a text beyond it is drawn at its
    // paint and looks the same, and one drawn ahead is still shown from its picture.
    void bleibtInDerGrenze()
    {
        QLabel vorbild;
        BildLabel label;
        einrichten(vorbild);
        einrichten(label);
        const QString text(80, QLatin1Char('8'));
        const int breite = 4000;
        const auto farbe = [](int i) { return qRgb(255, 255, 255 - i); };
        int gezeichnet = 0;
        while (gezeichnet < 40 && label.vorzeichnen(text, farbe(gezeichnet), {breite, 90}))
            ++gezeichnet;
        QVERIFY(gezeichnet > 1 && gezeichnet < 40);
        QVERIFY(label.bytes() <= BildLabel::hoechstBytes);
        QCOMPARE(label.bilder(), std::size_t(gezeichnet));

        for (const QRgb f : {farbe(gezeichnet), farbe(0)}) {
            setzen(vorbild, text, f, breite);
            setzen(label, text, f, breite);
            QCOMPARE(bildVon(label), bildVon(vorbild));
            QCOMPARE(label.bilder(), std::size_t(gezeichnet));
        }
    }
};

QTEST_MAIN(BildLabelTest)
#include "BildLabelTest.moc"
