#include <Engine/ApiImpl/WikiInfoImpl/WikiImages.h>

#include <Engine/ApiImpl/ProjectionImpl/HttpRequestProjection.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_set>

namespace qorImpl {

namespace wiki_images_detail {

// The whole text between the outer quotes of "<(?:"[^"]*"['"]*|'[^']*'['"]*|[^'">])+>".
const char kTagPattern[] = "<(?:\"[^\"]*\"['\"]*|'[^']*'['\"]*|[^'\">])+>";

pz::StringW Normalised(const pz::StringW& text)
{
    pz::StringW out = text;
    out.Normalize(false);
    return out;
}

// Every unit through pz::towlower, as a search ignoring case compares them: a search in the
// lowered texts finds what that search finds, without lowering both again at every position.
pz::StringW Lowered(pz::StringW text)
{
    char16_t* p = text.GetPtr();
    for (uint32 i = 0, n = text.GetLength(); i < n; ++i) {
        const char16_t c = p[i];
        p[i] = c < 0x80 ? char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c) : pz::towlower(c);
    }
    return text;
}

// The search key of a file name or description: normalised, trimmed and lowered.
pz::StringW SearchKey(const pz::StringW& text) { return Lowered(Normalised(text)); }

// Index of the first occurrence of the title in the text, both search keys; -1 when none.
int32 TitlePosition(const pz::StringW& key, const pz::StringW& title) { return key.Find(title.GetPtr()); }

// Whether "map" occurs ignoring case: no other unit lowers to one of its letters.
template <class Ch> bool HasMap(const Ch* p, uint32 n)
{
    for (uint32 i = 0; i + 3 <= n; ++i)
        if ((p[i] | 0x20) == 'm' && (p[i + 1] | 0x20) == 'a' && (p[i + 2] | 0x20) == 'p')
            return true;
    return false;
}

// What the order of two images looks at, computed once per image.
struct TOrderKey {
    int32 inFileName = -1;
    int32 inDescription = -1;
    uint32 descriptionLength = 0;
    const pz::StringA* url = nullptr;
};

// title is the page title's search key.
TOrderKey OrderKey(const CWikiImage& image, const pz::StringW& title)
{
    TOrderKey key;
    key.inFileName = TitlePosition(SearchKey(pz::StringW(image.m_FileName)), title);
    const pz::StringW description = SearchKey(image.m_Description);
    key.inDescription = TitlePosition(description, title);
    key.descriptionLength = description.GetLength();
    key.url = &image.m_URL;
    return key;
}

// A strict weak order: by the title's position in the file name (any before none), else in the
// description, else by description length and address ignoring case.
bool Before(const TOrderKey& a, const TOrderKey& b)
{
    if (a.inFileName >= 0 || b.inFileName >= 0)
        return a.inFileName >= 0 && (b.inFileName < 0 || a.inFileName < b.inFileName);
    if (a.inDescription >= 0 || b.inDescription >= 0)
        return a.inDescription >= 0 && (b.inDescription < 0 || a.inDescription < b.inDescription);
    if (a.descriptionLength != b.descriptionLength)
        return a.descriptionLength < b.descriptionLength;
    return a.url->CompareNoCase(b.url->GetPtr()) < 0;
}

bool EndsWithJpg(const pz::StringA& name)
{
    const uint32 n = name.GetLength();
    return n >= 4 && pz::strcmp_nocase(name.GetPtr() + n - 4, ".jpg") == 0;
}

// A photograph by its texts as received: a JPEG whose name and description never say "map".
bool IsPhotograph(const CWikiImage& image)
{
    return EndsWithJpg(image.m_FileName) && !HasMap(image.m_Description.GetPtr(), image.m_Description.GetLength()) &&
           !HasMap(image.m_FileName.GetPtr(), image.m_FileName.GetLength());
}

// A name that stays a file of the cache folder: not empty, no folder separator, no zero byte.
bool IsFolderFileName(const pz::StringA& name)
{
    return !name.IsEmpty() && name.Find('/') < 0 && std::strlen(name.GetPtr()) == name.GetLength();
}

std::string LowerAddress(const pz::StringA& url)
{
    std::string out(url.GetPtr());
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace wiki_images_detail

using namespace wiki_images_detail;

// ---- One image ----

CWikiImage& CWikiImage::operator=(const CWikiImage& other)
{
    m_Title = other.m_Title;
    m_FileName = other.m_FileName;
    m_URL = other.m_URL;
    m_ThumbnailURL = other.m_ThumbnailURL;
    m_Description = other.m_Description;
    m_FilePath = other.m_FilePath;
    m_PageTitle = other.m_PageTitle;
    m_bInvalid.store(other.IsInvalid(), std::memory_order_release);
    return *this;
}

bool CWikiImage::operator<(const CWikiImage& other) const
{
    const pz::StringW title = SearchKey(m_PageTitle);
    return Before(OrderKey(*this, title), OrderKey(other, title));
}

// ---- Texts and answers ----

namespace wiki {

pz::StringW ImageCacheFolder()
{
    pz::StringW folder(pz::System::GetAppResBasePath(pz::System::EResourceType(1), true));
    pz::Files::MakePath(folder, u"\\Data\\Temporary\\WikiHTMLs\\Imgs\\");
    return folder;
}

pz::StringW ImageQualityPrefix(qor::EExternalImageQuality quality)
{
    switch (static_cast<int>(quality)) {
    case 480: return pz::StringW(u"LQp-");
    case 720: return pz::StringW(u"MQp-");
    case 1080: return pz::StringW(u"HQp-");
    default: return pz::StringW();
    }
}

bool ParseImageListAnswer(const unsigned char* body, unsigned long length, WikiImagesManager& manager)
{
    pz::JsonParser parser;
    pz::JsonParser::TParentPair* query = parser.AddParentPair(nullptr, "query");
    const bool ready = query && parser.AddParentPair(query, "pages",
                                                     [&manager](pz::JsonParser::TPairBase* page, pz::JsonParser& p) {
                                                         return manager.ParseImage(page, p);
                                                     });
    return ready && parser.Parse(body, length, true);
}

void CleanImageDescription(pz::StringA& text, pz::RegExp& re, pz::RegExp* bytes)
{
    static const char* const kEntities[][2] = {{"&lt;", "<"},  {"&#60;", "<"}, {"&gt;", ">"},
                                               {"&#62;", ">"}, {"&amp;", "&"}, {"&#38;", "&"}};
    // Escaped line ends, runs of spaces, stray backslashes and line feeds, in this order.
    static const char* const kSpacing[][2] = {{"\\\n", " "}, {"\\\t", " "}, {"  ", " "}, {"  ", " "},
                                              {"\\", ""},     {"\n", " "},     {"  ", " "}, {"  ", " "}};
    for (const auto& r : kEntities)
        text.ReplaceAll(r[0], r[1]);
    if (text.Find('<') >= 0) {
        // Every match of a global replacement checks the whole text as UTF-8 again. One search
        // in UTF-8 mode fails both for a text without a tag and for one that is no UTF-8, which
        // the replacement leaves as it is; for the others the byte-wise pattern matches the same
        // tags, as the pattern's literals are all ASCII.
        pz::StringA stripped;
        re.SetParseString(text);
        pz::RegExp& replacing = bytes ? *bytes : re;
        if ((!bytes || re.PartialMatch()) &&
            (replacing.SetRePattern(""), replacing.SetReplaceString(stripped), replacing.SetParseString(text),
             replacing.GlobalReplace()))
            text = stripped;
    }
    for (const auto& r : kSpacing)
        text.ReplaceAll(r[0], r[1]);
    text.TrimLeft(" \n");
    text.TrimRight(" \n");
}

} // namespace wiki

// ---- The list ----

WikiImagesManager::WikiImagesManager(PWikiState state, uint32 generation, const pz::StringW& pageTitle)
    : m_pState(std::move(state)), m_nGeneration(generation), m_PageTitle(Normalised(pageTitle))
{
}

void WikiImagesManager::AddRequest()
{
    pz::ThreadSyncLock lock(m_Sync);
    ++m_nIssued;
}

bool WikiImagesManager::AreAllRequestsCompleted()
{
    pz::ThreadSyncLock lock(m_Sync);
    ++m_nCompleted;
    return m_nCompleted == m_nIssued;
}

bool WikiImagesManager::ParseImage(pz::JsonParser::TPairBase* page, pz::JsonParser& parser)
{
    const size_t before = m_Images.size();
    m_Images.push_back(CWikiImage());
    if (m_Images.size() == before)
        return false;
    // Bound before the page's values come; a deque keeps its elements in place as it grows.
    CWikiImage& image = m_Images.back();
    image.m_PageTitle = m_PageTitle;
    const auto onInfo = [&image](pz::JsonParser::TPairBase* info, pz::JsonParser& p) {
        pz::JsonParser::TParentPair* meta = p.AddParentPair(info, "extmetadata");
        pz::JsonParser::TParentPair* description = meta ? p.AddParentPair(meta, "ImageDescription") : nullptr;
        return p.AddValuePair(info, "url", image.m_URL) && description &&
               p.AddValuePair(description, "value", image.m_Description);
    };
    return parser.AddValuePair(page, "title", image.m_FileName) &&
           parser.AddParentPair(page, "imageinfo", onInfo) != nullptr;
}

bool WikiImagesManager::FilterImagesList()
{
    pz::StringW folder;
    {
        pz::ThreadSyncLock lock(m_Sync);
        m_Images.erase(std::remove_if(m_Images.begin(), m_Images.end(),
                                      [](const CWikiImage& image) { return !IsPhotograph(image); }),
                       m_Images.end());

        pz::RegExp* re = pz::RegExp::Produce();
        if (!re)
            return false;
        re->SetUtf8(true);
        re->SetPattern(kTagPattern);
        if (!re->Compile()) {
            pz::RegExp::Release(re);
            return false;
        }
        // Without a second object the UTF-8 one replaces, only slower.
        pz::RegExp* bytes = pz::RegExp::Produce();
        if (bytes && !bytes->SetPattern(kTagPattern).Compile()) {
            pz::RegExp::Release(bytes);
            bytes = nullptr;
        }
        folder = wiki::ImageCacheFolder();
        // The folder holds the files of the images that stay: a list without any makes none.
        if (!m_Images.empty())
            pz::Files::CreateAllFolders(folder.GetPtr());
        for (CWikiImage& image : m_Images) {
            pz::StringA& name = image.m_FileName;
            const int32 colon = name.Find(':');
            if (colon >= 0)
                name.Remove(0, static_cast<uint32>(colon) + 1);
            name.ReplaceAll("\\", "");
            image.m_Title = name;
            name.ReplaceAll(" ", "_");
            const uint32 n = image.m_Title.GetLength();
            image.m_Title.Remove(n >= 4 ? n - 4 : 0, n >= 4 ? 4 : n);
            image.m_FilePath = folder;
            image.m_ThumbnailURL = image.m_URL;
            image.m_ThumbnailURL.ReplaceAll("/commons/", "/commons/thumb/");
            image.m_ThumbnailURL += "/";
            pz::StringA description(image.m_Description);
            wiki::CleanImageDescription(description, *re, bytes);
            image.m_Description = pz::StringW(description);
        }
        pz::RegExp::Release(re);
        if (bytes)
            pz::RegExp::Release(bytes);
        // The cache file is named by the file name: one that would leave the folder goes.
        m_Images.erase(std::remove_if(m_Images.begin(), m_Images.end(),
                                      [](const CWikiImage& image) { return !IsFolderFileName(image.m_FileName); }),
                       m_Images.end());

        // Keys once per image rather than normalising on every comparison.
        struct TEntry {
            TOrderKey key;
            size_t index;
        };
        pz::vector<TEntry> order;
        order.reserve(m_Images.size());
        const pz::StringW title = Lowered(m_PageTitle);
        for (size_t i = 0; i < m_Images.size(); ++i)
            order.push_back({OrderKey(m_Images[i], title), i});
        std::stable_sort(order.begin(), order.end(),
                         [](const TEntry& a, const TEntry& b) { return Before(a.key, b.key); });
        // The first of each address in that order stays.
        std::unordered_set<std::string> seen;
        pz::deque<CWikiImage> kept;
        for (const TEntry& entry : order)
            if (seen.insert(LowerAddress(m_Images[entry.index].m_URL)).second)
                kept.push_back(m_Images[entry.index]);
        m_Images.swap(kept);
        OptimizeCacheFolder(folder);
        SetListCompleted();
    }
    m_pState->Run(m_nGeneration, [](CWikiInfo& owner) { owner.CheckInfoCompleted(); });
    return true;
}

// ---- Answers ----

WikiImageListObserver::WikiImageListObserver(const qor::Listener<qor::IProgressListener>& listener,
                                             pz::shared_ptr<WikiImagesManager> manager, PWikiState state,
                                             uint32 generation)
    : CWikiStepObserver(listener, std::move(state), generation), m_pManager(std::move(manager))
{
}

void WikiImageListObserver::HttpRequestCompleted(int32 result)
{
    pz::StringA line;
    line.Format_("<Wiki> http request completed imagelist: error_code: %d, status_code: %d", result, m_nStatusCode);
    if (!CommonCompletion(result, line))
        return;
    WikiImagesManager& manager = *m_pManager;
    bool parsed;
    {
        pz::ThreadSyncLock lock(manager.GetSync());
        parsed = wiki::ParseImageListAnswer(m_Body.GetBuffer(), static_cast<unsigned long>(m_Body.GetSize()), manager);
    }
    if (!parsed) {
        Report(-1);
        return;
    }
    bool last;
    {
        // The chain queues its lists under this lock: counted after it, no list is still to come.
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        last = manager.AreAllRequestsCompleted();
    }
    if (last && !manager.FilterImagesList())
        m_pState->Run(m_nGeneration, [](CWikiInfo& owner) { owner.ReportChainEnd(-1); });
}

// ---- The client's image operations ----

bool CWikiInfo::RequestImageList(const pz::StringA& language, const pz::StringA& title)
{
    if (!wiki::IsHostLanguage(language))
        return false;
    pz::StringA underscored = title;
    underscored.ReplaceAll(" ", "_");
    pz::StringA query("action=query&generator=images&gimlimit=500&prop=imageinfo&iiprop=url|extmetadata"
                      "&iiextmetadatafilter=ImageDescription&origin=*&format=json&redirects&formatversion=2&&utf8"
                      "&titles=");
    query += EncodeQueryValue(underscored).GetPtr();
    const pz::StringA url = wiki::ApiUrl(language, query.GetPtr());

    pz::ThreadSyncLock lock(m_pState->m_Sync);
    CWikiRequest& request = m_pState->m_Request;
    const uint32 generation = m_pState->m_nGeneration;
    if (!request.m_pImagesManager) {
        const pz::StringW page = request.m_pTitleManager ? wiki::Wide(request.m_pTitleManager->GetTitle()) : pz::StringW();
        request.m_pImagesManager = pz::make_shared<WikiImagesManager>(m_pState, generation, page);
    }
    const pz::shared_ptr<WikiImagesManager> manager = request.m_pImagesManager;
    if (!manager)
        return false;
    if (!pz::HTTPConnectionPool::Instance())
        return false;
    auto* observer = new WikiImageListObserver(request.m_Notifier.GetListener(), manager, m_pState, generation);
    if (!place_info::Queue(url, observer, wiki::kImageListType, reinterpret_cast<size_t>(manager.get()),
                           m_pState->m_pStats.get()))
        return false;
    manager->AddRequest();
    return true;
}

pz::shared_ptr<WikiImagesManager> CWikiInfo::CompleteImages() const
{
    pz::shared_ptr<WikiImagesManager> manager;
    {
        pz::ThreadSyncLock lock(m_pState->m_Sync);
        manager = m_pState->m_Request.m_pImagesManager;
    }
    // Before completion the list holds texts as received, names that may leave the folder among them.
    if (manager && !manager->IsListCompleted())
        manager.reset();
    return manager;
}

bool CWikiInfo::GetImage(int index, CWikiImage& image) const
{
    const pz::shared_ptr<WikiImagesManager> manager = CompleteImages();
    if (!manager)
        return false;
    pz::ThreadSyncLock lock(manager->GetSync());
    const pz::deque<CWikiImage>& images = manager->GetImages();
    if (index < 0 || static_cast<size_t>(index) >= images.size())
        return false;
    image = images[static_cast<size_t>(index)];
    return true;
}

int CWikiInfo::GetImagesCount() const
{
    const pz::shared_ptr<WikiImagesManager> manager = CompleteImages();
    if (!manager)
        return -1;
    pz::ThreadSyncLock lock(manager->GetSync());
    return static_cast<int>(manager->GetImages().size());
}

template <class F> int CWikiInfo::GetImageText(int index, qor::IString* out, F text) const
{
    if (!CompleteImages())
        return -1;
    CWikiImage image;
    if (!GetImage(index, image))
        return -11;
    if (!out)
        return -7;
    const pz::StringA utf8 = text(image);
    out->Assign(utf8.GetPtr(), static_cast<int>(utf8.GetLength()));
    return 0;
}

int CWikiInfo::GetImageDescription(int index, qor::IString* out) const
{
    return GetImageText(index, out, [](const CWikiImage& image) { return pz::StringA(image.GetDescription()); });
}

int CWikiInfo::GetImageURL(int index, qor::IString* out) const
{
    return GetImageText(index, out, [](const CWikiImage& image) { return image.GetImageURL(); });
}

int CWikiInfo::GetImageTitle(int index, qor::IString* out) const
{
    return GetImageText(index, out, [](const CWikiImage& image) { return image.GetImageTitle(); });
}

pz::StringW CWikiInfo::GetImageQualityString(qor::EExternalImageQuality quality)
{
    return wiki::ImageQualityPrefix(quality);
}

bool CWikiInfo::IsImageCached(int index, qor::EExternalImageQuality quality, pz::StringW& path) const
{
    CWikiImage image;
    if (!GetImage(index, image))
        return false;
    path = image.GetImageFilePath();
    pz::StringW name = GetImageQualityString(quality);
    name.Append(image.GetImageFileName().GetPtr());
    pz::Files::MakePath(path, name.GetPtr());
    return pz::Files::GetFileLength(path.GetPtr()) >= 0;
}

int CWikiInfo::GetImagePath(int index, qor::EExternalImageQuality quality, qor::IString* out) const
{
    pz::StringW path;
    if (!IsImageCached(index, quality, path))
        return -11;
    if (out)
        out->Assign(path.GetPtr(), static_cast<int>(path.GetLength()));
    return 0;
}

int CWikiInfo::RequestImageInfo(qor::Listener<qor::IProgressListener> listener, int index, qor::IString* description)
{
    CWikiImage image;
    if (!GetImage(index, image))
        return -1;
    SafeProgressListener notifier(listener);
    if (image.IsInvalid()) {
        notifier.NotifyComplete(-1, qor::String(), true);
        return 0;
    }
    if (description) {
        const pz::StringA utf8(image.GetDescription());
        description->Assign(utf8.GetPtr(), static_cast<int>(utf8.GetLength()));
    }
    notifier.NotifyComplete(0, qor::String(), true);
    return 0;
}

} // namespace qorImpl
