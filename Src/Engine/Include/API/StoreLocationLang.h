#pragma once
// One language of a store locator's configuration: its text and a number the service gives with it.
#include <API/String.h>

#include <cstdint>

namespace qor {

struct StoreLocationLang {
    String text;
    uint64_t number = 0;
};

} // namespace qor
