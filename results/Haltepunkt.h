#pragma once

namespace korvelin {

// The moments of a run's final write and of a recovery at which a kill leaves a state of its
// own on disk: the results file in place and the keystroke file not yet, or both in place and
// the journal not yet removed.
enum class Haltepunkt { ErgebnisdateiFestgeschrieben, TastenzeitenFestgeschrieben };

// Called at each of those moments; tests stop the process there, nothing else sets it.
void HaltepunktSetzen(void (*halt)(Haltepunkt));
void HaltepunktErreicht(Haltepunkt punkt);

} // namespace korvelin
