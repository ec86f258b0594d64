// The priority that Windows really gives the process and the program's threads during a run:
// raised while raised, exactly as before afterwards, on every way out.
#include "dienste/SystemPrioritaet.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace korvelin;

namespace {

// A second thread that waits until the test lets it go, standing in for the audio callback.
class Nebenfaden {
public:
    // The constructor returns only once the thread's id is known, so `kennung()` is valid from
    // then on. The thread stores its id first and notifies while it holds the mutex. The
    // constructor therefore either sees the id at once or is already waiting when the notification
    // comes.
    Nebenfaden()
        : m_faden([this] {
              m_kennung = aktuellerFaden();
              std::unique_lock sperre(m_mutex);
              m_bereit.notify_all();
              m_bereit.wait(sperre, [this] { return m_ende; });
          })
    {
        std::unique_lock sperre(m_mutex);
        m_bereit.wait(sperre, [this] { return m_kennung.load() != 0; });
    }
    ~Nebenfaden()
    {
        {
            // `m_ende` changes under the mutex, so the thread cannot miss it between testing its
            // condition and going to sleep. The lock is given up before the notification, and the
            // join must come before the members go, because the thread still uses them.
            std::lock_guard sperre(m_mutex);
            m_ende = true;
        }
        m_bereit.notify_all();
        m_faden.join();
    }
    Fadenkennung kennung() const { return m_kennung; }
    // Asks Windows for the thread's priority through a fresh handle each time. If the handle
    // cannot be opened, the result is THREAD_PRIORITY_ERROR_RETURN, which matches none of the
    // expected levels and so fails the comparison.
    int prioritaet() const
    {
        const HANDLE h =
            OpenThread(THREAD_QUERY_INFORMATION, FALSE, static_cast<DWORD>(m_kennung.load()));
        const int p = h ? GetThreadPriority(h) : THREAD_PRIORITY_ERROR_RETURN;
        if (h)
            CloseHandle(h);
        return p;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_bereit;
    std::atomic<Fadenkennung> m_kennung{0};
    bool m_ende = false;
    // Must stay the last member: members are initialised in the order of their declaration, and
    // the thread uses all the others as soon as it starts.
    std::thread m_faden;
};

// The process class and both thread priorities in one value, so that a single comparison shows
// whether everything is back as it was.
struct Stand {
    DWORD klasse;
    int gui;
    int audio;
    bool operator==(const Stand&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Stand& s)
{
    return os << "{Klasse 0x" << std::hex << s.klasse << std::dec << ", GUI " << s.gui << ", Audio "
              << s.audio << "}";
}

class Prioritaet : public testing::Test {
protected:
    void SetUp() override
    {
        // Sets a known starting point, since a process can inherit a priority class from the one
        // that started it. The check below stops the test if Windows did not apply it.
        SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
        vorher = stand();
        ASSERT_EQ(vorher,
                  (Stand{NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_NORMAL}));
        programmFaedenEintragen(prioritaet, [this] { return std::optional(audio.kennung()); });
    }
    Stand stand() const
    {
        return {GetPriorityClass(GetCurrentProcess()), GetThreadPriority(GetCurrentThread()),
                audio.prioritaet()};
    }
    // Declared before `prioritaet` and so destroyed after it: the thread still exists when the
    // priority object ends.
    Nebenfaden audio;
    SystemPrioritaet prioritaet;
    Stand vorher{};
};

TEST_F(Prioritaet, RaisedWhileRaisedAndBackAfterwards)
{
    EXPECT_EQ(prioritaet.stufe(), Laufprioritaet::Stufe::Normal);
    prioritaet.anheben();
    EXPECT_TRUE(prioritaet.angehoben());
    EXPECT_EQ(stand(),
              (Stand{HIGH_PRIORITY_CLASS, THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL}));
    EXPECT_EQ(prioritaet.stufe(), Laufprioritaet::Stufe::Erhoeht);
    EXPECT_EQ(prioritaet.beschreibung().toStdString(),
              "erhöht (Prozess: HIGH_PRIORITY_CLASS; Bedienung: HIGHEST; Audio: TIME_CRITICAL)");
    // A second raise changes nothing, and one lowering is enough.
    prioritaet.anheben();
    prioritaet.absenken();
    EXPECT_FALSE(prioritaet.angehoben());
    EXPECT_EQ(stand(), vorher);
    // Lowering without a raise before it must leave everything alone.
    prioritaet.absenken();
    EXPECT_EQ(stand(), vorher);
}

TEST_F(Prioritaet, LoweredOnEveryWayOut)
{
    // An exception through a run's scope.
    try {
        // The guard exists before the raise, so unwinding from the exception ends it and lowers
        // the priority; no call to `absenken` is made here.
        Prioritaetswaechter waechter(&prioritaet);
        prioritaet.anheben();
        ASSERT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
        throw std::runtime_error("Schreibfehler");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(stand(), vorher);
    // The object's end while raised.
    {
        SystemPrioritaet kurz;
        programmFaedenEintragen(kurz, [this] { return std::optional(audio.kennung()); });
        kurz.anheben();
        EXPECT_EQ(stand().klasse, static_cast<DWORD>(HIGH_PRIORITY_CLASS));
    }
    EXPECT_EQ(stand(), vorher);
}

TEST_F(Prioritaet, ThreadsThatAreNotThereAreNamedAndOthersKeepTheirOwnHigherPriority)
{
    SystemPrioritaet ohneAudio;
    // An empty optional means that there is no audio thread. The process and the GUI thread are
    // raised all the same, and the description names the gap.
    programmFaedenEintragen(ohneAudio, [] { return std::optional<Fadenkennung>(); });
    ohneAudio.anheben();
    EXPECT_EQ(ohneAudio.beschreibung().toStdString(),
              "erhöht (Prozess: HIGH_PRIORITY_CLASS; Bedienung: HIGHEST; Audio: nicht vorhanden)");
    ohneAudio.absenken();
    EXPECT_EQ(stand(), vorher);

    // A thread that an audio library raised itself is left as it was, also afterwards.
    const HANDLE h = OpenThread(THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION, FALSE,
                                static_cast<DWORD>(audio.kennung()));
    ASSERT_TRUE(h);
    ASSERT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_TIME_CRITICAL));
    prioritaet.anheben();
    EXPECT_EQ(audio.prioritaet(), THREAD_PRIORITY_TIME_CRITICAL);
    prioritaet.absenken();
    EXPECT_EQ(audio.prioritaet(), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    SetThreadPriority(h, THREAD_PRIORITY_NORMAL);
    CloseHandle(h);
}

} // namespace
