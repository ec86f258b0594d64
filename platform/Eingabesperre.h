#pragma once

#include <QString>

namespace korvelin {

// Blocks or releases keyboard and mouse input of the whole system.
class Eingabesperre {
public:
    virtual ~Eingabesperre() = default;
    virtual void blockInput(bool sperren) = 0;
    virtual bool gesperrt() const = 0;
    // What the experimenter is told once before the first run about how far the lock reaches
    // in this session, in German; empty where there is nothing to say (an X11 desktop).
    virtual QString hinweis() const { return {}; }
    // Whether the lock holds the whole input here, so that hinweis() only says so.
    virtual bool haeltGanzeEingabe() const { return hinweis().isEmpty(); }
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
