// korvelin-pruefung: the system check a laboratory runs on the PC where participants will be
// tested. Usage: korvelin-pruefung [--dauer SEKUNDEN] [--ordner ORDNER]
//   --dauer   how long each timer period is measured (default 60 s)
//   --ordner  the results folder to test and to save the table in (default: korvelin's own
//             Auswertungen, beside a portable program or in the user's documents)
#include "dateien/Ablageort.h"
#include "dienste/QtZeitgeber.h"
#include "dienste/Sitzung.h"
#include "dienste/SystemPrioritaet.h"
#include "dienste/Systemdienste.h"
#include "platform/Kopflos.h"
#include "platform/Systemsperre.h"
#include "pruefung/QtSystemauskunft.h"
#include "pruefung/Systempruefung.h"
#include "results/Ablageordner.h"
#include "ton/PortAudioTon.h"
#include "ton/Rueckfuehrung.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QSaveFile>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <optional>

using namespace korvelin;

namespace {

// A tenth of a second still measures a few ticks of each timer; an hour per period is a
// check of many hours already.
constexpr double kKuerzesteDauer = 0.1;
constexpr double kLaengsteDauer = 3600;

struct Aufruf {
    double dauer = 60;
    QString ordner;
};

// The options, read before any display is needed, so that the help and a wrong call are
// answered without one (over ssh, for one). Returns the exit code when the program ends here.
std::optional<int> aufrufLesen(int argc, char* argv[], Aufruf& aufruf)
{
    QCoreApplication befehl(argc, argv);
    QCommandLineParser optionen;
    optionen.setApplicationDescription(
        QStringLiteral("Prüft, ob dieser Rechner die Zeitziele von Korvelin erreicht."));
    // A help option of its own, so that the help (and the man page made from it) is German.
    const QCommandLineOption hilfeOption(
        QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("hilfe")},
        QStringLiteral("Diese Hilfe anzeigen."));
    optionen.addOption(hilfeOption);
    const QCommandLineOption dauerOption(
        QStringLiteral("dauer"), QStringLiteral("Messdauer je Zeitgeber-Periode in Sekunden (60)."),
        QStringLiteral("sekunden"), QStringLiteral("60"));
    const QCommandLineOption ordnerOption(
        QStringLiteral("ordner"),
        QStringLiteral("Ergebnisordner, der geprüft wird und die Tabelle erhält."),
        QStringLiteral("ordner"),
        // Where korvelin itself keeps its results, so that an installed check tests that folder.
        QDir(AblageortDesProgramms().ordner).filePath(OrdnerAuswertungen));
    optionen.addOption(dauerOption);
    optionen.addOption(ordnerOption);
    if (!optionen.parse(befehl.arguments())) {
        const QStringList unbekannt = optionen.unknownOptionNames();
        if (!unbekannt.isEmpty())
            std::fprintf(stderr, "Unbekannte Option: %s (Hilfe: --hilfe)\n",
                         unbekannt.join(QStringLiteral(", ")).toUtf8().constData());
        else
            std::fprintf(stderr, "Bei einer Option fehlt ihr Wert (Hilfe: --hilfe).\n");
        return 2;
    }
    if (optionen.isSet(hilfeOption)) {
        QString text = optionen.helpText();
        text.replace(QStringLiteral("Usage:"), QStringLiteral("Aufruf:"));
        text.replace(QStringLiteral("[options]"), QStringLiteral("[Optionen]"));
        text.replace(QStringLiteral("Options:"), QStringLiteral("Optionen:"));
        std::printf("%s\n", text.trimmed().toUtf8().constData());
        return 0;
    }
    bool zahlOk = false;
    aufruf.dauer = optionen.value(dauerOption).toDouble(&zahlOk);
    // toDouble takes "nan", "inf" and 1e300, which no clock can measure and whose conversion
    // to milliseconds is undefined.
    if (!zahlOk || !std::isfinite(aufruf.dauer) || aufruf.dauer < kKuerzesteDauer ||
        aufruf.dauer > kLaengsteDauer) {
        std::fprintf(stderr,
                     "Die Messdauer muss eine Zahl von Sekunden zwischen 0,1 und 3600 sein, "
                     "nicht „%s“.\n",
                     optionen.value(dauerOption).toUtf8().constData());
        return 2;
    }
    aufruf.ordner = QDir(optionen.value(ordnerOption)).absolutePath();
    return std::nullopt;
}

// Why no screen can be shown here (empty where one can): started over SSH or from a service,
// no display server is named, and Qt's own platforms would abort at their first window.
QString ohneAnzeigeGrund()
{
#ifdef Q_OS_WIN
    return {};
#else
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return QStringLiteral("keine Anzeige (DISPLAY und WAYLAND_DISPLAY leer, etwa über SSH)");
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    konsoleAufUtf8();
    Aufruf aufruf;
    if (const auto ende = aufrufLesen(argc, argv, aufruf))
        return *ende;
    const double dauer = aufruf.dauer;
    const QString ordner = aufruf.ordner;
    // Without a display the rest is measured on Qt's offscreen platform.
    const QString ohneAnzeige = ohneAnzeigeGrund();
    if (!ohneAnzeige.isEmpty())
        kopflosZeichnen();
    // The lock is checked where korvelin takes it: on XWayland in a Wayland session.
    x11UnterWaylandVorziehen();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvelin-pruefung"));
    freigabeBeiProgrammendeEinrichten();

    std::printf("Korvelin-Systemprüfung: %s, Messdauer je Periode %s s\n",
                QDateTime::currentDateTime()
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                    .toUtf8()
                    .constData(),
                QLocale(QLocale::German).toString(dauer, 'g', 4).toUtf8().constData());
    if (!ohneAnzeige.isEmpty())
        std::printf("Bildschirm und Eingabesperre nicht prüfbar: %s. Für sie die Prüfung in der "
                    "Sitzung wiederholen, in der die Versuche laufen.\n",
                    ohneAnzeige.toUtf8().constData());
    std::fflush(stdout);

    SystemUhr uhr;
    PortAudioTon ton;
    // A small window of its own: the input lock needs one to take the grab.
    QLabel fenster(QStringLiteral("Korvelin-Systemprüfung läuft …"));
    fenster.setWindowTitle(QStringLiteral("Korvelin-Systemprüfung"));
    fenster.resize(360, 80);
    fenster.show();
    QElapsedTimer warten;
    warten.start();
    while (ohneAnzeige.isEmpty() && !fenster.windowHandle()->isExposed() && warten.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const auto systemsperre = systemsperreErzeugen();
    Systemsperre& sperre = *systemsperre;
    sperre.setzeFenster(fenster.windowHandle());
    SystemPrioritaet prioritaet;
    programmFaedenEintragen(prioritaet, [&ton] { return ton.audioFaden(); });
    QtSystemauskunft auskunft([&ton] { return tonAuskunft(ton); });

    // The audio stream settles its latency and its converter times once it flows (bounded wait).
    warten.restart();
    const auto eingeschwungen = [&ton] {
        const auto z = ton.stromzeiten();
        return z.gelernt && z.eingeschwungen;
    };
    while (ton.hoerbar() && !eingeschwungen() && warten.elapsed() < 8000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);

    Systempruefung::Dienste dienste{uhr,
                                    [&ton](int periodeMs, const std::function<bool()>& takt) {
                                        QtZeitgeber timer(periodeMs,
                                                          [&ton] { return ton.letztesTonende(); });
                                        QEventLoop schleife;
                                        timer.setzeTaktHandler([&] {
                                            if (!takt()) {
                                                timer.setzeAktiv(false);
                                                schleife.quit();
                                            }
                                        });
                                        timer.setzeAktiv(true);
                                        schleife.exec();
                                    },
                                    ton,
                                    sperre,
                                    [&sperre] { return sperre.systemweitGesperrt(); },
                                    prioritaet,
                                    auskunft};
    Systempruefung::Optionen o;
    o.dauer = Millisekunden(static_cast<long long>(dauer * 1000));
    o.ablageOrdner = ordner;
    o.ohneAnzeige = ohneAnzeige;
    Systempruefung pruefung(dienste, o);

    const bool terminal = ausgabeIstTerminal();
    int gemeldet = -100;
    QString schrittVorher;
    const auto fortschritt = [&](const QString& schritt, int prozent) {
        if (terminal) {
            std::printf("\r\033[K[%3d %%] %s", prozent, schritt.toUtf8().constData());
        } else {
            // Into a file or pipe: a line per step and every tenth of the way.
            const QString art = schritt.section(QLatin1Char(','), 0, 0);
            if (art == schrittVorher && prozent < gemeldet + 10)
                return;
            schrittVorher = art;
            gemeldet = prozent;
            std::printf("[%3d %%] %s\n", prozent, schritt.toUtf8().constData());
        }
        std::fflush(stdout);
    };
    const auto zeilen = pruefung.ausfuehren(fortschritt);
    if (terminal)
        std::printf("\n");

    const QDateTime jetzt = QDateTime::currentDateTime();
    const QString titel =
        QStringLiteral("Korvelin-Systemprüfung vom %1 auf %2")
            .arg(jetzt.toString(QStringLiteral("dd.MM.yyyy HH:mm")), QSysInfo::machineHostName());
    const QString tabelle = Systempruefung::alsText(zeilen, titel);
    std::printf("\n%s", tabelle.toUtf8().constData());

    const QString pfad =
        QDir(ordner).filePath(QStringLiteral("Systempruefung %1.txt")
                                  .arg(jetzt.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))));
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(tabelle.toUtf8()) < 0 || !datei.commit()) {
        std::printf("Die Tabelle konnte nicht gespeichert werden (%s): %s\n",
                    QDir::toNativeSeparators(pfad).toUtf8().constData(),
                    datei.errorString().toUtf8().constData());
        return 1;
    }
    std::printf("Gespeichert: %s\n", QDir::toNativeSeparators(pfad).toUtf8().constData());
    return 0;
}
