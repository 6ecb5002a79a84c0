#pragma once
// The map details service of the SDK; its queries land with the map details.
#include <API/MapDetails.h>

namespace qorImpl {

class CMapDetails : public qor::IMapDetails {
public:
    CMapDetails() = default;
};

} // namespace qorImpl
