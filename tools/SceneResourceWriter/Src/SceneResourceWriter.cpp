/*
 * Writes two JSON documents and saves them below an installation root: a schema, and scene
 * descriptions that follow it. The schema comes from one table of records, which Fields walks
 * recursively from the root record. WriteDescription spells out the same key names by hand, so a
 * key renamed in the table must be renamed there as well. SampleDescription and
 * GenerateDescription only fill the structs that WriteDescription turns into text.
 */
#include <SceneResourceWriter/SceneResourceWriter.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <locale>

namespace sceneresourcewriter {

namespace {

// The type text goes into the schema as it stands. 0 can mean "no nested record" because the root,
// type 0, is not nested in any field.
struct TKey {
    const char* name;
    const char* type;
    int nested; // the record of a struct field, else 0
};
struct TRecord {
    int type;
    std::vector<TKey> keys; // field k is keys[k - 1]
};

// The description's records by container type (a nested record's type is the field holding it).
const std::vector<TRecord>& Records()
{
    static const std::vector<TRecord> records = {
        {0,
         {{"scenes_section", "struct", 13},
          {"camera_section", "struct", 14},
          {"views_section", "struct", 17},
          {"screen_section", "struct", 78}}},
        {13, {{"available_scenes", "struct", 10}}},
        {10, {{"id", ">uint", 0}, {"objects_list", "struct", 11}}},
        {11, {{"id", ">uint", 0}, {"name", "string", 0}, {"type", "string", 0}, {"properties", "struct", 12}}},
        {12, {{"position_X", "double", 0}, {"position_Y", "double", 0}, {"position_Z", "double", 0}, {"radius", "double", 0}}},
        {14, {{"available_cameras", "struct", 15}}},
        {15, {{"id", ">uint", 0}, {"properties", "struct", 16}}},
        {16,
         {{"position_X", "double", 0},
          {"position_Y", "double", 0},
          {"position_Z", "double", 0},
          {"quatOrientation_X", "double", 0},
          {"quatOrientation_Y", "double", 0},
          {"quatOrientation_Z", "double", 0},
          {"quatOrientation_W", "double", 0},
          {"source_scene", ">uint", 0}}},
        {17, {{"views_list", "struct", 18}}},
        {18,
         {{"id", ">uint", 0},
          {"bottomLeftX_Offset", "double", 0},
          {"bottomLeftY_Offset", "double", 0},
          {"width_ratio", "double", 0},
          {"height_ratio", "double", 0},
          {"background_color", ">uint", 0}}},
        {78, {{"screens_list", "struct", 90}}},
        {90, {{"id", ">uint", 0}, {"views_container", "struct", 79}}},
        {79, {{"views_list", "struct", 91}}},
        {91,
         {{"id", ">uint", 0},
          {"source_scene", ">uint", 0},
          {"source_camera", ">uint", 0},
          {"source_data", ">uint", 0},
          {"source_view", ">uint", 0}}},
    };
    return records;
}

// A linear search is enough for a table this small. The pointer stays valid because the table is
// static and constant.
const TRecord* RecordOf(int type)
{
    for (const TRecord& r : Records())
        if (r.type == type)
            return &r;
    return nullptr;
}

// For record 10 this writes "id" with p_id 1 and type ">uint", then "objects_list" with p_id 2,
// type "struct" and, under p_struct, the whole of record 11. A type missing from the table gives
// "{}".
void Fields(std::string& out, int type)
{
    const TRecord* record = RecordOf(type);
    out += '{';
    for (size_t i = 0; record && i < record->keys.size(); ++i) {
        const TKey& key = record->keys[i];
        if (i)
            out += ',';
        out += "\"" + std::string(key.name) + "\":{\"p_id\":" + std::to_string(i + 1) + ",\"p_type\":\"" + key.type + "\"";
        if (key.nested) {
            out += ",\"p_struct\":";
            Fields(out, key.nested);
        }
        out += '}';
    }
    out += '}';
}

// Shortest text that reads back to the same double, whatever the global locale.
std::string Real(double v)
{
    // 17 significant digits are enough to bring back any finite double exactly: 1.0 is written as
    // 1 and 0.1 as 0.10000000000000001. The classic locale keeps the decimal point a '.' and
    // leaves out digit grouping.
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(17);
    s << v;
    return s.str();
}

std::string U(unsigned int v) { return std::to_string(v); }

// Puts the text in quotes, with a backslash before each quote or backslash inside it.
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool Save(const std::filesystem::path& path, const std::string& text)
{
    // With an error code the call does not throw when the directory cannot be made; opening the
    // file then fails, and the write reports false.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Binary mode keeps the bytes as they are on Windows too. An existing file is replaced.
    std::ofstream out(path, std::ios::binary);
    return bool(out.write(text.data(), std::streamsize(text.size())));
}

// Joins the results of each with commas, "[]" for an empty list. The callback must return a
// std::string, since a plain character pointer could not be added to the comma.
template <class T, class F> std::string List(const std::vector<T>& items, F each)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + each(items[i]);
    return out + "]";
}

} // namespace

std::string SceneSchema()
{
    std::string out = "{\"p_schema\":";
    Fields(out, 0);
    return out + "}";
}

// The sections come in the order of the root record's keys. The schema's "name" of an object and
// "source_data" of a screen's view are not written, as the structs have no field for them.
std::string WriteDescription(const TDescription& d)
{
    std::string out = "{\"scenes_section\":{\"available_scenes\":";
    out += List(d.scenes, [](const TScene& s) {
        return "{\"id\":" + U(s.id) + ",\"objects_list\":" + List(s.objects, [](const TObject& o) {
                   std::string e = "{\"id\":" + U(o.id) + ",\"type\":" + Quote(o.type);
                   if (o.withProperties)
                       e += ",\"properties\":{\"position_X\":" + Real(o.x) + ",\"position_Y\":" + Real(o.y) +
                            ",\"position_Z\":" + Real(o.z) + ",\"radius\":" + Real(o.radius) + "}";
                   return e + "}";
               }) + "}";
    });
    out += "},\"camera_section\":{\"available_cameras\":";
    out += List(d.cameras, [](const TCamera& c) {
        std::string e = "{\"id\":" + U(c.id);
        // The source scene belongs to the properties, so a camera without properties names no
        // scene either.
        if (c.withProperties) {
            e += ",\"properties\":{\"position_X\":" + Real(c.x) + ",\"position_Y\":" + Real(c.y) +
                 ",\"position_Z\":" + Real(c.z);
            if (c.withOrientation)
                e += ",\"quatOrientation_X\":" + Real(c.qx) + ",\"quatOrientation_Y\":" + Real(c.qy) +
                     ",\"quatOrientation_Z\":" + Real(c.qz) + ",\"quatOrientation_W\":" + Real(c.qw);
            e += ",\"source_scene\":" + U(c.scene) + "}";
        }
        return e + "}";
    });
    out += "},\"views_section\":{\"views_list\":";
    out += List(d.rectangles, [](const TRectangle& r) {
        std::string e = "{\"id\":" + U(r.id) + ",\"bottomLeftX_Offset\":" + Real(r.x) +
                        ",\"bottomLeftY_Offset\":" + Real(r.y) + ",\"width_ratio\":" + Real(r.width) +
                        ",\"height_ratio\":" + Real(r.height);
        if (r.withColor)
            e += ",\"background_color\":" + U(r.color);
        return e + "}";
    });
    out += "},\"screen_section\":{\"screens_list\":";
    out += List(d.screens, [](const TScreen& s) {
        // Two objects are open around the inner list, the views container and the screen, hence
        // the two braces after it.
        return "{\"id\":" + U(s.id) + ",\"views_container\":{\"views_list\":" + List(s.views, [](const TScreenView& v) {
                   std::string e = "{\"id\":" + U(v.id) + ",\"source_scene\":" + U(v.scene) +
                                   ",\"source_camera\":" + U(v.camera);
                   if (v.withView)
                       e += ",\"source_view\":" + U(v.view);
                   return e + "}";
               }) + "}}";
    });
    return out + "}}";
}

// Relies on the structs' default values: the ids and references are all 1 and match each other,
// the globe has radius 1 at the origin, and the camera stands at z = 3. Changing a default changes
// the sample file.
TDescription SampleDescription()
{
    TDescription d;
    TScene scene;
    TObject globe;
    globe.type = "sphere";
    scene.objects.push_back(globe);
    d.scenes.push_back(scene);
    d.cameras.push_back(TCamera());
    d.rectangles.push_back(TRectangle());
    TScreen screen;
    screen.views.push_back(TScreenView());
    d.screens.push_back(screen);
    return d;
}

// All values follow from the two loop counters. A count of 0 scenes gives four empty lists, and 0
// objects gives scenes with an empty object list.
TDescription GenerateDescription(int scenes, int objects)
{
    static const char* const kTypes[] = {"navarrow", "genericObject", "groundObject"};
    TDescription d;
    for (int s = 1; s <= scenes; ++s) {
        TScene scene;
        scene.id = unsigned(s);
        for (int o = 0; o < objects; ++o) {
            TObject object;
            object.id = unsigned(o);
            // Object 0 is the globe; then 1 is a genericObject, 2 a groundObject, 3 a navarrow,
            // and so on round. Object ids start again at 0 in each scene.
            object.type = o == 0 ? "sphere" : kTypes[o % 3];
            object.x = 0.25 * o;
            object.y = -0.5 * s;
            object.z = 1.0 / (o + 1);
            object.radius = o == 0 ? 1.0 : 0.01 * o;
            scene.objects.push_back(object);
        }
        d.scenes.push_back(scene);
        TCamera camera;
        camera.id = unsigned(s);
        camera.scene = unsigned(s);
        camera.z = 2.0 + s;
        // Equal z and w parts of about 0.7071 are a quarter turn about the z axis.
        camera.qz = 0.7071;
        camera.qw = 0.7071;
        d.cameras.push_back(camera);
        TRectangle rectangle;
        rectangle.id = unsigned(s);
        // Runs through 0 to 0.4, so with a width of 0.5 the rectangle ends at 0.9 at most and
        // stays within the screen.
        rectangle.x = 0.1 * (s % 5);
        rectangle.width = 0.5;
        rectangle.height = 0.25;
        d.rectangles.push_back(rectangle);
        TScreen screen;
        screen.id = unsigned(s);
        TScreenView view;
        // Scene, camera and rectangle s were all made in this same pass, so the references
        // resolve.
        view.scene = unsigned(s);
        view.camera = unsigned(s);
        view.view = unsigned(s);
        screen.views.push_back(view);
        d.screens.push_back(screen);
    }
    return d;
}

bool WriteSchemaFile(const std::string& root)
{
    return Save(std::filesystem::path(root) / "Data/SceneRes/Schemas/SceneResource_Schema.json", SceneSchema());
}

// The sample is written only once the schema has been saved; if the sample then fails, the schema
// stays on disk.
bool WriteDataTree(const std::string& root)
{
    return WriteSchemaFile(root) &&
           Save(std::filesystem::path(root) / "Data/SceneRes/SceneConfig/SceneResource.json",
                WriteDescription(SampleDescription()));
}

} // namespace sceneresourcewriter
