// The program as it ships (setup window, real tone, input lock and raised priority), with
// the trial window reporting when each key's dot has been painted and flushed to the display.
// When the trial window hides, it prints the program's own part of key-to-dot: from the key
// event's X server time stamp to the end of the paint that shows its dot. An outside client
// (xmess punkte) types the keys and measures the whole path meanwhile.
#include "dateien/Programmordner.h"
#include "dienste/QtZeitgeber.h"
#include "dienste/SystemPrioritaet.h"
#include "dienste/Systemdienste.h"
#include "dienste/Systemtasten.h"
#include "dienste/linux/X11Eingabesperre.h"
#include "platform/Eingabevorrang.h"
#include "platform/Uhr.h"
#include "results/Dateijournal.h"
#include "results/Ergebnisablage.h"
#include "settings/Schnittstelle.h"
#include "setup/DialogRueckfrage.h"
#include "setup/MainForm.h"
#include "ton/PortAudioTon.h"
#include "trial_window/VersuchsForm.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double quantil(std::vector<double> v, double q)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(q * double(v.size())) - 1);
    return v[std::min(i, v.size() - 1)];
}

void zeile(const char* name, const std::vector<double>& v)
{
    std::printf("%-46s %6zu | %8.2f %8.2f %8.2f %8.2f |\n", name, v.size(), quantil(v, 0.5),
                quantil(v, 0.95), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()),
                v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()));
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace korvelin;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvelin"));
    X11Eingabesperre::signalFreigabeEinrichten();

    Schnittstelle einstellungen;
    SystemUhr uhr;
    PortAudioTon ton;
    X11Eingabesperre sperre;
    DialogRueckfrage rueckfrage;
    Ergebnisablage ablage(Programmordner(), rueckfrage);
    // The crash journal as the program keeps it, unless asked to leave it out (--ohne-journal).
    Dateijournal journal(ablage.auswertungsordner());
    const bool ohneJournal = argc > 1 && std::strcmp(argv[1], "--ohne-journal") == 0;
    SystemPrioritaet prioritaet;
    programmFaedenEintragen(prioritaet, [&ton] { return ton.audioFaden(); });

    // The run's services as the program wires them.
    const auto vorrang = systemvorrangErzeugen();
    TonendeMelden tonMitEnde(ton, *vorrang);
    QtZeitgeber timer(1000, [&ton] { return ton.letztesTonende(); });
    timer.setzeEingabevorrang(vorrang.get());
    const Systemtasten tasten{};
    MainForm fenster(einstellungen, ablage,
                     Laufdienste{.ton = tonMitEnde,
                                 .sperre = sperre,
                                 .uhr = uhr,
                                 .timer = timer,
                                 .tasten = tasten,
                                 .prioritaet = &prioritaet,
                                 .journal = ohneJournal ? nullptr : &journal});
    // Each key's own part; the ENTER that starts the run has no dot of its own.
    std::vector<double> eigen, zustellung, behandlung, handler, schleife, zeichnen;
    QString stufe;
    bool erste = true;
    QObject::connect(&fenster, &MainForm::versuchsfensterGeaendert, &fenster, [&](QWindow* w) {
        sperre.setzeFenster(w);
        VersuchsForm* form = fenster.versuchsForm();
        if (!w || !form)
            return;
        form->setzeZeichenbeobachter([&](const std::vector<VersuchsForm::GezeichneteTaste>& tasten,
                                         Zeit zeichnenBeginn, Zeit fertig) {
            if (prioritaet.angehoben())
                stufe = prioritaet.beschreibung();
            const auto ms = [](Zeit d) {
                return std::chrono::duration<double, std::milli>(d).count();
            };
            for (const auto& t : tasten) {
                if (std::exchange(erste, false))
                    continue;
                eigen.push_back(ms(fertig - t.stempel));
                zustellung.push_back(ms(t.behandelt - t.stempel));
                behandlung.push_back(ms(fertig - t.behandelt));
                handler.push_back(ms(t.behandeltBis - t.behandelt));
                schleife.push_back(ms(zeichnenBeginn - t.behandeltBis));
                zeichnen.push_back(ms(fertig - zeichnenBeginn));
            }
        });
        QObject::connect(form, &VersuchsForm::verborgen, &app, [&] {
            // The client's first key only finds the dot row and is not counted there either.
            for (auto* v : {&eigen, &zustellung, &behandlung, &handler, &schleife, &zeichnen})
                if (!v->empty())
                    v->erase(v->begin());
            std::vector<double> mitte;
            for (double e : eigen)
                mitte.push_back(e - 0.5);
            std::printf("Priorität während des Laufs: %s, %s Journal\n", stufe.toUtf8().constData(),
                        ohneJournal ? "ohne" : "mit");
            std::printf("%-46s %6s | %8s %8s %8s %8s |\n", "Eigener Teil (ms)", "Anzahl", "median",
                        "p95", "max", "min");
            zeile("ab Beginn der Millisekunde des Zeitstempels", eigen);
            zeile("ab ihrer Mitte (Zeitstempel in ganzen ms)", mitte);
            // Where the time goes: the X server and Qt's event queue until the key handler
            // runs, then the program's handling, repaint and flush.
            zeile("davon Zeitstempel bis Tastenhandler", zustellung);
            zeile("davon Tastenhandler bis Punkt gezeichnet", behandlung);
            // The last split again: the handler itself, the event loop up to the update that
            // paints the dot, and that update's painting and flush.
            zeile("  Tastenhandler selbst", handler);
            zeile("  Handlerende bis Neuzeichnen (Schleife)", schleife);
            zeile("  Zeichnen und Flush", zeichnen);
            std::fflush(stdout);
            // Once the hide has finished: quitting from inside it ends the modal display early.
            QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
        });
    });
    fenster.show();
    return app.exec();
}
