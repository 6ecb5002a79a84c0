#pragma once
// The map view's debug details as the application will reach them (feature id 20091216). Only
// the link record the view's stub takes is declared until the interface's slots land.

namespace qor {

class IMapDebugDetails {
public:
    // A link's debug record; what it carries is not settled yet.
    struct TLinkDebugInfo {
    };

protected:
    ~IMapDebugDetails() = default;
};

} // namespace qor
