#include "dateien/Ablageort.h"
#include "dienste/QtZeitgeber.h"
#include "dienste/Sitzung.h"
#include "dienste/SystemPrioritaet.h"
#include "dienste/Systemdienste.h"
#include "dienste/Systemtasten.h"
#include "platform/Eingabevorrang.h"
#include "platform/Systemsperre.h"
#include "platform/Uhr.h"
#include "platform/Zeichensatz.h"
#include "results/Dateijournal.h"
#include "results/Ergebnisablage.h"
#include "settings/Schnittstelle.h"
#include "setup/DialogRueckfrage.h"
#include "setup/MainForm.h"
#include "setup/Schrift.h"
#include "ton/PortAudioTon.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // In a Wayland session the input lock and the keys' time stamps go through XWayland.
    korvelin::x11UnterWaylandVorziehen();
    QApplication app(argc, argv);
    korvelin::Utf8Zeichensatz();
    korvelin::programmschriftEinrichten();
    QApplication::setApplicationName(QStringLiteral("Korvelin"));
    QApplication::setQuitOnLastWindowClosed(true);

    // A signal that ends the program must not leave the system's input blocked.
    korvelin::freigabeBeiProgrammendeEinrichten();
    korvelin::sitzungsendeAlsProgrammende();

    korvelin::Schnittstelle einstellungen;
    korvelin::SystemUhr uhr;
    korvelin::PortAudioTon ton;
    const auto sperre = korvelin::systemsperreErzeugen();
    korvelin::DialogRueckfrage rueckfrage;
    const korvelin::Ablageort ort = korvelin::AblageortDesProgramms();
    korvelin::Ergebnisablage ablage(ort, rueckfrage);
    // Before any run: a journal that a crash left behind becomes the files of its trials.
    korvelin::Dateijournal journal(ablage.auswertungsordner());
    if (!ort.ordner.isEmpty()) {
        if (const auto w = korvelin::JournaleWiederherstellen(ablage.auswertungsordner());
            !w.meldung.isEmpty()) {
            qWarning("Korvelin: %s", qUtf8Printable(w.meldung));
            rueckfrage.mitteilen(w.meldung);
        }
    }

    // The GUI thread, the X event reader, the audio callback and the sound server client's
    // loop run at raised priority while a run lasts.
    korvelin::SystemPrioritaet prioritaet;
    korvelin::programmFaedenEintragen(prioritaet, [&ton] { return ton.audioFaden(); });

    // Input that waited during a tone comes before the tick it held: the timer lets it go first,
    // and the tone tells it each tone's end.
    const auto vorrang = korvelin::systemvorrangErzeugen();
    korvelin::TonendeMelden tonMitEnde(ton, *vorrang);
    korvelin::QtZeitgeber timer(1000, [&ton] { return ton.letztesTonende(); });
    timer.setzeEingabevorrang(vorrang.get());
    const korvelin::Systemtasten tasten{};

    const korvelin::Laufdienste dienste{.ton = tonMitEnde,
                                        .sperre = *sperre,
                                        .uhr = uhr,
                                        .timer = timer,
                                        .tasten = tasten,
                                        .prioritaet = &prioritaet,
                                        .journal = ort.ordner.isEmpty() ? nullptr : &journal};
    korvelin::MainForm fenster(einstellungen, ablage, dienste);
    fenster.setzeKiosk(korvelin::dieseSitzungsart() == korvelin::Sitzungsart::Korvelin);
    QObject::connect(&fenster, &korvelin::MainForm::versuchsfensterGeaendert, &fenster,
                     [&sperre](QWindow* w) { sperre->setzeFenster(w); });
    fenster.show();
    return app.exec();
}
