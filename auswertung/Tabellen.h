#pragma once

#include "auswertung/Kennwerte.h"
#include "auswertung/Studienaufbau.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace korvelin::auswertung {

// What a column holds, as the data dictionary names it.
enum class Spaltentyp { Text, Ganzzahl, Zahl, Zeitpunkt, JaNein };

// One column of a table: its header, its type and meaning beside what it shows of a row.
template <typename Zeile> struct Spalte {
    QString kopf;
    Spaltentyp typ;
    QString bedeutung; // German, one sentence, for the data dictionary
    std::function<QString(const Zeile&)> wert;
};

// A table as written: the header and the cells of every row, made from one list of columns.
struct Tabelle {
    QString dateiname;
    QStringList kopf;
    std::vector<Spaltentyp> typen;
    QStringList bedeutungen;
    std::vector<QStringList> zeilen;
};

template <typename Zeile>
Tabelle TabelleBauen(const QString& dateiname, const std::vector<Spalte<Zeile>>& spalten,
                     const std::vector<Zeile>& zeilen)
{
    Tabelle t;
    t.dateiname = dateiname;
    for (const Spalte<Zeile>& s : spalten) {
        t.kopf.append(s.kopf);
        t.typen.push_back(s.typ);
        t.bedeutungen.append(s.bedeutung);
    }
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

// How a table's text becomes bytes: UTF-8 behind a byte-order mark (a spreadsheet then sees
// UTF-8 without being told), or Windows-1252 for older readers.
enum class Tabellenkodierung { Utf8MitBom, Windows1252 };

// The delimiter, RFC 4180 quoting where needed, CRLF; the decimal mark of number cells follows
// the delimiter.
struct Tabellenformat {
    QString trennzeichen = QStringLiteral(";");
    Tabellenkodierung kodierung = Tabellenkodierung::Utf8MitBom;
    bool maschinenkoepfe = false; // the headers of Maschinenkoepfe in place of the German ones
};

// "," with ";" between fields, as a German spreadsheet reads numbers; "." otherwise.
QChar Dezimalzeichen(const QString& trennzeichen);

// A header as a program takes it: the words of the German header, letters beyond ASCII spelled
// in ASCII (ä → ae, ß → ss), "%" as "prozent", in small letters joined by "_"; "x" in front of
// a leading digit, "spalte" for a header without a letter or digit.
QString Maschinenkopf(const QString& kopf);
// Those of a table's headers, each once: a header met again gets "_2", "_3", ..., a suffix no
// other header of the table has.
QStringList Maschinenkoepfe(const QStringList& koepfe);

// A text cell as a spreadsheet shows it, never computes it: one that begins like a formula
// gets an apostrophe in front.
QString AlsTextzelle(const QString& text);

QByteArray TabelleAlsText(const Tabelle& tabelle, const Tabellenformat& format);

// A number with a decimal point and `stellen` places; empty when there is none. The writer
// gives a number cell the decimal mark of its delimiter.
QString Zahl(const std::optional<double>& wert, int stellen);

// What the sessions of a study give, and which participant each belongs to.
struct Studie {
    std::vector<Sitzung> sitzungen;
    std::vector<Sitzungskennwerte> kennwerte; // per session, same order
    Studienaufbau aufbau;
    int n = 3;
};

std::vector<double> KorrekteSequenzen(const Sitzungskennwerte& k);

// The mean of the first, the last and the best n trials of one session; empty with fewer.
struct Randmittel {
    std::optional<double> erste;
    std::optional<double> letzte;
    std::optional<double> beste;
};
Randmittel RandmittelBerechnen(const std::vector<double>& werte, int n);

// The offline gain of every step of a participant: from session i to session i + 1, at i.
std::vector<Paarkennwerte> Gewinne(const Studie& studie, const Proband& proband);
// The most sessions any participant has.
std::size_t Sitzungshoechstzahl(const Studienaufbau& aufbau);
// The groups in the order their first participant comes; "" for participants without one.
QStringList Gruppen(const Studienaufbau& aufbau);

Tabelle DurchgangsTabelle(const Studie& studie);
Tabelle UebergangsTabelle(const Studie& studie);
Tabelle SitzungsTabelle(const Studie& studie);
Tabelle ProbandenTabelle(const Studie& studie);
Tabelle GruppenTabelle(const Studie& studie);
Tabelle PruefTabelle(const Studie& studie);
// Every column of the given tables: table, column, type, unit, meaning, machine header.
Tabelle SpaltenTabelle(const std::vector<Tabelle>& tabellen);

} // namespace korvelin::auswertung
