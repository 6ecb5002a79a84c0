#pragma once
// The encyclopaedia client's image side: the client of the chain fixture with a temporary data
// path (so the photo cache folder is the test's own), JPEG answers made with libjpeg, and the
// signatures of other formats.
#include "WikiInfoFixture.h"
#include "support/JpegBytes.h"
#include <Engine/ApiImpl/WikiInfoImpl/WikiImages.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cstdio>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>

namespace qortest {

// The whole literal, zero bytes included.
template <size_t N> std::string Bytes(const char (&text)[N]) { return std::string(text, N - 1); }
// The first bytes of formats other than JPEG, each with its signature.
inline std::string PngBytes() { return Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0"); }
inline std::string GifBytes() { return Bytes("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\0\x01\0\0\x02\x02" "D\x01\0;"); }
inline std::string WebpBytes() { return Bytes("RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\x10\x07\x10\x11\x11\x88\x88\xfe\x07\0"); }

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// Sets a file's modification time to seconds since 1970.
inline void SetModified(const std::string& path, long seconds)
{
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.c_str(), times);
}

// A file of size bytes without writing them (sparse): sizes are what pruning reads.
inline void MakeSizedFile(const std::string& path, uint64_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (::ftruncate(::fileno(f), off_t(size)) != 0) {
        }
        std::fclose(f);
    }
}

// A download's target as the application holds it, with the reference it was made with; it goes
// only once the download let go of its own (the pool frees an observer after its completion
// reported).
class TargetIcon : public icon::CProtofileIcon {
public:
    ~TargetIcon() override { Eventually([this] { return GetRefCount() <= 1; }); }
};

class WikiImagesTest : public WikiInfoTest {
protected:
    void SetUp() override
    {
        WikiInfoTest::SetUp();
        const std::string res = m_Root / "res";
        const std::string data = m_Root / "data";
        std::filesystem::create_directories(res);
        std::filesystem::create_directories(data);
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(U16(res).c_str(), false,
                                                                            U16(data).c_str(), true));
        m_Folder = data + "/Data/Temporary/WikiHTMLs/Imgs/";
    }
    void TearDown() override
    {
        for (Gate* g : {&m_Hold1, &m_Hold2})
            g->Open();
        WikiInfoTest::TearDown();
    }

    // A list of the current chain made from an image-list answer and filtered, installed as the
    // chain's images manager.
    pz::shared_ptr<qorImpl::WikiImagesManager> InstallList(const std::string& answer, const char16_t* pageTitle)
    {
        const qorImpl::PWikiState& state = m_pInfo->GetState();
        auto manager = pz::make_shared<qorImpl::WikiImagesManager>(state, state->m_nGeneration, pz::StringW(pageTitle));
        {
            pz::ThreadSyncLock lock(manager->GetSync());
            EXPECT_TRUE(qorImpl::wiki::ParseImageListAnswer(reinterpret_cast<const unsigned char*>(answer.data()),
                                                            static_cast<unsigned long>(answer.size()), *manager));
        }
        EXPECT_TRUE(manager->FilterImagesList());
        pz::ThreadSyncLock lock(state->m_Sync);
        state->m_Request.m_pImagesManager = manager;
        return manager;
    }
    // File names of the manager's images, in order.
    static std::vector<std::string> Names(qorImpl::WikiImagesManager& manager)
    {
        std::vector<std::string> names;
        pz::ThreadSyncLock lock(manager.GetSync());
        for (const qorImpl::CWikiImage& image : manager.GetImages())
            names.emplace_back(image.GetImageFileName().GetPtr());
        return names;
    }
    std::vector<std::string> CachedFiles() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    int32_t InFlight() const
    {
        pz::ThreadSyncLock lock(m_pInfo->GetState()->m_Sync);
        return m_pInfo->GetState()->m_Request.m_nImagesInFlight;
    }

    FileScratch m_Root;
    std::string m_Folder;
    // Handlers that wait until the test lets them answer; opened before the server stops.
    Gate m_Hold1, m_Hold2;
};

} // namespace qortest
