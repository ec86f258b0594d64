#pragma once

#include <QByteArray>
#include <QIODevice>

namespace korvelin::test {

// A device that takes `grenze` bytes and then fails, as a disk that runs full mid-write.
class FehlerGeraet : public QIODevice {
public:
    explicit FehlerGeraet(qint64 grenze) : m_grenze(grenze) { open(QIODevice::WriteOnly); }

    const QByteArray& inhalt() const { return m_inhalt; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* daten, qint64 laenge) override
    {
        const qint64 frei = m_grenze - m_inhalt.size();
        if (frei <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 n = std::min(frei, laenge);
        m_inhalt.append(daten, n);
        return n;
    }

private:
    qint64 m_grenze;
    QByteArray m_inhalt;
};

} // namespace korvelin::test
