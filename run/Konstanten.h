/*
 * Gives the run logic its timer periods and tone lengths in milliseconds, tone pitches in hertz,
 * label colours as 0xRRGGBB and its two control key codes.
 */
#pragma once

#include <cstdint>

namespace korvelin::konstanten {

inline constexpr int PeriodeNormal = 1000;
inline constexpr int PeriodeWarnung = 700;
inline constexpr int PeriodeWechsel = 100;
inline constexpr int WechseltonHz = 1000;
inline constexpr int WechseltonMs = 900;
inline constexpr int WarntonHz = 300;
inline constexpr int WarntonMs = 300;
inline constexpr std::uint32_t FarbeTest = 0xFFFFFF;
inline constexpr std::uint32_t FarbePause = 0x404040;
inline constexpr int TasteEnter = 13;
inline constexpr int TasteNumPlus = 107;

} // namespace korvelin::konstanten
