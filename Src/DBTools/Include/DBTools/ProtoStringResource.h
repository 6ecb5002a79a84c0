#pragma once
// The translations of a stand-alone map reader: the strings container over one translations
// file whose path the reader gives.
#include <DBTools/ProtoStrings.h>

namespace DBReader {

class CProtoStringResource : public CProtoStrings {
public:
    explicit CProtoStringResource(const pz::StringW& path) : m_Path(path) {}
    ~CProtoStringResource() override = default;

    // The translations file's path; false when it is empty.
    bool GetResPath(pz::StringW& path) override;

private:
    pz::StringW m_Path;
};

} // namespace DBReader
