#pragma once
// The map details service of the SDK; its queries land with the map details.
namespace qorImpl {

class CMapDetails {
public:
    CMapDetails() = default;
};

} // namespace qorImpl
