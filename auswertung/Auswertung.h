#pragma once

#include "auswertung/Kennwerte.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace korvelin::auswertung {

struct Optionen {
    QStringList ordner; // Auswertungen folders
    QString ziel;       // folder for the tables and plots
    bool ueberschreiben = false;
    bool windows1252 = false;     // tables in Windows-1252 instead of UTF-8 with a byte-order mark
    bool maschinenkoepfe = false; // the tables' headers for programs in place of the German ones
    QString trennzeichen = QStringLiteral(";");
    std::vector<Paar> paare;
    QString studienbogen; // empty: no study sheet; then the pairs make the participants
    int n = 3;
    QString bids; // empty: no BIDS export
    bool ohneBilder = false;
};

struct Ablauf {
    // 0: written, every check line agrees; 1: refused, nothing written; 2: written, but a check
    // line found a disagreement or a missing partner file.
    int rueckgabe = 0;
    QStringList meldungen; // for standard output
    QStringList fehler;    // for standard error
};

// "Training=Retest" as given on the command line.
bool PaarLesen(const QString& text, Paar& paar);
// A two-column file of pairs (";", ",", tab or "=" between the names, each line its own, RFC
// 4180 quotes; UTF-8 or Windows-1252, UTF-16 refused); a first line "Training;Retest" is a
// header.
bool PaarDateiLesen(const QByteArray& bytes, std::vector<Paar>& paare, QString& fehler);

Ablauf AuswertungAusfuehren(const Optionen& optionen);

} // namespace korvelin::auswertung
