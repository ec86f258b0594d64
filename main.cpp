#include "platform/Systemsperre.h"
#include "platform/Uhr.h"
#include "platform/audio/PortAudioTon.h"
#include "platform/text/Programmordner.h"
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
    korvelin::freigabeBeiProgrammendeEinrichten();

    korvelin::Schnittstelle einstellungen;
    korvelin::SystemUhr uhr;
    korvelin::PortAudioTon ton;
    const auto sperre = korvelin::systemsperreErzeugen();
    korvelin::DialogRueckfrage rueckfrage;
    korvelin::Ergebnisablage ablage(korvelin::Programmordner(), rueckfrage);

    korvelin::MainForm fenster(einstellungen, ton, *sperre, ablage, uhr);
    QObject::connect(&fenster, &korvelin::MainForm::versuchsfensterGeaendert, &fenster,
                     [&sperre](QWindow* w) { sperre->setzeFenster(w); });
    fenster.show();
    return app.exec();
}
