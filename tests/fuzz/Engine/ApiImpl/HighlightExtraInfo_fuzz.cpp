// A highlighted landmark's contour entries from outside text: one entry a line (UTF-8). The ids
// are read only as far as the decoded text holds them, whatever count the text gives, and the
// display box always comes out ordered.
#include <Engine/ApiImpl/MapView/HighlightContour.h>

#include "support/FuzzPlatform.h"

#include <cstdint>
#include <string>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pz::vector<pz::StringW> extras;
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            extras.push_back(pz::StringW(line.c_str()));
            line.clear();
        } else if (data[i] != 0) {
            line.push_back(char(data[i]));
        }
    }
    qorImpl::highlight::TContourRequest request;
    if (qorImpl::highlight::DisplayContour_ParseExtraInfo(extras, request)) {
        pz::StringW ids, count;
        Check(qorImpl::highlight::ExtractExtraInfo(extras, qorImpl::highlight::kContourIds, ids));
        Check(qorImpl::highlight::ExtractExtraInfo(extras, qorImpl::highlight::kContourCount, count));
        Check(request.ids.size() == count.ToUInt());
        // Base64 gives at most 3 bytes for 4 characters, 8 bytes an id.
        Check(request.ids.empty() || request.ids.size() * 8 <= (ids.GetLength() + 3) / 4 * 3);
    }
    pz::Envelope<int> box;
    if (qorImpl::highlight::GetDisplayBox(extras, box))
        Check(box.left <= box.right && box.top <= box.bottom);
    return 0;
}
