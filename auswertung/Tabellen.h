#pragma once

#include "auswertung/Kennwerte.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace korvelin::auswertung {

// One column of a table: its header beside what it shows of a row.
template <typename Zeile> struct Spalte {
    QString kopf;
    std::function<QString(const Zeile&)> wert;
};

// A table as written: the header and the cells of every row, made from one list of columns.
struct Tabelle {
    QString dateiname;
    QStringList kopf;
    std::vector<QStringList> zeilen;
};

template <typename Zeile>
Tabelle TabelleBauen(const QString& dateiname, const std::vector<Spalte<Zeile>>& spalten,
                     const std::vector<Zeile>& zeilen)
{
    Tabelle t;
    t.dateiname = dateiname;
    for (const Spalte<Zeile>& s : spalten)
        t.kopf.append(s.kopf);
    t.zeilen.reserve(zeilen.size());
    for (const Zeile& z : zeilen) {
        QStringList felder;
        felder.reserve(static_cast<qsizetype>(spalten.size()));
        for (const Spalte<Zeile>& s : spalten)
            felder.append(s.wert(z));
        t.zeilen.push_back(std::move(felder));
    }
    return t;
}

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
