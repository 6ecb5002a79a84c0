/*
 * Sorts the files of a folder listing into the order in which world maps are to be considered, by
 * modification time alone for an update and otherwise by the number parsed from each name. Names
 * are parsed once into temporary entries, which are then sorted. The result holds pointers into
 * the listing, so the listing must outlive it and stay unchanged.
 */
#include <DBReader/WorldMapFiles.h>

#include <Platform/IO/FileUtils.h>

#include <algorithm>

namespace DBReader {

namespace {

// A world map file and the number its name encodes ("WM_<low>_<high>.map", each part 0..65535);
// a name that does not parse has none.
struct TWorldMapFile {
    const pz::FolderData::PFileInfo* file;
    bool numbered;
    uint32 number; // high half first, so that plain comparison orders by it
};

// Needs at least one digit and leaves the position after the last. Checking the limit at each
// digit keeps value from overflowing, however long the digit run.
bool ParsePart(const char16_t*& at, uint32& value)
{
    value = 0;
    const char16_t* begin = at;
    while (*at >= u'0' && *at <= u'9') {
        value = value * 10 + uint32(*at - u'0');
        if (value > 0xFFFF)
            return false;
        ++at;
    }
    return at != begin;
}

bool ParseWorldMapName(const pz::StringW& path, uint32& number)
{
    const char16_t* name = path.GetString();
    for (const char16_t* p = name; *p; ++p)
        if (*p == u'/')
            name = p + 1;
    const char16_t* at = name;
    uint32 low = 0;
    uint32 high = 0;
    // The pattern is lower case and also matches upper-case letters. The name's terminating zero
    // is a mismatch, so reading stops there.
    auto skip = [&at](const char16_t* text) {
        for (; *text; ++text, ++at)
            if (*at != *text && !(*text >= u'a' && *text <= u'z' && *at == *text - (u'a' - u'A')))
                return false;
        return true;
    };
    if (!skip(u"wm_") || !ParsePart(at, low) || !skip(u"_") || !ParsePart(at, high) || !skip(u".map") || *at)
        return false;
    // "WM_2_1.map" gives 65538 and so ranks above "WM_65535_0.map" with 65535.
    number = (high << 16) | low;
    return true;
}

} // namespace

bool OrderWorldMaps(const pz::FolderData& listing, bool bUpdate, pz::vector<const pz::FolderData::PFileInfo*>& ordered)
{
    pz::vector<TWorldMapFile> files;
    files.reserve(listing.files.size());
    for (const pz::FolderData::PFileInfo& info : listing.files) {
        TWorldMapFile f{&info, false, 0};
        f.numbered = ParseWorldMapName(info.path, f.number);
        files.push_back(f);
    }
    if (files.size() != listing.files.size())
        return false;
    auto newer = [](const TWorldMapFile& a, const TWorldMapFile& b) { return b.file->time < a.file->time; };
    if (bUpdate) {
        std::stable_sort(files.begin(), files.end(), newer);
    } else {
        // Numbered files come first, highest number first; the others follow in descending path
        // order. Equal numbers, as in "WM_1_2.map" and "WM_01_2.map", or equal paths fall back to
        // the newer file.
        std::stable_sort(files.begin(), files.end(), [&newer](const TWorldMapFile& a, const TWorldMapFile& b) {
            if (a.numbered != b.numbered)
                return a.numbered;
            if (a.numbered && a.number != b.number)
                return a.number > b.number;
            const int32 names = pz::Files::ComparePaths(a.file->path.GetString(), b.file->path.GetString());
            if (!a.numbered && names != 0)
                return names > 0;
            return newer(a, b);
        });
    }
    ordered.clear();
    ordered.reserve(files.size());
    for (const TWorldMapFile& f : files)
        ordered.push_back(f.file);
    return ordered.size() == files.size();
}

} // namespace DBReader
