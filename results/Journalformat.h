#pragma once

#include "results/Laufjournal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <map>

// The crash journal's file: a sequence of records, each its payload's length and CRC-32 (both
// 32-bit little-endian) and then the payload. The first record holds the run's settings and
// start, every further one a completed trial. A power cut can tear only the last record; the
// reader drops it and everything after the first record that does not check out.
namespace korvelin::journalformat {

// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320).
std::uint32_t Crc32(QByteArrayView daten);

// A whole record, frame included.
QByteArray Kopf(const Schnittstelle& einstellungen, const QDateTime& beginn, Zeit beginnMonoton);
QByteArray Durchgang(const Journaldurchgang& durchgang);

struct Inhalt {
    // False when not even the first record could be read: nothing of the run is there.
    bool kopf = false;
    Schnittstelle einstellungen;
    QDateTime beginn;
    Zeit beginnMonoton{};
    // By trial number; a later record of the same trial replaces the earlier one.
    std::map<int, Journaldurchgang> durchgaenge;
    // Bytes after the last good record were dropped (a torn or damaged record).
    bool abgeschnitten = false;
    // Trials 1 to n all present: the completed trials that can be saved.
    int abgeschlossen() const;
};

Inhalt Lesen(QByteArrayView bytes);

} // namespace korvelin::journalformat
