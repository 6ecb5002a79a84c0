// The SDK's factories of landmarks, their entrances, categories and positions, the lists of the
// three, addresses and contacts.
#include "SdkFactories.h"

// The landmark's own handle, before any list of landmarks is instantiated here.
#include <API/Landmark.h>
#include <API/LandmarkPosition.h>
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/ContactInfoImpl.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkPositionImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;

int CSdk::Produce(qor::IAddressInfo*& out) { return Made(out, new CAddressInfo()); }
int CSdk::Produce(qor::ILandmark*& out) { return Made(out, new CLandmark()); }
int CSdk::Produce(qor::ILandmarkPosition*& out) { return Made(out, new CLandmarkPosition()); }
int CSdk::Produce(qor::ILandmarkCategory*& out) { return Made(out, new CLandmarkCategory()); }
int CSdk::Produce(qor::IEntranceLocations*& out) { return Made(out, CLandmark::CreateEntranceLocations()); }
int CSdk::Produce(qor::IList<qor::ILandmarkCategory>*& out)
{
    return Made(out, new CObjListImpl<qor::ILandmarkCategory, CLandmarkCategory, qor::LandmarkCategory>());
}
int CSdk::Produce(qor::IList<qor::ILandmark>*& out)
{
    return Made(out, new CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark>());
}
int CSdk::Produce(qor::IList<qor::ILandmarkPosition>*& out)
{
    return Made(out, new CObjListImpl<qor::ILandmarkPosition, CLandmarkPosition, qor::LandmarkPosition>());
}
int CSdk::Produce(qor::IContactInfo*& out) { return Made(out, new CContactInfo()); }

} // namespace qorImpl
