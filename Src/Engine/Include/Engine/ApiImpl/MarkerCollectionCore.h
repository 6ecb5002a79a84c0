#pragma once
// Stand-in for the shared core of a marker collection until the markers and marker collections
// land here: its marker kind and its name. The core's markers, view states and tiled providers come
// with its owner, who replaces this file's body.
#include <Platform/Strings/DString.h>

namespace qorImpl {

class CMarkerCollectionCore {
public:
    virtual ~CMarkerCollectionCore() = default;
    // 0 points, 1 polylines, 2 polygons.
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    const pz::StringW& GetName() const { return m_Name; }
    void SetName(const pz::StringW& name) { m_Name = name; }

private:
    int m_Type = 0;
    pz::StringW m_Name;
};

} // namespace qorImpl
