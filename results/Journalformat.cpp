/*
 * Encodes a run as a binary journal and reads it back. The journal is a chain of frames, each made
 * of a length, a checksum and a payload: first the head with the settings, then one frame per
 * trial. Kopf and Durchgang each return a complete frame; Lesen walks the chain and keeps what
 * came before the first frame it cannot accept, so a torn end costs only the records from there
 * on.
 */
#include "results/Journalformat.h"

#include <QDataStream>
#include <QIODevice>
#include <array>

namespace korvelin::journalformat {

namespace {

// The first byte of every payload. The values are stored in journals, so changing them makes
// existing ones unreadable.
enum Art : quint8 { ArtKopf = 1, ArtDurchgang = 2 };
constexpr quint32 Kennung = 0x4b564a31; // "KVJ1": the file's own version is in it
// Four bytes of payload length, then four of checksum.
constexpr qsizetype Rahmen = 8;
// No trial comes near this; a larger length can only be a damaged frame.
constexpr quint32 HoechstePayload = 64u * 1024 * 1024;

// Computed at compile time: entry n is the effect of the byte n on the checksum after its eight
// bit steps, for the reflected CRC-32 polynomial.
constexpr std::array<std::uint32_t, 256> crcTabelle()
{
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}
constexpr auto CrcTabelle = crcTabelle();

// Writing and reading must both pass through here: the version fixes how Qt encodes strings and
// dates, whatever Qt the program is built with.
void strom(QDataStream& s)
{
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::LittleEndian);
}

// Lowest byte first on any machine: 0x01020304 is stored as 04 03 02 01.
void u32(QByteArray& aus, quint32 wert)
{
    for (int i = 0; i < 4; ++i)
        aus.append(static_cast<char>((wert >> (8 * i)) & 0xffu));
}

// The caller makes sure that four bytes lie at `an`. Without the cast to unsigned char, a byte
// from 0x80 up could be sign-extended and spoil the higher bits.
quint32 u32(QByteArrayView bytes, qsizetype an)
{
    quint32 wert = 0;
    for (int i = 0; i < 4; ++i)
        wert |= static_cast<quint32>(static_cast<unsigned char>(bytes[an + i])) << (8 * i);
    return wert;
}

QByteArray gerahmt(const QByteArray& payload)
{
    QByteArray aus;
    aus.reserve(Rahmen + payload.size());
    u32(aus, static_cast<quint32>(payload.size()));
    u32(aus, Crc32(payload));
    aus.append(payload);
    return aus;
}

// Expects the kind byte to be consumed already and reads in exactly the order Kopf writes. On
// failure `inhalt` may be partly filled.
bool kopfLesen(QDataStream& s, Inhalt& inhalt)
{
    quint32 kennung = 0;
    s >> kennung;
    if (kennung != Kennung)
        return false;
    Schnittstelle& e = inhalt.einstellungen;
    qint64 monoton = 0;
    s >> e.Proband >> e.Sequenz >> e.TestIntervall >> e.PausenIntervall >> e.Wiederholungen >>
        e.Trennzeichen >> inhalt.beginn >> monoton;
    inhalt.beginnMonoton = Zeit(monoton);
    return s.status() == QDataStream::Ok;
}

bool durchgangLesen(QDataStream& s, Journaldurchgang& d)
{
    qint32 nummer = 0;
    qint64 beginn = 0;
    quint32 anzahl = 0;
    s >> nummer >> beginn >> d.protokoll >> anzahl;
    if (s.status() != QDataStream::Ok || nummer < 1)
        return false;
    d.nummer = nummer;
    d.beginn = Zeit(beginn);
    // The stream status ends the loop as well, so a count larger than the data stops at the first
    // failed read.
    for (quint32 i = 0; i < anzahl && s.status() == QDataStream::Ok; ++i) {
        ErfassteTaste t;
        qint64 zeit = 0;
        qint64 los = 0;
        bool hatLos = false;
        s >> t.ereignis.code >> t.ereignis.wiederholung >> zeit >> t.versuch >> t.position >>
            hatLos >> los;
        t.ereignis.zeit = Zeit(zeit);
        if (hatLos)
            t.losgelassen = Zeit(los);
        d.tasten.push_back(t);
    }
    return s.status() == QDataStream::Ok;
}

} // namespace

// The usual CRC-32, starting from all ones and inverted at the end: "123456789" gives 0xCBF43926.
std::uint32_t Crc32(QByteArrayView daten)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : daten)
        c = CrcTabelle[(c ^ static_cast<unsigned char>(b)) & 0xffu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray Kopf(const Schnittstelle& e, const QDateTime& beginn, Zeit beginnMonoton)
{
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    strom(s);
    s << quint8(ArtKopf) << Kennung << e.Proband << e.Sequenz << e.TestIntervall
      << e.PausenIntervall << e.Wiederholungen << e.Trennzeichen << beginn
      << qint64(beginnMonoton.count());
    return gerahmt(payload);
}

QByteArray Durchgang(const Journaldurchgang& d)
{
    QByteArray payload;
    QDataStream s(&payload, QIODevice::WriteOnly);
    strom(s);
    s << quint8(ArtDurchgang) << qint32(d.nummer) << qint64(d.beginn.count()) << d.protokoll
      << quint32(d.tasten.size());
    for (const ErfassteTaste& t : d.tasten) {
        // The release time is written even when there is none, as zero behind a false flag, so the
        // reader can always take both.
        s << t.ereignis.code << t.ereignis.wiederholung << qint64(t.ereignis.zeit.count())
          << qint32(t.versuch) << qint32(t.position) << t.losgelassen.has_value()
          << qint64(t.losgelassen.value_or(Zeit{}).count());
    }
    return gerahmt(payload);
}

// Counts without gaps from trial 1: with trials 1, 2 and 4 present the result is 2.
int Inhalt::abgeschlossen() const
{
    int n = 0;
    while (n < einstellungen.Wiederholungen && durchgaenge.contains(n + 1))
        ++n;
    return n;
}

Inhalt Lesen(QByteArrayView bytes)
{
    Inhalt inhalt;
    qsizetype an = 0;
    while (an < bytes.size()) {
        if (bytes.size() - an < Rahmen) {
            inhalt.abgeschnitten = true;
            break;
        }
        const quint32 laenge = u32(bytes, an);
        const quint32 pruefsumme = u32(bytes, an + 4);
        // The length is checked before the payload is cut out, as `sliced` requires a range inside
        // the data.
        if (laenge > HoechstePayload || laenge > static_cast<quint64>(bytes.size() - an - Rahmen)) {
            inhalt.abgeschnitten = true;
            break;
        }
        const QByteArray payload = bytes.sliced(an + Rahmen, laenge).toByteArray();
        if (Crc32(payload) != pruefsumme) {
            inhalt.abgeschnitten = true;
            break;
        }
        QDataStream s(payload);
        strom(s);
        quint8 art = 0;
        s >> art;
        bool gut = false;
        // The first frame must be the head. Once it is read only trial frames are accepted, and a
        // second head ends the reading.
        if (!inhalt.kopf) {
            gut = art == ArtKopf && kopfLesen(s, inhalt);
            inhalt.kopf = gut;
        } else if (art == ArtDurchgang) {
            Journaldurchgang d;
            gut = durchgangLesen(s, d);
            // A later record with the same trial number replaces the earlier one.
            if (gut)
                inhalt.durchgaenge[d.nummer] = std::move(d);
        }
        // A record that checks out but cannot be read is no journal of this version.
        if (!gut || !s.atEnd()) {
            inhalt.abgeschnitten = true;
            break;
        }
        an += Rahmen + laenge;
    }
    if (!inhalt.kopf)
        inhalt.durchgaenge.clear();
    return inhalt;
}

} // namespace korvelin::journalformat
