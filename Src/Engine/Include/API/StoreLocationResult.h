#pragma once
// What a store-locator query fills: the locations found and a number the service gives with them;
// and the configuration a locator answers (its languages).
#include <API/StoreLocation.h>
#include <API/StoreLocationLang.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qor {

struct StoreLocationResult {
    std::vector<StoreLocation> locations;
    uint64_t value = 0;
};

using StoreLocationList = std::shared_ptr<StoreLocationResult>;
using StoreLocationConfigurationPtr = std::shared_ptr<std::vector<StoreLocationLang>>;

} // namespace qor
