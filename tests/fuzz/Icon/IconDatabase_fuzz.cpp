// Outside bytes opened as an icon database file, read-only and writable, every record looked up,
// sized, loaded and drawn, and the whole file imported into a writable database.
#include "support/FuzzPlatform.h"
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    const std::string path = qorfuzz::ScratchPath("icons.db");
    for (bool readOnly : {true, false}) {
        if (!qorfuzz::WriteFile(path, data, size))
            return 0;
        const std::u16string p = qorfuzz::ToU16(path);
        icon::DB::Service db;
        if (db.Open(p.c_str(), false, readOnly) != 0)
            continue;
        const int count = db.GetIconCount();
        for (int i = 0; i < count && i < 64; ++i) {
            const int uid = db.GetKeyByIndex(i);
            const icon::IconImpl handle(static_cast<unsigned>(uid));
            qor::SizeType<int> natural{};
            db.GetSize(natural, handle);
            db.HasIcon(uid);
            db.Load(static_cast<unsigned>(uid));
            pz::Offscreen target;
            if (target.Create(9, 7, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1))
                db.Load(target, handle);
        }
        if (!readOnly && count > 0)
            db.RemoveIcon(db.GetKeyByIndex(count - 1));
    }
    // The import reads the file's records up to the count its header claims, whatever it claims.
    if (!qorfuzz::WriteFile(path, data, size))
        return 0;
    const std::string into = qorfuzz::ScratchPath("imported.db");
    const std::u16string p = qorfuzz::ToU16(path), q = qorfuzz::ToU16(into);
    icon::Service service;
    if (service.Open(q.c_str(), true, false) == 0)
        service.ImportFile(p.c_str());
    return 0;
}
