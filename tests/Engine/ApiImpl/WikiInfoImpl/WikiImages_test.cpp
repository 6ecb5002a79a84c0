// The encyclopaedia client's image list: the filter to photographs and the cleaning of names,
// addresses and descriptions, the order and de-duplication, the pruning of the photo cache, the
// getters and the image information, the icon over a cached file.
#include "WikiImagesFixture.h"

namespace {
namespace WikiImages_test {

using namespace qortest;
using qorImpl::CWikiImage;
using qorImpl::WikiImagesManager;

// Ends in a slash so that a case can append the hashed folders and the file name. The "/commons/"
// part matters: the expected thumbnail address is built by putting "thumb/" right behind it.
const std::string kCommons = "https://upload.wiki.test/wikipedia/commons/";

TEST_F(WikiImagesTest, FilterKeepsPhotographsAndCleansNamesAndAddresses)
{
    // One answer entry with title, address and description, and what must become of it. The three
    // expected strings stay empty for a dropped entry, because the loop goes on to the next case
    // before it reads them.
    struct Case {
        WikiImageEntry entry;
        bool kept;
        const char* fileName;
        const char* title;
        const char* thumbnail;
    };
    // The dropped rows fix the filter: ".JPG" passes but ".jpeg" and ".png" do not, and "map" in
    // any letter case, in the name or in the description, drops the entry. For the kept ones
    // "commons/a/ab/X" becomes "commons/thumb/a/ab/X/". The row with the null character gives its
    // length, 13, because a plain literal would end at "File:nul" and would be dropped for lacking
    // the type instead.
    const Case cases[] = {
        {{"File:Tower at night.JPG", kCommons + "a/ab/Tower_at_night.JPG", "The tower"},
         true, "Tower_at_night.JPG", "Tower at night", "https://upload.wiki.test/wikipedia/commons/thumb/a/ab/Tower_at_night.JPG/"},
        {{"File:Tower.jpeg", kCommons + "b/bc/Tower.jpeg", ""}, false, "", "", ""},
        {{"File:Tower.png", kCommons + "c/cd/Tower.png", ""}, false, "", "", ""},
        {{"File:Old RoadMAP 1900.jpg", kCommons + "d/de/Old.jpg", ""}, false, "", "", ""},
        {{"File:Plan.jpg", kCommons + "e/ef/Plan.jpg", "Part of the siteMap"}, false, "", "", ""},
        // The namespace goes up to the first colon; backslashes go.
        {{"Datei:Tour:Eiffel\\\\.jpg", kCommons + "f/f0/Tour.jpg", ""}, true, "Tour:Eiffel.jpg", "Tour:Eiffel",
         "https://upload.wiki.test/wikipedia/commons/thumb/f/f0/Tour.jpg/"},
        // An address outside "/commons/" only gains the trailing slash.
        {{"File:Local.jpg", "https://upload.wiki.test/wikipedia/de/1/12/Local.jpg", ""}, true, "Local.jpg", "Local",
         "https://upload.wiki.test/wikipedia/de/1/12/Local.jpg/"},
        // Names that would leave the cache folder.
        {{"File:../../../etc/x.jpg", kCommons + "1/11/x.jpg", ""}, false, "", "", ""},
        {{"File:a/b.jpg", kCommons + "2/22/b.jpg", ""}, false, "", "", ""},
        {{std::string("File:nul\0.jpg", 13), kCommons + "3/33/nul.jpg", ""}, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.title);
        auto manager = InstallList(WikiImageListAnswer({c.entry}), u"Eiffel Tower");
        // The image list belongs to the manager and is read through a reference, so the lock is
        // held for as long as that reference is in use, to the end of the iteration.
        pz::ThreadSyncLock lock(manager->GetSync());
        const pz::deque<CWikiImage>& images = manager->GetImages();
        // Fatal on purpose: with an empty list the accesses to the first image below would read
        // past the end.
        ASSERT_EQ(images.size(), c.kept ? 1u : 0u);
        if (!c.kept)
            continue;
        EXPECT_EQ(std::string(images[0].GetImageFileName().GetPtr()), c.fileName);
        EXPECT_EQ(std::string(images[0].GetImageTitle().GetPtr()), c.title);
        EXPECT_EQ(std::string(images[0].GetThumbnailURL().GetPtr()), c.thumbnail);
        // The address stays as received; cleaning touches the name and title and derives the
        // thumbnail from the address, but does not rewrite the address itself.
        EXPECT_EQ(std::string(images[0].GetImageURL().GetPtr()), c.entry.url);
        // The file path is the cache folder alone, without a file name. The name depends on the
        // width asked for, whose prefix is put in front of it when a cached file is looked up.
        EXPECT_EQ(U8(images[0].GetImageFilePath().GetPtr()), m_Folder);
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_Folder));
}

TEST_F(WikiImagesTest, DescriptionsComeOutAsPlainTextWithSingleSpaces)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The results depend on the order of the steps. Entities are decoded first, so "&lt;b&gt;"
    // turns into a tag and is then removed; white space is merged after that, so "a < b and c > d"
    // leaves two spaces around the gap and ends as "a d". A backslash vanishes without leaving a
    // space, which joins "back\slash" into one word.
    const Case cases[] = {
        // Entities in their order: "&amp;" last, once, so "&amp;lt;" leaves "&lt;".
        {"&lt;b&gt;Tower&lt;/b&gt; at &amp;lt;night&amp;gt;", "Tower at &lt;night&gt;"},
        {"&#60;i&#62;Tour&#60;/i&#62; &#38; Seine", "Tour & Seine"},
        // A quoted ">" stays inside its tag.
        {"<a href=\"/wiki/x>y\" title='it''s'>Link</a> text", "Link text"},
        {"<div class=\"description\">\n  <p>Tower</p>\n<p>Night</p>  \n</div>", "Tower Night"},
        {"Line\\\nbreak\\\ttab  many    spaces\\ back\\slash", "Line break tab many spaces backslash"},
        // Between a "<" and a ">" is a tag, whatever it holds.
        {"a &lt; b and c &gt; d", "a d"},
        {"", ""},
    };
    pz::RegExp* re = pz::RegExp::Produce();
    ASSERT_NE(re, nullptr);
    re->SetUtf8(true);
    // A tag is "<", then quoted runs or other characters, then ">". Quoted runs are taken whole,
    // which keeps the ">" in "/wiki/x>y" from ending the tag. For 'it''s' the matcher backtracks
    // until it reads two runs, 'it' and 's', and then finds the closing ">".
    re->SetPattern("<(?:\"[^\"]*\"['\"]*|'[^']*'['\"]*|[^'\">])+>");
    ASSERT_TRUE(re->Compile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        pz::StringA text(c.in);
        // Works in place on the text and takes the compiled expression from the caller, so one
        // expression serves all the cases.
        qorImpl::wiki::CleanImageDescription(text, *re);
        EXPECT_EQ(std::string(text.GetPtr()), c.out);
    }
    // The expression comes from Produce and goes back by hand, after the last case that uses it.
    pz::RegExp::Release(re);

    // The same through the list: the description as received is the answer's HTML.
    auto manager = InstallList(
        WikiImageListAnswer({{"File:T.jpg", kCommons + "t.jpg", "<span lang=\"en\">The &amp; tower</span>\n\n at  dusk "}}),
        u"Eiffel Tower");
    qorImpl::CString out;
    EXPECT_EQ(m_pInfo->GetImageDescription(0, &out), 0);
    EXPECT_EQ(WikiText(&out), "The & tower at dusk");
}

TEST_F(WikiImagesTest, TitleInTheNameComesFirstThenInTheDescriptionThenShortDescriptionsAndOneImagePerAddress)
{
    // Listed in an order unlike the expected one, so the sort has work to do. Past the title
    // matches the description's length decides: "Rive" with 4 characters, "River" with 5, "A long
    // river view" with 17. "River bank" and "River at dawn" lose to the shorter description at the
    // same address.
    const std::vector<WikiImageEntry> answer = {
        {"File:Bridge.jpg", kCommons + "e/Bridge.jpg", "A long river view"},
        {"File:Seine.jpg", kCommons + "d/Seine.jpg", "River"},
        {"File:Paris.jpg", kCommons + "c/Paris.jpg", "Paris and the EIFFEL tower from afar"},
        // The same address in other letter case, sorting after the one above: it goes.
        {"File:Seine bank.jpg", kCommons + "D/SEINE.jpg", "River bank"},
        {"File:Night view of the Eiffel Tower.jpg", kCommons + "b/Night.jpg", "x"},
        {"File:Eiffel Tower at night.jpg", kCommons + "a/Tower.jpg", "A long description that mentions nothing"},
        // Sorts before its twin at the end: the one that sorts first stays.
        {"File:Seine at night.jpg", kCommons + "g/Twin.jpg", "Rive"},
        {"File:Seine at dawn.jpg", kCommons + "G/twin.JPG", "River at dawn"},
    };
    auto manager = InstallList(WikiImageListAnswer(answer), u"Eiffel Tower");
    // Between the two names that hold the title, description length does not decide:
    // "Eiffel_Tower_at_night.jpg" leads although its description is much longer than "x".
    // "Paris.jpg" follows because its description holds the title in other letter case.
    EXPECT_EQ(Names(*manager),
              (std::vector<std::string>{"Eiffel_Tower_at_night.jpg", "Night_view_of_the_Eiffel_Tower.jpg", "Paris.jpg",
                                        "Seine_at_night.jpg", "Seine.jpg", "Bridge.jpg"}));
    // The image order agrees with the list's.
    pz::ThreadSyncLock lock(manager->GetSync());
    const pz::deque<CWikiImage>& images = manager->GetImages();
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = 0; j < images.size(); ++j) {
            // Sorting needs a strict order, so an image must not come before itself. The check on
            // pairs below accepts equal neighbours and rejects only a later image that compares
            // less than an earlier one.
            EXPECT_FALSE(images[i] < images[i]);
            if (i < j) {
                EXPECT_FALSE(images[j] < images[i]) << i << " " << j;
            }
        }
}

TEST_F(WikiImagesTest, PruningDeletesTheOldestFilesThroughTheOneThatPassesFifteenMebibytes)
{
    const uint64_t MiB = 1u << 20;
    struct Case {
        const char* name;
        std::vector<uint64_t> sizes; // oldest first
        size_t deleted;              // the oldest this many go
        const char* type = ".jpg";   // the type ignores case
    };
    // Two limits act together. Nothing happens until the total is over 50 MiB; then the oldest
    // files go until the deleted sum is over 15 MiB. With files of 1 MiB the sum is 15 after
    // fifteen, which is not enough, and 16 after the sixteenth, which ends it. With 10, 6 and 44
    // MiB the sum is 10, then 16, so two go and the large newest one stays.
    const Case cases[] = {
        // 15 MiB after sixteen files is not more than 15 MiB: the seventeenth passes it.
        {"60 MiB", std::vector<uint64_t>(60, MiB), 16},
        {"50 MiB", std::vector<uint64_t>(50, MiB), 0},
        {"one byte over 50 MiB", [&] {
             // The extra byte sits on the newest file. It lifts the total over the limit but does
             // not enter the sum of the sixteen oldest, so the count matches that of the 60 MiB
             // case.
             std::vector<uint64_t> s(50, MiB);
             s.back() += 1;
             return s;
         }(), 16},
        {"large files", {10 * MiB, 6 * MiB, 44 * MiB}, 2},
        {"upper-case type", std::vector<uint64_t>(60, MiB), 16, ".JPG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Survivors of the previous case would add to the total and shift the count, so each case
        // starts from an empty folder.
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const std::string path = m_Folder + "MQp-" + std::to_string(1000 + i) + c.type;
            MakeSizedFile(path, c.sizes[i]);
            // Files written in one go could share a time stamp. Setting the times a minute apart
            // makes the index the age, with index 0 the oldest.
            SetModified(path, 1600000000 + long(i) * 60);
        }
        // Other files do not count and stay.
        MakeSizedFile(m_Folder + "photo.png", 40 * MiB);
        WikiImagesManager::OptimizeCacheFolder(pz::StringW(U16(m_Folder).c_str()));
        // The 40 MiB picture of another type is expected in each case. If it counted, the 50 MiB
        // case would stand at 90 MiB and lose files.
        std::vector<std::string> want = {"photo.png"};
        for (size_t i = c.deleted; i < c.sizes.size(); ++i)
            want.push_back("MQp-" + std::to_string(1000 + i) + c.type);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(CachedFiles(), want);
    }
}

TEST_F(WikiImagesTest, PruningTakesStaleTemporaryFilesOfKilledWrites)
{
    std::filesystem::create_directories(m_Folder);
    // The folder is far below the size limit and the partial file was written a moment ago, so
    // neither size nor age explains its removal: the name ending in ".part" does.
    WriteText(m_Folder + "MQp-Tower.jpg.7.part", "\xFF\xD8 half");
    WriteText(m_Folder + "MQp-Tower.jpg", "\xFF\xD8 whole");
    WikiImagesManager::OptimizeCacheFolder(pz::StringW(U16(m_Folder).c_str()));
    EXPECT_EQ(CachedFiles(), std::vector<std::string>{"MQp-Tower.jpg"});
}

// Two images, the second marked invalid.
class WikiImageGettersTest : public WikiImagesTest {
protected:
    void SetUp() override
    {
        WikiImagesTest::SetUp();
        // The list is sorted on arrival, and "Eiffel Tower.jpg" holds the title in its name. That
        // puts it at index 0 and "Other.jpg" at index 1, which the marking below and the tests by
        // index rely on.
        m_pManager = InstallList(WikiImageListAnswer({{"File:Eiffel Tower.jpg", kCommons + "a/ab/Eiffel_Tower.jpg",
                                                       "<b>Tour</b> Eiffel"},
                                                      {"File:Other.jpg", kCommons + "c/cd/Other.jpg", "Other"}}),
                                 u"Eiffel Tower");
        pz::ThreadSyncLock lock(m_pManager->GetSync());
        m_pManager->GetImages()[1].SetInvalid();
    }
    void TearDown() override
    {
        // Gives up the fixture's share of the manager before the base class takes down the client
        // and its surroundings.
        m_pManager.reset();
        WikiImagesTest::TearDown();
    }
    pz::shared_ptr<WikiImagesManager> m_pManager;
};

TEST_F(WikiImageGettersTest, TextsByIndexOnceTheListIsComplete)
{
    using Getter = int (qorImpl::CWikiInfo::*)(int, qor::IString*) const;
    struct Case {
        Getter getter;
        const char* want;
    };
    // The three getters share one signature, so a member pointer lets one loop check the same
    // index and null rules on each.
    const Case cases[] = {{&qorImpl::CWikiInfo::GetImageDescription, "Tour Eiffel"},
                          {&qorImpl::CWikiInfo::GetImageURL, "https://upload.wiki.test/wikipedia/commons/a/ab/Eiffel_Tower.jpg"},
                          {&qorImpl::CWikiInfo::GetImageTitle, "Eiffel Tower"}};
    // The invalid image still counts: marking it does not take it out of the list or move the
    // indexes.
    EXPECT_EQ(m_pInfo->GetImagesCount(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        qorImpl::CString out;
        EXPECT_EQ((m_pInfo.get()->*c.getter)(0, &out), 0);
        EXPECT_EQ(WikiText(&out), c.want);
        // The nearest indexes outside a list of two: one below the first and one past the last.
        for (int bad : {-1, 2})
            EXPECT_EQ((m_pInfo.get()->*c.getter)(bad, &out), -11);
        EXPECT_EQ((m_pInfo.get()->*c.getter)(0, nullptr), -7);
    }
    // A list not complete yet, and none.
    auto pending = pz::make_shared<WikiImagesManager>(m_pInfo->GetState(), 0, pz::StringW(u"x"));
    for (const pz::shared_ptr<WikiImagesManager>& manager : {pending, pz::shared_ptr<WikiImagesManager>()}) {
        {
            // The inner block ends the lock before the getters are called, so they run as they
            // would for an ordinary caller.
            pz::ThreadSyncLock lock(m_pInfo->GetState()->m_Sync);
            m_pInfo->GetState()->m_Request.m_pImagesManager = manager;
        }
        // -1 tells "no complete list" apart from an empty list, which would count 0. The getters
        // answer -1 here too, even for index 0, whereas a bad index in a complete list gives -11.
        EXPECT_EQ(m_pInfo->GetImagesCount(), -1);
        for (const Case& c : cases) {
            qorImpl::CString out;
            EXPECT_EQ((m_pInfo.get()->*c.getter)(0, &out), -1);
        }
    }
}

TEST_F(WikiImageGettersTest, CachedByThePrefixOfTheWidth)
{
    struct Case {
        int quality;
        const char* file; // null: nothing cached
    };
    // The width picks the prefix: 480 looks for "LQp-", 720 for "MQp-", 1080 for "HQp-", and 600
    // for the bare file name. The last row repeats 720 with an empty folder, to show that the
    // answer follows the file and not the width.
    const Case cases[] = {{480, "LQp-Eiffel_Tower.jpg"}, {720, "MQp-Eiffel_Tower.jpg"}, {1080, "HQp-Eiffel_Tower.jpg"},
                          {600, "Eiffel_Tower.jpg"}, {720, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        if (c.file)
            WriteText(m_Folder + c.file, MakeJpeg(8, 8));
        const auto quality = qor::EExternalImageQuality(c.quality);
        pz::StringW path;
        EXPECT_EQ(m_pInfo->IsImageCached(0, quality, path), c.file != nullptr);
        qorImpl::CString out;
        // A file that is not cached and an index out of range give the same -11, so a caller can't
        // tell them apart by this result.
        EXPECT_EQ(m_pInfo->GetImagePath(0, quality, &out), c.file ? 0 : -11);
        if (c.file) {
            EXPECT_EQ(WikiText(&out), m_Folder + c.file);
            EXPECT_EQ(U8(path.GetPtr()), m_Folder + c.file);
        }
        EXPECT_FALSE(m_pInfo->IsImageCached(2, quality, path));
        EXPECT_EQ(m_pInfo->GetImagePath(-1, quality, &out), -11);
    }
}

TEST_F(WikiImageGettersTest, ImageInformationIsPostedWithoutARequest)
{
    struct Case {
        int index;
        int result;
        const char* report; // null: none
        const char* description;
    };
    // An invalid image is still accepted with 0 and fails later through the listener, with no
    // description. An index outside the list is refused at once with -1, and then no report
    // follows that a caller could wait for.
    const Case cases[] = {{0, 0, "complete 0", "Tour Eiffel"},
                          {1, 0, "complete -1", ""},
                          {2, -1, nullptr, ""},
                          {-1, -1, nullptr, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        WikiProgress& progress = NewProgress();
        qorImpl::CString out;
        EXPECT_EQ(m_pInfo->RequestImageInfo(qor::Listener<qor::IProgressListener>(&progress), c.index, &out), c.result);
        EXPECT_TRUE(progress.Events().empty()) << "posted even on the API thread";
        // The report is delivered by the ticks in here, so the listener and the output string have
        // to stay alive until after this call.
        Settle(3);
        EXPECT_EQ(progress.Events(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
        EXPECT_EQ(WikiText(&out), c.description);
    }
    // The answers come from the installed list, so the server has seen nothing, neither from the
    // set-up nor from the four calls.
    EXPECT_EQ(m_Wiki.Server().RequestCount(), 0u);
}

TEST_F(WikiImagesTest, IconReadsTheCachedFileAsAJpegBlob)
{
    std::filesystem::create_directories(m_Folder);
    const std::string path = m_Folder + "MQp-Tower.jpg";
    WriteText(path, MakeJpeg(48, 32));
    const qorImpl::CWikiIconImage icon(pz::StringW(U16(path).c_str()));
    EXPECT_EQ(icon.GetUid(), icon::CProtofileIcon(pz::Icon(), 31, 0, 0).GetUid());
    EXPECT_TRUE(icon.IsValid());
    const qorImpl::CWikiIconImage::CWikiImageBlobDataSource source(pz::StringW(U16(path).c_str()));
    const pz::shared_ptr<pz::BlobData> blob = source.GetData();
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->GetType(), pz::BlobData::eBlobJPEG);
    // Compared byte for byte with the file: the source hands over the JPEG data as stored, without
    // decoding it. A missing file gives a null blob, not an empty one.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetSize()), ReadText(path));
    EXPECT_EQ(source.GetUuid(), 0u);
    const qorImpl::CWikiIconImage::CWikiImageBlobDataSource missing(pz::StringW(U16(m_Folder + "none.jpg").c_str()));
    EXPECT_FALSE(missing.GetData());
    // The file is read each time: once it is gone the icon has no bytes.
    std::filesystem::remove(path);
    EXPECT_FALSE(icon.IsValid());
}

} // namespace WikiImages_test
} // namespace
