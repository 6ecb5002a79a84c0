#pragma once
// Map scheme resource files of the writer in a scratch folder, and a process-wide instance and
// create callback that are empty before and after each test.
#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/MapSchemeData.h>

#include <string>

namespace qortest {

// No process-wide map scheme instance and no create callback.
inline void ClearMapSchemeStatics()
{
    mapcustomization::CMapSchemeResource::RemoveCreateCallback();
    mapcustomization::CMapSchemeResource::SetInstance(pz::shared_ptr<mapcustomization::CMapSchemeResource>());
}

class MapSchemeFixture : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ClearMapSchemeStatics();
    }
    void TearDown() override
    {
        ClearMapSchemeStatics();
        PlatformTest::TearDown();
    }
    static void ClearMapSchemeStatics() { qortest::ClearMapSchemeStatics(); }
    // Writes bytes as name in the scratch folder; the path as the loader takes it.
    std::u16string SchemeFile(const std::string& bytes, const std::string& name = "MapScheme.proto")
    {
        const std::string path = m_Dir / name;
        WriteText(path, bytes);
        return U16(path);
    }
    // Loads bytes through Instance: the new process-wide instance, or empty.
    pz::shared_ptr<mapcustomization::CMapSchemeResource> LoadInstance(const std::string& bytes)
    {
        return mapcustomization::CMapSchemeResource::Instance(SchemeFile(bytes).c_str());
    }

    FileScratch m_Dir;
};

} // namespace qortest
