#pragma once
// Stand-in for the search model's helper until the search services land here: it fills a landmark
// from one point-of-interest result with what the result holds so far, its name and position.
// Its owner replaces the bodies in this file.
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Search/LocationEngine.h>

class CSearchModelHelper {
public:
    bool Initialize() { return true; }
    // detailMask: the details to fill (0xFF all).
    // item designates the record (its m_pLocation).
    void FillLandmarkFromPOI(const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark, uint32 detailMask)
    {
        (void)detailMask;
        if (!landmark || !item.m_pLocation)
            return;
        landmark->SetName(qorImpl::CString(item.m_pLocation->m_Name));
        landmark->SetCoordinates(qorImpl::CCoordinates(item.m_pLocation->m_Pos, 0.0));
    }
};
