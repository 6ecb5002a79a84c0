#pragma once
// How a camera move of a map view runs: its kind (an EAnimation value), the listener told when it
// ends, and its duration in milliseconds.
#include <API/Listener.h>
#include <API/ProgressListener.h>

namespace qor {

struct Animation {
    int kind = 0;
    Listener<IProgressListener> listener;
    int duration = 0;
};

} // namespace qor
