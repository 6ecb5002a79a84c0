// The scene state export: scenes with their objects, cameras, view rectangles and screens written
// by hand as a scene description, line by line with CR LF and tabs, so that it reads back through
// the description's schema.
#include <Sphere/MainController.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ScreenController.h>
#include <Sphere/View.h>

#include <Platform/IO/BinFile.h>
#include <Platform/Strings/StrOps.h>

#include <cstdio>
#include <cstring>

namespace {

// Writes to the file and remembers the first failed call: the answer is false when any write, the
// comma seek or the final flush did not happen.
class TDescriptionWriter {
public:
    explicit TDescriptionWriter(pz::BinFile& file) : m_File(file) {}

    void Text(char const* text)
    {
        const unsigned long length = static_cast<unsigned long>(std::strlen(text));
        if (m_File.Write(text, length) != length)
            m_bFailed = true;
    }
    // "<tabs>\"key\":\r\n"
    void Key(char const* tabs, char const* key) { Line(tabs, key, ":", "\r\n"); }
    // "<tabs>\"key\": value" then the end (",\r\n" or "\r\n").
    void Int(char const* tabs, char const* key, long long value, char const* end)
    {
        char number[16];
        // "%d" of the low 32 bits: an all-ones id prints as -1.
        std::snprintf(number, sizeof number, "%d", static_cast<int>(static_cast<unsigned int>(value)));
        Pair(tabs, key, number, end);
    }
    // Reals with '.' whatever the locale: a reader takes no other separator.
    void Real(char const* tabs, char const* key, double value, char const* end)
    {
        char number[400];
        Pair(tabs, key, pz::FtoA(value, number), end);
    }
    void Quoted(char const* tabs, char const* key, pz::StringW const& value, char const* end)
    {
        const pz::StringA utf8(value);
        pz::StringA escaped("\"");
        for (char const* p = utf8.GetString(); p && *p; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\') {
                escaped += '\\';
                escaped += *p;
            } else if (c < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", c);
                escaped += code;
            } else {
                escaped += *p;
            }
        }
        escaped += '"';
        Pair(tabs, key, escaped.GetString(), end);
    }
    // Every element is closed with a comma; the last one's ",\r\n" is taken back to "\r\n".
    void CloseList(bool any)
    {
        if (!any)
            return;
        if (!m_File.Seek(-3, pz::Stream::eSeekCurrent))
            m_bFailed = true;
        Text("\r\n");
    }
    // "\t\"section\":", "\t{", "\t\"list\":", "\t[": the opening of each of the four sections.
    void OpenSection(char const* section, char const* list)
    {
        Key("\t", section);
        Text("\t{\r\n");
        Key("\t", list);
        Text("\t[\r\n");
    }
    // The list closed, then the section, with a comma unless it is the last.
    void CloseSection(bool any, bool last)
    {
        CloseList(any);
        Text("\t]\r\n");
        Text(last ? "\t}\r\n" : "\t},\r\n");
    }
    bool Finish()
    {
        if (!m_File.Flush())
            m_bFailed = true;
        return !m_bFailed;
    }

private:
    void Line(char const* tabs, char const* key, char const* rest, char const* end)
    {
        Text(tabs);
        Text("\"");
        Text(key);
        Text("\"");
        Text(rest);
        Text(end);
    }
    void Pair(char const* tabs, char const* key, char const* value, char const* end)
    {
        Text(tabs);
        Text("\"");
        Text(key);
        Text("\": ");
        Text(value);
        Text(end);
    }

    pz::BinFile& m_File;
    bool m_bFailed = false;
};

const char kNext[] = ",\r\n";
const char kLast[] = "\r\n";

} // namespace

bool MainController::SaveStateToJson(char16_t const* path)
{
    pz::BinFile file;
    if (!path || !file.Open(path, pz::BinFile::eWrite))
        return false;
    TDescriptionWriter out(file);
    // One copy for the three sections that list the screens: they agree with each other.
    const TScreens screens = GetScreens();
    out.Text("{\r\n");

    out.OpenSection("scenes_section", "available_scenes");
    for (auto const& entry : m_Scenes) {
        CSceneNew* scene = entry.second.get();
        out.Text("\t{\r\n");
        out.Int("\t\t", "id", entry.first, kNext);
        out.Key("\t\t", "objects_list");
        out.Text("\t\t[\r\n");
        const int count = scene ? scene->GetSceneObjectCount() : 0;
        bool any = false;
        for (int i = 0; i < count; ++i) {
            IGraphicObject* object = scene->GetSceneObjectAt(i);
            if (!object)
                continue;
            any = true;
            out.Text("\t\t{\r\n");
            // The list position: object ids of a description are all 0 when read back.
            out.Int("\t\t\t", "id", i, kNext);
            out.Quoted("\t\t\t", "type", object->GetName(), kNext);
            out.Key("\t\t\t", "properties");
            out.Text("\t\t\t{\r\n");
            const pz::Vec3<double> position = object->GetPosition();
            out.Real("\t\t\t\t", "position_X", position.x, kNext);
            out.Real("\t\t\t\t", "position_Y", position.y, kNext);
            out.Real("\t\t\t\t", "position_Z", position.z, kNext);
            out.Real("\t\t\t\t", "radius", object->GetRadius(), kLast);
            out.Text("\t\t\t}\r\n");
            out.Text("\t\t},\r\n");
        }
        out.CloseList(any);
        out.Text("\t\t]\r\n");
        out.Text("\t},\r\n");
    }
    out.CloseSection(!m_Scenes.empty(), false);

    out.OpenSection("camera_section", "available_cameras");
    bool anyCamera = false;
    for (auto const& entry : m_Scenes) {
        if (!entry.second)
            continue;
        for (auto const& camera : entry.second->GetCamerasList()) {
            if (!camera.second)
                continue;
            anyCamera = true;
            out.Text("\t{\r\n");
            out.Int("\t\t", "id", static_cast<long long>(camera.first), kNext);
            out.Key("\t\t", "properties");
            out.Text("\t\t{\r\n");
            const pz::Vec3<double> position = camera.second->GetPosition();
            const pz::Quat<double> orientation = camera.second->GetOrientation();
            out.Real("\t\t\t", "position_X", position.x, kNext);
            out.Real("\t\t\t", "position_Y", position.y, kNext);
            out.Real("\t\t\t", "position_Z", position.z, kNext);
            out.Real("\t\t\t", "quatOrientation_X", orientation.x, kNext);
            out.Real("\t\t\t", "quatOrientation_Y", orientation.y, kNext);
            out.Real("\t\t\t", "quatOrientation_Z", orientation.z, kNext);
            out.Real("\t\t\t", "quatOrientation_W", orientation.w, kNext);
            out.Int("\t\t\t", "source_scene", entry.first, kLast);
            out.Text("\t\t}\r\n");
            out.Text("\t},\r\n");
        }
    }
    out.CloseSection(anyCamera, false);

    out.OpenSection("views_section", "views_list");
    pz::map<unsigned int, bool> written;
    bool anyView = false;
    for (auto const& screen : screens) {
        if (!screen.second)
            continue;
        for (auto const& view : screen.second->GetViews()) {
            // A view shown on several screens is one rectangle.
            if (!view.second || written.find(view.first) != written.end())
                continue;
            written.insert(pz::map<unsigned int, bool>::value_type(view.first, true));
            anyView = true;
            const pz::Envelope<float> ratios = view.second->GetSizeRatioFromScreen();
            out.Text("\t{\r\n");
            out.Int("\t\t", "id", view.first, kNext);
            out.Real("\t\t", "bottomLeftX_Offset", ratios.left, kNext);
            out.Real("\t\t", "bottomLeftY_Offset", ratios.bottom, kNext);
            out.Real("\t\t", "width_ratio", ratios.right, kNext);
            out.Real("\t\t", "height_ratio", ratios.top, kLast);
            out.Text("\t},\r\n");
        }
    }
    out.CloseSection(anyView, false);

    out.OpenSection("screen_section", "screens_list");
    for (auto const& screen : screens) {
        out.Text("\t{\r\n");
        out.Int("\t\t", "id", screen.first, kNext);
        out.Key("\t\t", "views_container");
        out.Text("\t\t{\r\n");
        out.Key("\t\t\t", "views_list");
        out.Text("\t\t\t[\r\n");
        int position = 0;
        if (screen.second) {
            for (auto const& view : screen.second->GetViews()) {
                if (!view.second)
                    continue;
                // The first camera entry, scenes and cameras in ascending id, that is the view's.
                long long cameraId = -1;
                ICamera const* shown = view.second->GetCameraPtr();
                for (auto const& scene : m_Scenes) {
                    if (!shown || !scene.second || cameraId != -1)
                        continue;
                    for (auto const& camera : scene.second->GetCamerasList())
                        if (camera.second.get() == shown) {
                            cameraId = static_cast<long long>(camera.first);
                            break;
                        }
                }
                out.Text("\t\t\t{\r\n");
                out.Int("\t\t\t\t", "id", position++, kNext);
                out.Int("\t\t\t\t", "source_view", view.first, kNext);
                out.Int("\t\t\t\t", "source_camera", cameraId, kLast);
                out.Text("\t\t\t},\r\n");
            }
        }
        out.CloseList(position > 0);
        out.Text("\t\t\t]\r\n");
        out.Text("\t\t}\r\n");
        out.Text("\t},\r\n");
    }
    out.CloseSection(!screens.empty(), true);
    out.Text("}");
    return out.Finish();
}
