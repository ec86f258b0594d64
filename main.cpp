#include "platform/Uhr.h"
#include "platform/audio/PortAudioTon.h"
#include "platform/prioritaet/SystemPrioritaet.h"
#include "platform/text/Programmordner.h"
#include "platform/x11/X11Eingabesperre.h"
#include "results/Ergebnisablage.h"
#include "settings/Schnittstelle.h"
#include "setup/DialogRueckfrage.h"
#include "setup/MainForm.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvelin"));
    QApplication::setQuitOnLastWindowClosed(true);

    // A signal that ends the program must not leave the system's input blocked.
    korvelin::X11Eingabesperre::signalFreigabeEinrichten();

    korvelin::Schnittstelle einstellungen;
    korvelin::SystemUhr uhr;
    korvelin::PortAudioTon ton;
    korvelin::X11Eingabesperre sperre;
    korvelin::DialogRueckfrage rueckfrage;
    korvelin::Ergebnisablage ablage(korvelin::Programmordner(), rueckfrage);

    // The GUI thread, the X event reader, the audio callback and the sound server client's
    // loop run at raised priority while a run lasts.
    korvelin::SystemPrioritaet prioritaet;
    korvelin::programmFaedenEintragen(prioritaet, [&ton] { return ton.audioFaden(); });

    korvelin::MainForm fenster(einstellungen, ton, sperre, ablage, uhr, &prioritaet);
    QObject::connect(&fenster, &korvelin::MainForm::versuchsfensterGeaendert, &fenster,
                     [&sperre](QWindow* w) { sperre.setzeFenster(w); });
    fenster.show();
    return app.exec();
}
