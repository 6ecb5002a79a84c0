// A search result of any kind, type, subcategory, entrance, names, boxes and contour ids converted
// into one landmark twice, with all groups and with each group alone. Input: FillLandmarkFuzzInput.h.
// Whatever the record, nothing crashes, the entries that replace their line are never doubled and
// the contour count, when written, is the record's.
#include "Search/FillLandmarkFuzzInput.h"
#include "support/FakeSdk.h"
#include "support/FuzzPlatform.h"

#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/Searching/SearchModelHelper.h>

#include <cstdint>
#include <string>

using qorfuzz::Check;

namespace {

int LinesWith(const qorImpl::CLandmark& landmark, const std::string& key)
{
    int count = 0;
    for (int i = 0; i < landmark.GetExtraInfo().GetCount(); ++i)
        if (landmark.GetExtraInfo().GetItem(i)->ConvertToString(0, -1).compare(0, key.size(), key) == 0)
            ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::TFillLandmarkInput in;
    if (!qorfuzz::DecodeFillLandmarkInput(data, size, in))
        return 0;
    TLocationData record;
    record.m_kind = in.kind;
    record.m_objectType = in.objectType;
    record.m_subcategory = in.subcategory;
    record.m_entranceOffset[0] = in.entrance[0];
    record.m_entranceOffset[1] = in.entrance[1];
    record.m_Pos = pz::Vec2<int>(32000000, 160000000);
    record.m_distance = 2500;
    record.m_streetSide = DBReader::ePRLocStreetSide(in.subcategory >> 8);
    record.m_boundingBox.left = in.box[0], record.m_boundingBox.top = in.box[1];
    record.m_boundingBox.right = in.box[2], record.m_boundingBox.bottom = in.box[3];
    record.m_auxBoundingBox.left = in.aux[0], record.m_auxBoundingBox.top = in.aux[1];
    record.m_auxBoundingBox.right = in.aux[2], record.m_auxBoundingBox.bottom = in.aux[3];
    record.m_contourIds.assign(in.ids.begin(), in.ids.end());
    pz::StringW* const texts[] = {&record.m_Name, &record.m_nativeName, &record.m_englishName,
                                  &record.m_encyclopaediaText};
    for (int i = 0; i < 4; ++i)
        *texts[i] = pz::StringW(pz::StringA(in.texts[i].c_str()));
    CSearchResults::ItemPOI item;
    item.m_pLocation = &record;

    // The landmarks' icons go back to the SDK that owns them.
    qortest::ScopedFakeSdk sdk;
    CSearchModelHelper helper;
    helper.Initialize();
    for (const uint32 fields : {0xFFu, 0x01u, 0x02u, 0x04u, 0x08u, 0x10u, 0x20u}) {
        qorImpl::CLandmark landmark;
        helper.FillLandmarkFromPOI(item, &landmark, fields);
        helper.FillLandmarkFromPOI(item, &landmark, fields);
        for (const char* key : {"xq_wiki_info = ", "xq_map_version = ", "xq_n_contours = ", "xq_contour_IDs = "})
            Check(LinesWith(landmark, key) <= 1);
        if (LinesWith(landmark, "xq_n_contours = ") == 1) {
            const qorImpl::CString count(landmark.SearchExtraInfo(u"xq_n_contours = "));
            Check(count.ConvertToString(0, -1) == std::to_string(in.ids.size()));
        }
    }
    return 0;
}
