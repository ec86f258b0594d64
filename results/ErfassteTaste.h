#pragma once

#include "platform/Tastenereignis.h"

#include <optional>

namespace korvelin {

// A recorded key with what the keystroke-times file needs beside its character.
struct ErfassteTaste {
    Tastenereignis ereignis;
    int versuch = 0;  // attempt within the trial, from 1
    int position = 0; // place of the key within its attempt, from 1
    // The time stamp of the key's release; empty for a repeat and for a key still held when
    // the test interval ended.
    std::optional<Zeit> losgelassen;
};

} // namespace korvelin
