#pragma once
// Overlay-info streams for the decoder's tests: a stream of the common chunks made by the payload
// writer, and the captured log lines cut to their "<function> text".
#include "support/CaptureLog.h"

#include <Platform/STL/stl_vector.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>

#include <string>
#include <vector>

namespace qortest {

// The captured lines, one a line, each from its "<function>" to its text's end: without the time
// before and the " [ file:line ]" after.
inline std::string InfoLogMessages(const ScopedCaptureLog& log)
{
    std::string out;
    for (const LogLine& line : log.lines()) {
        const size_t from = line.text.find(" <");
        const size_t to = line.text.rfind(" [ ");
        if (!out.empty())
            out += "\n";
        out += from == std::string::npos || to == std::string::npos || to < from
                   ? line.text
                   : line.text.substr(from + 1, to - from - 1);
    }
    return out;
}

inline payloadwriter::OverlayInfoField InfoVarint(payloadwriter::OverlayInfoPath path, uint32_t field, uint64_t value)
{
    payloadwriter::OverlayInfoField f{path, field, 0, false, std::string()};
    f.value = value;
    return f;
}
inline payloadwriter::OverlayInfoField InfoText(payloadwriter::OverlayInfoPath path, uint32_t field, const std::string& text)
{
    payloadwriter::OverlayInfoField f{path, field, 0, false, std::string()};
    f.isText = true;
    f.text = text;
    return f;
}
// A list of the decoder as a standard vector, for comparing.
template <class T> std::vector<T> StdList(const pz::vector<T>& list) { return std::vector<T>(list.begin(), list.end()); }

// An icon record of id with only its id, or with inline content too.
inline payloadwriter::IconRecord IconOf(uint32_t id)
{
    payloadwriter::IconRecord icon;
    icon.id = id;
    return icon;
}
inline payloadwriter::IconRecord IconOf(uint32_t id, const std::string& content)
{
    payloadwriter::IconRecord icon = IconOf(id);
    icon.hasContent = true;
    icon.content = content;
    return icon;
}
// An "ires" body of the icons, with the blob in front when withBlob.
inline std::string IconsBodyOf(bool withBlob, const std::string& blob, const std::vector<payloadwriter::IconRecord>& icons)
{
    payloadwriter::IconsBody body;
    body.withBlob = withBlob;
    body.blob = blob;
    body.icons = icons;
    return payloadwriter::WriteIconsBody(body);
}
// A "kres" body of key and value texts and the two lists.
inline std::string KeyValBodyOf(const std::vector<std::string>& keys, const std::vector<std::string>& values = {},
                                const std::vector<uint64_t>& iconIds = {}, const std::vector<uint64_t>& labelKeys = {})
{
    payloadwriter::KeyValBody body;
    if (!keys.empty())
        body.keysBlob = payloadwriter::WriteTextsBlob(keys);
    if (!values.empty())
        body.valuesBlob = payloadwriter::WriteTextsBlob(values);
    body.iconIds = iconIds;
    body.labelKeyOffsets = labelKeys;
    return payloadwriter::WriteKeyValBody(body);
}

// An "ores" body of the given version and overlay id with the texts and layer icon id set
// (an empty text is left out).
inline std::string InfoSectionBody(float version, uint32_t id, const std::string& name = "Plain",
                                   const std::string& translName = "", uint32_t layerIconId = 0,
                                   const std::string& placeholder = "")
{
    using payloadwriter::OverlayInfoPath;
    payloadwriter::OverlayInfoBody body;
    body.hasVersion = true;
    body.version = version;
    body.fields.push_back(InfoVarint(OverlayInfoPath::Layer, 1, id));
    if (!name.empty())
        body.fields.push_back(InfoText(OverlayInfoPath::Layer, 2, name));
    if (!translName.empty())
        body.fields.push_back(InfoText(OverlayInfoPath::Layer, 3, translName));
    if (layerIconId)
        body.fields.push_back(InfoVarint(OverlayInfoPath::Layer, 4, layerIconId));
    if (!placeholder.empty())
        body.fields.push_back(InfoText(OverlayInfoPath::Transl, 1, placeholder));
    return payloadwriter::WriteOverlayInfoBody(body);
}

} // namespace qortest
