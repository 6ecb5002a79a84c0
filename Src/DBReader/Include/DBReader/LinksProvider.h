#pragma once
// The consumer of a tile's detailed links: it owns the link records, makes room for a tile's
// links and takes the z-level groups in section order.
#include <DBReader/DrawLink.h>

namespace DBReader {

class ILinksProvider {
public:
    // Room for count links; false fails the load.
    virtual bool Resize(unsigned int count) = 0;
    virtual TDrawLink* GetLink(unsigned int index) = 0;
    virtual TDrawLink* GetStartLink() = 0;
    // The next free record, with m_uiFlags 0, m_uiNameOffset 0xFFFFFFFF and m_ucLanesCount 0;
    // never null within the count of the last successful Resize.
    virtual TDrawLink* GetNextLink() = 0;
    virtual void AddZLevel(unsigned char zLevel, unsigned int count) = 0;
    // Forgets the z-level groups of a previous load.
    virtual void ResetZ() = 0;
    // The link is complete. Called only when a consumer overrides it.
    virtual void Finished(TDrawLink* link);

protected:
    ~ILinksProvider() = default;
};

} // namespace DBReader
