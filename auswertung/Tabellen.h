#pragma once

#include "auswertung/Kennwerte.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace korvelin::auswertung {

struct Tabelle {
    QString dateiname;
    QStringList kopf;
    std::vector<QStringList> zeilen;
};

// As the keystroke-times file: the delimiter, RFC 4180 quoting where needed, Windows-1252 with
// CRLF; or UTF-8 (still CRLF).
struct Tabellenformat {
    QString trennzeichen = QStringLiteral(";");
    bool utf8 = false;
};

QByteArray TabelleAlsText(const Tabelle& tabelle, const Tabellenformat& format);

// A number with a decimal point and `stellen` places; empty when there is none.
QString Zahl(const std::optional<double>& wert, int stellen);

// What the sessions of a study give: their pairs (training and retest) found by name.
struct Studie {
    std::vector<Sitzung> sitzungen;
    std::vector<Sitzungskennwerte> kennwerte; // per session, same order
    std::vector<Paar> paare;
    int n = 3;
};

std::vector<double> KorrekteSequenzen(const Sitzungskennwerte& k);

Tabelle DurchgangsTabelle(const Studie& studie);
Tabelle UebergangsTabelle(const Studie& studie);
Tabelle ProbandenTabelle(const Studie& studie);
Tabelle PruefTabelle(const Studie& studie);

} // namespace korvelin::auswertung
