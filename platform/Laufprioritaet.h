#pragma once

#include <QString>

namespace korvelin {

// The scheduling priority of the program's timing threads (the GUI thread, the audio
// callback) while a run lasts: raised at its start, back to what it was at its end. Where
// the system grants nothing, the run goes on as before.
class Laufprioritaet {
public:
    enum class Stufe { Normal, Erhoeht, Echtzeit };

    virtual ~Laufprioritaet() = default;
    // Raises the threads; a second call while raised changes nothing.
    virtual void anheben() = 0;
    // Back to the policy and priority each thread had before; nothing while not raised.
    virtual void absenken() = 0;
    virtual bool angehoben() const = 0;
    // What the last raise obtained (Normal before the first).
    virtual Stufe stufe() const = 0;
    // The same in German, with the policy and priorities, for the benchmark and the system check.
    virtual QString beschreibung() const = 0;
    // What the machine's administrator can do to obtain real time where the last raise fell
    // short, in German (empty: nothing to do, or nothing this system allows).
    virtual QString abhilfe() const { return {}; }
};

// Lowers a raised priority when it goes out of scope, whatever path leaves that scope.
class Prioritaetswaechter {
public:
    explicit Prioritaetswaechter(Laufprioritaet* prioritaet) : m_prioritaet(prioritaet) {}
    ~Prioritaetswaechter()
    {
        if (m_prioritaet && m_prioritaet->angehoben())
            m_prioritaet->absenken();
    }
    Prioritaetswaechter(const Prioritaetswaechter&) = delete;
    Prioritaetswaechter& operator=(const Prioritaetswaechter&) = delete;

private:
    Laufprioritaet* m_prioritaet;
};

} // namespace korvelin
