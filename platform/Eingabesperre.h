#pragma once

#include <QString>

namespace korvelin {

// Blocks or releases keyboard and mouse input of the whole system.
class Eingabesperre {
public:
    virtual ~Eingabesperre() = default;
    virtual void blockInput(bool sperren) = 0;
    virtual bool gesperrt() const = 0;
    // Why the lock cannot hold the whole system's input here, in German for the experimenter;
    // empty where it can.
    virtual QString hinweis() const { return {}; }
};

// Releases a held lock when it goes out of scope, whatever path leaves that scope.
class Sperrwaechter {
public:
    explicit Sperrwaechter(Eingabesperre& sperre) : m_sperre(sperre) {}
    ~Sperrwaechter()
    {
        if (m_sperre.gesperrt())
            m_sperre.blockInput(false);
    }
    Sperrwaechter(const Sperrwaechter&) = delete;
    Sperrwaechter& operator=(const Sperrwaechter&) = delete;

private:
    Eingabesperre& m_sperre;
};

} // namespace korvelin
