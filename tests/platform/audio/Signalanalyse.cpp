/*
 * Turns a WAV file into normalised samples of its first channel and measures sample vectors for
 * loud stretches, quiet stretches and pitch. The analysis functions keep no shared state and work
 * on plain sample indices, so their results can be fed into each other as ranges. Ranges are
 * half-open: the end index is one past the last sample.
 */
#include "Signalanalyse.h"

#include <algorithm>

#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korvelin::test {

namespace {

// Copies the bytes because p may be unaligned; the host's byte order applies, so a little-endian
// host is assumed.
std::uint32_t le32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint16_t le16(const char* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

std::optional<Aufnahme> wavLesen(const QString& pfad)
{
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray b = datei.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return std::nullopt;
    // The bytes in a buffer of their own: read through QByteArray's shared empty one, GCC 12
    // sees a read past it on a path the size checks exclude (-Warray-bounds).
    const std::vector<char> roh(b.cbegin(), b.cend());
    int format = 0, kanaele = 0, bits = 0;
    double rate = 0;
    qsizetype pos = 12;
    while (pos + 8 <= b.size()) {
        const QByteArray id = b.mid(pos, 4);
        const std::uint32_t groesse = le32(roh.data() + pos + 4);
        const qsizetype inhalt = pos + 8;
        if (id == "fmt " && inhalt + 16 <= b.size()) {
            format = le16(roh.data() + inhalt);
            kanaele = le16(roh.data() + inhalt + 2);
            rate = le32(roh.data() + inhalt + 4);
            bits = le16(roh.data() + inhalt + 14);
            if (format == 0xFFFE && groesse >= 40) // extensible: the sub-format decides
                format = le16(roh.data() + inhalt + 24);
        } else if (id == "data") {
            // The format chunk must come before the data chunk, since the samples can't be decoded
            // without it.
            if (kanaele <= 0 || bits <= 0)
                return std::nullopt;
            qsizetype ende = inhalt + static_cast<qsizetype>(groesse);
            // A size of zero, all ones or beyond the file is taken as unknown, and the samples
            // then run to the end of the file.
            if (groesse == 0 || groesse == 0xFFFFFFFFu || ende > b.size())
                ende = b.size();
            const int rahmen = kanaele * bits / 8;
            Aufnahme a;
            a.abtastrate = rate;
            // Steps by whole frames but decodes just the first channel: 16-bit stereo advances 4
            // bytes and reads 2. An incomplete last frame is dropped.
            for (qsizetype p = inhalt; p + rahmen <= ende; p += rahmen) {
                if (format == 1 && bits == 16) {
                    std::int16_t s;
                    std::memcpy(&s, roh.data() + p, 2);
                    a.proben.push_back(s / 32768.0);
                } else if (format == 3 && bits == 32) {
                    float f;
                    std::memcpy(&f, roh.data() + p, 4);
                    a.proben.push_back(f);
                } else {
                    return std::nullopt;
                }
            }
            return a;
        }
        // Chunks are padded to even length, so a size of 5 moves on by 6 after the 8-byte header.
        pos = inhalt + static_cast<qsizetype>(groesse) + (groesse & 1);
    }
    return std::nullopt;
}

// Pauses shorter than stilleProben stay inside a section. With loud samples at 2, 3 and 6, a
// stilleProben of 3 gives [2, 7), while 2 gives [2, 4) and [6, 7). The closing silence is never
// part of a section.
std::vector<Abschnitt> abschnitte(const std::vector<double>& x, double schwelle,
                                  std::size_t stilleProben)
{
    std::vector<Abschnitt> ergebnis;
    std::optional<Abschnitt> offen;
    std::size_t still = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::abs(x[i]) > schwelle) {
            if (!offen)
                offen = Abschnitt{i, i + 1};
            offen->ende = i + 1;
            still = 0;
        } else if (offen && ++still >= stilleProben) {
            ergebnis.push_back(*offen);
            offen.reset();
        }
    }
    if (offen)
        ergebnis.push_back(*offen);
    return ergebnis;
}

std::vector<Abschnitt> luecken(const std::vector<double>& x, std::size_t beginn, std::size_t ende,
                               double schwelle, std::size_t stilleProben)
{
    std::vector<Abschnitt> ergebnis;
    std::size_t seit = beginn;
    bool still = false;
    ende = std::min(ende, x.size());
    for (std::size_t i = beginn; i < ende; ++i) {
        const bool leise = std::abs(x[i]) <= schwelle;
        if (leise && !still)
            seit = i;
        if (!leise && still && i - seit >= stilleProben)
            ergebnis.push_back({seit, i});
        still = leise;
    }
    // Reports silence that lasts to the end. If beginn is not below ende, still is false and the
    // unsigned subtraction isn't reached.
    if (still && ende - seit >= stilleProben)
        ergebnis.push_back({seit, ende});
    return ergebnis;
}

double frequenz(const std::vector<double>& x, std::size_t beginn, std::size_t ende, double rate)
{
    double erste = -1, letzte = -1;
    int anzahl = 0;
    for (std::size_t i = beginn + 1; i < ende && i < x.size(); ++i) {
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            // Interpolates the crossing between two samples: -0.25 followed by 0.75 puts it 0.25
            // after the first. The divisor is positive because the signs differ.
            const double t = static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            if (erste < 0)
                erste = t;
            letzte = t;
            ++anzahl;
        }
    }
    if (anzahl < 2)
        return 0.0;
    // Crossings enclose one period fewer than their count: three at 10, 20 and 30 at a rate of
    // 48000 give 2 * 48000 / 20 = 4800.
    return (anzahl - 1) * rate / (letzte - erste);
}

} // namespace korvelin::test
