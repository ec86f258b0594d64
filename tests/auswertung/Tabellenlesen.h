#pragma once

#include "platform/Windows1252.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace korvelin::test {

inline QByteArray lesen(const QString& pfad)
{
    QFile f(pfad);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << pfad.toStdString();
    return f.readAll();
}

// The lines of a written table, decoded from UTF-8 behind its byte-order mark or, without one,
// from Windows-1252; each must end in CRLF.
inline QStringList tabelle(const QString& pfad)
{
    const QByteArray bytes = lesen(pfad);
    EXPECT_TRUE(bytes.endsWith("\r\n")) << pfad.toStdString();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        for (const char c : bytes)
            text += zeichenAusWindows1252(static_cast<unsigned char>(c));
    }
    QStringList zeilen = text.split(QStringLiteral("\r\n"));
    zeilen.removeLast();
    for (const QString& z : zeilen)
        EXPECT_FALSE(z.contains(QLatin1Char('\n'))) << "LF ohne CR in " << pfad.toStdString();
    return zeilen;
}

inline QStringList zeilenVon(const QStringList& alle, const QString& anfang)
{
    QStringList treffer;
    for (const QString& z : alle) {
        if (z.startsWith(anfang))
            treffer.append(z);
    }
    return treffer;
}

} // namespace korvelin::test
