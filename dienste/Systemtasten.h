#pragma once

#include "platform/Tastatur.h"

#include <vector>

namespace korvelin {

// The key-down event for the run logic from Qt's key event, with this system's key code and
// time stamp (see Tastenuebersetzung).
Tastenereignis tastenereignisAus(const QKeyEvent& ereignis);
// Every key-down the run logic gets for one key press on this system (see Tastenuebersetzung).
std::vector<Tastenereignis> tastenereignisseAus(const QKeyEvent& ereignis);

// This system's key codes and time stamps, for the trial window.
class Systemtasten final : public Tastenuebersetzung {
public:
    Tastenereignis tastenereignisAus(const QKeyEvent& ereignis) const override
    {
        return korvelin::tastenereignisAus(ereignis);
    }
    std::vector<Tastenereignis> tastenereignisseAus(const QKeyEvent& ereignis) const override
    {
        return korvelin::tastenereignisseAus(ereignis);
    }
};

} // namespace korvelin
