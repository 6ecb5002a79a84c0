#pragma once
// The scene description's installation files: the JSON schema that turns a description into a
// struct stream (the JSON-to-struct schema format: {"p_schema": {key: {"p_id", "p_type",
// "p_struct"}}}), and descriptions in the structure the state export writes.
//
// Each record's keys are numbered by their place in the record's field list, the struct field the
// description reader's registration expects; nested records and lists are "struct" fields (a JSON
// array of objects is one struct per element). Ids are ">uint": the reader takes -1, which the
// export writes for all ones, as that 32-bit pattern.
#include <string>
#include <vector>

namespace sceneresourcewriter {

// The schema document, compact.
std::string SceneSchema();

// One object of a scene description.
struct TObject {
    unsigned int id = 0;
    std::string type;
    double x = 0, y = 0, z = 0, radius = 1;
    bool withProperties = true;
};
struct TScene {
    unsigned int id = 1;
    std::vector<TObject> objects;
};
struct TCamera {
    unsigned int id = 1;
    unsigned int scene = 1;
    bool withProperties = true;
    double x = 0, y = 0, z = 3;
    // Written only when set.
    bool withOrientation = true;
    double qx = 0, qy = 0, qz = 0, qw = 1;
};
struct TRectangle {
    unsigned int id = 1;
    double x = 0, y = 0, width = 1, height = 1;
    // Written only when set.
    bool withColor = false;
    unsigned int color = 0;
};
struct TScreenView {
    unsigned int id = 0;
    unsigned int scene = 1;
    unsigned int camera = 1;
    // Written only when set.
    bool withView = true;
    unsigned int view = 1;
};
struct TScreen {
    unsigned int id = 1;
    std::vector<TScreenView> views;
};
struct TDescription {
    std::vector<TScene> scenes;
    std::vector<TCamera> cameras;
    std::vector<TRectangle> rectangles;
    std::vector<TScreen> screens;
};

// The description as JSON text (compact, reals in full precision, '.' as the decimal point).
std::string WriteDescription(const TDescription& description);
// A globe in scene 1, camera 1 over it, view rectangle 1 over the whole screen on screen 1.
TDescription SampleDescription();
// scenes scenes of ids 1.., each with a globe and objects - 1 further objects of the other
// types, one camera per scene, one rectangle and one screen showing it per scene. Deterministic.
TDescription GenerateDescription(int scenes, int objects);

// Writes the schema and the sample description where an installation keeps them below root:
// Data/SceneRes/Schemas/SceneResource_Schema.json and Data/SceneRes/SceneConfig/SceneResource.json.
// False when a file cannot be written.
bool WriteDataTree(const std::string& root);
// Only the schema, at its place below root.
bool WriteSchemaFile(const std::string& root);

} // namespace sceneresourcewriter
