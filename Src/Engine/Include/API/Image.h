#pragma once
// The image handle of the API: a shared icon, the icon database's icon of an id, or the default
// icon when there is none.
#include <API/ApiObject.h>
#include <API/Icon.h>
#include <API/List.h>

namespace qor {

class IDataBuffer;
class IString;

// The SDK's icon database: the icons of the engine's resources by id.
class IIconDatabase : public ISdkOwner {
public:
    virtual ~IIconDatabase() = default;
    // A new icon (count 1, the caller's) and 0; -11 when there is no icon of that id, -15 for an
    // id of a kind the database does not hold, -14 when no icon can be made.
    virtual int GetIconById(IIcon*& out, unsigned id) const = 0;
    // A new icon of the index-th stored icon: 0, -12 out of range, -14.
    virtual int GetIconByIndex(IIcon*& out, int index) const = 0;
    // Icons stored in both databases.
    virtual int GetIconCount() const = 0;
    // Stores encoded image bytes of an image file format: 0 or -5 (already stored), out the stored
    // icon; or an error and null.
    virtual int Import(IIcon*& out, const IDataBuffer& data, int format) = 0;
    // Stores every icon of an icon database file: the number newly stored, or an error.
    virtual int Import(const IString& path) = 0;
    // Removes an imported icon: 0 or an error.
    virtual int Remove(unsigned int uid) = 0;
};

class Image : public ApiObject<IIcon, true> {
public:
    Image() = default;
    // The database's icon of id, else the default icon. The database's result is recorded with
    // the API exception allowed.
    explicit Image(int id);
    using ApiObject<IIcon, true>::ApiObject;
};

template <> struct ApiHandle<IIcon> {
    using type = Image;
};

} // namespace qor
