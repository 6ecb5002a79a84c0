#pragma once
// Binary glTF 2.0 containers for tests, fuzz seeds and benchmarks, written from the container
// layout alone (no glTF library):
//
//   header   "glTF" | version 2 | total length            (three little-endian uint32)
//   chunk 0  length | "JSON" | JSON text, padded with spaces to 4 bytes
//   chunk 1  length | "BIN\0" | buffer 0's bytes, padded with zeros to 4 bytes
//
// The JSON document is public, so that a test can damage any offset, count or index after the
// helpers have set it up; Bytes() fills buffer 0's byteLength only when the test left it unset.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qortest {

class GlbWriter {
public:
    nlohmann::json doc;
    std::string bin;

    GlbWriter() { doc["asset"] = {{"version", "2.0"}}; }

    // Appends bytes to the BIN chunk at a 4-byte boundary; their offset.
    size_t AddBytes(const void* data, size_t size)
    {
        while (bin.size() % 4)
            bin.push_back('\0');
        const size_t at = bin.size();
        bin.append(static_cast<const char*>(data), size);
        return at;
    }
    int AddBufferView(size_t offset, size_t length, size_t stride = 0)
    {
        nlohmann::json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
        if (stride)
            v["byteStride"] = stride;
        return Append("bufferViews", v);
    }
    int AddAccessor(int view, int componentType, size_t count, const char* type, size_t byteOffset = 0)
    {
        nlohmann::json a = {{"componentType", componentType}, {"count", count}, {"type", type}};
        if (view >= 0)
            a["bufferView"] = view;
        if (byteOffset)
            a["byteOffset"] = byteOffset;
        return Append("accessors", a);
    }
    // Tightly packed float vectors of n components in a view of their own; POSITION-style min and
    // max when asked.
    int AddFloats(const std::vector<float>& values, int n, bool minMax = false)
    {
        static const char* const kTypes[] = {"", "SCALAR", "VEC2", "VEC3", "VEC4"};
        const size_t at = AddBytes(values.data(), values.size() * sizeof(float));
        const int view = AddBufferView(at, values.size() * sizeof(float));
        const int accessor = AddAccessor(view, 5126, values.size() / size_t(n), kTypes[n]);
        if (minMax && !values.empty()) {
            std::vector<float> lo(values.begin(), values.begin() + n), hi = lo;
            for (size_t i = 0; i < values.size(); ++i) {
                lo[i % n] = std::min(lo[i % n], values[i]);
                hi[i % n] = std::max(hi[i % n], values[i]);
            }
            doc["accessors"][accessor]["min"] = lo;
            doc["accessors"][accessor]["max"] = hi;
        }
        return accessor;
    }
    int AddIndices16(const std::vector<uint16_t>& values)
    {
        const size_t at = AddBytes(values.data(), values.size() * 2);
        return AddAccessor(AddBufferView(at, values.size() * 2), 5123, values.size(), "SCALAR");
    }
    int AddIndices32(const std::vector<uint32_t>& values)
    {
        const size_t at = AddBytes(values.data(), values.size() * 4);
        return AddAccessor(AddBufferView(at, values.size() * 4), 5125, values.size(), "SCALAR");
    }
    // A mesh of the given primitives ({"attributes": ..., "indices": ..., "mode": ...}).
    int AddMesh(const std::vector<nlohmann::json>& primitives)
    {
        nlohmann::json mesh;
        mesh["primitives"] = nlohmann::json::array();
        for (const nlohmann::json& p : primitives)
            mesh["primitives"].push_back(p);
        return Append("meshes", mesh);
    }
    // An image held in the BIN chunk; an empty mime type is left out.
    int AddImage(const std::string& bytes, const std::string& mime)
    {
        const size_t at = AddBytes(bytes.data(), bytes.size());
        nlohmann::json image = {{"bufferView", AddBufferView(at, bytes.size())}};
        if (!mime.empty())
            image["mimeType"] = mime;
        return Append("images", image);
    }
    int AddTexture(int image) { return Append("textures", {{"source", image}}); }
    int Append(const char* array, const nlohmann::json& value)
    {
        doc[array].push_back(value);
        return int(doc[array].size()) - 1;
    }

    std::string Bytes() const
    {
        nlohmann::json d = doc;
        std::string data = bin;
        while (data.size() % 4)
            data.push_back('\0');
        if (!data.empty() && (!d.contains("buffers") || d["buffers"].empty()))
            d["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}}});
        std::string json = d.dump();
        while (json.size() % 4)
            json.push_back(' ');
        std::string out;
        const uint32_t total = uint32_t(12 + 8 + json.size() + (data.empty() ? 0 : 8 + data.size()));
        Word(out, 0x46546C67u); // "glTF"
        Word(out, 2);
        Word(out, total);
        Word(out, uint32_t(json.size()));
        Word(out, 0x4E4F534Au); // "JSON"
        out += json;
        if (!data.empty()) {
            Word(out, uint32_t(data.size()));
            Word(out, 0x004E4942u); // "BIN\0"
            out += data;
        }
        return out;
    }

private:
    static void Word(std::string& out, uint32_t v)
    {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        out.append(b, 4);
    }
};

} // namespace qortest
