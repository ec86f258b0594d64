#include "dateien/Ablageort.h"
#include "platform/Sitzung.h"
#include "platform/SystemPrioritaet.h"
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
        ablage.setzeJournal(&journal);
    }

    // The GUI thread, the X event reader, the audio callback and the sound server client's
    // loop run at raised priority while a run lasts.
    korvelin::SystemPrioritaet prioritaet;
    korvelin::programmFaedenEintragen(prioritaet, [&ton] { return ton.audioFaden(); });

    korvelin::MainForm fenster(einstellungen, ton, *sperre, ablage, uhr, &prioritaet);
    QObject::connect(&fenster, &korvelin::MainForm::versuchsfensterGeaendert, &fenster,
                     [&sperre](QWindow* w) { sperre->setzeFenster(w); });
    fenster.show();
    return app.exec();
}
