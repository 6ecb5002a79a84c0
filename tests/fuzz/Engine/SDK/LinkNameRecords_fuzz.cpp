// A link-attributes record with its link-name records from outside bytes: the first byte seeds
// the chunk sizes. Decoding must end on any input, and in chunks as it ends whole, a finished one
// with the same names.
#include "support/LinkNameDecoding.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Render(const qortest::LinkAttributesRecord& record)
{
    std::string text;
    for (const DBReader::TLinkName& name : record.m_Link.m_names) {
        text += pz::StringA(name.m_strName).GetString();
        text += "|";
        text += pz::StringA(name.m_strPhoneme).GetString();
        text += "|" + std::to_string(name.m_uiKind) + "|" + std::to_string(name.m_ucPriority) + ";";
        Check(name.m_uiKind <= 0xFF);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    qortest::LinkAttributesRecord whole;
    qortest::LinkAttributesRecord chunked;
    const pz::DecStat status = qortest::DecodeLinkAttributes(bytes, whole);
    Check(status == pz::eNeedMore || status == pz::eFailed || status == pz::eDone);
    const pz::DecStat resumed = qortest::DecodeLinkAttributes(bytes, chunked, 1 + data[0] % 16);
    Check(resumed == status);
    if (status == pz::eDone)
        Check(Render(whole) == Render(chunked));
    return 0;
}
