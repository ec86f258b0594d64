#pragma once

namespace korvelin::tonprotokoll {

// The tones of a run and the ticks they sound on, for the run logic, the tone, the system
// check and the benchmarks alike.

// The switch tone at the start and at each change between test and pause.
inline constexpr int WechseltonHz = 1000;
inline constexpr int WechseltonMs = 900;
// The warning tones of the last four seconds of a pause.
inline constexpr int WarntonHz = 300;
inline constexpr int WarntonMs = 300;

// The ticks' periods: one a second; from the first warning tone on, one each 700 ms (the
// warning grid, counted from each warning tone's tick); right after a switch tone a short one.
inline constexpr int TaktMs = 1000;
inline constexpr int WarntaktMs = 700;
inline constexpr int WechseltaktMs = 100;

} // namespace korvelin::tonprotokoll
