#pragma once
// Small shapefiles written with shapelib's own write API, for the shape reader's tests and fuzz
// seeds: polygon (or other) records with one text attribute, in a folder of the caller's, and
// the written files' bytes.
#include <ShapeReader/ShapeReader.h>

#include <shapefil.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qortest {

struct TTinyShape {
    std::string name;
    std::vector<shapereader::TShapeRing> rings; // written as given (close them for polygons)
    bool null = false;                          // a null shape, its rings ignored
};

// Writes "<base>.shp", ".shx" and ".dbf" of shapeType (SHPT_POLYGON, SHPT_ARC ...); the text
// attribute is called field. False when shapelib refuses.
inline bool WriteTinyShapeFile(const std::string& base, int shapeType, const std::vector<TTinyShape>& shapes,
                               const char* field = "name")
{
    SHPHandle shp = SHPCreate(base.c_str(), shapeType);
    DBFHandle dbf = DBFCreate(base.c_str());
    bool ok = shp && dbf && DBFAddField(dbf, field, FTString, 40, 0) == 0;
    for (size_t i = 0; ok && i < shapes.size(); ++i) {
        const TTinyShape& s = shapes[i];
        std::vector<int> starts;
        std::vector<double> xs, ys;
        for (const auto& ring : s.rings) {
            starts.push_back(int(xs.size()));
            for (const auto& p : ring) {
                xs.push_back(p.first);
                ys.push_back(p.second);
            }
        }
        SHPObject* o = s.null ? SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr)
                              : SHPCreateObject(shapeType, -1, int(starts.size()), starts.data(), nullptr,
                                                int(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
        ok = o && SHPWriteObject(shp, -1, o) == int(i) && DBFWriteStringAttribute(dbf, int(i), 0, s.name.c_str());
        if (o)
            SHPDestroyObject(o);
    }
    if (shp)
        SHPClose(shp);
    if (dbf)
        DBFClose(dbf);
    return ok;
}

inline std::string TinyFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The three files' bytes beside base (a missing one empty).
inline shapereader::TShapeFileBytes TinyShapeFileBytes(const std::string& base)
{
    shapereader::TShapeFileBytes files;
    files.shp = TinyFileBytes(base + ".shp");
    files.shx = TinyFileBytes(base + ".shx");
    files.dbf = TinyFileBytes(base + ".dbf");
    return files;
}

// Two named squares (one with a hole) and a null shape: the fixture most tests start from.
inline std::vector<TTinyShape> TinyCountries()
{
    return {{"Alba", {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}}},
            {"Bre", {{{10, 0}, {10, 5}, {20, 5}, {20, 0}, {10, 0}}}},
            {"Nul", {}, true}};
}

} // namespace qortest
