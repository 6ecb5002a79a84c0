#pragma once
// The icon service and, below it, the icon databases: the read-only one among the resources
// (type-0 uids) and the writable one of imported icons (type-5 uids), both paged table files
// with one "icons" table.
#include <API/DataBuffer.h>
#include <API/Image.h>
#include <API/String.h>
#include <API/OpenGLContext.h>
#include <Icon/IconDBTable.h>
#include <Icon/IconImpl.h>
#include <Icon/ImageType.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_map.h>

#include <memory>
#include <utility>

namespace icon {

namespace DB {
// The two icon database files and what is asked of them. Results are API codes. No locks: one
// caller at a time (each file has one read buffer that every lookup reuses).
class Service {
public:
    // One open file: its database, its "icons" table and the read buffer of its lookups.
    class CResource : public pzAlloc {
    public:
        CResource() = default;
        ~CResource();
        CResource(const CResource&) = delete;
        CResource& operator=(const CResource&) = delete;
        // The record read into the read buffer (valid until the next lookup here), or null.
        const ReadRecord* RawLoadIcon(int uid);
        // Draws a stored icon over the whole of target, created by the caller at the wanted size,
        // depth and colour type: 0, -11 not stored, -6 unreadable, -4 no reader, -1 stretch failed.
        int LoadIcon(pz::Offscreen& target, unsigned int uid);
        // Stores data under uid (0xFFFFFFFF: a new type-5 uid chosen by content); the pair of
        // Service::Import.
        unsigned long long Import(pz::Stream& data, ImageType type, unsigned int uid);

        pz::dbdatabase<int> m_Database;
        Table m_Table;
        ReadRecord m_Buffer;
    };

    Service() = default;
    // Closes the writable database, then the read-only one.
    virtual ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Opens (create: makes anew) the file at path into the read-only slot or the writable one,
    // replacing the slot's file. A writable file that does not exist is created. 0; -36 for a
    // missing read-only file; -6 for a file or table that cannot be opened, created or read;
    // -14 without memory. Every failure leaves the slot empty.
    virtual int Open(const char16_t* path, bool create, bool readOnlySlot);
    // 0 when the icon is stored, -11 when not, -15 for uid types other than 0 and 5.
    virtual int HasIcon(int uid) const;
    // The natural size of a stored icon: 0, -11, -17 (no writable file for it) or -4.
    int GetSize(qor::SizeType<int>& size, const qor::IIcon& icon) const;
    // A copy of the stored bytes and their image type; empty and -1 when not stored.
    std::pair<pz::BinMem, ImageType> Load(unsigned int uid) const;
    // Draws a stored icon into target at target's size, depth and colour type: 0 or an error.
    int Load(pz::Offscreen& target, const qor::IIcon& icon) const;
    // Imports into the writable file under a new type-5 uid: uid in the low 32 bits and the
    // result in the high 32 bits (uid, 0); (existing uid, -5) for bytes already stored with
    // this type; (0, error) on failure.
    unsigned long long Import(pz::BinMem& data, ImageType type);
    // Stores into the read-only slot's file (opened with create) under a type-0 uid.
    int Import(pz::BinMem& data, ImageType type, unsigned int uid);
    // Removes an imported (type-5) icon: 0, -15, -17 or -6.
    int RemoveIcon(int uid);
    // Records of the read-only table plus those of the writable one.
    int GetIconCount() const;
    // The uid of the index-th icon, read-only ones first, each in ascending key order; -1 when
    // out of range. Walks from the first key each time.
    int GetKeyByIndex(int index) const;
    // The file holding the index-th icon, index turned into the index within it; null when out
    // of range.
    CResource* GetResource(int& index) const;
    // The image type of encoded bytes by their first bytes, or -1 (15 bytes or fewer: -1).
    static int GetImageType(const unsigned char* data, unsigned int length);

private:
    // A file's record count, 0 for none.
    static unsigned int RecordCount(const CResource* r);
    mutable std::unique_ptr<CResource> m_pReadOnly;
    mutable std::unique_ptr<CResource> m_pWritable;
};
} // namespace DB

// The process's icon service and the engine's API icon database: icons by uid (through the SDK's
// uid factory) and by index, imports into the writable database, and drawing and measuring of
// database icons through a small cache of drawn images. No lock: used under the global SDK lock.
class Service : public qor::IIconDatabase, public pzAlloc {
public:
    // Makes the icon of a uid (the caller owns it); with checkOnly it makes nothing and any
    // non-null value means that the uid can be made.
    using TFactory = pz::function<qor::IIcon*, unsigned int, bool>;
    using TIconFromUid = qor::IIcon* (*)(unsigned id, bool testOnly);
    explicit Service(TFactory factory = TFactory());
    explicit Service(TIconFromUid iconFromUid) : Service(iconFromUid ? TFactory(iconFromUid) : TFactory()) {}
    // Clears m_Self, closes the databases and frees the cached images.
    ~Service() override;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The process's service, set by the constructor and cleared by the destructor.
    static Service* m_Self;

    // ---- The databases ----
    // See DB::Service::Open.
    virtual int Open(const char16_t* path, bool create, bool readOnlySlot);
    // See DB::Service::HasIcon.
    virtual int HasIcon(int uid) const;
    DB::Service& GetDatabase() { return m_Database; }

    // ---- qor::IIconDatabase ----
    // 0x7FFFFFFF is an icon of its own, never looked up; with a factory the factory answers, else
    // the databases: 0, -11, -14.
    int GetIconById(qor::IIcon*& out, unsigned id) const override;
    // The index-th icon, read-only ones first, each in uid order: 0, -12, -14.
    int GetIconByIndex(qor::IIcon*& out, int index) const override;
    int GetIconCount() const override;
    // Stores encoded bytes of an API image file format under a type-5 uid of their content: 0;
    // -5 with the icon already stored; -15 bytes that do not decode or an unknown format; -17
    // no writable database; -6. icon is the stored icon, else null.
    int Import(qor::IIcon*& icon, const qor::IDataBuffer& data, int format) override;
    // Imports every record of an icon database file: the number newly stored, or an error.
    int Import(const qor::IString& path) override;
    // The same for a path: the file's records are read in one walk of its tree, which ends with
    // the tree or at the record count its header claims, whichever comes first.
    int ImportFile(const char16_t* path);
    // Removes an imported (type-5) icon and whatever was cached of it: 0, -11 other types, -17, -6.
    int Remove(unsigned int uid) override;

    // ---- Drawing and measuring ----
    // Draws a database icon (uid type 0 or 5) into target, created by the caller, replacing its
    // pixels: 0, -4 another uid type, -14, -15 a target without pixels, or the database's code.
    int Render(pz::Offscreen& target, const qor::IIcon& icon);
    // Blends a database icon over a bitmap's pixels: 0, -4, -14, -1 a failed blend, or the
    // database's code.
    int Render(qor::IBitmap& bitmap, const qor::IIcon& icon);
    // The natural size of a database icon: 0, or the database's code (nothing cached then).
    int GetSize(qor::SizeType<int>& size, const qor::IIcon& icon);
    // A uid that makes the icon again (importing encoded bytes when needed), or 0xFFFFFFFF.
    unsigned int GetDeducibleIconId(const IIconBase& icon);
    // Creates image with these parameters and draws the icon into it, without the cache: 0, -14
    // or the database's code.
    int ReadImage(pz::Offscreen& image, int width, int height, pz::Offscreen::PColorDepth depth,
                  pz::Offscreen::PColorTypes colourType, unsigned short alignment, const qor::IIcon& icon);
    // The render key of a target, 0 for none (see the table in IconService.cpp).
    static unsigned long long RenderKey(unsigned int uid, int width, int height, pz::Offscreen::PColorDepth depth,
                                        pz::Offscreen::PColorTypes colourType);
    // While set, both drawing paths bypass the render cache (the signpost's thick-border pieces).
    void SetNoCache(bool on) { m_NoCache = on ? 1 : 0; }

    // Where the anchor lies on an icon: x always 0 (centred); y 2 (bottom edge) for the icons
    // that stand on their point, else 0.
    static int GetIconAlignmentX(unsigned int uid);
    static int GetIconAlignmentY(unsigned int uid);

    // The image depth and colour order of an API pixel format (or of a bitmap's encoding()):
    // 1 24/RGB, 2 24/BGR, 3 32/RGB, 4 no depth, 5 16/RGB, 6 32/BGR; any other no depth, RGB.
    static pz::Offscreen::PColorDepth getColorDepth(int pixelFormat);
    static pz::Offscreen::PColorDepth getColorDepth(const qor::IBitmap& bitmap);
    static pz::Offscreen::PColorTypes getColorType(int pixelFormat);
    static pz::Offscreen::PColorTypes getColorType(const qor::IBitmap& bitmap);

private:
    using TRenderCache = pz::data_cache<pz::Offscreen, 1, unsigned long, pz::_cache_hfnct<unsigned long>>;
    // The drawn source of a draw: a cache entry's image or scratch, filled for (w, h, d, t, a);
    // 0 or an error (a failed entry dropped).
    int Draw(const pz::Offscreen*& source, pz::Offscreen& scratch, unsigned long long key, int width, int height,
             pz::Offscreen::PColorDepth depth, pz::Offscreen::PColorTypes colourType, int alignment,
             const qor::IIcon& icon);

    unsigned char m_NoCache = 0;
    TRenderCache m_RenderCache;
    pz::map<int, qor::SizeType<int>> m_SizeCache;
    DB::Service m_Database;
    TFactory m_Factory;
};

} // namespace icon
