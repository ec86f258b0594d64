/*
 * Tone, timer-period, colour and key constants for a run; the periods and tones are aliases of the
 * platform's tone protocol, so a change there takes effect here too.
 */
#pragma once

#include "platform/Tonprotokoll.h"

#include <cstdint>

namespace korvelin::konstanten {

inline constexpr int PeriodeNormal = tonprotokoll::TaktMs;
inline constexpr int PeriodeWarnung = tonprotokoll::WarntaktMs;
inline constexpr int PeriodeWechsel = tonprotokoll::WechseltaktMs;
inline constexpr int WechseltonHz = tonprotokoll::WechseltonHz;
inline constexpr int WechseltonMs = tonprotokoll::WechseltonMs;
inline constexpr int WarntonHz = tonprotokoll::WarntonHz;
inline constexpr int WarntonMs = tonprotokoll::WarntonMs;
inline constexpr std::uint32_t FarbeTest = 0xFFFFFF;
inline constexpr std::uint32_t FarbePause = 0x404040;
// Both key codes are matched before the test-phase branch, so neither is recorded in a trial.
inline constexpr int TasteEnter = 13;
inline constexpr int TasteNumPlus = 107;

} // namespace korvelin::konstanten
