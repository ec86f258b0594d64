#pragma once

#include "settings/Einstellungspruefung.h"
#include "settings/Schnittstelle.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace korvelin {

// The message of a start with an empty field.
QString LeereFelderMeldung();

// Outcome of a Start click's settings: accepted, refused for an empty text (no Ablehnung,
// no field named), or refused for a value outside its domain (with Ablehnung).
struct Uebernahme {
    bool angenommen = false;
    std::optional<Ablehnung> ablehnung;

    explicit operator bool() const { return angenommen; }
    bool leeresFeld() const { return !angenommen && !ablehnung; }
    // What the setup window shows after a refusal; empty after an acceptance.
    QString meldung() const;
};

// Stores all six settings in `ziel` and is accepted, or stores nothing and is refused. Number
// texts are read in `locale` (the program passes QLocale::system()); the name's length is
// checked for the files the results store writes into `ablage`.
Uebernahme EinstellungenUebernehmen(const QString& proband, const QString& sequenz,
                                    const QString& testIntervall, const QString& pausenIntervall,
                                    const QString& wiederholungen, bool komma, bool semikolon,
                                    const QLocale& locale, Schnittstelle& ziel,
                                    const Dateiablage& ablage = {});

// Why settings kept elsewhere (a crash journal) are not what a Start click would have stored
// from the setup window: the setup's own rules, applied to the texts these settings stand for,
// and the delimiter one of its two choices. A German message; nothing when they pass.
std::optional<QString> EinstellungenNachpruefen(const Schnittstelle& einstellungen,
                                                const Dateiablage& ablage = {});

// Every character in upper case where its capital is one character the results file can
// hold; all others (ß among them) stay, so the length never changes.
QString GrossSchreiben(const QString& text);

} // namespace korvelin
