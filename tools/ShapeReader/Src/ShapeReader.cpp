#include <ShapeReader/ShapeReader.h>

#include <shapefil.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace shapereader {

namespace {

// shapelib's hooks carry no context: the memory files of the read in progress on this thread.
struct TMemFile {
    const std::string* bytes = nullptr;
    SAOffset position = 0;
};
thread_local const TShapeFileBytes* t_files = nullptr;
thread_local std::string* t_error = nullptr;

SAFile MemOpen(const char* name, const char* access)
{
    if (!t_files || !access || std::strchr(access, 'w') || std::strchr(access, 'a') || std::strchr(access, '+'))
        return nullptr;
    const size_t length = std::strlen(name);
    if (length < 4)
        return nullptr;
    std::string extension(name + length - 4);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string* bytes = extension == ".shp"   ? &t_files->shp
                               : extension == ".shx" ? &t_files->shx
                               : extension == ".dbf" ? &t_files->dbf
                               : extension == ".cpg" ? &t_files->cpg
                                                     : nullptr;
    // An empty file stands for a missing one, as on disk an absent file would.
    if (!bytes || bytes->empty())
        return nullptr;
    return reinterpret_cast<SAFile>(new TMemFile{bytes, 0});
}
SAOffset MemRead(void* p, SAOffset size, SAOffset count, SAFile file)
{
    TMemFile* f = reinterpret_cast<TMemFile*>(file);
    if (size == 0 || f->position >= f->bytes->size())
        return 0;
    const SAOffset whole = std::min<SAOffset>(count, (f->bytes->size() - f->position) / size);
    std::memcpy(p, f->bytes->data() + f->position, whole * size);
    f->position += whole * size;
    return whole;
}
SAOffset MemWrite(void*, SAOffset, SAOffset, SAFile) { return 0; }
SAOffset MemSeek(SAFile file, SAOffset offset, int whence)
{
    TMemFile* f = reinterpret_cast<TMemFile*>(file);
    const SAOffset base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : f->bytes->size();
    // fseek's contract: 0 on success, and a position past the end is allowed (reads then find nothing).
    f->position = base + offset;
    return 0;
}
SAOffset MemTell(SAFile file) { return reinterpret_cast<TMemFile*>(file)->position; }
int MemFlush(SAFile) { return 0; }
int MemClose(SAFile file)
{
    delete reinterpret_cast<TMemFile*>(file);
    return 0;
}
int MemRemove(const char*) { return -1; }
void KeepError(const char* message)
{
    if (t_error && t_error->empty() && message)
        *t_error = message;
}

struct TCloser {
    void operator()(SHPInfo* h) const { SHPClose(h); }
    void operator()(DBFInfo* h) const { DBFClose(h); }
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};
using TShp = std::unique_ptr<SHPInfo, TCloser>;
using TDbf = std::unique_ptr<DBFInfo, TCloser>;
using TObject = std::unique_ptr<SHPObject, TCloser>;

// Natural Earth's attributes, like most, are Latin-1 and say so in the code page file.
bool IsLatin1(const char* codePage)
{
    if (!codePage)
        return false;
    std::string page(codePage);
    for (char& c : page)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return page == "ISO-8859-1" || page == "ISO8859-1" || page == "8859-1" || page == "LATIN1" || page == "88591";
}

std::string Latin1ToUtf8(const char* text)
{
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out += char(*p);
        } else {
            out += char(0xC0 | (*p >> 6));
            out += char(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

// shapelib sizes its record index by the file length the .shx header declares (big-endian, in
// 16-bit words, at byte 24) without looking at the file: a damaged header made it allocate
// gigabytes. The declared length must fit in the bytes there are. A header too short to hold it
// is left to shapelib, which refuses it.
bool IndexLengthFits(const char* head, size_t headSize, uint64_t fileSize)
{
    if (headSize < 28)
        return true;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(head) + 24;
    const uint64_t words = uint64_t(b[0]) << 24 | uint64_t(b[1]) << 16 | uint64_t(b[2]) << 8 | b[3];
    return words * 2 <= fileSize;
}

bool IndexFileFits(const std::string& base)
{
    for (const char* extension : {".shx", ".SHX"}) {
        std::ifstream in(base + extension, std::ios::binary | std::ios::ate);
        if (!in)
            continue;
        const std::streamoff size = in.tellg();
        char head[28] = {};
        in.seekg(0);
        in.read(head, sizeof head);
        return size < 0 || IndexLengthFits(head, size_t(in.gcount()), uint64_t(size));
    }
    return true;
}

const char kIndexTooLong[] = "the .shx header declares a file longer than its bytes";

bool Fail(std::string& error, const std::string& why, std::vector<TShapeRecord>& out)
{
    if (error.empty())
        error = why;
    else
        error = why + ": " + error;
    out.clear();
    return false;
}

bool ReadOpen(SHPHandle shp, DBFHandle dbf, const std::vector<std::string>& fields, std::vector<TShapeRecord>& out,
              std::string& error)
{
    int count = 0, type = 0;
    double low[4], high[4];
    SHPGetInfo(shp, &count, &type, low, high);
    if (type != SHPT_POLYGON && type != SHPT_POLYGONZ && type != SHPT_POLYGONM)
        return Fail(error, "the shapes are not polygons (type " + std::to_string(type) + ")", out);
    std::vector<int> indexes;
    for (const std::string& field : fields) {
        indexes.push_back(DBFGetFieldIndex(dbf, field.c_str()));
        if (indexes.back() < 0)
            return Fail(error, "no attribute \"" + field + "\"", out);
    }
    if (DBFGetRecordCount(dbf) != count)
        return Fail(error, "the attributes hold " + std::to_string(DBFGetRecordCount(dbf)) + " records, the shapes " +
                               std::to_string(count), out);
    const bool latin1 = IsLatin1(DBFGetCodePage(dbf));
    out.assign(size_t(std::max(count, 0)), TShapeRecord());
    for (int i = 0; i < count; ++i) {
        TShapeRecord& record = out[size_t(i)];
        for (int field : indexes) {
            const char* text = DBFReadStringAttribute(dbf, i, field);
            record.values.push_back(!text ? std::string() : latin1 ? Latin1ToUtf8(text) : std::string(text));
        }
        TObject shape(SHPReadObject(shp, i));
        if (!shape)
            return Fail(error, "shape " + std::to_string(i) + " cannot be read", out);
        if (shape->nSHPType == SHPT_NULL)
            continue;
        if (shape->nSHPType != type || shape->nVertices < 0 || shape->nParts < 0 ||
            (shape->nParts > 0 && !shape->panPartStart))
            return Fail(error, "shape " + std::to_string(i) + " is damaged", out);
        for (int part = 0; part < shape->nParts; ++part) {
            const int begin = shape->panPartStart[part];
            const int end = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
            if (begin < 0 || end < begin || end > shape->nVertices)
                return Fail(error, "shape " + std::to_string(i) + " has a part out of its points", out);
            TShapeRing ring;
            ring.reserve(size_t(end - begin));
            for (int v = begin; v < end; ++v)
                ring.emplace_back(shape->padfX[v], shape->padfY[v]);
            record.rings.push_back(std::move(ring));
        }
    }
    return true;
}

} // namespace

bool ReadPolygons(const std::string& base, const std::vector<std::string>& fields, std::vector<TShapeRecord>& out,
                  std::string& error)
{
    error.clear();
    out.clear();
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    // shapelib prints its complaints itself; keep the first for the caller instead.
    hooks.Error = &KeepError;
    if (!IndexFileFits(base))
        return Fail(error, kIndexTooLong, out);
    t_error = &error;
    TShp shp(SHPOpenLL(base.c_str(), "rb", &hooks));
    TDbf dbf(shp ? DBFOpenLL(base.c_str(), "rb", &hooks) : nullptr);
    bool ok = false;
    if (!shp)
        Fail(error, "cannot open " + base + ".shp and .shx", out);
    else if (!dbf)
        Fail(error, "cannot open " + base + ".dbf", out);
    else
        ok = ReadOpen(shp.get(), dbf.get(), fields, out, error);
    t_error = nullptr;
    return ok;
}

bool ReadPolygons(const TShapeFileBytes& files, const std::vector<std::string>& fields,
                  std::vector<TShapeRecord>& out, std::string& error)
{
    error.clear();
    out.clear();
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = &MemOpen;
    hooks.FRead = &MemRead;
    hooks.FWrite = &MemWrite;
    hooks.FSeek = &MemSeek;
    hooks.FTell = &MemTell;
    hooks.FFlush = &MemFlush;
    hooks.FClose = &MemClose;
    hooks.Remove = &MemRemove;
    hooks.Error = &KeepError;
    if (!IndexLengthFits(files.shx.data(), files.shx.size(), files.shx.size()))
        return Fail(error, kIndexTooLong, out);
    t_files = &files;
    t_error = &error;
    bool ok = false;
    {
        TShp shp(SHPOpenLL("memory", "rb", &hooks));
        TDbf dbf(shp ? DBFOpenLL("memory", "rb", &hooks) : nullptr);
        if (!shp)
            Fail(error, "the .shp and .shx bytes cannot be read", out);
        else if (!dbf)
            Fail(error, "the .dbf bytes cannot be read", out);
        else
            ok = ReadOpen(shp.get(), dbf.get(), fields, out, error);
    }
    t_files = nullptr;
    t_error = nullptr;
    return ok;
}

TShapeStats StatsOf(const std::vector<TShapeRecord>& records)
{
    TShapeStats stats;
    stats.records = records.size();
    for (const TShapeRecord& r : records)
        for (const TShapeRing& ring : r.rings) {
            ++stats.rings;
            stats.points += ring.size();
            stats.largestRing = std::max(stats.largestRing, ring.size());
        }
    return stats;
}

} // namespace shapereader
