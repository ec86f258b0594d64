#pragma once

#include <functional>

namespace korvelin {

// A request from outside to end the program: a signal, the desktop session ending, the
// console closing. Once it has come, every modal dialog returns at once, so nothing may wait
// for an answer any more.

// True once the end has been requested.
bool programmendeAngefordert();
// Records the request and runs what is to be saved before the end (see beiProgrammende), on
// the calling thread (the GUI thread). The caller then ends the event loop.
void programmendeAnfordern();
// What must be saved before the program ends, run once by the first request; an empty
// function clears it. Returns what was set before, so that a caller can restore it.
std::function<void()> beiProgrammende(std::function<void()> sichern);
// Forgets an earlier request: for tests that play several in one process.
void programmendeVergessen();

} // namespace korvelin
