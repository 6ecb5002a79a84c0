// Writes each fuzz target's seed corpus with the project's own writers, so that no opaque binary
// is kept in the tree: fuzz_seeds <folder> fills <folder>/<target>/ (target as in fuzz_<target>).
// Before the Qt headers, whose signals keyword the simulator uses as a name.
#include "support/FusionTrajectory.h"
#include "support/SensorFusionProbe.h"
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <RecordingWriter/RecordingWriter.h>
#include <EventSource/SensorFusion/EulerVectors.h>
#include <EventSource/SensorFusion/SensorFusion.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>
#include <EventSource/GeoParser/GeoJsonEncoder.h>
#include <EventSource/GeoParser/NmeaEncoder.h>
#include <EventSource/GeoParser/GpxEncoder.h>
#include <EventSource/GeoParser/KmlEncoder.h>
#include <EventSource/LogConverter/LogExporters.h>
#include <Platform/Compression/LZMAUtil.h>
#include <Platform/Compression/Zip.h>
#include <Platform/IO/BitStream.h>
#include <Platform/IO/FileBundleBuilder.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamsCache.h>
#include <Platform/IO/VarInt.h>
#include <Platform/JSON/YajlGen.h>
#include <Platform/Internet/UrlEncoding.h>
#include <Platform/Internet/UrlString.h>
#include <Platform/KeyValue/KeyValEncoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Strings/Base64.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/Utf.h>
#include "Platform/Containers/DbTestUtil.h"
#include "Platform/Math/Geometry2DFuzzInput.h"
#include "Platform/Graphics/OffscreenFuzzInput.h"
#include "support/FuzzPlatform.h"
#include "support/LandmarkMapSupport.h"
#include "support/LocationRecordsTestSupport.h"
#include "Search/LocationTokenizerCases.h"
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include "support/GenericCacheFiller.h"
#include "support/PositionSamples.h"
#include "support/SensorRecordSamples.h"
#include "support/RecordingFileBytes.h"
#include "support/GnssLogBytes.h"
#include <Engine/Navigation/GPSLogGenerator.h>
#include "support/RecordingRecords.h"
#include "support/ExportTrack.h"
#include "support/SensorRecordBytes.h"
#include <EventSource/DataTypes/DataTypesFactory.h>
#include <EventSource/DataTypes/RouteObject.h>
#include "support/ZipBytes.h"
#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include "support/PolylineEncoder.h"
#include "support/SearchAreaCodec.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/MapViewMarkerCollections.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerCollectionSerializer.h>
#include <Engine/ApiImpl/StringFormatterImpl.h>
#include "QTreeTools/QTreeFuzzInput.h"
#include <Engine/ApiImpl/TimeImpl.h>
#include <Engine/ApiImpl/SettingsServiceImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/EntryListWriter.h>
#include <MapWriter/SplitBlockWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/CountryWriter.h>
#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/BitWriter.h>
#include <MapWriter/LinkRouteWriter.h>
#include <MapWriter/TerrainProfileWriter.h>
#include <MapWriter/BuildingsWriter.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/AddressPointWriter.h>
#include <MapWriter/UpperLinkWriter.h>
#include <MapWriter/LinkNamesWriter.h>
#include <MapWriter/UnifiedWriter.h>
#include <MapWriter/HuffmanWriter.h>
#include <MapWriter/IndexTextWriter.h>
#include <MapWriter/LocationIndexWriter.h>
#include <MapWriter/LocationRecordWriter.h>
#include <MapWriter/StreetRecordWriter.h>
#include "DBTools/CoordPathFuzzInput.h"
#include "DBTools/LocationIndexFuzzInput.h"
#include "DBTools/FuzzyIndexFuzzInput.h"
#include "Search/TokensFuzzInput.h"
#include "Search/HouseNumberFuzzInput.h"
#include "Search/PoiProviderFuzzInput.h"
#include <MapWriter/GramIndexWriter.h>
#include <MapWriter/OtmWriter.h>
#include <MapWriter/WorldMapWriter.h>
#include <MapWriter/RegionMapWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/ZoneFileWriter.h>
#include <MapWriter/NodeWriter.h>
#include <Engine/MapRes/LandmarkContour.h>
#include <MapWriter/AreaWriter.h>
#include <MapWriter/PForWriter.h>
#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>
#include <PayloadWriter/ProviderInfoWriter.h>
#include <PayloadWriter/StoreLocatorReplyWriter.h>
#include <PayloadWriter/InfoRequestWriter.h>
#include <PayloadWriter/ServiceDataWriter.h>
#include <PayloadWriter/ServicesListWriter.h>
#include <PayloadWriter/ContourReplyWriter.h>
#include "support/SearchReplyWriter.h"
#include <PayloadWriter/LinkNameWriter.h>
#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/PayloadDescription.h>
#include <PayloadWriter/RouteAnswerWriter.h>
#include <PayloadWriter/MapTileWriter.h>
#include <PayloadWriter/ElevationTileWriter.h>
#include <PayloadWriter/ForeignTileWriter.h>
#include <PayloadWriter/OverlayTileWriter.h>
#include <PayloadWriter/StoreLocatorReplyWriter.h>
#include <PayloadWriter/StampRecordWriter.h>
#include <PayloadWriter/TilesBatchWriter.h>
#include <PayloadWriter/FdwTilesWriter.h>
#include <TileBuilder/Tile/TileDecoder.h>
#include <StyleWriter/StyleWriter.h>
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <Platform/Strings/Crc.h>
#include <Sphere/CCamera.h>
#include <Platform/Graphics/QtImage.h>
#include <support/GlbWriter.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <array>
#include <vector>

using namespace pz;
namespace fs = std::filesystem;

namespace {

fs::path g_Root;
int g_Failures = 0;

void Seed(const char* target, const std::string& name, const std::string& bytes)
{
    const fs::path dir = g_Root / target;
    fs::create_directories(dir);
    if (!qorfuzz::WriteFile((dir / name).string(), bytes.data(), bytes.size()))
        ++g_Failures;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_seeds: %s failed\n", what);
    ++g_Failures;
}

std::string Bytes(const BinMem& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()), static_cast<size_t>(m.GetSize()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char16_t* const kTexts[] = {u"Hauptstra\u00dfe 12", u"\u6771\u4eac\u90fd", u"\u05e9\u05dc\u05d5\u05dd a-b",
                                  u"\U0001F697 route", u"plain ascii/path?x=1&y=%"};

void Texts()
{
    int i = 0;
    for (const char16_t* t : kTexts) {
        const std::u16string w(t);
        char utf8[256];
        const int n = utf16_to_utf8(w.data(), static_cast<int>(w.size()), utf8, sizeof utf8, true);
        Seed("Utf", "text" + std::to_string(i), std::string(utf8, static_cast<size_t>(n)));
        StringA b64;
        if (!base64::Encode(b64, reinterpret_cast<const uint8*>(utf8), static_cast<uint32>(n)))
            Fail("base64");
        Seed("Base64", "text" + std::to_string(i), std::string(b64.GetString(), b64.GetLength()));
        StringA url;
        if (!url::Encode(url, utf8, static_cast<uint32>(n)))
            Fail("url");
        Seed("UrlEncoding", "lower" + std::to_string(i), std::string(url.GetString(), url.GetLength()));
        char upper[768];
        int upperLen = sizeof upper;
        UrlEncode(upper, utf8, upperLen, n);
        Seed("UrlEncoding", "upper" + std::to_string(i), std::string(upper, static_cast<size_t>(upperLen)));
        ++i;
    }
}

void VarInts()
{
    BinMem var32, var16, b128;
    for (int v : {0, 1, -1, 63, 64, -64, 300, -70000, 0x1FFFFFFF, -0x20000000}) {
        WriteVar32(var32, v, true);
        WriteVar32(var32, v & 0x3FFFFFFF, false);
        WriteVar16(var16, static_cast<short>(v % 16000), true);
        WriteVarInt_Unsigned(b128, ZigZagEncode<int>(v));
    }
    Seed("VarInt", "var32", Bytes(var32));
    Seed("VarInt", "var16", Bytes(var16));
    Seed("VarInt", "base128", Bytes(b128));
}

void Bits()
{
    BinMem host;
    {
        BitStream bits(&host, nullptr, 0);
        bits.StartWrite();
        bits.WriteBit(1);
        bits.WriteBit(0);
        unsigned char run[3] = {0xA5, 0x3C, 0x01};
        bits.Write(run, 20);
        bits.WriteBitVarInt(-300);
        bits.WriteBitVarInt(70000u);
        bits.WriteVar32(-5, true);
        bits.WriteVar16(100, false);
        unsigned char fix[4] = {'M', 'A', 'P', 'S'};
        bits.WriteFix(fix, 4);
        bits.Flush();
    }
    // Reads in about the order written: bits, bit var-ints, byte var-ints, whole bytes.
    const std::string program = {8, 0x00, 0x00, 0x01, 0x03, 0x13, 0x15, 0x05, 0x17};
    Seed("BitStream", "written", program + Bytes(host));
    Seed("BitStream", "tell", std::string({4, 0x0B, 0x04, 0x0A, 0x0B}) + Bytes(host));
}

// Records of the paths target's record (fields as in tests/Platform/Serialization/CodecPaths.h):
// numbers, texts, a packed run of every element kind, a nested and a repeated record; the first
// four bytes seed its cuts.
void PathsRecords()
{
    StructEncoder enc{shared_ptr<Stream>()};
    StructEncoder child{shared_ptr<Stream>()};
    child.m_parent = &enc;
    const int ints[] = {0, -1, 300, -2147483647 - 1};
    const unsigned int uints[] = {127, 128, 4294967295u};
    const unsigned long ulongs[] = {1UL << 40, 18446744073709551615UL};
    const long longs[] = {-1, -9223372036854775807L - 1};
    const float floats[] = {1.5f};
    const double doubles[] = {-2.25, 1e300};
    const StringA texts[] = {StringA("a"), StringA("bc")};
    const unsigned int fixed[] = {1, 2, 3, 4, 5};
    BinMem bytes;
    bytes.Write("\x01\x80\xFF", 3);
    for (int r = 0; r < 3; ++r) {
        enc.begin();
        enc.encode<bool>(1, true);
        enc.encode<signed char>(3, -128);
        enc.encode<int>(6, -5 - r);
        enc.encode<unsigned long>(9, 18446744073709551615UL);
        enc.encode<double>(11, 0.5);
        enc.encode<float>(12, 3.5f);
        enc.encode<double>(13, 1e300);
        enc.encode<const char*>(17, "text");
        enc.encode<StringW>(18, StringW(u"\u00e9t\u00e9"));
        enc.encode<int>(30, ints, ints + 4);
        enc.encode<unsigned int>(31, uints, uints + 3);
        enc.encode<unsigned long>(32, ulongs, ulongs + 2);
        enc.encode<long>(33, longs, longs + 2);
        enc.encode<float>(34, floats, floats + 1);
        enc.encode<double>(35, doubles, doubles + 2);
        enc.encode<double>(36, doubles, doubles + 2);
        enc.encode<unsigned int>(37, uints, uints + 3);
        enc.encode<StringA>(38, texts, texts + 2);
        enc.encode<BinMem>(39, bytes);
        enc.encode<unsigned int>(40, fixed, fixed + 5);
        child.m_field = 41;
        child.begin();
        child.encode<int>(1, -3);
        child.encode<double>(2, 0.25);
        child.end();
        child.m_field = 42;
        for (unsigned int k = 0; k < 2; ++k) {
            child.begin();
            child.encode<unsigned int>(1, k);
            child.encode<const char*>(20, "pair");
            child.end();
        }
        enc.end();
    }
    enc.commit();
    const std::string wire = Bytes(enc.GetMem());
    Seed("StructDecoderPaths", "records", std::string("\x01\x02\x03\x04", 4) + wire);
    Seed("StructDecoderPaths", "records-small-cuts", std::string("\x5A\x00\x00\x00", 4) + wire);
    Seed("StructDecoderPaths", "cut", std::string("\x09\x09\x09\x09", 4) + wire.substr(0, wire.size() / 3));
}

void Records()
{
    StructEncoder enc{shared_ptr<Stream>()};
    BinMem blob;
    blob.Write("payload", 7);
    enc.begin();
    enc.encode<int>(1, -7);
    enc.encode<unsigned int>(2, 300u);
    enc.encode<long>(3, -5000000000L);
    enc.encode<BinMem>(4, blob);
    enc.encode<unsigned long>(5, 18446744073709551615UL);
    const char16_t* text = u"unknown field";
    enc.encode<const wchar*>(9, text);
    enc.end();
    enc.begin();
    enc.encode<int>(1, 1);
    enc.end();
    enc.commit();
    const std::string wire = Bytes(enc.GetMem());
    Seed("StructDecoder", "whole", std::string(1, '\0') + wire);
    Seed("StructDecoder", "bytewise", std::string(1, '\x0F') + wire);
    // A nested record (field 20), a repeated one (field 21) whose elements hold a nested record of
    // their own (field 3), and repeated texts (field 22).
    StructEncoder nest{shared_ptr<Stream>()};
    StructEncoder child{shared_ptr<Stream>()};
    StructEncoder grandchild{shared_ptr<Stream>()};
    child.m_parent = &nest;
    grandchild.m_parent = &child;
    grandchild.m_field = 3;
    nest.begin();
    nest.encode<int>(1, 5);
    child.m_field = 20;
    child.begin();
    child.encode<int>(1, -1);
    child.encode<int>(4, 9);
    child.end();
    child.m_field = 21;
    for (int k = 0; k < 4; ++k) {
        child.begin();
        child.encode<int>(1, k);
        child.encode<long>(2, -3L * k);
        grandchild.begin();
        grandchild.encode<int>(2, k + 10);
        grandchild.end();
        child.end();
    }
    child.m_field = 22;
    for (const char* text : {"one", "two", "three"}) {
        child.begin();
        child.encode<unsigned int>(1, static_cast<unsigned int>(std::strlen(text)));
        child.encode<StringA>(2, StringA(text));
        child.end();
    }
    nest.end();
    nest.commit();
    const std::string nested = Bytes(nest.GetMem());
    Seed("StructDecoder", "nested", std::string(1, '\0') + nested);
    Seed("StructDecoder", "nested-cut", std::string(1, '\x04') + nested);
    // The decoder's own examples: an empty record, one field, a nested struct, an empty nested
    // struct, unknown fields of every wire type a reader passes over, an unknown group; the first
    // byte cuts them one byte at a time, with every second record's map left short.
    const std::string examples[][2] = {
        {"empty", std::string("\x03\x04", 2)},
        {"uint", std::string("\x03\x08\x96\x01\x04", 5)},
        {"example-nested", std::string("\x03\x08\x96\x01\x12\x02\x08\x01\x04", 9)},
        {"example-nested-empty", std::string("\x03\x12\x00\x04", 4)},
        {"unknown", std::string("\x03\x48\xAC\x02\x51\x01\x02\x03\x04\x05\x06\x07\x08\x5A\x03xyz"
                                "\x65\x01\x02\x03\x04\x10\x05\x04\x03\x10\x07\x04",
                                30)},
        {"group", std::string("\x03\x4B\x04", 3)},
    };
    for (const std::string* e : examples)
        Seed("StructDecoder", e[0], std::string(1, '\x10') + e[1]);
    PathsRecords();
}

void Bundles()
{
    const std::string a = qorfuzz::ScratchPath("a.txt"), b = qorfuzz::ScratchPath("b.bin");
    qorfuzz::WriteFile(a, "alpha beta", 10);
    qorfuzz::WriteFile(b, "\x00\x01\x02\x03\x04\x05\x06\x07", 8);
    const std::string out = qorfuzz::ScratchPath("seed.bnd");
    FileBundleBuilder builder;
    if (!builder.AddFile(qorfuzz::ToU16(a).c_str(), u"voice/a.txt") || !builder.AddFile(qorfuzz::ToU16(b).c_str(), u"b") ||
        !builder.CreateBundle(qorfuzz::ToU16(out).c_str()))
        Fail("bundle");
    Seed("FileBundle", "built", ReadFile(out));
    FileBundleBuilder_v2 streamed;
    BinMem one, two;
    one.Write("first", 5);
    two.Write("", 0);
    if (!streamed.CreateBundle(qorfuzz::ToU16(out).c_str(), 2) || !streamed.AddContent(one, u"a") ||
        !streamed.AddContent(two, u"b") || !streamed.Finalize())
        Fail("bundle v2");
    Seed("FileBundle", "streamed", ReadFile(out));
}

template <class TId> void Cache(const char* name, uint16 count, uint32 chunkSize, bool userData)
{
    const std::string path = qorfuzz::ScratchPath(name);
    fs::remove(path);
    auto save = [](Stream& s) { return s.Write(static_cast<uint32>(3)) && s.Write("usr", 3) == 3; };
    CStreamsCache<TId> cache{function<bool, Stream&>(),
                             userData ? function<bool, Stream&>(save) : function<bool, Stream&>()};
    if (!cache.Init(count, chunkSize, StringW(qorfuzz::ToU16(path).c_str()), true)) {
        Fail("streams cache");
        return;
    }
    byte data[300];
    for (unsigned i = 0; i < sizeof data; ++i)
        data[i] = static_cast<byte>(i * 7);
    for (TId id : {TId(3), TId(7), TId(1), TId(5)}) {
        if (auto* out = cache.CreateOutputStream(id, Time())) {
            out->Write(data, static_cast<uint32>(id) * 41);
            out->Release(true);
        }
    }
    cache.RemoveStream(1);
    cache.Close();
    Seed("StreamsCache", name, ReadFile(path));
}

void Tables()
{
    struct Kind {
        const char* name;
        bool unique;
        uint32 cluster;
        int keys;
        int copies;
    } kinds[] = {{"unique", true, 0, 40, 1}, {"duplicates", false, 0, 12, 3}, {"clustered", true, 64, 30, 1}};
    for (const Kind& k : kinds) {
        dbdatabase<int> db;
        qortest::DbAttachMemory(db);
        qortest::DbTestTable t;
        if (!t.create(db, u"T", 0, k.unique, false, k.cluster, 0, false)) {
            Fail("paged table");
            continue;
        }
        for (int key = 0; key < k.keys; ++key)
            for (int c = 0; c < k.copies; ++c)
                t.insert(key * 3, qortest::DbIntRecord(key + c, static_cast<unsigned>(c)), 0, nullptr);
        t.flush();
        t.close();
        db._flush(false, true);
        Seed("dbtable", k.name, qortest::DbBytes(qortest::DbMem(db)));
    }
}

std::string Lzma(const std::string& data, lzma_util::TCompressionLevel level)
{
    BinMem in(const_cast<char*>(data.data()), static_cast<unsigned long>(data.size()), false);
    BinMem out;
    if (!lzma_util::EncodeStream(in, out, level, true))
        Fail("lzma");
    return Bytes(out);
}

void LzmaStreams()
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "road tile route map layer node edge "[i % 30];
    const std::string a = Lzma(text, lzma_util::eLevel5), b = Lzma("short", lzma_util::eLevel1);
    Seed("LZMAChunkedDecoder", "one", std::string(1, '\x10') + a);
    Seed("LZMAChunkedDecoder", "two", std::string(1, '\x00') + a + b);
    std::string unknown = a;
    for (int i = 5; i < 13; ++i)
        unknown[static_cast<size_t>(i)] = '\xFF';
    Seed("LZMAChunkedDecoder", "unknown-size", std::string(1, '\x40') + unknown);
}

void Archives()
{
    const std::string folder = qorfuzz::ScratchPath("tree");
    fs::create_directories(folder + "/sub");
    qorfuzz::WriteFile(folder + "/doc.kml", "<kml><Placemark/></kml>", 23);
    qorfuzz::WriteFile(folder + "/sub/a.txt", "alpha alpha alpha alpha", 23);
    const std::string archive = qorfuzz::ScratchPath("seed.zip");
    Zip zip;
    if (!zip.OpenZip(qorfuzz::ToU16(archive).c_str(), qorfuzz::ToU16(folder + "/").c_str(), false) ||
        !zip.AddFileToZip(qorfuzz::ToU16(folder + "/doc.kml").c_str(), false) ||
        !zip.AddFolderToZip(qorfuzz::ToU16(folder + "/sub").c_str(), false) || !zip.CloseZip())
        Fail("zip");
    Seed("ZipArchive", "tree", ReadFile(archive));
}

// The polygon examples: clips of a square and a triangle, a ring inside and one apart, the trims of
// a square by x = 5 (the rectangle's diagonal is the trim line), an unclosed ring and a star whose
// clip outgrows its buffers.
void Polygons()
{
    using In = qorfuzz::Geometry2DInput;
    using V = Vec2<int>;
    const auto box = [](int l, int t, int r, int b) { return Envelope<int>(l, t, r, b, false); };
    const std::vector<V> square = {V(0, 0), V(20, 0), V(20, 20), V(0, 20), V(0, 0)};
    const std::vector<V> triangle = {V(0, 0), V(20, 0), V(10, 20), V(0, 0)};
    const std::vector<V> star = {V(19, 9),  V(-12, -11), V(17, 25), V(1, -11),
                                 V(-1, 15), V(21, -15),  V(-7, 13), V(19, 9)};
    Seed("Geometry2D", "square", In::Encode(In::kClosed | 0x20, box(5, 5, 15, 15), square));
    Seed("Geometry2D", "triangle", In::Encode(In::kClosed | 0x20, box(5, 5, 15, 15), triangle));
    Seed("Geometry2D", "triangle-corner", In::Encode(In::kClosed | 0x20, box(0, 0, 10, 10), triangle));
    Seed("Geometry2D", "inside", In::Encode(In::kClosed, box(-1, -1, 30, 30), square));
    Seed("Geometry2D", "apart", In::Encode(In::kClosed, box(21, 0, 30, 20), square));
    Seed("Geometry2D", "touching", In::Encode(In::kClosed | 0x20, box(20, 0, 40, 20), square));
    const std::vector<V> small = {V(0, 0), V(10, 0), V(10, 10), V(0, 10), V(0, 0)};
    Seed("Geometry2D", "trim-right", In::Encode(In::kClosed | 0x20, box(5, -1, 5, 11), small));
    Seed("Geometry2D", "trim-left", In::Encode(In::kClosed | 0x10, box(5, -1, 5, 11), small));
    Seed("Geometry2D", "unclosed",
         In::Encode(In::kClosed | 0x20, box(5, 5, 15, 15), {V(0, 0), V(20, 0), V(20, 20), V(0, 20)}));
    Seed("Geometry2D", "star", In::Encode(In::kClosed | 0x20, box(0, 0, 10, 10), star));
    Seed("Geometry2D", "open",
         In::Encode(0x20, box(5, 0, 15, 10), {V(0, -5), V(5, 0), V(10, 5), V(15, 10), V(20, 15)}));
    Seed("Geometry2D", "given-envelope",
         In::Encode(In::kClosed | In::kGivenEnvelope | 0x20, box(5, 5, 15, 15), square, box(0, 0, 10, 10)));
}

// Response headers (a redirect and its target, folded and junk lines) and chunked bodies: plain
// chunks, an empty one and LZMA chunks, behind the piece-size and take bytes of the target.
std::string HttpChunk(const std::string& body, uint32 kind)
{
    BinMem head;
    head.Write("MIRTA");
    WriteVarInt_Unsigned(head, static_cast<uint64>(body.size()));
    WriteVarInt_Unsigned(head, kind);
    return Bytes(head) + body;
}

void HttpSeeds()
{
    Seed("HttpEngineHeader", "redirect",
         "\x07HTTP/1.1 301 Moved\r\nLocation: /next?k=1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
    Seed("HttpEngineHeader", "own-fields",
         "\x10HTTP/1.1 206 Partial\r\nX-Q47-FINAL-SIZE: 1000\r\nX-Q47-OFFSET: 400\r\n"
         "X-Q47-ENCODING: Chunked\r\nx-q47-session :  s1 \r\n\r\n");
    Seed("HttpEngineHeader", "folded-and-junk",
         "\x03HTTP/1.1 200 OK\r\nX-A: one\r\n two\r\njunk\r\n: x\r\nContent-Length: 5\r\n\r\n");
    Seed("HttpEngineHeader", "no-reason", "\x01HTTP/2 200\r\nContent-Length: 1\r\n\r\n");

    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "road tile route map layer node edge "[i % 30];
    const std::string lzma = HttpChunk(Lzma(text, lzma_util::eLevel5), 1);
    Seed("HttpEngineObserver", "plain", std::string("\x05\x00", 2) + HttpChunk("abc", 0) + HttpChunk("", 0) +
                                            HttpChunk(std::string(300, 'x'), 0));
    Seed("HttpEngineObserver", "lzma", std::string("\x21\x03", 2) + lzma);
    Seed("HttpEngineObserver", "mixed", std::string("\x40\x00", 2) + HttpChunk("head", 0) + lzma +
                                            HttpChunk(Lzma("z", lzma_util::eLevel1), 7) + HttpChunk("tail", 0));
    // An LZMA chunk that ends after the header and the range coder's first bytes, then a plain one.
    Seed("HttpEngineObserver", "cut-stream",
         std::string("\x03\x00", 2) + HttpChunk(Lzma(text, lzma_util::eLevel5).substr(0, 18), 1) + HttpChunk("next", 0));
}

// Small GPX and KML files as readers meet them: clean, with a Latin-1 name and bare ampersands,
// wrapped in extensions, with a nested folder, with CDATA and comments, and cut short.
const char* const kGpxTrack =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"q\">"
    "<trk><name>Ride &amp; run</name><trkseg>"
    "<trkpt lat=\"52.5200\" lon=\"13.4050\"><ele>34.5</ele><time>2024-05-01T10:00:00Z</time></trkpt>"
    "<trkpt lat=\"52.5210\" lon=\"13.4060\"><ele>35<b>.1</b></ele><time>2024-05-01T10:00:05Z</time></trkpt>"
    "</trkseg></trk></gpx>\n";
const char* const kGpxMixed =
    "<gpx><wpt lat=\"48.1\" lon=\"11.5\"><name>Caf\xE9 AT&T</name></wpt>"
    "<rte><rtept lat=\"1\" lon=\"2\"><ele>&#49;0</ele></rtept><rtept lat=\"3\"/></rte>"
    "<trk><extensions><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></extensions></trk></gpx>";
const char* const kKml =
    "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
    "<Folder><Placemark><name>a</name><Point><coordinates>13.4,52.5,0</coordinates></Point></Placemark>"
    "<Folder><Placemark><LineString><coordinates>1,2 3,4</coordinates></LineString></Placemark></Folder>"
    "<Placemark><name>c</name><Point><coordinates>0,0</coordinates></Point></Placemark></Folder>"
    "</Document></kml>";
const char* const kKmlDescribed =
    "<kml><!-- exported: A & B --><Placemark><name>Tom & Jerry</name>"
    "<description><![CDATA[<b>Fish & chips</b> &nbsp; &#169]]></description></Placemark></kml>";

void XmlDocuments()
{
    const std::pair<const char*, std::string> docs[] = {
        {"gpx-track", kGpxTrack},
        {"gpx-mixed", kGpxMixed},
        {"kml", kKml},
        {"gpx-cut", std::string(kGpxTrack).substr(0, 150)},
        {"kml-cdata", kKmlDescribed},
        {"gpx-cut-in-reference", "<gpx><wpt><name>Caf\xC3\xA9 &#23"},
    };
    for (const auto& d : docs) {
        Seed("XMLParser", d.first, d.second);
        // The filter target's first byte chooses its block size.
        Seed("XMLErrFilter", d.first, std::string(1, '\x06') + d.second);
    }
}

// Metadata records as a recording keeps them, and the format's own examples, each seed a stream
// of records written by the encoder.
void KeyValRecords()
{
    Variant::TList types;
    types.push_back(Variant("gps"));
    types.push_back(Variant("imu"));
    types.push_back(Variant(pz::shared_ptr<int>()));
    Variant::TMap extra;
    extra[StringA("beta")] = Variant(2.5);
    extra[StringA("alpha")] = Variant(1.0, 2.0, 3.0, 4.0);
    BinMem blob;
    blob.Write("\x01\x02\x03", 3);
    const std::pair<const char*, Variant> records[] = {
        {"UPLOADED", Variant(true)},
        {"DEVICE_MODEL", Variant("Q-47 Caf\xC3\xA9")},
        {"START_TIMESTAMP", Variant(pz::Time(1714557600123456LL))},
        {"BEFORE_1970", Variant(pz::Time(-1234567))},
        {"DATA_TYPES", Variant(types)},
        {"EXTRA", Variant(extra)},
        {"COUNTS", Variant(std::numeric_limits<long>::min())},
        {"POSITION", Variant(pz::pair<double, double>(52.52, 13.405))},
        {"CHUNK", Variant(blob)},
    };
    BinMem all;
    KeyValEncoder both(all);
    for (const auto& r : records) {
        BinMem one;
        KeyValEncoder enc(one);
        if (!enc.Encode(StringA(r.first), r.second) || !both.Encode(StringA(r.first), r.second))
            Fail("key/value record");
        Seed("KeyValDecoder", r.first, Bytes(one));
    }
    Seed("KeyValDecoder", "all", Bytes(all));
    const std::string whole = Bytes(all);
    Seed("KeyValDecoder", "cut", whole.substr(0, whole.size() - 5));
}

// JSON to variant: trees written by the variant writer, and the documents the rules refuse.
void JsonTrees()
{
    Variant list(Variant::vtList);
    list.GetList()->push_back(Variant(true));
    list.GetList()->push_back(Variant(nullptr));
    list.GetList()->push_back(Variant(2.5));
    list.GetList()->push_back(Variant("x"));
    Variant example(Variant::vtMap);
    example.GetMap()->insert(Variant::TMap::value_type(StringA("b"), Variant(1)));
    example.GetMap()->insert(Variant::TMap::value_type(StringA("a"), list));
    Variant nested(Variant::vtMap);
    nested.GetMap()->insert(Variant::TMap::value_type(StringA(""), example));
    nested.GetMap()->insert(Variant::TMap::value_type(StringA("n"), Variant(-9223372036854775807ll - 1)));
    int i = 0;
    for (const Variant* tree : {&example, &nested})
        for (bool pretty : {false, true}) {
            BinMem out;
            if (!VariantToJson::Parse(*tree, out, pretty))
                Fail("variant to json");
            Seed("JsonToVariant", "tree" + std::to_string(i++), Bytes(out));
        }
    const char* const refused[] = {"7", "[{\"a\":1},{}]", "{\"a\":1,\"a\":2}", "{\"\":{\"\":[]}}", "{\"a\":]"};
    i = 0;
    for (const char* text : refused)
        Seed("JsonToVariant", "doc" + std::to_string(i++), text);
}

// A JSON writer appending to out (which must outlive it).
void StartJsonWriter(YajlGen& gen, std::string& out, bool pretty)
{
    const YajlGen::TWriter writer([&out](const void* data, unsigned long n) -> unsigned long {
        out.append(static_cast<const char*>(data), n);
        return n;
    });
    if (!gen.Create(writer, pretty))
        Fail("json writer");
}

// Extended public transport data replies: [piece seed] then the body. Written by the JSON writer:
// an array of keyed stops and an object of lines with named values; then broken and cut texts.
void PTExtendedDataSeeds()
{
    std::string stops;
    {
        YajlGen gen;
        StartJsonWriter(gen, stops, false);
        YajlGen list = gen.array();
        for (const char* key : {"stop", "platform"}) {
            YajlGen item = list.map();
            item.set("key");
            item.set(key);
            item.set("id");
            item.integer(123);
            item.set("lines");
            YajlGen lines = item.array();
            lines.set("S1");
            lines.set(2.5);
        }
    }
    std::string lines;
    {
        YajlGen gen;
        StartJsonWriter(gen, lines, true);
        YajlGen object = gen.map();
        object.set("name");
        object.set("Gare du Nord");
        object.set("name$name");
        object.set("Name");
        object.set("departures");
        YajlGen inner = object.map();
        inner.set("next");
        inner.integer(5);
    }
    int i = 0;
    for (const std::string& body : {stops, lines})
        for (char seed : {'\x00', '\x07'})
            Seed("PTExtendedData", "doc" + std::to_string(i++), std::string(1, seed) + body);
    Seed("PTExtendedData", "not-json", std::string(1, '\x03') + "<html>");
    Seed("PTExtendedData", "cut", std::string(1, '\x05') + stops.substr(0, stops.size() / 2));
    Seed("PTExtendedData", "scalar", std::string(1, '\x01') + "42");
}

// The JSON examples: events of every kind, comments and raw numbers; a GeoJSON feature list with
// each geometry depth; the encoding's example message and data for the fixed schema of its target.
void JsonDocuments()
{
    const std::string events = R"({"a\"b":[null,true,false,0,-12,3.25,-1e-3,1E2,"x\u00e9"],"":{},"n":[[]],)"
                               R"("min":-9223372036854775808})";
    Seed("YajlParser", "events", std::string(1, '\x00') + events);
    Seed("YajlParser", "raw", std::string(1, '\x02') + "[1e3,-0.50,12345678901234567890]");
    Seed("YajlParser", "comments", std::string(1, '\x01') + "/* a */ [1, // b\n 2]");
    Seed("YajlParser", "cut-short", std::string(1, '\x00') + "{\"a\":[1,");
    const std::string geo =
        R"({"type":"FeatureCollection","name":"roads","count":3,"scale":0.5,"title":"\u00e9t\u00e9",)"
        R"("tags":["a",1,true],"ids":[1,"2",-3],"bbox":[1,2,3,4],"features":[)"
        R"({"id":"p","rank":1,"geometry":{"type":"Point","coordinates":[1,2]},"properties":{"k":"v","n":null}},)"
        R"({"id":"l","geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]},"properties":{"a":[1,{"b":2}]}},)"
        R"({"id":"g","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[0,1],[0,0]]]}},)"
        R"({"id":"m","geometry":{"coordinates":[[[[5,5]]]],"type":"MultiPolygon"}},)"
        R"({"id":"x","geometry":{"type":"Circle"}}]})";
    Seed("JsonParser", "features", std::string(1, '\x00') + geo);
    Seed("JsonParser", "raw", std::string(1, '\x01') + R"({"count":"12","scale":1e3,"ids":[1.5]})");
    Seed("JsonToProtoBuff", "example",
         std::string(1, '\x01') +
             R"({"p_schema":{"a":{"p_id":1,"p_type":"int"},"b":{"p_id":2,"p_type":"string"}},"a":-1,"b":"x"})");
    Seed("JsonToProtoBuff", "nested",
         std::string(1, '\x01') + R"({"COMMENT":"","p_schema":{"s":{"p_type":"s","p_id":2,"p_struct":)"
                                  R"({"x":{"p_id":1,"p_type":">I"}}},"t":{"p_id":1,"p_type":"array"}},)"
                                  R"("s":[{"x":1},{}],"t":[1.5,2]})");
    Seed("JsonToProtoBuff", "every-kind",
         std::string(1, '\x00') + R"({"i":-1,"u":"7","f":1.5,"d":2,"s":"text","b":3,"v":true,"ai":[1,"2",true],)"
                                  R"("as":["x",5],"a":[1.5],"au":[1],"n":{"x":1,"m":{"y":2.5,"z":[1]}},"COMMENT":"c"})");
}

// The streaming JSON parser: [mode] then the text, the mode's low five bits the size of the
// reader's pieces (0: the whole), 0x20 dropping the document after each error, 0x40 freeing every
// answered member and 0x80 closed members at once. Documents written by the JSON writer, texts with
// every escape and error, long and short texts, and nestings of 5,000 levels (deep enough to walk
// every loop of the tree, small enough that the brief runs of scripts/test stay quick; the unit
// tests go 100,000 deep).
void JsonPullParserSeeds()
{
    std::string written;
    {
        YajlGen gen;
        StartJsonWriter(gen, written, true);
        YajlGen object = gen.map();
        gen.set("name");
        gen.set("\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80 \"quoted\"\n");
        gen.set("values");
        {
            YajlGen list = object.array();
            list.integer(-12);
            list.set(0.0005);
            list.set(1e300);
            list.boolean(true);
            list.boolean(false);
            list.null();
            YajlGen inner = list.map();
            inner.set("");
            inner.set("x");
        }
        gen.set("empty");
        YajlGen none = object.map();
    }
    const std::string texts[] = {
        written,
        "\xEF\xBB\xBF[1, [2, 3], {\"a\": true}] 012 -0.5e-3 1E+2 \x1E,",
        R"(["\u00e9\ud83d\ude00\uffff\ud800x\ude00\ \/\b\f\n\r\t\"\\"])",
        R"({"a"} {"a":1,} [1 2] {1:2} {"a" "b"} ] [} {] [,] : [: tru NaN Nan Infinity Infinit)",
        "\xEF\x41 1. 1e+ - [-] \"\\q\" \"\\u12g4\" \"a\nb\" \"open",
        // Texts on both sides of the length that a value keeps in its own block.
        "[\"" + std::string(60, 'a') + "\\u00e9\n" + std::string(50, 'b') + "\", -123456789.125e-12, {\"" +
            std::string(48, 'k') + "\": \"" + std::string(47, 'v') + "\"}]",
    };
    int i = 0;
    for (const std::string& text : texts)
        for (char mode : {'\x00', '\x01', '\x07', '\x80', '\x21', '\x43'})
            Seed("JsonPullParser", "doc" + std::to_string(i++), std::string(1, mode) + text);
    const size_t depth = 5000;
    Seed("JsonPullParser", "deep-arrays", std::string(1, '\x00') + std::string(depth, '[') + std::string(depth, ']'));
    std::string hashes(1, '\x80');
    for (size_t level = 0; level < depth; ++level)
        hashes += "{\"k\":";
    Seed("JsonPullParser", "deep-hashes", hashes + "null" + std::string(depth, '}'));
    Seed("JsonPullParser", "deep-open", std::string(1, '\x03') + std::string(depth, '['));
}

// Label expressions: every case of the evaluator's table written by the JSON writer, and arrays of
// operations nested 5,000 deep (written as text: the writer refuses such depths; the unit test
// goes 100,000 deep).
struct TExprOp {
    std::string name;
    std::string operand;           // unary operators
    std::vector<TExprOp> elements; // array operators: one object per element
    bool array = false;
    std::vector<TExprOp> more; // further members of the same object
};

TExprOp Unary(const std::string& name, const std::string& operand) { return TExprOp{name, operand, {}, false, {}}; }
TExprOp Multi(const std::string& name, std::vector<TExprOp> elements) { return TExprOp{name, "", std::move(elements), true, {}}; }
TExprOp With(TExprOp op, std::vector<TExprOp> more)
{
    op.more = std::move(more);
    return op;
}

void WriteExprOp(YajlGen& object, const TExprOp& op)
{
    object.set(op.name.c_str());
    if (!op.array) {
        object.set(op.operand.c_str());
        return;
    }
    YajlGen list = object.array();
    for (const TExprOp& element : op.elements) {
        YajlGen member = list.map();
        WriteExprOp(member, element);
        for (const TExprOp& next : element.more)
            WriteExprOp(member, next);
    }
}

std::string WriteExpression(const std::vector<TExprOp>& top)
{
    std::string written;
    {
        YajlGen gen;
        StartJsonWriter(gen, written, false);
        if (top.size() == 1) {
            YajlGen object = gen.map();
            WriteExprOp(object, top[0]);
        } else {
            YajlGen list = gen.array();
            for (const TExprOp& op : top) {
                YajlGen object = list.map();
                WriteExprOp(object, op);
            }
        }
    }
    return written;
}

void LabelExpressionSeeds()
{
    const std::vector<std::pair<std::string, std::vector<TExprOp>>> cases = {
        {"get-v", {Unary("get_v", "name")}},
        {"get-v-capitals", {Unary("GET_V", "name")}},
        {"get-v-missing", {Unary("get_v", "colour")}},
        {"get-kv", {Unary("get_kv", "ref")}},
        {"concat", {Multi("concat", {Unary("get_v", "name"), Unary("text", " ("), Unary("get_v", "ref"), Unary("text", ")")})}},
        {"concat-missing", {Multi("concat", {Unary("get_v", "name"), Unary("get_v", "colour")})}},
        {"any", {Multi("any", {Multi("concat", {Unary("get_v", "colour")}), Multi("concat", {Unary("get_v", "name")})})}},
        {"product", {Multi("*", {Unary("get_v", "width"), Unary("get_v", "height")})}},
        {"sum", {Multi("+", {Unary("number", "1.5"), Unary("number", "abc")})}},
        {"quotient", {Multi("/", {Unary("number", "9"), Unary("number", "0"), Unary("number", "3")})}},
        {"difference", {Multi("-", {Unary("number", "5"), Unary("number", "7")})}},
        {"zero-factor", {Multi("*", {Unary("number", "0"), Unary("number", "4")})}},
        {"concat-empty", {Multi("concat", {})}},
        {"concat-empty-text", {Multi("concat", {Unary("text", "")})}},
        {"no-operator", {Multi("concat", {With(Unary("text", "a"), {Unary("foo", "b")})})}},
        {"top-level-two", {Multi("concat", {Unary("text", "a")}), Unary("get_v", "ref")}},
        {"top-level-unary", {Unary("get_v", "name"), Unary("get_v", "colour")}},
    };
    for (const auto& c : cases)
        Seed("LabelExpression", c.first, WriteExpression(c.second));
    const size_t depth = 5000;
    std::string deep;
    for (size_t level = 0; level < depth; ++level)
        deep += "{\"concat\":[";
    deep += "{\"get_v\":\"name\"}";
    for (size_t level = 0; level < depth; ++level)
        deep += "]}";
    Seed("LabelExpression", "deep-concat", deep);
    Seed("LabelExpression", "deep-open", std::string(depth, '[') + "{\"any\":[");
}

// The API strings: [encoding] [a] [b] [c] then the text and a needle of the same encoding.
void ApiStrings()
{
    const char16_t* const needles[] = {u"a", u"\u4eac", u"\u05dc", u"\U0001F697", u"/"};
    for (int i = 0; i < 5; ++i) {
        const std::u16string text(kTexts[i]), needle(needles[i]);
        std::string utf8 = std::string(1, '\0') + std::string("\x01\xFF\x03", 3);
        std::string utf16 = std::string(1, '\1') + std::string("\x02\x05\xFE", 3);
        std::string utf32 = std::string(1, '\2') + std::string("\x00\xFD\x7F", 3);
        std::string u8text, u16text, u32text;
        for (const std::u16string* part : {&text, &needle}) {
            char bytes[256];
            const int n = utf16_to_utf8(part->data(), static_cast<int>(part->size()), bytes, sizeof bytes, true);
            u8text += std::string(bytes, static_cast<size_t>(n));
            std::string wide;
            for (char16_t u : *part)
                wide += std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
            u16text += wide;
            unsigned int points[64];
            const int m = utf16_to_utf32(part->data(), static_cast<int>(part->size()), points, 64);
            for (int k = 0; k < m; ++k)
                for (int shift = 0; shift < 32; shift += 8)
                    u32text += static_cast<char>((points[k] >> shift) & 0xFF);
        }
        Seed("ApiString", "utf8-" + std::to_string(i), utf8 + u8text);
        Seed("ApiString", "utf16-" + std::to_string(i), utf16 + u16text);
        Seed("ApiString", "utf32-" + std::to_string(i), utf32 + u32text);
    }
}

// Resource updater answers: 16-bit chunk lengths, each chunk a path and a digest after 32-bit
// lengths, then the file's bytes (the digest here is that of "hello").
std::string UpdaterChunk(const std::string& path, const std::string& digest, const std::string& content)
{
    auto le32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const std::string chunk = le32(uint32_t(path.size())) + path + le32(uint32_t(digest.size())) + digest + content;
    const uint16_t n = uint16_t(chunk.size());
    return std::string(reinterpret_cast<const char*>(&n), 2) + chunk;
}

void UpdaterSeeds()
{
    const std::string hello = "5d41402abc4b2a76b9719d911017c592";
    Seed("ResourceUpdater", "one", std::string(1, '\x01') + UpdaterChunk("Data/Res/a.txt", hello, "hello"));
    Seed("ResourceUpdater", "big", std::string(1, '\x07') + UpdaterChunk("Data\\Res\\b.bin", hello, std::string(1500, 'b')));
    Seed("ResourceUpdater", "escapes", std::string(1, '\x03') + UpdaterChunk("../x", hello, "hello") +
                                           UpdaterChunk("a/../../x", hello, "hello") + UpdaterChunk("C:\\x", hello, "x") +
                                           UpdaterChunk("Data/Res/ok.txt", hello, "hello"));
}

// Ids of real tiles at every level (corners of the domain, the tile of (0, 0)), values without a
// marker, and polylines across borders and corners, folded into the domain and not.
void QTreeSeeds()
{
    using qorfuzz::QTreeIdRecord;
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    std::vector<QTreeIdRecord> tiles;
    for (uint32 level = 0; level <= 26; ++level) {
        QTreeIdRecord r;
        r.level = level / 2;
        r.id = qttools::TTileIdOps64::BuildID64(0, 0, level);
        tiles.push_back(r);
        r.id = qttools::TTileIdOps64::BuildID64((6u << level) - 1, (3u << level) - 1, level);
        r.index = level * 37;
        tiles.push_back(r);
    }
    for (int level = 0; level <= 17; ++level) {
        QTreeIdRecord r;
        r.id = grid.GetTileId64_Shifted(Vec2<int>(0, 0), level);
        r.level = uint32(level + 1);
        r.index = 5460;
        tiles.push_back(r);
    }
    Seed("QTreeIds", "tiles", QTreeIdRecord::Encode(tiles));
    std::vector<QTreeIdRecord> odd(4);
    odd[1].id = 0x55555555ull;
    odd[2].id = 0xF0000000FFFFFFFFull;
    odd[3].id = 0x000000007Full | (uint64(0x12345678) << 32);
    odd[3].level = 255;
    odd[3].index = 0xFFFFFFFFu;
    Seed("QTreeIds", "no-marker", QTreeIdRecord::Encode(odd));

    using In = qorfuzz::QTPolylineInput;
    const double s = grid.GetTileSide(12);
    const auto at = [s](double c, double r) { return Vec2<int>(-576000000 + int(c * s), -288000000 + int(r * s)); };
    Seed("QTPolylineTiler", "inside", In::Encode(12, 0, 0, {at(100.2, 100.2), at(100.7, 100.6)}));
    Seed("QTPolylineTiler", "columns-rows",
         In::Encode(12, In::kValues, 0, {at(100.1, 100.2), at(102.9, 101.8), at(100.5, 100.5)}));
    Seed("QTPolylineTiler", "corners", In::Encode(12, In::kValues, 0, {at(100.5, 100.5), at(101.5, 101.5), at(101, 101),
                                                                       at(100, 102), at(101, 101)}));
    Seed("QTPolylineTiler", "cancel", In::Encode(12, In::kCancel, 1, {at(100.5, 100.5), at(104.5, 100.5)}));
    Seed("QTPolylineTiler", "world", In::Encode(3, In::kValues | In::kFold, 0,
                                                {Vec2<int>(-576000000, -288000000), Vec2<int>(576122879, 288061439),
                                                 Vec2<int>(0, 0), Vec2<int>(2147483647, -2147483647)}));
    Seed("QTPolylineTiler", "outside", In::Encode(0, 0, 0, {Vec2<int>(0, 0), Vec2<int>(2147483647, 0)}));
}


// Images for the conversion target: every depth pair once, then rectangles, flips, kept and system
// destinations, short tables and masks; and surface pairs for the copy.
void ImageSeeds()
{
    using I = qorfuzz::OffscreenInput;
    std::string pixels;
    for (int i = 0; i < 1100; ++i)
        pixels.push_back(char((i * 37 + 11) & 0xFF));
    int n = 0;
    for (uint8_t from = 0; from < 7; ++from)
        for (uint8_t to = 0; to < 7; ++to) {
            I in;
            in.srcDepth = from;
            in.dstDepth = to;
            in.width = 5;
            in.height = 3;
            in.srcPadding = 4;
            in.flags = uint8_t((from + to) & I::kSourceBGR);
            in.body = pixels;
            Seed("OffscreenConvert", "pair" + std::to_string(n++), in.Encode());
        }
    const uint8_t variants[] = {I::kRect, I::kRect | I::kFlip, I::kKeep | I::kDestinationBGR, I::kSystem | I::kFlip,
                                I::kShortTable, I::kMask, I::kMask | I::kRect | I::kFlip};
    n = 0;
    for (uint8_t flags : variants)
        for (uint8_t from : {0, 1, 2, 3, 4, 5}) {
            I in;
            in.srcDepth = from;
            in.dstDepth = 5;
            in.flags = flags;
            in.width = 11;
            in.height = 4;
            in.srcPadding = 1;
            in.dstPadding = 8;
            const uint8_t rect[4] = {4 + 3, 2 + 1, 4 + 10, 2 + 4};
            std::memcpy(in.rect, rect, 4);
            in.maskWidth = 13;
            in.maskHeight = 3;
            in.body = pixels;
            Seed("OffscreenConvert", "variant" + std::to_string(n++), in.Encode());
        }
    n = 0;
    for (uint8_t formats : {0x14, 0x04, 0x11, 0x10, 0x40, 0x20})
        for (uint8_t flag : {0, 1})
            Seed("SimpleSurfaceCopy", "pair" + std::to_string(n++),
                 std::string{char(formats), char(flag), 5, 3, 3, 5} + pixels.substr(0, 64));
}
} // namespace

// ---- Image files: BMP and TGA from the tests' writers, PNG and JPEG from Qt, one small GIF ----
#include "Platform/Graphics/ImageFileFuzzInput.h"
#include "Platform/Graphics/ImageFileWriters.h"
#include <QBuffer>
#include <QDataStream>
#include <coordinates.h>
#include <limits>
#include <QImage>

void ImageFileSeed(const char* target, const std::string& name, uint8_t options, const qortest::FileBytes& file)
{
    std::string bytes(1, char(options));
    bytes.append(file.begin(), file.end());
    Seed(target, name, bytes);
}

void ImageFileSeeds()
{
    using qorfuzz::ImageFileOptions;
    int n = 0;
    for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        for (int32_t height : {3, -3}) {
            qortest::BmpSpec s;
            s.width = 5;
            s.height = height;
            s.bits = bits;
            s.compression = bits == 16 && height < 0 ? 3 : 0;
            if (s.compression == 3)
                s.table = {0xF800, 0x07E0, 0x001F};
            for (uint32_t i = 0; bits <= 8 && i < (1u << bits); ++i)
                s.table.push_back(i * 0x010305u);
            for (int y = 0; y < 3; ++y) {
                qortest::FileBytes row(std::size_t((5 * bits + 7) / 8));
                for (std::size_t x = 0; x < row.size(); ++x)
                    row[x] = uint8_t(x * 29 + std::size_t(y) * 7);
                s.rows.push_back(row);
            }
            const qortest::FileBytes file = qortest::MakeBmp(s);
            for (int depth = 0; depth < 7; ++depth)
                ImageFileSeed("ImageBMP", "bmp" + std::to_string(n++),
                              ImageFileOptions::Encode(depth, depth & 1, depth == 6, 3), file);
        }
    }
    n = 0;
    for (uint8_t type : {1, 2, 9, 10}) {
        qortest::TgaSpec t;
        t.imageType = type;
        t.width = 4;
        t.height = 2;
        t.descriptor = type > 2 ? 0x20 : 0;
        if (type == 1 || type == 9) {
            t.mapType = 1;
            t.mapLength = 4;
            t.mapEntryBits = 24;
            t.bits = 8;
            t.map = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
            t.data = type == 1 ? qortest::FileBytes{0, 1, 2, 3, 3, 2, 1, 0} : qortest::FileBytes{0x83, 1, 0x03, 0, 1, 2, 3};
        } else {
            t.bits = 24;
            for (int i = 0; i < 24; ++i)
                t.data.push_back(uint8_t(i * 11));
            if (type == 10)
                t.data = {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x83, 10, 11, 12};
        }
        for (int depth = 0; depth < 7; ++depth)
            ImageFileSeed("ImageTGA", "tga" + std::to_string(n++), ImageFileOptions::Encode(depth, depth & 1, depth == 6, 1),
                          qortest::MakeTga(t));
    }
    QImage picture(6, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixel(x, y, qRgb(x * 40, y * 60, 128));
    n = 0;
    for (const char* format : {"PNG", "JPG"}) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        for (int depth = 0; depth < 7; ++depth)
            ImageFileSeed("ImageQt", "qt" + std::to_string(n++), ImageFileOptions::Encode(depth, depth & 1, depth == 6, 2),
                          qortest::FileBytes(out.begin(), out.end()));
    }
    const qortest::FileBytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                    '!', 0xF9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    for (int depth = 0; depth < 7; ++depth)
        ImageFileSeed("ImageQt", "gif" + std::to_string(depth), ImageFileOptions::Encode(depth, depth & 1, false, 1), gif);

    // The textures' and the icons' roads through Qt: the pictures above, a whole BMP, one that
    // lacks its first rows, one whose few bytes claim a column of 40 million rows, and a GIF below.
    std::vector<std::pair<std::string, qortest::FileBytes>> roads;
    for (const char* format : {"PNG", "JPG"}) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        roads.emplace_back(format, qortest::FileBytes(out.begin(), out.end()));
    }
    roads.emplace_back("gif", gif);
    qortest::BmpSpec bmp;
    bmp.width = 3;
    bmp.height = 4;
    bmp.rows.assign(4, qortest::FileBytes{10, 20, 30, 40, 50, 60, 70, 80, 90});
    roads.emplace_back("bmp", qortest::MakeBmp(bmp));
    bmp.rows.resize(2);
    roads.emplace_back("bmp-short", qortest::MakeBmp(bmp));
    bmp.width = 1;
    bmp.height = 40000000;
    bmp.rows = {qortest::FileBytes{1, 2, 3}};
    roads.emplace_back("bmp-tall", qortest::MakeBmp(bmp));
    // A GIF whose screen is 13738 x 0 and whose frames reach 11264 rows: Qt makes room for both.
    roads.emplace_back("gif-screen-from-frame",
                       qortest::FileBytes{'G', 'I', 'F', '8', '9', 'a', 0xAA, 0x35, 0, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF,
                                          0, 0, 0, '!', 0xF9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 0, 0, 0, 0, ',', 0,
                                          0, 0, 0, 0xF9, 4, ';'});
    for (const char* target : {"ImageQtTexture", "ImageQtIcon"})
        for (const auto& road : roads)
            for (int depth : {0, 6})
                ImageFileSeed(target, road.first + std::to_string(depth),
                              ImageFileOptions::Encode(depth, depth & 1, false, 1), road.second);
}

// Rings for both polygon tilers and the merge, in level-9 tile units (shift 8) or eighths of them
// (shift 5): tile-aligned squares, squares sharing a border, a keyhole and a C around uncovered
// tiles, a ring outside the domain, an open ring, repeated and collinear points, and a
// 400-point star.
void QTPolygonSeeds()
{
    using In = qorfuzz::QTPolygonInput;
    using Ring = std::vector<std::pair<uint16_t, uint16_t>>;
    const auto scaled = [](std::initializer_list<std::pair<int, int>> pts, int base, int k) {
        Ring ring;
        for (const auto& p : pts)
            ring.emplace_back(uint16_t(base + p.first * k), uint16_t(base + p.second * k));
        ring.push_back(ring.front());
        return ring;
    };
    const Ring square = scaled({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 1000, 1);
    Seed("QTPolygonTilers", "aligned-square", In::Encode(2, 7, 9, 0, 8, {square}));
    Seed("QTPolygonTilers", "shared-border", In::Encode(2, 7, 9, 0, 5, {scaled({{0, 0}, {13, 0}, {13, 20}, {0, 20}}, 8000, 1),
                                                                          scaled({{13, 0}, {27, 0}, {27, 20}, {13, 20}}, 8000, 1)}));
    Seed("QTPolygonTilers", "keyhole", In::Encode(2, 7, 9, 0, 5, {scaled({{0, 2}, {0, 0}, {16, 0}, {16, 16}, {0, 16}, {0, 2},
                                                                          {2, 2}, {2, 10}, {10, 10}, {10, 2}, {2, 2}}, 8000, 1)}));
    Seed("QTPolygonTilers", "c-shape", In::Encode(1, 6, 8, 0, 5, {scaled({{0, 0}, {16, 0}, {16, 4}, {4, 4}, {4, 12}, {16, 12},
                                                                          {16, 16}, {0, 16}}, 8000, 1)}));
    Seed("QTPolygonTilers", "outside", In::Encode(0, 7, 9, 0, 14, {scaled({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 60000, 1)}));
    Ring open = square;
    open.pop_back();
    Seed("QTPolygonTilers", "open", In::Encode(0, 7, 12, 1, 8, {open, open}));
    Seed("QTPolygonTilers", "open-kept", In::Encode(0, 7, 12, 0, 8, {open}));
    Seed("QTPolygonTilers", "repeated-collinear",
         In::Encode(0, 12, 3, 0, 5, {scaled({{0, 0}, {0, 0}, {5, 0}, {10, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 0}, {0, 10}}, 8000, 1)}));
    Seed("QTPolygonTilers", "star",
         In::Encode(2, 7, 9, 0, 4, {In::Star(399, 8100, 8100, 40), scaled({{0, 0}, {60, 0}, {60, 60}, {0, 60}}, 8080, 1)}));
}

// Phone numbers and texts as the formatter's target reads them ([operation] then UTF-16 units),
// one of them made by its own encoder; Base64 texts made by the data buffer.
void FormatterAndBufferSeeds()
{
    const char16_t* const texts[] = {u"+44-20-7946-0018", u"+4-(0)3-1", u"tel: +(1)2-0 55.(5) 12", u"a b+c%2B\u00e9",
                                     u"%G1%4"};
    for (int i = 0; i < 5; ++i)
        for (int op = 0; op < 4; ++op) {
            std::string bytes(1, static_cast<char>(op));
            for (const char16_t* p = texts[i]; *p; ++p)
                bytes += std::string{static_cast<char>(*p & 0xFF), static_cast<char>(*p >> 8)};
            Seed("StringFormatter", "text-" + std::to_string(i) + "-op" + std::to_string(op), bytes);
        }
    qorImpl::CStringFormatter formatter;
    qorImpl::CString encoded;
    if (formatter.EncodeUrl(qorImpl::CString(u"\u00e9 & 100%", -1), encoded) != 0)
        Fail("EncodeUrl");
    std::string escaped(1, '\x02');
    for (const char16_t* p = encoded.GetData(); *p; ++p)
        escaped += std::string{static_cast<char>(*p & 0xFF), static_cast<char>(*p >> 8)};
    Seed("StringFormatter", "encoded", escaped);

    const std::string blocks[] = {"abc", std::string("\0\xff\xfe\x01", 4), std::string(300, 'q')};
    for (int i = 0; i < 3; ++i) {
        qorImpl::CDataBuffer buffer(blocks[i].data(), blocks[i].size());
        qorImpl::CString text;
        buffer.ToString(text);
        Seed("DataBuffer", "base64-" + std::to_string(i), text.ConvertToString(0, -1));
    }
    Seed("DataBuffer", "broken", "YW=J j\n$$");
}

// ---- Vector-graphics images and collections from the tests' writer ----
#include "Platform/Graphics/CVGFuzzInput.h"
#include "support/CVGSampleIcons.h"

void CvgSeeds()
{
    using qorfuzz::CvgOptions;
    std::vector<qortest::CvgWriter::Bytes> images;
    int n = 0;
    for (const qortest::CvgSampleIcon& icon : qortest::CvgSampleIcons()) {
        for (int kind : {0, 1, 2}) {
            qortest::CvgWriter w(kind);
            icon.write(w);
            images.push_back(w.Image());
            std::string bytes(1, char(CvgOptions::Encode(kind == 1, kind == 2, n % 4, n % 3)));
            bytes.append(images.back().begin(), images.back().end());
            Seed("CVGImage", "cvg" + std::to_string(n++), bytes);
        }
    }
    qortest::CvgWriter v1(1, true);
    v1.Size(16, 16).FillRect(1, 1, 14, 14, 0x336699).End();
    const qortest::CvgWriter::Bytes v1Image = v1.Image();
    Seed("CVGImage", "cvg-v1",
         std::string(1, char(CvgOptions::Encode(false, false, 1, 0))) + std::string(v1Image.begin(), v1Image.end()));
    const qortest::CvgWriter::Bytes mvg = qortest::CvgCollection(images);
    const qortest::CvgWriter::Bytes z = qortest::CvgWriter::Zlib(mvg);
    for (int index = 0; index < 4; ++index) {
        const uint16_t inflated = uint16_t(mvg.size());
        std::string head(1, char(CvgOptions::Encode(index & 1, false, index, index * 3)));
        head += char(inflated & 0xFF);
        head += char(inflated >> 8);
        Seed("CVGCollection", "mvg" + std::to_string(index), head + std::string(mvg.begin(), mvg.end()));
        Seed("CVGCollection", "mvgz" + std::to_string(index), head + std::string(z.begin(), z.end()));
    }
}

// ---- Icons: one blob of each known type (byte 0: type and byScale, byte 1: target size) ----
#include "support/CVGWriter.h"

// A w x h picture of gradients with some transparency, encoded by Qt in a format ("PNG", "JPG").
std::string EncodedGradient(int w, int h, const char* format)
{
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgba(240 * x / w, 225 * y / h, 255 - 240 * x / w, 128 + 90 * y / h));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return std::string(buffer.data().constData(), std::size_t(buffer.data().size()));
}

void IconSeeds()
{
    auto encoded = [](const char* format) { return EncodedGradient(12, 9, format); };
    qortest::CvgWriter cvg(1);
    cvg.Size(12, 9).FillRect(0, 0, 6, 9, 0x0000FF).FillRect(6, 0, 6, 9, 0xFF0000).End();
    const qortest::CvgWriter::Bytes cvgBytes = cvg.Image();
    const std::string blobs[4] = {std::string(cvgBytes.begin(), cvgBytes.end()), encoded("JPG"), encoded("PNG"),
                                  "nothing to draw"};
    const char* names[4] = {"cvg", "jpeg", "png", "empty"};
    for (uint8_t type = 0; type < 4; ++type)
        for (uint8_t sizeByte : {uint8_t(0x9C), uint8_t(0x10), uint8_t(0xFF)})
            Seed("Icon", std::string(names[type]) + "-" + std::to_string(sizeByte),
                 std::string{char(type | (sizeByte == 0xFF ? 4 : 0)), char(sizeByte)} + blobs[type]);
}

// ---- Icons into host bitmaps: a PNG and a JPEG into every pixel format, padded and packed ----
void IconBitmapRenderSeeds()
{
    const std::string png = EncodedGradient(9, 7, "PNG"), jpeg = EncodedGradient(9, 7, "JPG");
    for (uint8_t format = 0; format < 8; ++format)
        for (uint8_t alignment : {uint8_t(1), uint8_t(4)})
            for (bool isJpeg : {false, true})
                Seed("IconBitmapRender",
                     std::to_string(format) + "-" + std::to_string(alignment) + (isJpeg ? "-jpeg" : "-png"),
                     std::string{char(format | (isJpeg ? 8 : 0)), char(alignment), char(0x7B)} + (isJpeg ? jpeg : png));
}

// ---- Icon databases written by the icon database writer, and image bytes for the import ----
#include "support/IconDbSamples.h"

void IconDatabaseSeeds()
{
    const std::string png = EncodedGradient(6, 5, "PNG");
    const std::string gif = "GIF89a" + std::string(20, '\0');
    const std::vector<std::pair<const char*, std::vector<icondbwriter::IconRecord>>> files = {
        {"empty", {}},
        {"cvg", {qortest::CvgRecord(4083), qortest::CvgRecord(4084, 23.5, 12)}},
        {"mixed", {qortest::CvgRecord(4083), qortest::PixelRecord(4090, 2, png, 6, 5),
                   qortest::PixelRecord(4091, 3, gif, 3, 3), qortest::PixelRecord(int32_t((5u << 27) | 9), 2, png, 6, 5)}},
        {"tree", qortest::StandInIcons()},
    };
    const std::string path = qorfuzz::ScratchPath("seed-icons.db");
    for (const auto& f : files) {
        std::string error;
        if (!icondbwriter::WriteIconDb(path, f.second, error)) {
            Fail("icon database");
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Seed("IconDatabase", f.first, bytes);
        // The same file with a table header that claims 2^20 records (its record count at 79).
        if (std::string(f.first) == "mixed" && bytes.size() > 83)
            Seed("IconDatabase", "mixed-claims-more", bytes.substr(0, 79) + std::string("\0\0\x10\0", 4) + bytes.substr(83));
    }
    const std::string jpeg = EncodedGradient(6, 5, "JPG");
    Seed("IconBytes", "png", std::string(1, char(0x32)) + png);
    Seed("IconBytes", "jpeg", std::string(1, char(0x11)) + jpeg);
    Seed("IconBytes", "gif", std::string(1, char(0x63)) + gif);
    Seed("IconBytes", "cvg", std::string(1, char(0x04)) + qortest::SampleCvg(5));
    Seed("IconBytes", "svg", std::string(1, char(0x05)) + "<?xml version=\"1.0\"?><svg></svg>");
}

// ---- The text renderer: range caches and a font file, texts with markers, marks and surrogates ----
#include "Platform/Graphics/FontFuzzInput.h"
#include <fstream>

void FontSeeds()
{
    auto u16 = [](std::string& b, unsigned v) {
        b.push_back(char(v & 0xFF));
        b.push_back(char(v >> 8));
    };
    std::string small("\0CHFF", 5);
    u16(small, 5);
    const unsigned runs[7][2] = {{0x20, 0x7F}, {0x41, 0x5B}, {0, 0}, {0x1000, 0x10A0}, {0x1200, 0x1210}, {0x600, 0x700}, {0x1780, 0x17F0}};
    for (const auto& r : runs) {
        u16(small, r[0] == r[1] ? 0 : 1);
        if (r[0] != r[1])
            u16(small, r[0]), u16(small, r[1]);
    }
    Seed("FontFiles", "small-cache", small);
    Seed("FontFiles", "cut-cache", small.substr(0, 19));
    std::ifstream made(qorfuzz::FontFolder() + "Fonts2.chf", std::ios::binary);
    Seed("FontFiles", "made-cache", std::string(1, '\0') + std::string(std::istreambuf_iterator<char>(made), {}));
    std::ifstream khmer(qortest::kFontFixtureFiles[6][1], std::ios::binary);
    Seed("FontFiles", "font", std::string(1, '\1') + std::string(std::istreambuf_iterator<char>(khmer), {}));

    const std::u16string texts[] = {u"Hello, World", u"A\u0007B\u0007C", u"AB\u0007", u"\u05B8\u05B4\u05D0\u05D1",
                                    u"\u05D0\u05B8\u05B4", u"\u0628\u064E\u0629 abc", u"\u1000\u1031\u1026",
                                    u"\u1780\u17C4 \u1200", std::u16string{char16_t(0xD800), u'x', char16_t(0xDC00), char16_t(0xE123)}, u"\u0007\u1026\u0007"};
    int n = 0;
    for (const std::u16string& t : texts)
        for (int variant = 0; variant < 3; ++variant) {
            std::string b;
            b.push_back(char(variant));
            b.push_back(char(10 + 7 * variant));
            b.push_back(char(variant));
            b.push_back(char(128 + 20 * variant));
            b.push_back(char(variant));
            for (char16_t c : t)
                u16(b, c);
            Seed("FontText", "text" + std::to_string(n++), b);
        }
}

// ---- Signpost layout and elements: sizes, flags, a shield text rectangle, then signs ----
void SignpostElementsSeeds()
{
    struct Item {
        int type, row;
        std::string text;
    };
    auto input = [](int width, int height, int flags, std::array<float, 4> rect, std::vector<Item> items) {
        std::string b;
        b.push_back(char(width));
        b.push_back(char(height));
        b.push_back(char(flags));
        for (float f : rect)
            b.append(reinterpret_cast<const char*>(&f), sizeof f);
        for (const Item& item : items) {
            b.push_back(char(item.type));
            b.push_back(char(item.row));
            b.push_back(char(item.text.size()));
            b += item.text;
        }
        return b;
    };
    const std::array<float, 4> normal{0.125f, 0.25f, 0.875f, 0.75f}, upsideDown{0.125f, 0.75f, 0.875f, 0.25f};
    Seed("SignpostElements", "two-rows", input(146, 224, 1, normal, {{2, 1, "A7"}, {1, 2, "Frankfurt am Main Flughafen"}}));
    Seed("SignpostElements", "hebrew", input(60, 100, 2, normal, {{1, 1, "\xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D"}}));
    Seed("SignpostElements", "exit-and-pictogram", input(100, 120, 0, normal, {{4, 1, "12a"}, {6, 1, ""}, {7, 1, "Centro"}}));
    Seed("SignpostElements", "two-line-shield", input(120, 160, 12, upsideDown, {{2, 1, "B27-Nord"}, {3, 2, "X"}}));
    Seed("SignpostElements", "thick-border", input(100, 120, 16 + 2, normal, {{2, 1, "A7"}, {1, 2, "Kassel"}, {4, 2, "3"}}));
    Seed("SignpostElements", "road-information", input(120, 80, 32 + 2, normal, {{2, 1, "B3"}, {1, 1, "Fulda"}}));
}

// ---- Map sign texts of guidance points ----
#include "Routing/Description/SignpostFuzzInput.h"
#include "support/SignpostSamples.h"

// The sign records of the signpost tests' maps, with their spoken forms as the reader hands them
// out, parsed with and without a line format, on maps with and without a scheme table.
void SignpostSeeds()
{
    for (const qortest::TSignpostSample& sample : qortest::SignpostSamples()) {
        qorfuzz::TSignpostInput in;
        in.text = sample.text;
        in.phonemes = sample.spoken.empty() ? u"S[eng-GBR-Latn]" : u"P[eng-GBR-Latn](" + sample.spoken + u")";
        in.scheme = sample.scheme;
        in.flags = 1 | 2 | 4;
        in.format = u"towards %s";
        in.table = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {255, 255, 0, 0, 0, 0, 0, 0, 0}};
        Seed("RouteSignpost", sample.name, qorfuzz::EncodeSignpostInput(in));
        in.flags = 1;
        in.table.clear();
        in.format = u"%s %n %d";
        Seed("RouteSignpost", std::string(sample.name) + "-plain", qorfuzz::EncodeSignpostInput(in));
    }
}

// ---- Paths from text tracks and waypoint track records ----
#include "support/FakeSdk.h"
#include <API/DataBuffer.h>
#include <Engine/ApiImpl/PathImpl.h>

#include <Engine/ApiImpl/RouteBookmarksImpl.h>

void PathTracksSeeds()
{
    qortest::ScopedFakeSdk sdk;
    qorImpl::CPath::TCoordinateList list;
    for (int i = 0; i < 12; ++i)
        list.AppendItem(qorImpl::CCoordinates(48.1 + i * 0.001, 11.5 - i * 0.0007, i * 3.0));
    qorImpl::CPath path(list, nullptr, false);
    for (int format : {4, 5}) {
        qor::IDataBuffer* text = nullptr;
        if (path.Export(text, format) != 0) {
            Fail("path export");
            continue;
        }
        Seed("PathTracks", format == 4 ? "lat-lon" : "lon-lat",
             std::string(1, char(format - 4)) + std::string(static_cast<const char*>(text->GetBytes()), size_t(text->GetSize())));
        text->Release();
    }
    Seed("PathTracks", "mixed-separators", std::string(1, '\0') + " ,;48.5//\\2.25 x\r\n\r\n ;;, \n48.6 \\ 2.35;\n");
    Seed("PathTracks", "engine-units", std::string(1, '\1') + "320 960\n640,1280\n");
    // Longitudes, latitudes, waypoints and altitudes as the bookmarks store them.
    auto record = [](const std::vector<int>& x, const std::vector<int>& y, const std::vector<int>& w,
                     const std::vector<int>& alt) {
        auto mem = pz::make_shared<pz::BinMem>();
        {
            pz::StructEncoder e(mem);
            if (!e.begin() || !e.encode(1, x.data(), x.data() + x.size()) || !e.encode(2, y.data(), y.data() + y.size()) ||
                !e.encode(3, w.data(), w.data() + w.size()) || !e.encode(4, alt.data(), alt.data() + alt.size()) ||
                !e.end())
                Fail("waypoint track record");
        }
        return std::string(1, '\2') + Bytes(*mem);
    };
    Seed("PathTracks", "record", record({153600000, 320, -96}, {36800000, 320, 320}, {0, 2}, {52000, -150, 30}));
    Seed("PathTracks", "record-no-altitudes", record({100, 5, -3}, {200, 1, 1}, {}, {}));
    // The record as the bookmarks' waypoint track writer makes it, after its tag.
    pz::BinMem written;
    if (qorImpl::CRoutesBookmarks::EncodeTrackData(path, written) != 0 || written.GetSize() < 9)
        Fail("bookmarks track record");
    else
        Seed("PathTracks", "bookmarks-record",
             std::string(1, '\2') + std::string(reinterpret_cast<const char*>(written.GetBuffer()) + 9,
                                                size_t(written.GetSize()) - 9));
}

// ---- Route bookmarks' blobs ----

void BookmarkRecordsSeeds()
{
    qortest::ScopedFakeSdk sdk;
    using TRecord = qorImpl::CRoutesBookmarks::TRecord;
    qorImpl::CRoutePreferences plain, ranged;
    qorImpl::CListImpl<int, int> ranges;
    ranges.AppendItem(300);
    ranges.AppendItem(-7);
    ranged.SetRouteRanges(ranges, 60);
    qor::TruckProfile truck;
    truck.vehicleCode = 0x1234;
    truck.mass = 9000;
    ranged.SetTruckProfile(truck);
    ranged.SetDepartureHeading(45.0, 5.0);
    for (const auto& p : {std::make_pair("preferences-default", &plain), std::make_pair("preferences-ranges", &ranged)}) {
        pz::BinMem blob;
        if (!TRecord::EncodeRouteBinaryData(blob, *p.second))
            Fail("route binary data");
        Seed("BookmarkRecords", p.first, std::string(1, '\0') + Bytes(blob));
    }
    qorImpl::CRoutesBookmarks::TLmkInfo info;
    info.m_address[0] = pz::StringW(u"DE");
    info.m_address[3] = pz::StringW(u"M\u00fcnchen");
    info.m_description = pz::StringW(u"by the river");
    info.m_name = pz::StringW(u"Home");
    pz::BinMem ten;
    if (!TRecord::WriteLmkInfo(ten, info))
        Fail("waypoint info");
    Seed("BookmarkRecords", "info-ten-strings", std::string(1, '\1') + Bytes(ten));
    info.m_hasBuffer = true;
    info.m_buffer = {'_', '_', 'T', 'r', 'a', 'c', 'k', '_', '_', 3, 4};
    pz::BinMem eleven;
    if (!TRecord::WriteLmkInfo(eleven, info))
        Fail("waypoint info with data");
    Seed("BookmarkRecords", "info-attached-data", std::string(1, '\1') + Bytes(eleven));
}

// ---- Coordinates and geographic areas in their stored records ----
#include <Engine/ApiImpl/GeographicAreaImpl.h>

void TrackSplitterSeeds()
{
    // Header: loops with altitudes, the default step, loop, part, pieces and piece length.
    auto track = [](char flags, const std::vector<std::pair<int16_t, int16_t>>& steps) {
        std::string bytes{flags, 0, 60, 0, char(475 & 0xFF), char(475 >> 8), 40, 50, 0};
        for (const auto& s : steps)
            for (int16_t v : {s.first, s.second}) {
                bytes.push_back(char(v & 0xFF));
                bytes.push_back(char((v >> 8) & 0xFF));
            }
        return bytes;
    };
    // About 10 m steps: 1 km out and back, then a square.
    std::vector<std::pair<int16_t, int16_t>> outAndBack(100, {288, 0});
    outAndBack.insert(outAndBack.end(), 100, {-288, 0});
    std::vector<std::pair<int16_t, int16_t>> square;
    for (const auto& side : {std::pair<int16_t, int16_t>{288, 0}, {0, 288}, {-288, 0}, {0, -288}})
        square.insert(square.end(), 20, side);
    Seed("TrackSplitter", "out-and-back-loops", track(3, outAndBack));
    Seed("TrackSplitter", "out-and-back-length", track(0, outAndBack));
    Seed("TrackSplitter", "square-loops", track(1, square));
    // Points within 3 m, then a leg long enough to be sampled.
    Seed("TrackSplitter", "close-then-long", track(3, {{10, 0}, {10, 0}, {5000, 3000}, {288, 0}}));
}

void GeographicAreaSeeds()
{
    using namespace qorImpl;
    auto saved = [](char kind, const pz::IStreamSerializable& record) {
        pz::BinMem mem;
        if (!record.SaveTo(mem))
            Fail("geographic area record");
        return std::string(1, kind) + std::string(reinterpret_cast<const char*>(mem.GetBuffer()), size_t(mem.GetSize()));
    };
    Seed("GeographicArea", "coordinates", saved(0, CCoordinates(48.1234567, -11.5, 214.0)));
    Seed("GeographicArea", "circle", saved(1, CCircleGeographicArea(CCoordinates(48, 11, 0), 300)));
    Seed("GeographicArea", "rectangle", saved(2, CRectangleGeographicArea(CCoordinates(48, 11, 0), CCoordinates(47, 12, 0))));
    CPolygonGeographicArea::TVertices ring;
    ring.push_back(pz::Vec2<double>(11, 47));
    ring.push_back(pz::Vec2<double>(12, 47.5));
    ring.push_back(pz::Vec2<double>(11.5, 48));
    CPolygonGeographicArea polygon;
    polygon.SetVertices(ring);
    Seed("GeographicArea", "polygon", saved(3, polygon));
    CTileCollectionGeographicArea tiles;
    tiles.SetFromRectangleGeograficArea(CRectangleGeographicArea(CCoordinates(48, 11, 0), CCoordinates(47.9, 11.2, 0)));
    Seed("GeographicArea", "tiles", saved(4, tiles));
    Seed("GeographicArea", "huge-count", std::string("\x03\xFF\xFF\xFF\xFF\x0F\x01\x02", 8));
}

// ---- Landmark bodies as a landmark store keeps them ----
#include <Engine/ApiImpl/LandmarkImpl.h>

void LandmarkBodySeeds()
{
    using namespace qorImpl;
    auto body = [](const CLandmark& l) {
        pz::BinMem mem;
        if (!l.WriteBody(mem))
            Fail("landmark body");
        return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), size_t(mem.GetSize()));
    };
    auto full = [](CLandmark& l) {
        l.SetCoordinates(CCoordinates(48.1, 11.5, -10.5));
        l.GetAddress().SetFieldName(CString(u"12", -1), qor::AF_StreetNumber);
        l.GetAddress().SetFieldName(CString(u"M\u00FCnchen", -1), qor::AF_City);
        l.SetAuthor(CString(u"me", -1));
        l.GetContactInfo().AddField(qor::CIFT_Phone, CString(u"0512", -1), CString(u"Phone", -1));
        l.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(2), CCoordinates(48.1, 11.5, 0.0));
        l.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(5), CCoordinates(48.2, 11.4, 3.0));
        l.GetExtraInfo().AppendItem(CString(u"xq_search_result_dist = 120", -1));
        l.GetExtraInfo().AppendItem(CString(u"free text", -1));
    };
    Seed("LandmarkBody", "empty", body(CLandmark()));
    CLandmark circle;
    full(circle);
    circle.SetGeographicArea(CCircleGeographicArea(CCoordinates(48.1, 11.5, 0.0), 300));
    Seed("LandmarkBody", "circle", body(circle));
    CLandmark rectangle;
    full(rectangle);
    rectangle.SetGeographicArea(CRectangleGeographicArea(CCoordinates(48.2, 11.4, 0.0), CCoordinates(48.0, 11.6, 0.0)));
    Seed("LandmarkBody", "rectangle", body(rectangle));
    CPolygonGeographicArea::TVertices ring;
    ring.push_back(pz::Vec2<double>(11, 47));
    ring.push_back(pz::Vec2<double>(12, 47.5));
    ring.push_back(pz::Vec2<double>(11.5, 48));
    CPolygonGeographicArea polygon;
    polygon.SetVertices(ring);
    CLandmark shaped;
    full(shaped);
    shaped.SetGeographicArea(polygon);
    Seed("LandmarkBody", "polygon", body(shaped));
    CTileCollectionGeographicArea tiles;
    tiles.SetFromRectangleGeograficArea(CRectangleGeographicArea(CCoordinates(48, 11, 0), CCoordinates(47.9, 11.2, 0)));
    CLandmark tiled;
    full(tiled);
    tiled.SetGeographicArea(tiles);
    Seed("LandmarkBody", "tiles", body(tiled));
    // The older layouts: (1, 1) without the extra icon, (0, 1) a rectangle alone before the address.
    const std::string current = body(rectangle);
    Seed("LandmarkBody", "pair-1-1", std::string("\x01\x01") + current.substr(6));
    Seed("LandmarkBody", "pair-0-1", std::string("\x00\x01", 2) + current.substr(11));
    // A category body of icon 5.
    Seed("LandmarkBody", "category", std::string("\x00\x05\x00\x00\x00", 5));
}

// ---- Addresses and contact lists in their stream forms ----
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/ContactInfoImpl.h>

// The address formats the country data carries, one per seed.
void AddressFormatSeeds()
{
    Seed("AddressFormat", "number-street", "<Number>?<Street>!<SETTLEMENT>~<CITY>!<Zip Code>!<COUNTRY>");
    Seed("AddressFormat", "street-number", "<Street>?<Number>!<Zip Code>?<SETTLEMENT>~<CITY>!<COUNTRY>");
    Seed("AddressFormat", "zip-street", "<Zip Code>~<Street>!<SETTLEMENT>~<CITY>!<COUNTRY>");
    Seed("AddressFormat", "state", "<Number>?<Street>!<SETTLEMENT>~<CITY>?<State (abbreviation)>?<Zip Code>!<COUNTRY>");
    Seed("AddressFormat", "county", "<Street>?<Number>!<Zip Code>?<SETTLEMENT>~<CITY>|<COUNTY>!<COUNTRY>");
}

void AddressContactStreamSeeds()
{
    using namespace qorImpl;
    auto saved = [](const pz::IStreamSerializable& record) {
        pz::BinMem mem;
        if (!record.SaveTo(mem))
            Fail("address or contact record");
        return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), size_t(mem.GetSize()));
    };
    Seed("AddressContactStream", "address-empty", saved(CAddressInfo()));
    Seed("AddressContactStream", "contact-empty", saved(CContactInfo()));
    CAddressInfo address;
    address.SetFieldName(u"Maria-Theresien-Stra\u00DFe", qor::AF_StreetName);
    address.SetFieldName(u"18", qor::AF_StreetNumber);
    address.SetFieldName(u"6020", qor::AF_PostalCode);
    address.SetFieldName(u"Innsbruck", qor::AF_City);
    address.SetFieldName(u"Tirol", qor::AF_State);
    address.SetFieldName(u"\u00D6sterreich", qor::AF_Country);
    address.SetFieldName(u"AUT", qor::AF_CountryCode);
    address.SetFieldName(u"Altstadt \U0001F3D4", qor::AF_SegmentName);
    Seed("AddressContactStream", "address-filled", saved(address));
    CContactInfo contact;
    contact.AddField(qor::CIFT_Phone, u"+43 512 000000", u"Phone");
    contact.AddField(qor::CIFT_Email, u"info@example.at", u"Email");
    contact.AddField(qor::CIFT_Web, u"https://example.at/\u00E4", u"URL");
    contact.AddField(qor::EContactInfoFieldType(3), u"12", u"Ext:");
    Seed("AddressContactStream", "contact-filled", saved(contact));
}

// ---- Position tracker saved states, in the layout of the tracker's records ----
void TrackerStateSeeds()
{
    struct Record {
        int id;
        bool autoZoom;
        double heading, pitch, height, ground, distance;
    };
    auto records = [](std::initializer_list<Record> list) {
        const pz::shared_ptr<BinMem> out = pz::make_shared<BinMem>();
        for (const Record& r : list) {
            pz::StructEncoder enc{pz::shared_ptr<pz::Stream>(out)};
            if (!(enc.begin() && enc.encode<int>(1, r.id) && enc.encode<bool>(2, r.autoZoom) &&
                  enc.encode<double>(3, r.heading) && enc.encode<double>(4, r.pitch) && enc.encode<double>(5, r.height) &&
                  enc.encode<double>(6, r.ground) && enc.encode<double>(7, r.distance) && enc.end()))
                Fail("tracker state record");
        }
        return Bytes(*out);
    };
    Seed("TrackerState", "camera3", records({{3, false, 90, 75, 100, 100, 200}}));
    Seed("TrackerState", "cameras1and2", records({{1, false, 10, 30, 120, 50, 150}, {2, true, 20, 40, 130, 60, 160}}));
    Seed("TrackerState", "negative-id", records({{-5, true, 0, 0, 0, 0, 0}, {7, false, 359.9, 90, 1e9, 1e9, 1e9}}));
    Seed("TrackerState", "id-only", std::string("\x03\x08\x02\x10\x01\x04", 6));
    // The tracker's own writer: cameras 2 (auto zoom on) and 5, as its SaveState gives them.
    qorImpl::CPositionTrackerSceneObject tracker;
    for (const int id : {2, 5}) {
        if (!tracker.CreateParameters(id, true))
            Fail("tracker record");
        qorImpl::CPositionTrackerSceneObject::TRecord& r = *tracker.GetRecord(id);
        r.m_autoZoomActive = id == 2;
        for (int i = 0; i < qorImpl::CPositionTrackerSceneObject::eValueCount; ++i)
            r.m_manualTarget[i] = 10.0 * id + i;
    }
    qorImpl::CDataBuffer saved;
    if (tracker.SaveState(saved, nullptr) != 0 || saved.GetSize() <= 0)
        Fail("tracker saved state");
    Seed("TrackerState", "saved-cameras2and5", std::string(static_cast<const char*>(saved.GetBytes()), std::size_t(saved.GetSize())));
}

// ---- API times and store-location replies from the engine's own writers ----
void ApiValueSeeds()
{
    const char* texts[] = {"2024-05-06T07:08:09Z", "2024-01-01T10:00:00+05:00", "1999-12-31T23:59:59.999-0130",
                           "2024-02-29T10:00:00", "2024-01-01 10:00"};
    int n = 0;
    for (const char* t : texts)
        Seed("ApiTime", "text" + std::to_string(n++), std::string(1, '\0') + t);
    const int64 samples[] = {0, 1714979289010000LL, -86400000000LL};
    n = 0;
    for (int64 us : samples) {
        pz::BinMem mem;
        if (!qorImpl::CTime(pz::Time(us)).SaveTo(mem))
            Fail("CTime::SaveTo");
        Seed("ApiTime", "record" + std::to_string(n++),
             std::string(1, '\1') + std::string(reinterpret_cast<const char*>(mem.GetBuffer()), size_t(mem.GetSize())));
    }

    pz::StructEncoder enc{pz::shared_ptr<pz::Stream>()};
    pz::StructEncoder child{pz::shared_ptr<pz::Stream>()};
    child.m_parent = &enc;
    child.m_field = 3;
    bool ok = enc.begin();
    for (int i = 0; i < 3; ++i)
        ok = ok && child.begin() && child.encode<long>(1, 1000 + i) && child.encode<double>(2, 13.4 + i) &&
             child.encode<double>(3, 52.5 - i) && child.encode<pz::StringA>(4, pz::StringA("Store")) &&
             child.encode<int>(5, i) && child.encode<pz::StringA>(6, pz::StringA("info")) && child.end();
    if (!ok || !enc.end() || !enc.commit())
        Fail("store locations");
    const pz::BinMem& wire = enc.GetMem();
    Seed("StoreLocations", "reply", std::string(reinterpret_cast<const char*>(wire.GetBuffer()), size_t(wire.GetSize())));
}

// ---- The store locator's four replies by the payload writer; selector bytes as the target reads
// them (reply kind, then the query's number of locations) ----
void StoreLocatorReplySeeds()
{
    using namespace payloadwriter;
    auto seed = [](const char* name, uint8_t kind, uint8_t count, const std::string& reply) {
        Seed("StoreLocatorReplies", name, std::string{char(kind), char(count)} + reply);
    };
    seed("creation", 0, 0, WriteStoreCreationReply("created"));
    std::vector<StoreQueryRecord> records;
    for (int i = 0; i < 5; ++i) {
        StoreQueryRecord r;
        r.hasText = r.hasValue = r.hasName = r.hasNumber = true;
        r.text = "t";
        r.value = uint64_t(1) << (12 * i);
        r.name = "Store " + std::to_string(i);
        r.number = -i;
        records.push_back(r);
    }
    seed("query", 1, 5, WriteStoreQueryReply(records));
    seed("query-more-records-than-locations", 1, 3, WriteStoreQueryReply(records));
    seed("query-no-locations", 1, 0, WriteStoreQueryReply(records));
    StoreAreasReply areas;
    areas.hasText = areas.hasValue = true;
    areas.text = "areas";
    areas.value = 77;
    StoreLocationElement full;
    full.identifier = 0x8000000000000005u;
    full.hasPosition = full.hasName = full.hasNumber = full.hasText = true;
    full.longitude = 13.4;
    full.latitude = 52.5;
    full.name = "Mitte";
    full.number = 2;
    full.text = "open";
    StoreLocationElement bare;
    bare.identifier = 9;
    areas.locations = {full, bare};
    seed("areas", 2, 0, WriteStoreAreasReply(areas));
    StoreConfigurationReply configuration;
    configuration.hasText = true;
    configuration.text = "cfg";
    configuration.languages = {{"deu", true, 7}, {"eng-USA", true, 0xFFFFFFFFFFFFFFFFu}, {"", false, 0}};
    seed("configuration", 3, 0, WriteStoreConfigurationReply(configuration));
}

// ---- The delayed map update's files: remembered decisions and presets as the logic writes and
// a tester places them, and broken forms ----
void DelayedMapUpdateSeeds()
{
    const struct {
        const char* name;
        uint8_t flags, version;
        std::string delay, preset;
    } seeds[] = {
        {"waiting", 1, 2, "1800000090\r\n2", ""},
        {"due", 1, 2, "1799999990\r\n2", ""},
        {"other_version", 1, 3, "1800000090\r\n2", ""},
        {"no_wait", 1, 1, "0\r\n1", ""},
        {"user_demand", 5, 2, "1800000090\r\n2", ""},
        {"preset", 2, 0, "", "120\r\n"},
        {"preset_off", 3, 0, "x\r\n0", "-1"},
        {"preset_huge", 2, 0, "", "2147483647"},
        {"one_line", 1, 0, "1800000090", ""},
        {"signed_time", 3, 0, "-5\r\n0", "+0"},
    };
    for (const auto& seed : seeds) {
        // The split byte that puts the delay file's end where the logic's fuzz target cuts.
        const size_t body = seed.delay.size() + seed.preset.size();
        uint8_t split = 0;
        while (split < 255 && body * split / 255 < seed.delay.size())
            ++split;
        Seed("DelayedMapUpdateLogic", seed.name,
             std::string{char(seed.flags), char(seed.version), char(split)} + seed.delay + seed.preset);
    }
}

// ---- Settings files: hand-written forms and one written by the service's own writer ----
// Tokens of the online services: one of 64 characters and JSON web tokens with an aud claim,
// a list of them and none, in base64url segments.
void TokenAudienceSeeds()
{
    const char* const tokens[] = {
        "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ1MSIsImF1ZCI6InN2Yy5vbmUifQ.c2ln",
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJhdWQiOlsiZmlyc3QiLCJzZWNvbmQiXSwiaWF0IjoxfQ.c2ln",
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJuIjoi-__-Pz4iLCJhdWQiOiJ1cmwtc2FmZSJ9.",
        "eyJzdWIiOiJub2JvZHkifQ..",
    };
    int n = 0;
    for (const char* token : tokens)
        Seed("TokenAudience", "token" + std::to_string(n++), token);
}

// Retry-After values and request URLs as the request monitor sees them, relayed or not.
void MonitorTextSeeds()
{
    const char* const texts[] = {
        "1.5", "0", "2.0005", " 120", "Wed, 21 Oct 2015 07:28:00 GMT", ".25",
        "https://maps.example:443/v1/tiles?x=1", "https://relay.test/maps.example:443/v1/route",
        "https://relay.test/", "http://127.0.0.1:8080", "no-scheme/path", "a/b://c/d",
    };
    int n = 0;
    for (const char* text : texts)
        Seed("MonitorTexts", "text" + std::to_string(n++), text);
}

void SettingsFileSeeds()
{
    const char* const texts[] = {"[DEFAULT]\r\nVOLUME=7\r\n\r\n[NET]\r\nHOST=local\r\n",
                                 "key = value\nabc\n;c=1\n#d\n[net]\nhost=a",
                                 "\xEF\xBB\xBF[DEFAULT]\rk=v\r\r[b]\rz=18446744073709551615",
                                 "x=1\n[Z]\nq=+5\n[Z] tail\n\t k= 5 \t\n=\n[\n"};
    for (int n = 0; n < 4; ++n)
        Seed("SettingsFile", "text" + std::to_string(n), std::string(1, char(n * 9)) + texts[n]);
    qorImpl::CSettingsService::TTable table;
    pz::StringA group;
    const std::string in = "[G]\nA=1\nB=2.500000\nC=true\n[H]\nS=Gr\xC3\xBC\xC3\x9F" "e";
    qorImpl::CSettingsService::ParseText(in.data(), in.size(), table, group);
    std::string out;
    qorImpl::CSettingsService::FormatText(table, out);
    if (out.empty())
        Fail("settings file writer");
    Seed("SettingsFile", "written", std::string(1, '\x08') + out);
}

// ---- Timezone tables and marker collection messages from the codec's encoder ----
void StructValueListSeeds()
{
    pz::StructEncoder enc{pz::shared_ptr<pz::Stream>()};
    pz::StructEncoder zone{pz::shared_ptr<pz::Stream>()};
    zone.m_parent = &enc;
    zone.m_field = 1;
    pz::StructEncoder dst{pz::shared_ptr<pz::Stream>()};
    dst.m_parent = &zone;
    dst.m_field = 3;
    bool ok = enc.begin() && zone.begin() && zone.encode<pz::StringA>(1, pz::StringA("Europe/Berlin")) &&
              zone.encode<int>(2, 3600) && dst.begin() && dst.encode<int>(1, 1711846800) && dst.encode<int>(2, 3600) &&
              dst.end() && zone.end() && enc.end() && enc.commit();
    if (!ok)
        Fail("timezone table");
    const pz::BinMem& table = enc.GetMem();
    Seed("StructValueLists", "timezones",
         std::string(1, '\0') + std::string(reinterpret_cast<const char*>(table.GetBuffer()), size_t(table.GetSize())));

    // Marker collections from the file format's own writers: a plain one and one with marker settings.
    pz::shared_ptr<qorImpl::CMarkerCollectionCore> parks = qorImpl::CMarkerCollectionCore::Create(qor::MT_Polygon);
    if (!parks)
        Fail("marker collection");
    parks->SetName(pz::StringW(u"Parks"));
    for (int i = 0; i < 2; ++i) {
        qorImpl::CMarker park;
        const pz::shared_ptr<qorImpl::CMarkerCore>& core = park.GetCore();
        core->m_name = pz::StringA("park");
        qorImpl::CMarkerCore::TPart ring;
        ring.coordinates = {{i, 0}, {i + 100, 0}, {i, 100}, {i, 0}};
        qorImpl::ComputeMarkerPartEnvelope(ring);
        core->m_parts.push_back(ring);
        core->m_parts.push_back(qorImpl::CMarkerCore::TPart());
        qorImpl::ComputeMarkerArea(*core);
        if (!parks->AddMarker(park))
            Fail("marker collection");
        qor::MarkerRenderSettings look;
        look.polylineInnerColor = qor::Rgba(1, 2, 3, 4);
        if (i == 1 && !parks->AddMarkerSettings(park.GetId(), look))
            Fail("marker settings");
    }
    for (bool withSettings : {false, true}) {
        pz::BinMem message;
        if (!qorImpl::TSerializer::Serialize(*parks, message, withSettings))
            Fail("marker collection message");
        Seed("StructValueLists", withSettings ? "sketches" : "markers",
             std::string(1, '\1') + std::string(reinterpret_cast<const char*>(message.GetBuffer()), size_t(message.GetSize())));
        Seed("MarkerCollectionRecord", withSettings ? "sketches-message" : "message",
             std::string(1, '\0') + std::string(reinterpret_cast<const char*>(message.GetBuffer()), size_t(message.GetSize())));
    }
    qorImpl::CMarkerCollection collection(parks);
    pz::BinMem records;
    qor::MarkerCollectionRenderSettings settings(qor::Image(), 5, qor::Image(), 50, qor::Image(), 300, qor::Image());
    if (collection.Serialize(records, settings) != 0 || collection.Serialize(records, settings) != 0)
        Fail("marker collection records");
    Seed("MarkerCollectionRecord", "records",
         std::string(1, '\2') + std::string(reinterpret_cast<const char*>(records.GetBuffer()), size_t(records.GetSize())));
    pz::BinMem settingsOnly;
    if (!qorImpl::TSettingsSerializer::Serialize(settings, settingsOnly))
        Fail("marker collection settings");
    Seed("MarkerCollectionRecord", "settings",
         std::string(1, '\3') + std::string(reinterpret_cast<const char*>(settingsOnly.GetBuffer()), size_t(settingsOnly.GetSize())));

    // A map view's whole set: the parks and a filled sketch collection, saved by the list itself.
    // The view is only the key of the collections' states: a token address, never reached.
    struct SeedView : qorImpl::CMapViewMarkerCollections::IMapViewMarkerCollectionsListener {
        int CollectionAdded(const qorImpl::CMapViewMarkerCollections&, qorImpl::CMarkerCollection& c,
                            const qor::MarkerCollectionRenderSettings& s) override
        {
            qorImpl::TMapViewState state;
            state.renderSettings = qorImpl::TMapViewState::TRenderSettings(s);
            c.GetCore()->SetViewState(GetParentView(), state);
            return 0;
        }
        void CollectionRemoved(qorImpl::CMarkerCollection& c) override { c.GetCore()->RemoveViewState(GetParentView()); }
        qorImpl::CMapView* GetParentView() override { return reinterpret_cast<qorImpl::CMapView*>(&token); }
        long token = 0;
    } view;
    {
        qorImpl::CMapViewMarkerCollections list(&view);
        qorImpl::CMarker sketch;
        qorImpl::CMarkerCore::TPart line;
        line.coordinates = {{0, 0}, {50, 50}};
        qorImpl::ComputeMarkerPartEnvelope(line);
        sketch.GetCore()->m_parts.push_back(line);
        qorImpl::ComputeMarkerArea(*sketch.GetCore());
        qorImpl::CDataBuffer saved;
        if (list.AddCollection(collection, settings) != 0 || !list.GetSketches(1) ||
            list.GetSketches(1)->AddMarker(sketch, -1, qor::MarkerRenderSettings()) != 0 || list.Serialize(saved) != 0)
            Fail("map view marker collections");
        Seed("MapViewMarkerCollections", "parks-and-sketches",
             std::string(static_cast<const char*>(saved.GetBytes()), size_t(saved.GetSize())));
        for (int t = 0; t < 3; ++t)
            if (list.GetSketches(t))
                list.GetSketches(t)->GetCore()->RemoveViewState(view.GetParentView());
        collection.GetCore()->RemoveViewState(view.GetParentView());
    }
}

// World map headers and their sections, written by the map writer.
std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

void DBReaderSeeds()
{
    mapwriter::TBaseValuesDesc plain;
    plain.versionLow = 7;
    plain.versionHigh = 187;
    plain.provider = 2;
    plain.linkMaxPoints = 500;
    plain.addrMatchA = plain.addrMatchB = 65535;
    mapwriter::TDataTypeRecord strings;
    strings.type = 5;
    strings.levelMask = (1u << 12) | (1u << 9) | (1u << 5);
    strings.params = {{0, 7}};
    plain.dataTypes = {strings};
    mapwriter::TBaseValuesDesc full = plain;
    full.provider = 12;
    full.versionHigh = 409;
    full.hasExtIdentity = true;
    full.wideAddrMatch = true;
    full.hasElevation = true;
    full.hasTypeTables = true;
    full.roadTypes = {1, 2, 300};
    full.areaTypes = {4};
    full.poiEntries = {4, 5, 8};
    full.hasSearchDevelopments = true;
    const std::vector<uint8_t> lanes = mapwriter::EncodeLanePatterns({"ab", "c"}, {{2, 0}}, {{1, 2, 3}});
    const std::vector<uint8_t> signs = mapwriter::EncodeSignPatterns({{1, 2, 3, 4, 5, 6, 7, 8, 9}});
    const std::vector<uint8_t> extended = mapwriter::EncodeExtendedValues({{0, 1}, {11, 16}, {12, 1ull << 40}});

    Seed("MapBaseValues", "plain", std::string(1, '\0') + Text(mapwriter::EncodeBaseValues(plain)));
    Seed("MapBaseValues", "full", std::string(1, '\0') + Text(mapwriter::EncodeBaseValues(full)));
    Seed("MapBaseValues", "signs", std::string(1, '\1') + Text(signs));
    Seed("MapBaseValues", "extended", std::string(1, '\2') + Text(extended));
    Seed("LanePatterns", "lanes", Text(lanes));
    Seed("LanePatterns", "lanes-only", Text(mapwriter::EncodeLanePatterns({"abc"}, {}, {})));

    mapwriter::CWorldMapWriter map;
    map.Section(0, mapwriter::EncodeBaseValues(plain))
        .Section(5, lanes)
        .Section(6, signs)
        .Section(14, extended)
        .Section(4, mapwriter::EncodeLinksDecoderParams(2, 3, 8, 16, 5))
        .Section(7, mapwriter::EncodeAreasDecoderParams(2, 3))
        .Section(8, mapwriter::EncodeHuffman(0, 1, {4}))
        .Section(11, mapwriter::EncodeBuildings(mapwriter::EncodeHuffman(0, 1, {3}), mapwriter::EncodeHuffman(1, 2, {1, 2, 5, 6})))
        .Section(10, std::vector<uint8_t>(32, 0))
        .Section(2, {1})
        .Section(1, {1})
        .Section(3, {1});
    Seed("WorldMapHeader", "plain", Text(map.Bytes()));
    mapwriter::CWorldMapWriter fullMap;
    fullMap.Section(0, {}).Section(0, mapwriter::EncodeBaseValues(full)).Section(7, {1, 0, 2, 0}).Section(9, {5});
    Seed("WorldMapHeader", "full", Text(fullMap.Bytes()));
}

// Tile record headers in both forms and whole records for the chunked refill.
void TileRecordSeeds()
{
    const mapwriter::TTileHeaderDesc headers[] = {
        {0x80000001u, 0, {}, 0, 0},
        {0x80000001u, 0x41, {10, 0, 0, 0, 0, 0, 20}, 3, 0},
        {0x80000001u, 0x51, {10, 0, 0, 0, 5, 0, 20}, 3, 0x40},
        {0x0AAAAAAAu, 0x7F, {1, 200, 3, 40000, 5, 6, 0xFFFFFF}, 255, 123456},
        {0x80000001u, 0x181, {10}, 0, 0},
    };
    int i = 0;
    for (const mapwriter::TTileHeaderDesc& h : headers) {
        Seed("TileHeader", "region" + std::to_string(i), std::string(1, '\0') + Text(mapwriter::EncodeTileHeader(h, false)));
        Seed("TileHeader", "cache" + std::to_string(i), std::string(1, '\1') + Text(mapwriter::EncodeTileHeader(h, true)));
        ++i;
    }
    mapwriter::TTileRecordDesc record;
    record.id = (2u << 16) | 0x80000000u | 1u; // column 1, row 2 of level 12, the target's tile
    record.sectionFlags = 0x6B;
    record.recordsOffset = 2;
    for (int s = 0; s < 7; ++s)
        record.sections[s] = std::vector<uint8_t>(size_t(9 + 5 * s), uint8_t(0x31 * (s + 1)));
    const std::string bytes = Text(mapwriter::EncodeTileRecord(record, false));
    for (char type = 0; type < 5; ++type)
        Seed("ChunkedRefill", "type" + std::to_string(int(type)), std::string({type, 3, 0, 20}) + bytes);
    // Nodes at 0xFFFFFFFB: a start of 10 passes 4 GiB, where the record has no bytes.
    mapwriter::TTileHeaderDesc high;
    high.id = record.id;
    high.flags = 0x09;
    high.sizes[0] = 0xFFFFFFF0u;
    high.sizes[3] = 4;
    Seed("ChunkedRefill", "past4GiB", std::string({2, 10, 0, 8}) + Text(mapwriter::EncodeTileHeader(high, false)) + std::string(40, 'x'));
}

// Region map files of version 7.2 (the targets' world version) and the zone directories of section 1.
void RegionMapSeeds()
{
    const std::vector<uint8_t> zones = mapwriter::EncodeZoneDirectory({{0x80, {0xEE}}, {0x200, {0xCC, 0xDD}}});
    mapwriter::TRegionMapDesc map;
    map.header.contentId = 0x102;
    map.header.versionHigh = 7;
    map.header.versionLow = 2;
    map.sections = {{1, zones}, {9, {0xAA, 0xBB}}, {2, {5, 0}}, {3, {0}}, {4, {0, 0}}};
    map.x1 = 300, map.y2 = 200, map.x2 = 100, map.y1 = 400;
    Seed("RegionMap", "sections", Text(mapwriter::EncodeRegionMap(map)));
    mapwriter::TRegionMapDesc older = map;
    older.header.versionLow = 1;
    Seed("RegionMap", "older", Text(mapwriter::EncodeRegionMap(older)));
    // A first part of version 6.1 completed by an appended part of version 7.2.
    mapwriter::TRegionMapDesc first = map;
    first.header.versionHigh = 6;
    mapwriter::TContentHeaderDesc second;
    second.flags = 1;
    second.versionHigh = 7;
    second.versionLow = 2;
    second.contentSize = 80;
    first.tail = mapwriter::EncodeContentHeader(second);
    first.tail.resize(80, 0x11);
    Seed("RegionMap", "appended", Text(mapwriter::EncodeRegionMap(first)));
    Seed("ZoneDirectory", "two", Text(zones));
    Seed("ZoneDirectory", "empty", Text(mapwriter::EncodeZoneDirectory({})));
}

// Country sections and location index heads, written by the map writer.
void CountrySeeds()
{
    mapwriter::TCountrySubRecord sub;
    sub.a = 200;
    const std::vector<uint8_t> countries =
        mapwriter::EncodeCountries({{"AUT", 0, 0, {}}, {"DEU", 5, 0x0102, {sub, sub}}, {"FRA", 3, 7, {}}});
    Seed("Countries", "records", std::string(1, '\0') + Text(countries));
    std::vector<std::vector<mapwriter::TIsoUnitDesc>> levels(9);
    levels[0] = {{0x00010002, 0}, {0x00010010, 1}};
    levels[3] = {{0, 1}};
    const std::vector<uint8_t> tiles = mapwriter::EncodeTileCountries({{3, 0, 5}, {1}}, levels);
    Seed("Countries", "tiles", std::string(1, '\1') + Text(tiles));
    const std::vector<uint8_t> trimmed = mapwriter::EncodeTileCountries({{4}, {2, 1}}, {{{0, 0}, {5, 1}}});
    Seed("Countries", "tiles-trimmed", std::string(1, '\x81') + Text(trimmed));
    Seed("Countries", "region-list",
         std::string(1, '\3') + std::string(1, '\x08') + Text(mapwriter::EncodeRegionCountries({4, 0, 2, 9})));
    Seed("Countries", "providers",
         std::string(1, '\2') + Text(mapwriter::EncodeProviderExceptions({{"DEU", 5}, {"DEU", 7}, {"AUT", 15}})));

    mapwriter::TLocHeadV1Desc v1;
    v1.block6Size = 16;
    v1.block7Size = 32;
    v1.block8Size = 48;
    Seed("LocationHeaders", "v1", std::string(1, '\0') + Text(mapwriter::EncodeLocHeadV1(v1)));
    mapwriter::TLocHeadDesc parted;
    for (uint32_t i = 1; i <= 12; ++i) {
        parted.block1.push_back(i);
        parted.block2.push_back(2 * i);
        parted.block3.push_back(3);
        parted.block4.push_back(4);
        parted.values.push_back(i);
        parted.block6.push_back(6);
        parted.block7.push_back(7);
    }
    parted.block8Size = 80;
    Seed("LocationHeaders", "v2", std::string(1, '\1') + Text(mapwriter::EncodeLocHeadV2(parted, false)));
    Seed("LocationHeaders", "v2-wide", std::string(1, '\x81') + Text(mapwriter::EncodeLocHeadV2(parted, true)));
    Seed("LocationHeaders", "v3", std::string(1, '\2') + Text(mapwriter::EncodeLocHeadV3(parted, false)));
    Seed("LocationHeaders", "v3-wide", std::string(1, '\x82') + Text(mapwriter::EncodeLocHeadV3(parted, true)));
}

// The bit-coded link records, the prefix-code tables and the OTM dictionaries with their texts.
void DBReaderCodeSeeds()
{
    const mapwriter::TLinkCodeParams params{2, 3, 8, 16};
    mapwriter::CBitWriter record;
    record.ClassCode(5, params).ClassCode(27, params).ByteGroups(300).ByteGroups(1).VarBits(200, false, params);
    mapwriter::WritePoints(record, {{10, 200}, {13, 198}, {16, 196}, {20, 190}}, false, true, params);
    const std::string links = Text({2, 0, 3, 0, 8, 16, 5}) + Text(record.Bytes());
    Seed("LinksDecoder", "p2c3", links);
    mapwriter::CBitWriter wide;
    wide.ClassCode(70000, mapwriter::TLinkCodeParams{16, 3, 31, 32}).ByteGroups(0xFFFFFFFF);
    Seed("LinksDecoder", "p16c3", Text({16, 0, 3, 0, 31, 32, 0}) + Text(wide.Bytes()));

    const std::vector<uint8_t> deep = mapwriter::EncodeHuffman(2, 3, {2, 1, 2, 3, 'A', 'B', 'C'});
    Seed("Huffman", "three-leaves", std::string(1, char((deep.size() + 3) / 4)) + Text(deep) + Text({0x5A, 0xC3}));
    Seed("Huffman", "one-leaf", std::string(1, '\2') + Text(mapwriter::EncodeHuffman(0, 1, {7})) + Text({0, 0}) + "x");

    const std::vector<std::u16string> names = {u"Hauptstraße", u"Hauptplatz", u"Bahnhofstraße", u"Rue de la Paix"};
    const mapwriter::TOtmDictionaryDesc model = mapwriter::BuildOtmDictionary(names, true, 2);
    const mapwriter::TOtmDictionaryDesc trivial = mapwriter::TrivialOtmDictionary();
    const std::vector<uint8_t> section = mapwriter::EncodeOtmSection(model, trivial);
    mapwriter::CBitWriter texts;
    for (const std::u16string& n : names)
        if (!mapwriter::EncodeOtmText(texts, model, false, n))
            Fail("OTM text");
    if (!mapwriter::EncodeOtmText(texts, trivial, true, u"Zürich"))
        Fail("OTM text");
    mapwriter::CMapBytes length;
    length.U32(uint32_t(section.size()));
    Seed("OtmDecoder", "names", Text(length.Bytes()) + Text(section) + Text(texts.Bytes()));
}

// Link routing records in both forms, as the target's maps code them (p 4, c 12 in bit form).
void LinkRouteSeeds()
{
    mapwriter::TLinkCodeParams params;
    params.p = 4;
    params.c = 12;
    mapwriter::TLinkRouteDesc plain;
    plain.length = 100;
    plain.connections = {5, 3, 7, 2};
    plain.cost.speed = 50;
    plain.cost.costsA = {1, 2};
    plain.cost.costsB = {3, 4};
    plain.cost.x1 = 0x80;
    plain.cost.y1 = 0x40;
    mapwriter::TLinkRouteDesc full = plain;
    full.longHeader = true;
    full.countA = 3;
    full.countB = 16;
    full.kind = 3;
    full.attrByte = 4;
    full.w1 = 0x8807;
    full.w2 = 0xFFFF;
    full.hasUfRef = true;
    full.ufRef = 0x123456;
    full.crossFlags = 3;
    full.connections.assign(19, 0x56);
    full.hasCdm = true;
    full.cdm.resize(2);
    full.cdm[0].flags = 0x0140;
    full.cdm[0].value1 = 0x25;
    full.cdm[0].value2 = 0xA4B;
    full.cdm[0].dateTimes.resize(2);
    full.cdm[0].dateTimes[0].presence = 0xFF;
    full.cdm[1].flags = 0x0200;
    full.cost.hasReverse = true;
    full.cost.reverse = 30;
    full.cost.costsA = {1, 2, 3};
    full.cost.costsB.assign(16, 5);
    for (char form = 0; form < 2; ++form) {
        const mapwriter::TLinkCodeParams* p = form ? &params : nullptr;
        const std::string name = form ? "bits-" : "bytes-";
        Seed("LinkRoute", name + "plain", std::string(1, char(form | 8)) + Text(mapwriter::EncodeLinkRoute(plain, p)));
        Seed("LinkRoute", name + "full", std::string(1, char(form | 2)) + Text(mapwriter::EncodeLinkRoute(full, p)));
    }
    // The map with three speed groups: the speed-group block and conditional speeds; the cost
    // section alone too.
    mapwriter::TLinkRouteDesc speeds = plain;
    speeds.cost.speedBlock = true;
    speeds.cost.speedMask = 0b110111;
    speeds.cost.speedValues = {50, 40, 60, 70, 30};
    mapwriter::TCondSpeedDesc slow;
    slow.speed = 30;
    slow.qualifier = 1;
    slow.dayMask = 0x1F;
    slow.unit = 1;
    slow.start = 30;
    slow.duration = 8;
    speeds.cost.condGroups = {{slow}, {}, {slow, slow}};
    Seed("LinkRoute", "speeds-record", std::string(1, char(0x10 | 8 | 4)) + Text(mapwriter::EncodeLinkRoute(speeds, &params)));
    Seed("LinkRoute", "speeds-cost", std::string(1, char(0x10 | 8 | 4)) + Text(mapwriter::EncodeLinkCost(speeds.cost, &params)));
    // The same record ending with its terrain profile: surface, values and five samples.
    speeds.hasTerrain = true;
    speeds.terrain.flags = 0x0F;
    speeds.terrain.surface = 3;
    speeds.terrain.count = 5;
    speeds.terrain.first = 1200;
    speeds.terrain.deltas = {{false, 25}, {true, 0}, {false, -40}, {true, 0}};
    Seed("LinkRoute", "speeds-terrain", std::string(1, char(0x10 | 2)) + Text(mapwriter::EncodeLinkRoute(speeds, &params)));
}

// Buildings sections in both encodings with the target's tables (points and indexes 0 .. 63, and
// 0xFFFF): polygons with index lists, a courtyard outline, rectangles and triangulated buildings.
void BuildingsSeeds()
{
    std::vector<uint16_t> symbols;
    for (uint16_t s = 0; s < 64; ++s)
        symbols.push_back(s);
    const mapwriter::CSymbolTable points(symbols);
    symbols.push_back(0xFFFF);
    const mapwriter::CSymbolTable indexes(symbols);
    mapwriter::TBuildingDesc square;
    square.vertexSymbol = 4;
    square.x = 10;
    square.y = 12;
    square.deltas = {{8, 0}, {0, 8}, {-8, 0}};
    square.indices = {0, 1, 2, 0, 2, 3};
    mapwriter::TBuildingDesc courtyard;
    courtyard.vertexSymbol = 9;
    courtyard.x = 3;
    courtyard.y = 4;
    courtyard.deltas = {{30, 0}, {0, 30}, {-10, -10}, {0, -10}, {-10, 0}, {10, 10}, {10, 10}, {-30, 0}};
    mapwriter::TBuildingDesc rectangle;
    rectangle.type = 2;
    rectangle.x = 20;
    rectangle.y = 20;
    rectangle.deltas = {{15, 3}};
    rectangle.sideCm = 40;
    mapwriter::TBuildingDesc triangulated = square;
    triangulated.indices.clear();
    mapwriter::TTriangleDesc first, second;
    first.first = 0;
    first.second = 1;
    first.third = 2;
    second.mode = 3;
    second.third = 3;
    triangulated.triangles = {first, second};
    triangulated.hasEdgeList = true;
    triangulated.edgeList = {1, 2};
    for (const bool high : {false, true}) {
        mapwriter::TBuildingsSectionDesc d;
        d.highPrecision = high;
        d.buildings = high ? std::vector<mapwriter::TBuildingDesc>{triangulated, rectangle, square}
                           : std::vector<mapwriter::TBuildingDesc>{square, courtyard, square};
        d.count = uint32_t(d.buildings.size());
        for (char step : {0, 2})
            Seed("Buildings", std::string(high ? "high-" : "plain-") + std::to_string(int(step)),
                 std::string(1, char(step | (high ? 1 : 0))) + Text(mapwriter::EncodeBuildingsSection(d, points, indexes)));
    }
}

// Terrain profile blocks as the target's maps code them (p 4, c 12): every flag, short and long
// sample runs (more than the small map's buffer holds), for each choice of output.
void TerrainProfileSeeds()
{
    mapwriter::TLinkCodeParams params;
    params.p = 4;
    params.c = 12;
    mapwriter::TTerrainProfileDesc all;
    all.flags = 0x0F;
    all.surface = 4;
    all.value4 = 6;
    all.value1 = 9;
    all.count = 3;
    all.first = 1000;
    all.deltas = {{false, 25}, {true, 0}};
    mapwriter::TTerrainProfileDesc two;
    two.flags = 8;
    two.count = 2;
    two.first = -70;
    two.deltas = {{false, 12}};
    mapwriter::TTerrainProfileDesc run;
    run.flags = 0x0A;
    run.surface = 1;
    run.count = 40;
    run.first = 5000;
    for (int i = 1; i < 40; ++i)
        run.deltas.push_back({i % 3 == 0, (i % 5) * 7 - 14});
    const struct {
        const char* name;
        const mapwriter::TTerrainProfileDesc& desc;
    } blocks[] = {{"all", all}, {"two", two}, {"run", run}};
    for (const auto& b : blocks)
        for (char mode : {0, 1, 2, 3, 4, 8, 9})
            Seed("TerrainProfile", std::string(b.name) + "-" + std::to_string(int(mode)),
                 std::string(1, mode) + Text(mapwriter::EncodeTerrainProfile(b.desc, params)));
}

// Detailed-links sections in both codings (a master with a tail, a slave, a link with lanes and
// signs) and administrative records of levels and of a country alone.
// A master link's routing block, short header code 0.
mapwriter::TDetailedLinkDesc SeedMaster(uint8_t attrByte)
{
    mapwriter::TDetailedLinkDesc master;
    master.route.length = 100;
    master.route.connections = {5, 3, 7, 2};
    master.route.cost.speed = 50;
    master.route.cost.costsA = {1, 2};
    master.route.cost.costsB = {3, 4};
    master.route.kind = 2;
    master.route.attrByte = attrByte;
    return master;
}

// Link collection and the links walk for map matching: the records offset byte, then byte-coded
// links sections of two and three records (one header value, and two with the continuation bit),
// one whose header is shorter than its records offset and one that counts none.
void CollectLinksSeeds()
{
    const auto seed = [](const char* name, const std::string& bytes) {
        Seed("CollectLinks", name, bytes);
        Seed("MMLinks", name, bytes);
    };
    std::vector<uint8_t> records;
    for (int i = 0; i < 3; ++i) {
        mapwriter::TDetailedLinkDesc link = SeedMaster(0);
        link.points = {{10, 10}, {20 + i, 12}, {30, 15 + i}};
        const std::vector<uint8_t> r = mapwriter::EncodeDetailedLink(link, nullptr);
        records.insert(records.end(), r.begin(), r.end());
        if (i == 1)
            seed("two", std::string("\x01\x08", 2) + Text(records));
    }
    seed("three", std::string("\x02\x09\x04", 3) + Text(records));
    // A header that ends before the records area the tile record gives.
    seed("short", std::string("\x02\x04", 2) + Text(records));
    seed("none", std::string("\x01\x00", 2));
}

// Location-index tables of the fuzz keys: classic with and without key lengths, and split.
void LocationIndexSeeds()
{
    const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes(qorfuzz::LocationFuzzKeys());
    std::vector<mapwriter::TClassicEntry> classic;
    std::vector<mapwriter::TSplitEntry> split;
    uint8_t payload = 0x10;
    for (const std::string& key : qorfuzz::LocationFuzzKeys()) {
        classic.push_back({key, {payload, uint8_t(payload + 1)}});
        split.push_back({std::u16string(key.begin(), key.end()), {payload}});
        payload += 2;
    }
    Seed("LocationIndex", "plain", qorfuzz::EncodeLocationFuzzInput(0, mapwriter::EncodeClassicLocationTable(codes, classic, false)));
    Seed("LocationIndex", "lengths", qorfuzz::EncodeLocationFuzzInput(1, mapwriter::EncodeClassicLocationTable(codes, classic, true)));
    Seed("LocationIndex", "split", qorfuzz::EncodeLocationFuzzInput(2, mapwriter::EncodeSplitLocationTable(split)));
}

// Gram indexes of the fuzz keys: classic, and split with plain and bit-compressed postings.
void FuzzyIndexSeeds()
{
    const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes(qorfuzz::FuzzyIndexFuzzKeys());
    const std::vector<mapwriter::TClassicEntry> classic = qorfuzz::FuzzyIndexClassicEntries();
    const mapwriter::TLocationTable table = mapwriter::EncodeClassicLocationTable(codes, classic, true);
    Seed("FuzzyIndex", "classic",
         qorfuzz::EncodeFuzzyIndexFuzzInput(0, mapwriter::EncodeGramIndex(mapwriter::ClassicGramKeys(classic, table),
                                                                          mapwriter::EGramPostings::eClassic)));
    const std::vector<mapwriter::TGramKey> split = mapwriter::SplitGramKeys(qorfuzz::FuzzyIndexSplitEntries());
    Seed("FuzzyIndex", "split", qorfuzz::EncodeFuzzyIndexFuzzInput(1, mapwriter::EncodeGramIndex(split, mapwriter::EGramPostings::eSplit)));
    Seed("FuzzyIndex", "bits",
         qorfuzz::EncodeFuzzyIndexFuzzInput(2, mapwriter::EncodeGramIndex(split, mapwriter::EGramPostings::eSplitCompressed)));
}

// Word pairs of the distance: bound, first length, then both words as UTF-16 units.
void StringScoreSeeds()
{
    const struct {
        const char* name;
        uint8_t bound;
        std::u16string first, second;
    } pairs[] = {
        {"berlin", 3, u"berlin", u"berlyn"}, {"munchen", 3, u"munchen", u"muenchen"}, {"swap", 3, u"ab", u"ba"},
        {"inner-swap", 3, u"abc", u"acb"},   {"prefix", 1, u"abcdef", u"abc"},       {"cut", 1, u"abc", u"xyz"},
        {"same", 0, u"berlin", u"berlin"},
    };
    for (const auto& p : pairs) {
        std::string bytes(1, char(p.bound));
        bytes += char(p.first.size());
        for (char16_t unit : p.first + p.second) {
            bytes += char(unit & 0xFF);
            bytes += char(unit >> 8);
        }
        Seed("StringScore", p.name, bytes);
    }
}

// The Encoded Polyline decoder: tracks of the decoder's tests through the tests' encoder (the
// published example, a repeated point, a first point at 0, 0, long steps), and cut texts.
void PolylineSeeds()
{
    const std::vector<std::pair<const char*, std::vector<std::pair<int64_t, int64_t>>>> tracks = {
        {"example", {{3850000, -12020000}, {4070000, -12095000}, {4325200, -12645300}}},
        {"repeat", {{1, -2}, {1, -2}, {5, 9}}},
        {"origin", {{0, 0}, {1, -2}}},
        {"far", {{9000000, 18000000}, {-9000000, -18000000}, {123456, -654321}}},
    };
    for (const auto& t : tracks) {
        const std::string text = qortest::EncodePolyline(t.second);
        Seed("Polyline", t.first, text);
        Seed("Polyline", std::string(t.first) + "-cut", text.substr(0, text.size() - 1));
    }
    Seed("Polyline", "outside-alphabet", std::string("  \x7f\xff\xbe_", 6));
}

// An outside route's path assembly: the fork of the assembly tests (two chains, the second taken
// back when a later point needs it) with and without returns, and a ring of single connections.
// ---- The QML coordinates' stream form: a mode byte (bit 0 single precision, bit 1 little
// endian), then records written by the coordinates themselves ----
void CoordinatesStreamSeeds()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto point = [](double lat, double lon, double alt, double h, double v) {
        auto c = std::make_unique<Qorvane::Coordinates>();
        c->setLatitude(lat);
        c->setLongitude(lon);
        c->setAltitude(alt);
        c->setHorizontalAccuracy(h);
        c->setVerticalAccuracy(v);
        return c;
    };
    const auto golden = point(1.5, -2.25, 100, nan, 0);
    const auto city = point(43.4238, -1.8903, 12.5, 4, 6);
    const auto unset = point(2147483647.0, 2147483647.0, 0, 0, 0);
    const auto antimeridian = point(0, 179.999, nan, nan, nan);
    auto written = [](unsigned char mode, std::initializer_list<const Qorvane::Coordinates*> points) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setFloatingPointPrecision((mode & 1) ? QDataStream::SinglePrecision : QDataStream::DoublePrecision);
        out.setByteOrder((mode & 2) ? QDataStream::LittleEndian : QDataStream::BigEndian);
        for (const Qorvane::Coordinates* p : points)
            out << *p;
        if (out.status() != QDataStream::Ok)
            Fail("coordinates stream");
        return std::string(1, char(mode)) + std::string(bytes.constData(), size_t(bytes.size()));
    };
    Seed("CoordinatesStream", "golden", written(0, {golden.get()}));
    Seed("CoordinatesStream", "records", written(0, {city.get(), unset.get(), antimeridian.get()}));
    Seed("CoordinatesStream", "single", written(1, {golden.get(), city.get()}));
    Seed("CoordinatesStream", "little-endian", written(2, {city.get(), golden.get()}));
    Seed("CoordinatesStream", "single-little-endian", written(3, {antimeridian.get()}));
    const std::string cut = written(0, {city.get(), golden.get()});
    Seed("CoordinatesStream", "cut", cut.substr(0, cut.size() - 1));
}

void CoordPathSeeds()
{
    using L = qorfuzz::TCoordPathFuzzLink;
    using P = qorfuzz::TCoordPathFuzzPoint;
    // Nodes 0, 1, 2 along y = 0; a: 0 -> 1, b: 1 -> 2, x and y: 2 -> 5, z: 5 -> 8 (far away).
    const std::vector<L> fork = {{100, 0, 1, {}, {1}}, {100, 1, 2, {0}, {2, 3}}, {5, 2, 5, {1}, {}},
                                 {5, 2, 5, {1}, {4}},  {100, 5, 8, {3}, {}}};
    const std::vector<P> route = {{0, {{0, 3}}}, {1, {{1, 1}}}, {2, {{2, 1}, {3, 1}}}, {5, {{4, 1}}}, {8, {}}};
    Seed("CoordPath", "fork", qorfuzz::EncodeCoordPathFuzzInput(fork, route, 8));
    Seed("CoordPath", "fork-no-returns", qorfuzz::EncodeCoordPathFuzzInput(fork, route, 0));
    const std::vector<L> ring = {{10, 0, 1, {}, {1}}, {10, 1, 2, {0, 3}, {2}}, {10, 2, 4, {1}, {3}},
                                 {10, 4, 1, {2}, {1}}, {10, 6, 7, {}, {}}};
    Seed("CoordPath", "ring",
         qorfuzz::EncodeCoordPathFuzzInput(ring, {{0, {{0, 3}}}, {1, {{0, 3}}}, {7, {{4, 1}}}, {8, {}}}, 8));
}

// Geometry preparation: the tests' tracks as spacing, tolerance and shift bytes, the first point
// as offsets into the map domain and 16-bit steps: a row of three level-12 tiles, a tile corner,
// diagonal walks both ways, an 80 m segment at the equator, a spike and a zigzag.
void GeometryPrepSeeds()
{
    const auto track = [](const char* name, uint8_t spacing, uint8_t tolerance, uint8_t shift, int64_t x, int64_t y,
                          const std::vector<std::pair<int, int>>& steps) {
        std::string bytes;
        bytes += char(spacing);
        bytes += char(tolerance);
        bytes += char(shift);
        const uint32_t ox = uint32_t(x + 576000000), oy = uint32_t(y + 288000000);
        for (int i = 0; i < 4; ++i)
            bytes += char(ox >> (8 * i));
        for (int i = 0; i < 4; ++i)
            bytes += char(oy >> (8 * i));
        for (const auto& s : steps) {
            bytes += char(s.first & 0xFF);
            bytes += char((s.first >> 8) & 0xFF);
            bytes += char(s.second & 0xFF);
            bytes += char((s.second >> 8) & 0xFF);
        }
        Seed("GeometryPrep", name, bytes);
    };
    // Tile (4000, 2000) of level 12, whose side is 46880 units.
    const int64_t left = -576000000 + 4000 * 46880, top = -288000000 + 2000 * 46880;
    track("row", 1, 0xFF, 2, left + 100, top + 1000, {{23440, 0}});
    track("corner", 1, 0, 0, left + 46780, top + 46780, {{200, 200}});
    track("diagonal", 4, 16, 2, left + 20000, top + 17000, {{24940, 15220}, {-24940, -15220}, {-24940, 15220}});
    track("equator", 1, 16, 0, 0, 0, {{0, 2302}, {0, 115}});
    track("spike", 0, 254, 0, 0, 0, {{10, 10}, {-10, -9}});
    track("zigzag", 0x80, 20, 4, left, top, {{300, 40}, {310, -35}, {0, 0}, {290, 45}, {305, -50}, {-2000, 3000}});
    // Steps that leave the domain, past its right edge and then its bottom; with bit 3 the first
    // point's words stand as they are (x 575999000, y 287000000).
    track("outside", 1, 16, 8 | 7, -1000, -1000000, {{100, 0}, {0, 32000}, {32000, 32000}, {-300, 0}});
}

// Single-link draw reads: records areas of a master with lanes and signs, a plain master and
// its slave, read from offset 0 in every form.
void LinkDrawSeeds()
{
    mapwriter::TLinkCodeParams params;
    params.p = 4;
    params.c = 12;
    mapwriter::TDetailedLinkDesc master = SeedMaster(0x62);
    master.points = {{10, 10}, {20, 12}, {30, 15}, {40, 15}, {50, 20}};
    master.ownCountStored = true;
    master.ownCount = 3;
    master.nameField = 0x10;
    master.countryField = 3;
    master.linkSpeeds[0] = 7;
    master.lanes = {{2, 3}, {0x3FFFFFFF, 4}};
    master.signs = {{0x11, 7, 0x205}, {0x20, 0, 0x10}};
    mapwriter::TDetailedLinkDesc slave = SeedMaster(0x80);
    slave.route.kind = 0;
    slave.start = 2;
    slave.count = 3;
    for (char form = 0; form < 2; ++form) {
        const mapwriter::TLinkCodeParams* p = form ? &params : nullptr;
        const std::vector<uint8_t> first = mapwriter::EncodeDetailedLink(master, p);
        slave.masterDistance = uint32(first.size());
        std::vector<uint8_t> area = first;
        const std::vector<uint8_t> second = mapwriter::EncodeDetailedLink(slave, p);
        area.insert(area.end(), second.begin(), second.end());
        for (char how = 0; how < (form ? 3 : 2); ++how)
            Seed("LinkDraw", std::string(form ? "bits-" : "bytes-") + char('0' + how),
                 std::string(1, char(form | how << 1)) + Text(area));
    }
    // Address points kept in the caller's arrays (byte 0 bit 3).
    mapwriter::TDetailedLinkDesc addressed = SeedMaster(0x10);
    addressed.points = master.points;
    addressed.addressPoints.points = {{3, -2, 12u << 1}, {-1, 4, 15u << 1}};
    addressed.addressPoints.ranges = {{0, 0, 20, 2, 1, 9, 2, 10}};
    Seed("LinkDraw", "bits-address", std::string(1, char(1 | 1 << 3)) + Text(mapwriter::EncodeDetailedLink(addressed, &params)));
    // More points than the caller's arrays hold.
    addressed.addressPoints.points.assign(70, {3, -2, 12u << 1});
    Seed("LinkDraw", "bits-address-70", std::string(1, char(1 | 1 << 3)) + Text(mapwriter::EncodeDetailedLink(addressed, &params)));
    const std::vector<std::pair<uint16_t, std::string>> codes = {{0x6261, "00"}, {0x0063, "01"}, {0x0000, "10"}, {0x6665, "11"}};
    Seed("IndexText", "abefc", std::string(1, char(16)) + Text(mapwriter::EncodeIndexText(codes, "abefc")));
    Seed("IndexText", "short-room", std::string(1, char(3)) + Text(mapwriter::EncodeIndexText(codes, "ababef")));
}

void DetailedLinksSeeds()
{
    mapwriter::TLinkCodeParams params;
    params.p = 4;
    params.c = 12;
    mapwriter::TDetailedLinkDesc master = SeedMaster(0x20);
    master.points = {{10, 10}, {20, 12}, {30, 15}, {40, 15}, {50, 20}};
    master.ownCountStored = true;
    master.ownCount = 3;
    master.nameField = 0x10;
    master.countryField = 2;
    mapwriter::TDetailedLinkDesc slave = master;
    slave.route.kind = 0;
    slave.route.attrByte = 0x80;
    slave.start = 2;
    slave.count = 3;
    mapwriter::TDetailedLinkDesc lanes = master;
    lanes.route.attrByte = 0x43;
    lanes.route.w1 = 3;
    lanes.laneIds[0] = {3, 4};
    lanes.laneIds[1] = {5, 0};
    lanes.lanes = {{1, 2}, {3, 4}};
    lanes.signs = {{0x11, 7, 300}};
    for (char form = 0; form < 2; ++form) {
        const mapwriter::TLinkCodeParams* p = form ? &params : nullptr;
        std::vector<uint8_t> section = mapwriter::EncodeZLevels({{2, false}, {1, true}});
        for (const mapwriter::TDetailedLinkDesc* d : {&master, &slave, &lanes}) {
            const std::vector<uint8_t> r = mapwriter::EncodeDetailedLink(*d, p);
            section.insert(section.end(), r.begin(), r.end());
        }
        Seed("DetailedLinks", form ? "bits" : "bytes", std::string(1, form) + Text(section));
    }
    mapwriter::TAdminRecordDesc levels;
    levels.countryId = 3;
    levels.present[3] = levels.present[1] = levels.present[0] = true;
    levels.offsets[3] = 0;
    levels.offsets[1] = 5;
    levels.offsets[0] = 9;
    const std::string record = Text(mapwriter::EncodeAdminRecord(levels));
    Seed("AdminArea", "levels", std::string("\xFF\x02\x01", 3) + record);
    Seed("AdminArea", "auto", std::string("\x1E\x02\x01", 3) + record);
    Seed("AdminArea", "country", std::string("\xC1\x00\x2A", 3) + record);
}

// Link provider tiles: byte 0 picks level 12 (0) or 11 (1), then a byte-coded tile record: a
// detailed one with z-level runs and a restart, a named master, a reversed chain and its slave;
// the same with an upper-links section too; an upper one with a named link.
void LinkDataProviderSeeds()
{
    const uint32_t detailedId = qttools::TTileIdOps::BuildID(101, 202, 12);
    const uint32_t upperId = qttools::TTileIdOps::BuildID(50, 101, 11);
    mapwriter::TDetailedLinkDesc named = SeedMaster(0x20);
    named.points = {{1, 1}, {2, 2}};
    mapwriter::TDetailedLinkDesc chain = SeedMaster(0x80);
    chain.points = {{10, 10}, {20, 12}, {30, 15}, {40, 15}, {50, 20}, {60, 30}};
    chain.ownCountStored = true;
    chain.ownCount = 2;
    mapwriter::TDetailedLinkDesc slave = SeedMaster(0);
    slave.route.kind = 0;
    slave.start = 2;
    slave.count = 3;
    mapwriter::TTileRecordDesc detailed;
    detailed.id = detailedId;
    detailed.sectionFlags = 0x40;
    detailed.sections[6] = mapwriter::EncodeZLevels({{2, false}, {1, true}});
    detailed.recordsOffset = uint8_t(detailed.sections[6].size());
    for (const mapwriter::TDetailedLinkDesc* d : {&named, &chain, &slave}) {
        const std::vector<uint8_t> r = mapwriter::EncodeDetailedLink(*d, nullptr);
        detailed.sections[6].insert(detailed.sections[6].end(), r.begin(), r.end());
    }
    Seed("LinkDataProvider", "detailed", std::string(1, '\0') + Text(mapwriter::EncodeTileRecord(detailed, false)));
    mapwriter::TUpperLinkDesc upper;
    upper.flags = 0x01;
    upper.points = {{1, 1}, {2, 2}, {3, 1}};
    const std::vector<uint8_t> upperSection = mapwriter::EncodeUpperLinksSection(std::vector<mapwriter::TUpperLinkDesc>{upper}, nullptr);
    mapwriter::TTileRecordDesc both = detailed;
    both.sectionFlags |= 0x04;
    both.sections[2] = upperSection;
    Seed("LinkDataProvider", "detailed-with-upper", std::string(1, '\0') + Text(mapwriter::EncodeTileRecord(both, false)));
    mapwriter::TTileRecordDesc upperOnly;
    upperOnly.id = upperId;
    upperOnly.sectionFlags = 0x04;
    upperOnly.sections[2] = upperSection;
    Seed("LinkDataProvider", "upper", std::string(1, '\1') + Text(mapwriter::EncodeTileRecord(upperOnly, false)));
}

// Node provider tiles: a level-12 tile record with a nodes section whose records name the fuzz
// world's names (in its level-9 string tile: "unused", "Alpha", "Beta Gamma", "", then a name of
// two languages, each an English record of the test map's widths) with one to three parts, type-14
// numbers and references, a point of interest and a node without names.
void NodeDataProviderSeeds()
{
    const mapwriter::TOtmDictionaryDesc dictionary = mapwriter::TrivialOtmDictionary();
    std::vector<uint32_t> at;
    uint32_t offset = 0;
    for (const char16_t* text : {u"unused", u"Alpha", u"Beta Gamma", u""}) {
        mapwriter::TStringRecordDesc record;
        record.countBits = 3;
        record.languageBits = 3;
        record.entries.push_back(mapwriter::TStringEntryDesc());
        record.texts = {text};
        at.push_back(offset);
        offset += uint32_t(mapwriter::StringRecordBytes(dictionary, record).size());
    }
    at.push_back(offset);
    auto node = [](uint8_t type, const std::vector<uint32_t>& offsets) {
        mapwriter::TNodeRecordDesc d;
        d.type = type;
        d.x = 3;
        d.y = 4;
        d.names = offsets.empty() ? std::vector<uint32_t>{0} : mapwriter::NameFields(offsets);
        return d;
    };
    mapwriter::TNodesSectionDesc section;
    section.groups[0] = {node(3, {at[1]}), node(3, {at[1], at[2], at[4]}), node(3, {at[1], 0, at[3]}),
                         node(14, {2468, (at[2] << 1) | 1}), node(11, {at[4]}), node(13, {})};
    section.groups[0][4].hasModifier = true;
    section.groups[0][4].modifier = 305;
    mapwriter::TTileRecordDesc record;
    record.id = qttools::TTileIdOps::BuildID(101, 202, 12);
    record.sectionFlags = 0x08;
    record.sections[3] = mapwriter::EncodeNodesSection(section);
    Seed("NodeDataProvider", "named", Text(mapwriter::EncodeTileRecord(record, false)));
}

// Area provider tiles: format-2 areas sections naming the fuzz world's names ("unused", "Park",
// "River", each an English record of the test map's widths), polygons and polylines, named and not.
void AreaDataProviderSeeds()
{
    const mapwriter::TOtmDictionaryDesc dictionary = mapwriter::TrivialOtmDictionary();
    std::vector<uint32_t> at;
    uint32_t offset = 0;
    for (const char16_t* text : {u"unused", u"Park", u"River"}) {
        mapwriter::TStringRecordDesc record;
        record.countBits = 3;
        record.languageBits = 3;
        record.entries.push_back(mapwriter::TStringEntryDesc());
        record.texts = {text};
        at.push_back(offset);
        offset += uint32_t(mapwriter::StringRecordBytes(dictionary, record).size());
    }
    auto area = [](uint32_t type, std::vector<std::pair<int32_t, int32_t>> points, int64_t name) {
        mapwriter::TAreaRecordDesc d;
        d.hasType = true;
        d.type = type;
        d.points = std::move(points);
        d.hasName = name >= 0;
        d.nameId = name >= 0 ? uint32_t(name) : 0u;
        return d;
    };
    mapwriter::TAreasSectionDesc d;
    d.polygons = {area(3, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, at[1]), area(5, {{50, 50}, {60, 50}, {60, 60}}, -1)};
    d.polylines = {area(3, {{0, 100}, {100, 100}}, at[2]), area(8, {{0, 0}, {20, 20}}, -1)};
    Seed("AreaDataProvider", "mixed", Text(mapwriter::EncodeAreasSection2(d)));
    mapwriter::TAreaRecordDesc triangulated = area(4, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, at[1]);
    triangulated.triangulated = true;
    triangulated.indices = {0, 1, 2, 0, 2, 3};
    d.polygons = {triangulated};
    d.polylines.clear();
    Seed("AreaDataProvider", "triangulated", Text(mapwriter::EncodeAreasSection2(d)));
}

// Building provider inputs: strips (mode 0) of a square, a roofed pentagon with skips, the count's
// top bit; buildings sections (modes 1 and 2) with the provider map's tables (points 0 .. 511,
// indexes 0 .. 1023): a plain square and a roofed one, on both kinds of map.
void BuildingDataProviderSeeds()
{
    auto words = [](const std::vector<uint16_t>& values) {
        std::string out;
        for (uint16_t v : values)
            out += std::string({char(v & 0xFF), char(v >> 8)});
        return out;
    };
    Seed("BuildingDataProvider", "strip-square", std::string(1, char(0)) + words({4}) + std::string(1, char(0)));
    Seed("BuildingDataProvider", "strip-roof-skips",
         std::string(1, char(0)) + words({5}) + std::string(1, char(2)) + words({0, 2}) + words({0, 1, 2, 0, 2, 3}));
    Seed("BuildingDataProvider", "strip-top-bit", std::string(1, char(0)) + words({0x8006}) + std::string(1, char(1)) +
                                                      words({4}) + words({0, 1, 2, 2, 3, 4, 4, 5, 0, 0, 2, 4}));
    std::vector<uint16_t> symbols;
    for (uint32_t v = 0; v <= 511; ++v)
        symbols.push_back(uint16_t(v));
    const mapwriter::CSymbolTable points(symbols);
    for (uint32_t v = 512; v <= 1023; ++v)
        symbols.push_back(uint16_t(v));
    const mapwriter::CSymbolTable indexes(symbols);
    mapwriter::TBuildingDesc square;
    square.vertexSymbol = 4;
    square.x = 1;
    square.y = 2;
    square.deltas = {{4, 0}, {0, 4}, {-4, 0}};
    for (const bool high : {false, true}) {
        mapwriter::TBuildingDesc roofed = square;
        if (high) {
            mapwriter::TTriangleDesc t;
            t.first = 0;
            t.second = 1;
            t.third = 2;
            roofed.triangles = {t};
            roofed.hasEdgeList = true;
            roofed.edgeList = {0};
        } else {
            roofed.indices = {0, 1, 2};
        }
        mapwriter::TBuildingsSectionDesc d;
        d.highPrecision = high;
        d.buildings = {square, roofed};
        d.count = 2;
        Seed("BuildingDataProvider", high ? "high" : "plain",
             std::string(1, char(high ? 2 : 1)) + Text(mapwriter::EncodeBuildingsSection(d, points, indexes)));
    }
}

// Upper-links sections of both codings, address-point blocks in each reading form, and link
// names texts (byte 0 as each target reads it).
void UpperLinkAndAddressSeeds()
{
    mapwriter::TLinkCodeParams params;
    params.p = 4;
    params.c = 12;
    mapwriter::TUpperLinkDesc typed;
    typed.flags = 0x51;
    typed.typeByte = 5 << 1 | 1;
    typed.country = 7;
    typed.points = {{3, 2}, {5, 1}, {9, 4}};
    typed.nameField = 0x21;
    mapwriter::TUpperLinkDesc plain;
    plain.flags = 0xC0;
    plain.points = {{300, 20}, {310, 25}};
    plain.selectorX = true;
    for (char form = 0; form < 2; ++form) {
        const std::string section = Text(mapwriter::EncodeUpperLinksSection({typed, plain}, form ? &params : nullptr));
        Seed("UpperLinks", form ? "bits" : "bytes", std::string(1, char(form | 2)) + section);
        Seed("UpperLinks", form ? "bits-detailed" : "bytes-detailed", std::string(1, form) + section);
    }

    mapwriter::TAddressPointsDesc block;
    block.points = {{5, -7, 42 << 1}, {-3, 4, 0 << 1 | 1}};
    block.ranges = {{10, 20, -4, 6, 1, 9, 2, 10}};
    for (char form = 0; form < 3; ++form)
        Seed("AddressPoints", "record" + std::to_string(int(form)),
             std::string(1, char(form | 3 << 2)) + Text(mapwriter::EncodeAddressPoints(block, params, 3)));
    mapwriter::TDetailedLinkDesc addressed = SeedMaster(0x10);
    addressed.points = {{10, 10}, {20, 12}};
    addressed.addressPoints = block;
    const uint32 bits = mapwriter::DetailedLinkBitCount(addressed, params);
    mapwriter::CBitWriter only;
    mapwriter::WriteAddressPoints(only, block, params);
    const uint32 at = bits - only.BitCount();
    // The drawn-link form: the block's byte as the record offset, its bit position in byte 0.
    Seed("AddressPoints", "drawn", std::string({char(3 | (at % 8) << 2), char(at / 8)}) +
                                       Text(mapwriter::EncodeDetailedLink(addressed, &params)));

    const std::u16string names[][2] = {
        {mapwriter::LinkNamesText({{u"Main Street", 0}, {u"A7", 2}, {u"E45", 3}}), u"x[abc]"},
        {mapwriter::LinkNamesText({{u"Old Road", 0, true}, {u"New Road", 0}}), u"P[e](l)]"},
        {u",," + mapwriter::LinkNamesText({{u"Lane", 0}}), u""}};
    for (size_t i = 0; i < std::size(names); ++i) {
        std::string bytes;
        for (const std::u16string& text : names[i]) {
            for (const char16_t c : text)
                bytes += std::string({char(c & 0xFF), char(c >> 8)});
            bytes += std::string(2, '\0');
        }
        Seed("LinkName", "names" + std::to_string(i), bytes);
    }
}

// Nodes sections of the three maps, node-level and upper tiles (byte 0 as MapNodes_fuzz reads it).
void NodeSeeds()
{
    mapwriter::TNodeRecordDesc place;
    place.type = 3;
    place.x = 10;
    place.y = 20;
    place.hasModifier = true;
    place.modifier = 1;
    place.names = mapwriter::NameFields({5, 9, 11});
    place.admin = 7;
    mapwriter::TNodeRecordDesc poi = place;
    poi.type = 11;
    poi.hasPoiValue = true;
    poi.poiValue = (100u << 1 | 1u) | (300u << 16);
    poi.admin = 0x21;
    poi.hasSecond = true;
    poi.dx = 11;
    poi.dy = 6;
    mapwriter::TNodesSectionDesc upper;
    upper.nodeLevel = false;
    upper.groups[0] = {place, place};
    upper.groups[1] = {place};
    Seed("MapNodes", "upper", std::string(1, char(0xF4)) + Text(mapwriter::EncodeNodesSection(upper)));
    mapwriter::TNodesSectionDesc plain;
    plain.groups[0] = {place};
    plain.groups[1] = {poi};
    plain.groups[3] = {place};
    Seed("MapNodes", "plain", std::string(1, char(0xF0)) + Text(mapwriter::EncodeNodesSection(plain)));
    for (int kind = 1; kind <= 2; ++kind) {
        mapwriter::TNodesSectionDesc full = plain;
        full.hasFifth = true;
        for (auto& group : full.groups)
            for (auto& record : group) {
                record.hasWiki = record.type != 14;
                record.wiki = 4;
                record.hasExtra = kind == 2 && record.hasWiki;
                record.extra = {{1, 2}, {3, 4}};
                record.hasImportance = record.hasContour = true;
                record.importance = 500;
                record.contour.surface1 = 3;
                record.contour.partCounts = {2, 1};
                record.contour.deltas = {{5, -5}, {-600000000, 2}, {0, 300000000}};
            }
        full.groups[3][0].type = 14;
        full.groups[3][0].hasWiki = full.groups[3][0].hasExtra = false;
        Seed("MapNodes", kind == 1 ? "search" : "extra",
             std::string(1, char(0xA0 | kind)) + Text(mapwriter::EncodeNodesSection(full)));
    }
}

// The languages and abbreviations sections and string records of the names' map.
void StringSeeds()
{
    mapwriter::TLanguagesSectionDesc d;
    d.largestEntryCount = 4;
    d.maxStringLength = 16;
    d.packedSize = 40;
    d.languages = {{"eng", "GBR", "Latn", 0, false, u"English", u"Englisch"},
                   {"deu", "DEU", "Latn", 0, true, u"Deutsch", u"German"},
                   {"eng", "ZZZ", "Latn", 0, false, u"World", u"Welt"}};
    const std::vector<uint8_t> languages = mapwriter::EncodeLanguagesSection(d);
    Seed("MapLanguages", "three", Text(languages));
    d.languages.resize(1);
    Seed("MapLanguages", "one", Text(mapwriter::EncodeLanguagesSection(d)));

    // Language bits 2, count bits 2 (largest entry count 4).
    const mapwriter::TOtmDictionaryDesc trivial = mapwriter::TrivialOtmDictionary();
    mapwriter::TStringRecordDesc single;
    single.languageBits = 2;
    single.countBits = 2;
    single.entries = {{1, 0, false, u""}};
    single.texts = {u"Main"};
    mapwriter::TStringRecordDesc multi = single;
    multi.multilingual = true;
    multi.withCount = true;
    multi.spokenForms = true;
    multi.entries = {{1, 0, false, u"mein"}, {2, 1, true, u"haupt"}, {3, 0, false, u""}};
    multi.texts = {u"Main St", u"Hauptstr"};
    const std::string lengthBytes = Text({uint8_t(languages.size()), uint8_t(languages.size() >> 8)});
    for (uint8_t mode = 0; mode < 4; ++mode) {
        const std::string head = std::string(1, char(mode | 4)) + lengthBytes;
        Seed("StringDecoder", "single" + std::to_string(mode), head + Text(languages) + Text(mapwriter::StringRecordBytes(trivial, single)));
        Seed("StringDecoder", "multi" + std::to_string(mode), head + Text(languages) + Text(mapwriter::StringRecordBytes(trivial, multi)));
    }
    // 2048 languages, past the count whose mask width would not fit a byte, and a record of 20
    // entries: language bits 12, count bits 5 (largest entry count 20).
    mapwriter::TLanguagesSectionDesc many = d;
    many.largestEntryCount = 20;
    many.maxStringLength = 4;
    many.packedSize = 200;
    many.languages.assign(2048, {"deu", "DEU", "Latn", 0, false, u"x", u"y"});
    const std::vector<uint8_t> manyLanguages = mapwriter::EncodeLanguagesSection(many);
    mapwriter::TStringRecordDesc wide = multi;
    wide.languageBits = 12;
    wide.countBits = 5;
    wide.spokenForms = false;
    wide.entries.clear();
    wide.texts.clear();
    for (uint32_t k = 0; k < 20; ++k) {
        wide.entries.push_back({k + 1, k, false, u""});
        wide.texts.push_back(std::u16string(1, char16_t(u'a' + k)));
    }
    const std::string manyLength = Text({uint8_t(manyLanguages.size()), uint8_t(manyLanguages.size() >> 8)});
    for (uint8_t mode = 0; mode < 4; ++mode)
        Seed("StringDecoder", "many" + std::to_string(mode),
             std::string(1, char(mode | 4)) + manyLength + Text(manyLanguages) + Text(mapwriter::StringRecordBytes(trivial, wide)));

    Seed("StringAbbreviations", "pairs",
         Text(mapwriter::EncodeAbbreviations({{1, "St", "Street"}, {1, "Av", "Avenue"}, {2, "Dr", "Drive"}}, true,
                                             {{0, "and", "&"}, {0, "und", "u"}})));
    Seed("StringAbbreviations", "empty", Text({0}));
}

// Zone indexes (tile count, a prefilled table flag, the index), zone files of zone 128 (21 tiles,
// unit 512) and zone file paths (map version, UTF-16 path).
void DiskCacheSeeds()
{
    const auto u16 = [](uint32 n) { return std::string({char(n & 0xFF), char(n >> 8)}); };
    const std::vector<uint8_t> record = {0x00, 0x08, 0x00, 0x00, 0x01, 0x03, 'a', 'b', 'c'};
    const std::vector<uint8_t> index = mapwriter::EncodeZoneIndex(21, {{0, record}, {5, record}, {20, {1, 2}}});
    Seed("ZoneIndex", "three", u16(20) + std::string(1, '\0') + Text(index));
    Seed("ZoneIndex", "prefilled", u16(20) + std::string(1, '\1') + Text(index));
    mapwriter::TZoneTile marked = {3, record};
    marked.highBits = 0x80000000u;
    Seed("ZoneIndex", "bit31", u16(340) + std::string(1, '\0') + Text(mapwriter::EncodeZoneIndex(341, {marked, {9, record}})));
    Seed("ZoneFileTable", "two", Text(mapwriter::EncodeZoneFile(21, 512, {{0, record}, {20, record}}).bytes));
    Seed("ZoneFileTable", "empty", Text(mapwriter::EncodeZoneFile(21, 512, {}).bytes));
    for (const char* path : {"T/WM_7_128.dat1", "/data/Zones/WM_7_0.DAT1", "T/WM_7_.dat1"}) {
        std::string bytes = {7, 0, 0, 0};
        for (const char* p = path; *p; ++p)
            bytes += std::string({*p, 0});
        Seed("ZoneId", std::to_string(bytes.size()), bytes);
    }
}

// Unified headers of a region (one and two groups, a tile in both), unified routing records as
// the LinkUnified target reads them (byte 0: selector, map) and composed records.
void UnifiedSeeds()
{
    mapwriter::TUFSectionDesc one;
    one.groups.resize(1);
    one.groups[0].records = {{0x100, 0, 1, 0}, {0x200, 40, 2, 0}, {0x200, 80, 3, 0}};
    Seed("UnifiedHeaders", "one-group", Text(mapwriter::EncodeUnifiedHeaders(one)));
    mapwriter::TUFSectionDesc two = one;
    two.groups.push_back(one.groups[0]);
    two.groups[0].b = 5;
    Seed("UnifiedHeaders", "two-groups", Text(mapwriter::EncodeUnifiedHeaders(two)) + std::string(5, '\0'));

    mapwriter::TUFRouteDesc plain;
    plain.leading = 5;
    plain.route.w1 = 0x0500;
    plain.route.length = 10;
    plain.route.connections = {3, 1, 7, 2};
    plain.route.cost.speed = 50;
    plain.route.cost.costsA = {1, 2};
    plain.route.cost.costsB = {3, 4};
    mapwriter::TUFRouteDesc full = plain;
    full.route.longHeader = true;
    full.route.countA = 3;
    full.route.countB = 1;
    full.route.kind = 3;
    full.route.w1 = 0x0804 | 0x8000;
    full.route.hasUfRef = true;
    full.route.ufRef = 0x35;
    full.route.hasCdm = true;
    full.route.crossFlags = 2;
    full.route.connections = {1, 2, 3, 0x46};
    mapwriter::TCdmDesc timed;
    timed.flags = 0x0140;
    timed.value1 = 4;
    timed.value2 = 0x403;
    timed.dateTimes.resize(1);
    timed.dateTimes[0].presence = 0xC3;
    full.route.cdm = {timed, {0x0200, 7, 9, {}}};
    full.route.cost.hasReverse = true;
    full.route.cost.reverse = 30;
    full.route.cost.costsA = {1, 2, 3};
    full.route.cost.costsB = {4};
    Seed("LinkUnified", "plain", std::string(1, char(2)) + Text(mapwriter::EncodeUnifiedRoute(plain)));
    Seed("LinkUnified", "full", std::string(1, char(1)) + Text(mapwriter::EncodeUnifiedRoute(full)));
    mapwriter::TUFRouteDesc flagged = full;
    flagged.hasSurfaceFlags = true;
    flagged.surfaceFlags = 0x180;
    flagged.route.cost.speedBlock = true;
    flagged.route.cost.speedMask = 3;
    flagged.route.cost.speedValues = {50, 40};
    flagged.route.cost.condGroups = {{}, {}};
    Seed("LinkUnified", "surface-flags", std::string(1, char(4)) + Text(mapwriter::EncodeUnifiedRoute(flagged)));
    Seed("UnifiedComposed", "two", Text(mapwriter::EncodeUnifiedComposed({{1, 2, 7}, {3, 0, 300}})));
    Seed("UnifiedComposed", "eight", Text(mapwriter::EncodeUnifiedComposed(std::vector<mapwriter::TUFComposedEntry>(8, {3, 3, 0xFFFFFFFF}))));
}

// The area decoders' parameters and streams (as AreasDecoder_fuzz reads them), and areas
// sections of both formats (byte 0 as MapAreas_fuzz reads it).
void AreaSeeds()
{
    mapwriter::CBitWriter codes;
    const mapwriter::TLinkCodeParams params{2, 20, 0, 0};
    for (uint32_t v : {0u, 3u, 4u, 27u, 256u, 70000u})
        codes.ClassCode(v, params);
    mapwriter::CPForWriter pfor(16, 8);
    pfor.Value(3).Plain(5, 3).VarByte(70000).SignedVarByte(-9).Value(40000).Value(1).Value(0).Value(2).Value(9).Value(7);
    Seed("AreasDecoder", "k2c20-pfor16x8", Text({2, 0, 20, 0, 15, 7}) + Text(codes.Bytes()) + Text(pfor.Bytes()));
    mapwriter::CPForWriter narrow(5, 3);
    narrow.Value(1).Value(17).VarByte(300).Value(0);
    Seed("AreasDecoder", "k3c4-pfor5x3", Text({3, 0, 4, 0, 4, 2}) + Text(narrow.Bytes()));

    mapwriter::TAreasSectionDesc d;
    mapwriter::TAreaRecordDesc polygon;
    polygon.hasName = true;
    polygon.nameId = 5;
    polygon.hasType = true;
    polygon.type = 7;
    polygon.triangulated = true;
    polygon.points = {{1, 2}, {30, 2}, {30, 50}, {1, 40}};
    polygon.indices = {0, 1, 2, 0, 2, 3};
    mapwriter::TAreaRecordDesc tile;
    tile.triangulated = true;
    mapwriter::TAreaRecordDesc line;
    line.points = {{4, 0}, {4, 9}, {700, 12}};
    d.polygons = {polygon, tile, polygon};
    d.polylines = {line, line};
    const mapwriter::TAreaCodeParams areaParams{2, 20};
    Seed("MapAreas", "format1", std::string(1, char(0)) + Text(mapwriter::EncodeAreasSection1(d, areaParams)));
    Seed("MapAreas", "format1-upper", std::string(1, char(2)) + Text(mapwriter::EncodeAreasSection1(d, areaParams)));
    Seed("MapAreas", "format2", std::string(1, char(1)) + Text(mapwriter::EncodeAreasSection2(d)));
    Seed("MapAreas", "format2-upper", std::string(1, char(3)) + Text(mapwriter::EncodeAreasSection2(d)));
}

// Details texts as UTF-16 (low byte first), and contour records after their offset (u16).
std::string Utf16Bytes(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

// The tokenizer's fixture table, one seed per row.
void LocationTokenizerSeeds()
{
    const auto& cases = qortest::PackedTextCases();
    for (size_t i = 0; i < cases.size(); ++i)
        Seed("LocationTokenizer", "row" + std::to_string(i), Utf16Bytes(cases[i].text));
}

void LandmarkSeeds()
{
    Seed("LandmarkDetails", "four-kinds", Utf16Bytes(u"Tel:+1 555\rEmail:info\r(12345)\r<7>Main St, North"));
    Seed("LandmarkDetails", "ext", Utf16Bytes(u"Ext:3:x;4:y;5:z\r\rExt:5:z\rFax:1"));
    Seed("LandmarkDetails", "near-and-number", Utf16Bytes(u"Near:Mill\rHigh St<12>\rWeb:a.b"));

    mapwriter::TNodesSectionDesc section;
    section.hasFifth = true;
    mapwriter::TNodeRecordDesc plain;
    plain.type = 8;
    plain.x = 10;
    plain.y = 20;
    plain.hasImportance = plain.hasContour = true;
    mapwriter::TNodeRecordDesc outlined = plain;
    outlined.contour.partCounts = {2, 1};
    outlined.contour.deltas = {{1, -1}, {-2, 3}, {5, 5}};
    section.groups[0] = {plain, outlined};
    const std::vector<uint32_t> offsets = mapwriter::NodeRecordOffsets(section);
    const std::string bytes = Text(mapwriter::EncodeNodesSection(section));
    for (size_t i = 0; i < offsets.size(); ++i)
        Seed("LandmarkContour", "record" + std::to_string(i),
             std::string(1, char(offsets[i] & 0xFF)) + std::string(1, char(offsets[i] >> 8)) + bytes);
}

// A highlighted landmark's contour entries, one a line: the key sets of the highlight tests and
// the entries the map's contour records give (AppendContourExtras over a written map).
void HighlightExtraInfoSeeds()
{
    Seed("HighlightExtraInfo", "two-ids",
         "xq_n_contours = 2\nxq_map_version = 42\nxq_obj_type = 255\nxq_display_box = 1 2 3 4\n"
         "xq_contour_IDs = BAMCARAAAAAFAwIBIAAAAA==");
    Seed("HighlightExtraInfo", "short-ids",
         "xq_n_contours = 3\nxq_map_version = 42\nxq_obj_type = 8\nxq_display_box = 3,4 , 1,2\n"
         "xq_contour_IDs = BAMCARAAAAA=");
    Seed("HighlightExtraInfo", "no-count",
         "xq_n_contours = 0\nxq_map_version = 1\nxq_obj_type = 8\nxq_display_box = -1.5 0.5e1 2\n"
         "xq_display_box_relevant = 10,-1 12 0.5\nxq_contour_IDs = !");
    qortest::LandmarkTileReader map;
    const mapwriter::TNodesSectionDesc section = qortest::ThreePartContourSection();
    map.SetNodes(mapwriter::EncodeNodesSection(section));
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
    pz::vector<pz::StringW> extras;
    if (!map.IsValid() || !mapres::AppendContourExtras(map.Reader(), qortest::LandmarkTileReader::Tile(),
                                                       mapwriter::NodeRecordOffsets(section)[0], custom, extras))
        return;
    std::string text;
    for (const pz::StringW& e : extras)
        text += (text.empty() ? "" : "\n") + std::string(pz::StringA(e).GetPtr());
    Seed("HighlightExtraInfo", "from-map", text);
}

// Style structs under the schema of Sphere/StyleFuzzSchema.h: every field kind, repeated texts,
// layers with stops, the root type nested in itself, a bare struct and a skipped field; the first
// byte cuts them into pieces of its low 4 bits.
void StyleSeeds()
{
    StructEncoder root{shared_ptr<Stream>()};
    StructEncoder layer{shared_ptr<Stream>()};
    StructEncoder stop{shared_ptr<Stream>()};
    layer.m_parent = &root;
    stop.m_parent = &layer;
    BinMem blob;
    blob.Write("\x00\x01\x02", 3);
    root.begin();
    root.encode<unsigned int>(1, 7u);
    root.encode<StringW>(2, StringW("Stra\xC3\x9F" "e"));
    root.encode<double>(3, 0.75);
    root.encode<bool>(4, true);
    root.encode<StringW>(6, StringW("one"));
    root.encode<BinMem>(7, blob);
    root.encode<StringW>(6, StringW("two"));
    root.encode<unsigned long>(8, 1ul << 40);
    root.encode<unsigned int>(9, 3u);
    // Layers that are stops containers: their stops keyed by zoom; the later layer 4 wins.
    layer.m_field = 5;
    for (unsigned int id : {4u, 4u, 9u}) {
        layer.begin();
        layer.encode<unsigned int>(1, id);
        layer.encode<unsigned int>(3, 2u);
        stop.m_field = 2;
        for (unsigned int zoom : {5u, 10u}) {
            stop.begin();
            stop.encode<unsigned int>(1, zoom);
            stop.encode<unsigned int>(2, 0xFF000000u | zoom);
            stop.encode<bool>(3, zoom > 5);
            stop.end();
        }
        layer.end();
    }
    // The root type inside itself, and a struct of a type without a list.
    layer.m_field = 10;
    layer.begin();
    layer.encode<unsigned int>(1, 2u);
    layer.encode<StringW>(6, StringW("inner"));
    layer.end();
    layer.m_field = 11;
    layer.begin();
    layer.encode<unsigned int>(1, 5u);
    layer.end();
    root.end();
    root.commit();
    const std::string wire = Bytes(root.GetMem());
    Seed("StyleDecoder", "tree", std::string(1, '\0') + wire);
    Seed("StyleDecoder", "tree-pieces", std::string(1, '\x07') + wire);
    Seed("StyleDecoder", "tree-cut", std::string(1, '\0') + wire.substr(0, wire.size() / 2));
}

// One chunk of the chunked reply targets' input: control, u16 length, bytes.
std::string ReplyChunk(uint8_t control, const std::string& bytes)
{
    std::string out(1, char(control));
    out.push_back(char(bytes.size() & 0xFF));
    out.push_back(char(bytes.size() >> 8));
    return out + bytes;
}

// Map tile replies: split, reply kind (0 chunked 200, 1 plain 200, 2 404, 3 chunked 500), then
// chunks of control (bit 0 compressed, bit 1 requested), u16 length and bytes.
void MapTileReplySeeds()
{
    const auto chunk = ReplyChunk;
    mapwriter::TTileRecordDesc record;
    record.id = 0x81;
    record.sectionFlags = 0x49;
    record.recordsOffset = 2;
    record.sections[0] = std::vector<uint8_t>(9, 'n');
    record.sections[3] = std::vector<uint8_t>(5, 'd');
    record.sections[6] = std::vector<uint8_t>(20, 'l');
    const std::vector<uint8_t> bytes = mapwriter::EncodeTileRecord(record, true);
    const std::string main(bytes.begin(), bytes.end());
    record.id = 0x82;
    const std::vector<uint8_t> other = mapwriter::EncodeTileRecord(record, true);
    const std::string buildings = payloadwriter::WriteMapTileBuildingsPart(0x80010002u, "ROOFS");
    mapwriter::TTileHeaderDesc big;
    big.id = 0x81;
    big.flags = 0x01;
    big.sizes[0] = 1000;
    const std::vector<uint8_t> bigHeader = mapwriter::EncodeTileHeader(big, true);
    const std::string parts = chunk(2, main) + chunk(2, buildings) + chunk(3, Lzma(std::string(other.begin(), other.end()), lzma_util::eLevel5));
    Seed("MapTileReply", "parts", std::string("\x06\x00", 2) + parts);
    Seed("MapTileReply", "parts-bytewise", std::string("\x00\x00", 2) + parts);
    Seed("MapTileReply", "error-page", std::string("\x06\x01", 2) + parts);
    Seed("MapTileReply", "not-found", std::string("\x06\x02", 2));
    Seed("MapTileReply", "server-error", std::string("\x06\x03", 2) + chunk(2, main));
    Seed("MapTileReply", "cut", std::string("\x06\x00", 2) + chunk(2, main).substr(0, 12));
    Seed("MapTileReply", "oversized",
         std::string("\x06\x00", 2) + chunk(0, std::string(bigHeader.begin(), bigHeader.end()) + "0123456789"));
}

// Batch tiles replies: split, reply (bits 0-1: 0 chunked 200, 1 plain 200, 2 404 without body,
// 3 chunked 500; bit 2 a transfer error), then chunks of control (bit 0 compressed, bit 1 the
// length declared as written), u16 length and bytes: the status first, then tile records.
void TilesReplySeeds()
{
    const auto chunk = ReplyChunk;
    payloadwriter::TilesStatusFields status;
    status.datasetTimeMs = 1700000000123ull;
    status.hasField2 = true;
    status.field2 = 5;
    status.unchanged = {0x81};
    const std::string head = payloadwriter::WriteTilesStatus(status);
    const std::string tileB = payloadwriter::WriteTileRecord(0x82, std::string(32, '\x11'), "PAYLOAD");
    const std::string tileC = payloadwriter::WriteTileRecord(0x83, "", std::string(200, 'c'));
    const std::string parts = chunk(0, head) + chunk(0, tileB) + chunk(1, Lzma(tileC, lzma_util::eLevel5));
    Seed("TilesReply", "status-and-tiles", std::string("\x06\x00", 2) + parts);
    Seed("TilesReply", "bytewise", std::string("\x00\x00", 2) + parts);
    Seed("TilesReply", "status-alone", std::string("\x06\x00", 2) + chunk(0, head));
    Seed("TilesReply", "plain", std::string("\x06\x01", 2) + parts);
    Seed("TilesReply", "no-body", std::string("\x06\x02", 2));
    Seed("TilesReply", "transfer-error", std::string("\x06\x04", 2) + chunk(0, head));
    status.datasetTimeMs = 999;
    Seed("TilesReply", "short-time", std::string("\x06\x03", 2) + chunk(0, payloadwriter::WriteTilesStatus(status)));
    Seed("TilesReply", "cut-tile", std::string("\x06\x00", 2) + chunk(0, head) + chunk(0, tileB.substr(0, 20)));
    // The tile chunk declares 40 bytes more than the body carries: the body ends inside it.
    std::string longer = chunk(2, tileB);
    longer[1] = char((tileB.size() + 40) & 0xFF);
    longer[2] = char((tileB.size() + 40) >> 8);
    Seed("TilesReply", "cut-chunk-body", std::string("\x06\x00", 2) + chunk(0, head) + longer);
}

// Store-locator replies: split, reply (bits 0-1: 0 chunked 200, 1 plain 200, 2 404, 3 chunked
// 500; bits 2-3 the request: creation, areas, details, configuration; bit 4 a transfer error),
// then chunks of control, u16 length and bytes.
void StoreLocatorListenerSeeds()
{
    const auto chunk = ReplyChunk;
    const std::string creation = payloadwriter::WriteStoreCreationReply("made");
    payloadwriter::StoreAreasReply areas;
    areas.hasText = areas.hasValue = true;
    areas.text = "found";
    areas.value = 3;
    payloadwriter::StoreLocationElement shop;
    shop.identifier = 12;
    shop.hasPosition = shop.hasName = shop.hasNumber = shop.hasText = true;
    shop.longitude = 8.5;
    shop.latitude = 47.25;
    shop.name = "Shop";
    shop.number = -4;
    shop.text = "t";
    areas.locations = {shop, shop};
    const std::string found = payloadwriter::WriteStoreAreasReply(areas);
    payloadwriter::StoreQueryRecord record;
    record.hasText = record.hasValue = record.hasName = record.hasNumber = true;
    record.text = "ok";
    record.value = 7;
    record.name = "One";
    record.number = 2;
    const std::string details = payloadwriter::WriteStoreQueryReply({record, record, record});
    payloadwriter::StoreConfigurationReply config;
    config.hasText = true;
    config.text = "langs";
    payloadwriter::StoreLanguageElement en;
    en.text = "en";
    en.hasNumber = true;
    en.number = 1;
    config.languages = {en, en};
    const std::string languages = payloadwriter::WriteStoreConfigurationReply(config);
    Seed("StoreLocatorListener", "creation", std::string("\x06\x00", 2) + chunk(0, creation));
    Seed("StoreLocatorListener", "creation-plain-404", std::string("\x06\x02", 2));
    Seed("StoreLocatorListener", "areas-two-chunks",
         std::string("\x06\x04", 2) + chunk(0, found.substr(0, 9)) + chunk(0, found.substr(9)));
    Seed("StoreLocatorListener", "areas-bytewise", std::string("\x00\x05", 2) + found);
    Seed("StoreLocatorListener", "details-surplus", std::string("\x06\x08", 2) + chunk(0, details));
    Seed("StoreLocatorListener", "details-cut", std::string("\x06\x08", 2) + chunk(0, details.substr(0, 7)));
    Seed("StoreLocatorListener", "config", std::string("\x06\x0C", 2) + chunk(0, languages));
    Seed("StoreLocatorListener", "config-500", std::string("\x06\x0F", 2) + chunk(0, languages));
    Seed("StoreLocatorListener", "config-transfer-error", std::string("\x06\x1C", 2) + chunk(0, languages));
}

// WMTS URL templates: the tile id (8 bytes, little-endian), then the template.
void WmtsUrlSeeds()
{
    const auto withId = [](uint64_t id, const std::string& text) {
        std::string out;
        for (int i = 0; i < 8; ++i)
            out.push_back(char((id >> (8 * i)) & 0xFF));
        return out + text;
    };
    Seed("WmtsUrl", "level-row-column", withId(0x2105, "http://h/t/{Z}/{Y}/{X}.png"));
    Seed("WmtsUrl", "deep", withId(0x2000C00180020005ull, "/{Z}/{X}/{Y}?%41%s%n"));
    Seed("WmtsUrl", "envelope", withId(0x80000000000000A5ull, "/w?bbox={L},{T},{R},{B}"));
    Seed("WmtsUrl", "twice", withId(0x80, "{X}{X}{Y}{Y}{Z}{Z}{L}{L}"));
}

// Foreign-database replies: split, reply (bits 0-1: 200, 404, 500; bit 2 a transfer error),
// then the body: records of tile id, hash and payload.
void FdwReplySeeds()
{
    const std::string hash(32, '\x11');
    const std::string reply = payloadwriter::WriteFdwReply({{0x82, hash, "PB"}, {0x83, std::string(32, '\0'), "PC"}});
    Seed("FdwReply", "two-records", std::string("\x06\x00", 2) + reply);
    Seed("FdwReply", "bytewise", std::string("\x00\x00", 2) + reply);
    Seed("FdwReply", "empty-payload", std::string("\x06\x00", 2) + payloadwriter::WriteFdwReply({{0x81, "", ""}}));
    Seed("FdwReply", "cut", std::string("\x06\x00", 2) + reply.substr(0, reply.size() - 3));
    Seed("FdwReply", "not-found", std::string("\x06\x01", 2) + reply);
    Seed("FdwReply", "transfer-error", std::string("\x06\x04", 2) + reply);
    Seed("FdwReply", "empty", std::string("\x06\x00", 2));
    Seed("FdwReply", "long-hash",
         std::string("\x06\x00", 2) + payloadwriter::WriteFdwReply({{0x81, std::string(40, '\x22'), "PA"}}));
}

// Map cache tile records: where they are stored (bit 0 the online cache), then the record in the
// form of that place; whole, cut inside a section, and announcing more than it holds.
void MapCacheTileSeeds()
{
    mapwriter::TTileRecordDesc record;
    record.id = qttools::TTileIdOps::BuildID(1, 2, 12);
    record.sectionFlags = 0x5F;
    record.recordsOffset = 2;
    for (int s = 0; s < 7; ++s)
        record.sections[s] = std::vector<uint8_t>(size_t(6 + 5 * s), uint8_t('a' + s));
    const std::vector<uint8_t> region = mapwriter::EncodeTileRecord(record, false);
    const std::vector<uint8_t> cached = mapwriter::EncodeTileRecord(record, true);
    Seed("MapCacheTile", "region", std::string(1, '\0') + Text(region));
    Seed("MapCacheTile", "cached", std::string(1, '\1') + Text(cached));
    Seed("MapCacheTile", "cut", std::string(1, '\1') + Text(cached).substr(0, cached.size() - 9));
    mapwriter::TTileHeaderDesc big;
    big.id = record.id;
    big.flags = 0x44;
    big.sizes[2] = 100000;
    big.sizes[6] = 1u << 30;
    Seed("MapCacheTile", "announces-more", std::string(1, '\0') + Text(mapwriter::EncodeTileHeader(big, false)) + "xyz");
}

// Road codes as the link names of a map writer's string record carry them: each numbered piece of
// a comma-separated name without its kind digit, as the link provider decodes it.
void RoadShieldCodeSeeds()
{
    mapwriter::TStringRecordDesc record;
    record.texts = {u"Main St,1A68", u"2B7,1A5", u"3E45a", u"1M6 Toll,Motorway", u"2A1(M)", u"168 A", u"1\u0661\u0662",
                    u"4 \u00A0 12", u"1Ring"};
    int n = 0;
    for (const std::u16string& names : record.texts) {
        size_t start = 0;
        while (start <= names.size()) {
            const size_t end = std::min(names.find(u',', start), names.size());
            const std::u16string piece = names.substr(start, end - start);
            if (!piece.empty() && piece[0] >= u'0' && piece[0] <= u'9') {
                std::string bytes;
                for (char16_t unit : piece.substr(1)) {
                    bytes += char(unit & 0xFF);
                    bytes += char(unit >> 8);
                }
                Seed("RoadShieldCode", "code" + std::to_string(n++), bytes);
            }
            start = end + 1;
        }
    }
}

// Node names as the map writer's two-language string records hold them, each alone and as the
// dual name the node provider joins with U+0008: Latin, Hebrew, Arabic, digits and brackets.
void VisualStringSeeds()
{
    mapwriter::TStringRecordDesc record;
    record.texts = {u"Jerusalem", u"\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD",
                    u"\u0627\u0644\u0642\u062F\u0633", u"Tel Aviv (\u05EA\u05DC \u05D0\u05D1\u05D9\u05D1) 2",
                    u"\u05D0 [\u05D1]"};
    auto utf16 = [](const std::u16string& text) {
        std::string bytes;
        for (char16_t unit : text) {
            bytes += char(unit & 0xFF);
            bytes += char(unit >> 8);
        }
        return bytes;
    };
    int n = 0;
    for (size_t i = 0; i < record.texts.size(); ++i) {
        Seed("VisualString", "name" + std::to_string(n++), utf16(record.texts[i]));
        const std::u16string& other = record.texts[(i + 1) % record.texts.size()];
        Seed("VisualString", "dual" + std::to_string(n++), utf16(record.texts[i] + u"\b" + other));
    }
    Seed("VisualString", "leading-separator", utf16(u"\b" + record.texts[1]));
}

// Bubble texts as the route label and highlight providers write them, with the icon count in
// front: the line breaks, references, gaps and dropped references of the bubble's text format.
void BubbleTextSeeds()
{
    struct Text {
        const char* name;
        uint8_t icons;
        std::u16string text;
    };
    const Text texts[] = {
        {"lines", 0, u"\n\nA\n\nB\n"},
        {"reference", 1, u"a%%x%%b"},
        {"dropped", 0, u"a%%x%%b"},
        {"gap", 0, u"%%-1%%"},
        {"duration", 1, u"%%0%% 12 min\n4.2 km"},
        {"three-icons", 3, u"%%2%%%%1%%\n%%0%%x%%3%%"},
        {"only-breaks", 2, u"\n\n\n"},
        {"unclosed", 2, u"left%%1"},
    };
    for (const Text& t : texts) {
        std::string bytes(1, char(t.icons));
        for (char16_t unit : t.text) {
            bytes += char(unit & 0xFF);
            bytes += char(unit >> 8);
        }
        Seed("BubbleText", t.name, bytes);
    }
}

// Map scheme files of the map scheme writer after their 12-byte id (byte 0 even), and
// translations sections (byte 0 odd): the format's smallest file, a file of the built-in's shape
// with two languages and a few blobs, the same cut short, and a section of records that score
// alike for English.
void MapSchemeSeeds()
{
    mapschemewriter::TMapScheme smallest;
    smallest.schemes.emplace_back();
    smallest.schemes.back().id = std::string("d");
    mapschemewriter::TMapScheme shaped = mapschemewriter::GenerateBuiltInShape(2);
    shaped.blobs->resize(4);
    const std::string body = mapschemewriter::WriteMapScheme(shaped).substr(12);
    Seed("MapScheme", "smallest", std::string(1, '\0') + mapschemewriter::WriteMapScheme(smallest).substr(12));
    Seed("MapScheme", "built-in-shape", std::string(1, '\0') + body);
    Seed("MapScheme", "built-in-shape-cut", std::string(1, '\0') + body.substr(0, body.size() / 2));
    std::vector<mapschemewriter::TLanguage> languages(3);
    const char* const codes[] = {"eng", "eng-USA", "deu-AUT"};
    for (size_t k = 0; k < languages.size(); ++k) {
        languages[k].code = std::string(codes[k]);
        languages[k].strings = {std::string(codes[k]) + " scheme", "extra"};
    }
    Seed("MapScheme", "translations", std::string(1, '\1') + mapschemewriter::TranslationsSection(languages));
}

// Translations sections of the map scheme writer after a byte of two requested languages: records
// that score alike for English, a block with fewer and one with more strings than the file's
// names, a corrupt block, a hint beyond a string's capacity, and a section cut in a block.
void MapSchemeLanguageSeeds()
{
    const auto language = [](const char* code, size_t strings) {
        mapschemewriter::TLanguage l;
        l.code = std::string(code);
        for (size_t k = 0; k < strings; ++k)
            l.strings.push_back(std::string(code) + " " + std::to_string(k));
        return l;
    };
    const std::string alike = mapschemewriter::TranslationsSection({language("eng", 8), language("eng-USA", 8)});
    Seed("MapSchemeLanguage", "eng-alike", std::string(1, '\x28') + alike);
    Seed("MapSchemeLanguage", "short-and-long",
         std::string(1, '\x1E') + mapschemewriter::TranslationsSection({language("deu", 3), language("fra", 20)}));
    std::vector<mapschemewriter::TLanguage> odd = {language("eng", 8), language("deu", 8)};
    odd[0].rawBlock = std::string("\xFF\xFF\xFF", 3);
    odd[1].lengthHint = 0x1000000u;
    Seed("MapSchemeLanguage", "corrupt-and-huge-hint", std::string(1, '\x30') + mapschemewriter::TranslationsSection(odd));
    Seed("MapSchemeLanguage", "cut", std::string(1, '\x00') + alike.substr(0, alike.size() / 2));
}

// Blob sections of the map scheme writer: the built-in shape's first blobs (vector graphics and
// PNG-like bytes), the same cut in its second blob, and one long blob with a two-byte length.
// Style-embedded icons: each kind byte before a CVG image of the tests' writer, a bare kind and
// an unknown one.
void CustomIconDataSeeds()
{
    qortest::CvgWriter w(1, true);
    w.Size(8, 8).FillRect(1, 1, 6, 6, 0x224466).End();
    const qortest::CvgWriter::Bytes image = w.Image();
    const std::string body(image.begin(), image.end());
    Seed("CustomIconData", "cvg", std::string(1, '\x05') + body);
    Seed("CustomIconData", "png-kind", std::string(1, '\x02') + body);
    Seed("CustomIconData", "jpeg-kind", std::string(1, '\x01') + body);
    Seed("CustomIconData", "kind-only", std::string(1, '\x02'));
    Seed("CustomIconData", "unknown-kind", std::string(1, '\x07') + body);
}

void MapSchemeBlobsSeeds()
{
    const mapschemewriter::TMapScheme shaped = mapschemewriter::GenerateBuiltInShape(1);
    const auto section = [](const std::vector<std::string>& blobs) {
        mapschemewriter::TMapScheme m;
        m.schemes.emplace_back();
        m.schemes.back().id = std::string("d");
        m.blobs = blobs;
        const std::string file = mapschemewriter::WriteMapScheme(m);
        const size_t length = mapschemewriter::BlobReference(blobs, blobs.size());
        return file.substr(file.size() - 1 - length, length);
    };
    std::vector<std::string> first(shaped.blobs->begin(), shaped.blobs->begin() + std::min<size_t>(4, shaped.blobs->size()));
    const std::string shapedSection = section(first);
    Seed("MapSchemeBlobs", "built-in-shape", shapedSection);
    if (first.size() > 1)
        Seed("MapSchemeBlobs", "built-in-shape-cut",
             shapedSection.substr(0, mapschemewriter::BlobReference(first, 1) + first[1].size() / 2));
    Seed("MapSchemeBlobs", "long-blob", section({std::string(300, 'x'), "ABC"}));
}

// Style files of the style writer without their header (the target puts a valid one before
// them): the byte before asks for the identifier (bit 0). The icon example, a style over every
// registration, the same cut short, and one with an information block after the struct.
void StyleFileSeeds()
{
    const struct {
        const char* name;
        std::string description;
    } styles[] = {
        {"icon", R"({"root": {"98:nested": [{"99:nested": [{"1:uint32": 7, "59:binary": "4142"}]}]}})"},
        {"every-field", stylewriter::GenerateStyleDescription(2)},
        {"info", R"({"root": {"3:nested": [{"4:nested": [{"2:string": "basic"}]}]}, "info": "0308011204"})"},
    };
    for (const auto& style : styles) {
        std::string bytes, error;
        if (!stylewriter::WriteStyle(style.description, bytes, error)) {
            std::fprintf(stderr, "style seed %s: %s\n", style.name, error.c_str());
            ++g_Failures;
            continue;
        }
        const std::string body = bytes.substr(64);
        Seed("StyleFile", std::string(style.name), std::string(1, '\1') + body);
        Seed("StyleFile", std::string(style.name) + "-no-id", std::string(1, '\0') + body);
        Seed("StyleFile", std::string(style.name) + "-cut", std::string(1, '\1') + body.substr(0, body.size() / 2));
    }
}

// The words the generated styles never hold: a filter combined by "none" over a keyword, an
// operator and an unknown word; a concatenated text expression and one of empty parts alone.
constexpr char kLayerWordsStyle[] = R"({"root": {"5:nested": [{"7:nested": [{"1:uint32": 1, "8:nested": [{"9:nested": [
    {"1:uint32": 3, "20:nested": [{"35:nested": [{"22:nested": [{"23:nested": [{"1:uint32": 0, "10:uint32": 1}]}]}]}],
     "93:nested": [{"96:string": "{name}", "69:string": "Concatenate", "94:nested": [{"95:nested": [
         {"1:uint32": 2, "70:uint32": 1}, {"1:uint32": 1, "71:string": "name"}]}]}],
     "73:nested": [{"63:string": "none", "74:nested": [
         {"1:uint32": 2, "64:string": "lanes", "63:string": ">=", "65:strings": ["2", "12a"]},
         {"1:uint32": 1, "64:string": "name", "63:string": "has"},
         {"1:uint32": 3, "64:string": "kind", "63:string": "near", "65:strings": ["x"]}]}]},
    {"1:uint32": 4, "20:nested": [{"35:nested": [{"22:nested": [{"23:nested": [{"1:uint32": 0, "10:uint32": 2}]}]}]}],
     "93:nested": [{"94:nested": [{"95:nested": [{"1:uint32": 1}, {"1:uint32": 2, "70:uint32": 3}]}]}],
     "73:nested": [{"63:string": "in", "74:nested": [{"1:uint32": 1, "64:string": "k", "63:string": "notin"}]}]}
]}]}]}]}})";

// Style structs for the layer readers, the first byte the zoom level (and the resolution): a style
// over every registration, at two zooms, and the same cut short; the words above.
void LayerUtilsSeeds()
{
    std::string bytes, words, error;
    if (!stylewriter::WriteStyle(stylewriter::GenerateStyleDescription(2), bytes, error) ||
        !stylewriter::WriteStyle(kLayerWordsStyle, words, error)) {
        std::fprintf(stderr, "layer seed: %s\n", error.c_str());
        ++g_Failures;
        return;
    }
    const std::string body = bytes.substr(64);
    Seed("LayerUtils", "every-field", std::string(1, '\x0A') + body);
    Seed("LayerUtils", "every-field-480dpi", std::string(1, '\x93') + body);
    Seed("LayerUtils", "every-field-cut", std::string(1, '\x05') + body.substr(0, body.size() / 2));
    Seed("LayerUtils", "filter-and-text-words", std::string(1, '\x08') + words.substr(64));
}

// Stamp records; the first byte of a seed is the fuzz target's split point.
void StampSeeds()
{
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 500; ++i)
        many.push_back(1700000000u + 900u * i);
    const std::string three = payloadwriter::WriteStampRecord({100, 200, 300});
    Seed("TileStamps", "three", std::string(1, '\x04') + three);
    Seed("TileStamps", "empty", std::string(1, '\x01') + payloadwriter::WriteStampRecord({}));
    Seed("TileStamps", "many", std::string(1, '\x40') + payloadwriter::WriteStampRecord(many));
    Seed("TileStamps", "two-records", std::string(1, '\x09') + three + payloadwriter::WriteStampRecord({0xFFFFFF9Cu, 5}));
}

// Elevation tiles: a downloaded record, whole and cut, and a stored payload.
void ElevationTileSeeds()
{
    using namespace payloadwriter;
    std::vector<int16_t> ramp;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ramp.push_back(int16_t(432 + 3 * x + 7 * y));
    // Level 0 (Rice parameter 5, precision 0).
    const std::string record = WriteElevationRecord(0x80, std::string(32, '\x11'), WriteElevationPayload(9, 0, 60, ramp, 5, 0));
    Seed("ElevationTile", "record", record);
    Seed("ElevationTile", "cut", record.substr(0, record.size() - 5));
    Seed("ElevationTile", "stored", WriteStoredElevation(9, 0, 60, ramp));
}

// Elevation components: level and child depth, then the stored tiles of the provider's test.
void ElevationDataSeeds()
{
    using namespace payloadwriter;
    std::vector<int16_t> ramp;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ramp.push_back(int16_t(432 + 3 * x + 7 * y));
    const std::string stored = WriteStoredElevation(9, 0, 60, ramp);
    Seed("ElevationData", "ramp-level8", std::string("\x08\x03", 2) + stored);
    Seed("ElevationData", "ramp-level3", std::string("\x03\x07", 2) + stored);
    Seed("ElevationData", "one-sample", std::string("\x0c\x01", 2) + WriteStoredElevation(1, 5, 5, {500}));
}

// Foreign-database tiles: a point, a polyline and a polygon sharing one pool, whole and cut.
void ForeignTileSeeds()
{
    using namespace payloadwriter;
    std::vector<uint64_t> offsets;
    const std::string pool = WriteForeignStringPool({"name", "X", "100%", ""}, &offsets);
    ForeignFeature point;
    point.id = 1;
    point.coordinates = {{10, -20}};
    point.keyOffsets = {offsets[0], offsets[0]};
    point.valueOffsets = {offsets[3], offsets[1]};
    point.hasCount = true;
    point.count = 7;
    ForeignFeature line = point;
    line.id = 2;
    line.hasGeometryType = true;
    line.geometryType = 2;
    line.coordinates = {{0, 0}, {5, -3}, {7, 7, false, true}};
    line.valueOffsets = {offsets[2]};
    ForeignFeature area = line;
    area.id = 3;
    area.geometryType = 4;
    area.triangles = {0, 1, 2};
    area.clipIndices = {1, 2};
    const std::string tile = WriteForeignTile({point, line, area}, &pool);
    Seed("ForeignTile", "three", tile);
    Seed("ForeignTile", "cut", tile.substr(0, tile.size() - 30));
}

// Outline pieces: rules byte, vertex count, vertices (x, y from the tile's corner, flags), then
// cut-vertex indices.
void OutlinePiecesSeeds()
{
    struct V {
        int32_t x, y;
        uint8_t flags;
    };
    const auto input = [](uint8_t rules, const std::vector<V>& vertices, const std::vector<uint16_t>& cut) {
        std::string out(1, char(rules));
        out.push_back(char(vertices.size() & 0xFF));
        out.push_back(char(vertices.size() >> 8));
        for (const V& v : vertices) {
            for (int32_t c : {v.x, v.y})
                for (int b = 0; b < 4; ++b)
                    out.push_back(char(uint32_t(c) >> (8 * b)));
            out.push_back(char(v.flags));
        }
        for (uint16_t i : cut) {
            out.push_back(char(i & 0xFF));
            out.push_back(char(i >> 8));
        }
        return out;
    };
    const std::vector<V> leftRing = {{0, 1000, 1}, {2000, 1000, 0}, {2000, 3000, 0}, {0, 3000, 1}, {0, 1000, 1}};
    const std::vector<V> wholeTile = {{0, 0, 1}, {4096, 0, 1}, {4096, 4096, 1}, {0, 4096, 1}, {0, 0, 1}};
    Seed("OutlinePieces", "foreign-left-ring", input(0, leftRing, {}));
    Seed("OutlinePieces", "overlay-left-ring", input(1, leftRing, {}));
    Seed("OutlinePieces", "whole-tile", input(0, wholeTile, {}));
    Seed("OutlinePieces", "cut-indices", input(0, {{1000, 1000, 0}, {1500, 1000, 0}, {1800, 1200, 0}, {1000, 2000, 0}}, {1, 2, 99}));
    Seed("OutlinePieces", "overlay-cut-flags", input(1, {{1000, 1000, 0}, {1500, 1000, 2}, {1800, 1200, 2}, {1000, 2000, 0}}, {}));
}

// Overlay tiles; the first byte of a seed picks the layout (1: 2.0, 0: 1.1).
void OverlayTileSeeds()
{
    using namespace payloadwriter;
    std::vector<uint64_t> offsets;
    OverlayTileInfo info;
    info.strings = WriteOverlayStringBlock({"name", "A", "$a", "icon", "12"}, &offsets);
    info.labelKeys = {offsets[0]};
    info.iconKeys = {offsets[3]};
    OverlayFeature point;
    point.id = 1;
    point.hasGeometryType = true;
    point.points = {{10, 20, false, 0}};
    point.keys = {uint32_t(offsets[0]), uint32_t(offsets[3])};
    point.values = {uint32_t(offsets[1]), uint32_t(offsets[4])};
    OverlayFeature line = point;
    line.id = 2;
    line.geometryType = 2;
    line.points = {{0, 0, true, 1}, {5, -3, false, 0}, {7, 7, true, 2}};
    line.hasBox = true;
    line.box[2] = 12;
    OverlayFeature area = line;
    area.id = 3;
    area.geometryType = 4;
    area.triangles = {0, 1, 2};
    area.hasCentre = true;
    const std::string features = WriteOverlayFeatures({point, line, area});
    const std::string block = WriteOverlayTileInfo(info);
    Seed("OverlayTile", "sectioned", std::string(1, '\x01') + WriteOverlayTile(block, features));
    Seed("OverlayTile", "flat", std::string(1, '\0') + features);
    const uint64_t longer = block.size() + features.size() + 100;
    Seed("OverlayTile", "info-too-long", std::string(1, '\x01') + WriteOverlayTile(block, features, &longer));
    info.hasDeclaredCounts = true;
    info.declaredLabelCount = 0xFFFFFFFFu;
    Seed("OverlayTile", "counts-too-large", std::string(1, '\x01') + WriteOverlayTile(WriteOverlayTileInfo(info), features));
    Seed("OverlayTile", "cut", std::string(1, '\x01') + WriteOverlayTile(block, features).substr(0, 60));
    // The GeoJSON form's head without its features field, in both layouts.
    OverlayDataTile head;
    head.field1 = 1;
    head.hasFeatures = false;
    Seed("OverlayTile", "data-head-no-features", std::string(1, '\x01') + WriteOverlayDataTile(head));
    Seed("OverlayTile", "data-head-no-features-flat", std::string(1, '\0') + WriteOverlayDataTile(head));
}

// Tiles for the tile decoder: points, a line and polygons in both layouts, the GeoJSON form with
// its head record, and damaged sizes and triangle lists.
void TileDecoderSeeds()
{
    using namespace payloadwriter;
    OverlayFeature point;
    point.id = 1;
    point.points = {{5, 7, false, 0}};
    point.keys = {0, 8};
    point.values = {0, 9};
    OverlayFeature area;
    area.id = uint64_t(1) << 63;
    area.hasGeometryType = true;
    area.geometryType = 4;
    area.points = {{0, 0, true, 1}, {5, -3, false, 0}, {7, 7, true, 2}};
    area.triangles = {0, 1, 2};
    area.hasBox = true;
    area.box[2] = 12;
    area.hasCentre = true;
    OverlayFeature badTriangles = area;
    badTriangles.triangles = {0, 1, 3, 2};
    OverlayFeature line;
    line.id = 7;
    line.hasGeometryType = true;
    line.geometryType = 2;
    line.points = {{3, 4, false, 0}, {-2, 6, true, 1}, {9, -1, false, 0}};
    line.keys = {8};
    line.values = {9};
    const std::string features = WriteOverlayFeatures({point, area, badTriangles, line});
    const std::string info = WriteOverlayTileInfo({});
    Seed("TileDecoder", "flat", features);
    Seed("TileDecoder", "sectioned", WriteOverlayTile(info, features));
    const uint64_t longer = info.size() + features.size() + 100;
    Seed("TileDecoder", "info-too-long", WriteOverlayTile(info, features, &longer));
    Seed("TileDecoder", "cut", WriteOverlayTile(info, features).substr(0, 40));
    OverlayDataTile tile;
    tile.field1 = 3;
    tile.field2 = "abc";
    tile.features = features;
    tile.field4 = 4;
    Seed("TileDecoder", "geojson", WriteOverlayDataTile(tile));
    tile.field2 = std::string(33, 'x');
    Seed("TileDecoder", "geojson-field2-too-long", WriteOverlayDataTile(tile));
    tile.field2 = "abc";
    tile.hasFeatures = false;
    Seed("TileDecoder", "geojson-no-features", WriteOverlayDataTile(tile));
    tile.hasFeatures = true;
    tile.hasDeclaredFeaturesSize = true;
    tile.declaredFeaturesSize = features.size() + 4;
    Seed("TileDecoder", "geojson-features-past-end", WriteOverlayDataTile(tile));
}

// GeoJSON documents for the map view's import: overlay tiles converted by the tile decoder (points,
// a line and an area with keys and values), and the import tests' own shapes: every geometry type,
// coordinates before the type, properties of every kind with escapes and nulls, positions of the
// wrong size, and documents cut short.
void GeoJsonImportSeeds()
{
    using namespace payloadwriter;
    OverlayInfoBody body;
    body.hasVersion = true;
    body.version = 2.0f;
    KeyValBody keyVal;
    keyVal.keysBlob = WriteTextsBlob({"name", "kind \"q\""});
    keyVal.valuesBlob = WriteTextsBlob({"Alpha", "shop\\"});
    const std::string info = WriteInfoStream({{"ores", WriteOverlayInfoBody(body)}, {"kres", WriteKeyValBody(keyVal)}});
    OverlayFeature point;
    point.id = 1;
    point.points = {{5, 7, false, 0}};
    point.keys = {0, 1};
    point.values = {0, 1};
    OverlayFeature line;
    line.id = 7;
    line.hasGeometryType = true;
    line.geometryType = 2;
    line.points = {{3, 4, false, 0}, {-2, 6, true, 1}, {9, -1, false, 0}};
    line.keys = {1};
    line.values = {0};
    OverlayFeature area;
    area.id = 9;
    area.hasGeometryType = true;
    area.geometryType = 4;
    area.points = {{0, 0, true, 1}, {5, -3, false, 0}, {7, 7, true, 2}};
    area.triangles = {0, 1, 2};
    const std::vector<std::pair<const char*, std::vector<OverlayFeature>>> tiles = {
        {"tile-points", {point}}, {"tile-line", {line}}, {"tile-area", {area}}, {"tile-all", {point, line, area}}};
    for (const auto& t : tiles) {
        OverlayDataTile tile;
        tile.field1 = 1;
        tile.field2 = "ab";
        tile.features = WriteOverlayFeatures(t.second);
        pz::BinMem geojson;
        const std::string bytes = WriteOverlayDataTile(tile);
        pz::BinMem infoStream(const_cast<char*>(info.data()), static_cast<unsigned long>(info.size()), false);
        pz::BinMem tileStream(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        if (!tb::DecodeTileToGeojson(geojson, infoStream, 0x80, tileStream)) {
            Fail("GeoJSON of an overlay tile");
            continue;
        }
        Seed("GeoJsonImport", t.first,
             std::string(reinterpret_cast<const char*>(geojson.GetBuffer()), static_cast<size_t>(geojson.GetSize())));
    }
    const std::string head = R"({"type":"FeatureCollection","features":[)";
    Seed("GeoJsonImport", "six-types",
         head + R"({"type":"Feature","geometry":{"type":"Point","coordinates":[13.4,52.5]}},)"
                R"({"type":"Feature","geometry":{"type":"MultiPoint","coordinates":[[1,2],[3,4]]}},)"
                R"({"type":"Feature","geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]}},)"
                R"({"type":"Feature","geometry":{"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[],[[5,6],[7,8]]]}},)"
                R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,1],[2,2],[1,1]]]}},)"
                R"({"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],[[[5,5],[6,5],[6,6],[5,5]]]]}},)"
                R"({"type":"Feature","geometry":{"type":"GeometryCollection","geometries":[]}}]})");
    Seed("GeoJsonImport", "coordinates-first",
         head + R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[2,0],[2,2],[0,0]]]}},)"
                R"({"type":"Feature","geometry":{"coordinates":[13.4,52.5],"type":"Point"}},)"
                R"({"geometry":{"coordinates":[[1,2],[3,4]],"type":"LineString"},"type":"Feature"}]})");
    Seed("GeoJsonImport", "properties",
         head + R"({"type":"Feature","properties":{"name":"Main "St" \ 
é","lanes":-5,"w":3.25,)"
                R"("one":true,"no":false,"n":null,"a":[1,null,{"b":{}}],"o":{"p":[[]]}},)"
                R"("geometry":{"type":"Point","coordinates":[1,2]}},)"
                R"({"type":"Feature","properties":"text","geometry":{"type":"Point","coordinates":[3,4]}},)"
                R"({"type":"Feature","properties":[1,2],"geometry":{"type":"Point","coordinates":[5,6]}}]})");
    Seed("GeoJsonImport", "positions",
         head + R"({"type":"Feature","geometry":{"type":"Point","coordinates":[13.4,52.5,34.0]}},)"
                R"({"type":"Feature","geometry":{"type":"Point","coordinates":[]}},)"
                R"({"type":"Feature","geometry":{"type":"LineString","coordinates":[1,2]}},)"
                R"({"type":"Feature","geometry":{"type":"Point","coordinates":{"x":1}}}]})");
    Seed("GeoJsonImport", "cut", head + R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,)");
}

// The map view's debug coordinate texts, behind their selector byte (low bits the kind, 4 the
// link ids, 5 the sketch form; high bits 31: the sink never refuses): point pairs of both orders
// in degrees and in engine units, a one-word line between polygons, rectangles of both orders and
// link lists; then the sketch form's texts with its kind and marker type.
void DebugCoordinateTextSeeds()
{
    const auto text = [](int selector, int refuseAfter, const std::string& body) {
        return std::string(1, char(uint8_t(selector | refuseAfter << 3))) + body;
    };
    const auto sketch = [](int kind, int markerType, const std::string& body) {
        return std::string(1, char(uint8_t(5 | kind << 3 | markerType << 6))) + body;
    };
    const std::string tile17 = std::to_string(uint64_t(17) << 32);
    Seed("DebugCoordinateText", "pairs-two-polygons",
         text(0, 31, "52.5,13.4\n52.6,13.5\n52.7 13.6\nnext\n48.1;11.5\n48.2;11.6\n"));
    Seed("DebugCoordinateText", "pairs-longitude-first", text(1, 31, "13.4,52.5\n"));
    Seed("DebugCoordinateText", "pairs-engine-units", text(0, 31, "168000000 42880000\r\n"));
    Seed("DebugCoordinateText", "pairs-separators-cleaned", text(0, 31, "<lat=52.5>;;\\lon=13.4//\t 7\n"));
    Seed("DebugCoordinateText", "pairs-refused", text(0, 1, "52.5 13.4 52.6 13.5\n"));
    Seed("DebugCoordinateText", "rectangle-longitude-first", text(2, 31, "13.4, 52.6, 13.3, 52.5\n10.0 40.0 11.0 41.0\n"));
    Seed("DebugCoordinateText", "rectangle-latitude-first", text(3, 31, "52.5 13.4\n52.6\n13.3"));
    Seed("DebugCoordinateText", "rectangle-units", text(2, 31, "42560000 52.5 13.4 168320000"));
    Seed("DebugCoordinateText", "rectangle-refused", text(3, 3, "52.5 13.4 52.6 13.3"));
    Seed("DebugCoordinateText", "links", text(4, 31, "0\n4294967295 12\n12 " + tile17 + "\n[" + tile17 + "];3\n"));
    Seed("DebugCoordinateText", "unknown-kind", text(7, 31, "52.5 13.4 52.6 13.5"));
    Seed("DebugCoordinateText", "sketch-parts",
         sketch(0, 2, "52.5 13.4\n52.6 13.5\r\n52.7 13.4\nnext\n52.5,13.3;52.6,13.3\n"));
    Seed("DebugCoordinateText", "sketch-longitude-first", sketch(1, 1, "13.4,52.5"));
    Seed("DebugCoordinateText", "sketch-units-without-dot", sketch(1, 0, "13,52\n13.0,52\n168000000 42880000"));
    Seed("DebugCoordinateText", "sketch-units-per-pair", sketch(0, 1, "52.5 13.4 168320000 42880000"));
    Seed("DebugCoordinateText", "sketch-cleaned", sketch(0, 0, "<lat=52.5/lon=13.4> 99\nx\n\n   \ny\n52.5 13.4\nz\n"));
    Seed("DebugCoordinateText", "sketch-rectangle-refused", sketch(2, 2, "13.4, 52.6, 13.3, 52.5"));
    Seed("DebugCoordinateText", "sketch-empty", sketch(0, 2, ""));
    Seed("DebugCoordinateText", "sketch-no-such-type", sketch(0, 3, "52.5 13.4"));
}

// Provider info records: every field, each one left out, an empty and a cut custom block, and
// custom blocks with the storage chunk after another chunk, behind an unknown marker, with a body
// that does not decode, and with sizes at and beyond the page size cap.
void InfoRecordSeeds()
{
    using payloadwriter::AppendInfoChunk;
    using payloadwriter::InfoRecordFields;
    using payloadwriter::WriteInfoRecord;
    using payloadwriter::WriteStorageCustomBlock;
    auto seed = [](const std::string& name, const std::string& bytes) { Seed("InfoRecord", name, bytes); };
    InfoRecordFields all;
    all.hasTime = all.hasValidity = all.hasCustom = all.hasHash = all.hashValidation = true;
    all.datasetTimeMs = 1700000000999ull;
    all.validitySec = 3600;
    all.custom = WriteStorageCustomBlock(40000, 16);
    seed("all", WriteInfoRecord(all));
    InfoRecordFields f = all;
    f.hasTime = false;
    seed("no-time", WriteInfoRecord(f));
    f = all;
    f.hasValidity = false;
    f.withUnknown = true;
    seed("no-validity-unknown", WriteInfoRecord(f));
    f = all;
    f.hasHash = false;
    seed("no-hash", WriteInfoRecord(f));
    f = all;
    f.custom.clear();
    seed("empty-custom", WriteInfoRecord(f));
    f.hasCustom = false;
    seed("no-custom", WriteInfoRecord(f));
    const std::string whole = WriteInfoRecord(all);
    seed("cut-custom", whole.substr(0, 12));
    std::string unknown;
    AppendInfoChunk(unknown, "qres", std::string(3, 0));
    AppendInfoChunk(unknown, "sres", payloadwriter::WriteStorageSettingsBody(1000, 0));
    f = all;
    f.custom = unknown;
    seed("unknown-marker", WriteInfoRecord(f));
    std::string bad;
    AppendInfoChunk(bad, "sres", std::string("\x03\x08\x80", 3));
    f.custom = bad;
    seed("bad-sres", WriteInfoRecord(f));
    for (long long medium : {0LL, -5LL, 1048575LL, 1048576LL, (1LL << 32) + 1000}) {
        f.custom = WriteStorageCustomBlock(medium);
        seed("medium" + std::to_string(medium), WriteInfoRecord(f));
    }
}

// Info replies: a piece-size seed byte, then the body: whole records (every field, none), an
// empty body, three bytes that are no record, a record cut short and one with a byte behind it,
// and a request body sent back in place of a reply.
void InfoReplySeeds()
{
    payloadwriter::InfoRecordFields all;
    all.hasTime = all.hasValidity = all.hasCustom = all.hasHash = all.hashValidation = true;
    all.datasetTimeMs = 1700000000999ull;
    all.validitySec = 3600;
    all.custom = payloadwriter::WriteStorageCustomBlock(1000, 16);
    const std::string whole = payloadwriter::WriteInfoRecord(all);
    const std::string bare = payloadwriter::WriteInfoRecord(payloadwriter::InfoRecordFields());
    const struct {
        const char* name;
        char seed;
        std::string body;
    } seeds[] = {
        {"whole", 7, whole},
        {"whole-bytewise", 0, whole},
        {"bare", 3, bare},
        {"empty", 1, ""},
        {"three-bytes", 2, "abc"},
        {"cut", 9, whole.substr(0, whole.size() - 1)},
        {"trailing", 5, whole + "x"},
        {"request", 4, payloadwriter::WriteInfoRequest(6, 3, 1700000000)},
    };
    for (const auto& s : seeds)
        Seed("InfoReply", s.name, std::string(1, s.seed) + s.body);
}

// Page files and zone records as the generic tiles cache writes them: a cleanly closed file with
// a free list, one left open (no list, a cut last page) and the records of its zones.
void GenericCacheSeeds()
{
    const std::string folder = qorfuzz::ScratchPath("generic-cache-seeds");
    fs::create_directories(folder);
    const std::u16string wfolder = qorfuzz::ToU16(folder);
    const std::string bin = folder + "/cache.bin";
    const uint32 pageSizes[] = {512, 1024, 4096};
    for (const uint32 pageSize : pageSizes) {
        fs::remove(bin);
        fs::remove(folder + "/cache.toc");
        auto c = std::make_unique<dp::cache::CGenericTilesCacheImpl>(
            StringW(wfolder.c_str()), StringW(u"cache"),
            dp::cache::TCacheParams(1, pageSize, nullptr, nullptr, nullptr, 0, function<void>(), 0));
        if (!c->OpenTocDb(false) || !c->OpenStorageDb(false))
            return Fail("generic cache");
        BinMem payload;
        for (uint32 i = 0; i < 3 * pageSize; ++i) {
            const unsigned char b = static_cast<unsigned char>(i * 13);
            payload.Write(&b, 1);
        }
        dp::cache::TTZoneTilesInfo zone;
        const uint32 sizes[] = {0, 7, pageSize - 20, pageSize - 19, 2 * pageSize + 5};
        for (uint32 i = 0; i < 5; ++i) {
            dp::cache::TTileAccess e;
            e.m_tileId = 100 + i;
            e.m_crc = crc::CRC32(payload.GetBuffer(), sizes[i], 0);
            e.m_stamp = i;
            if (!c->WriteTileToStorage(e, payload, sizes[i]))
                return Fail("generic cache write");
            zone.m_entries.push_back(e);
        }
        const std::string name = std::to_string(pageSize);
        Seed("GenericCacheFiles", "open-" + name, std::string(1, '\0') + ReadFile(bin) + std::string(100, 'x'));
        c->FreeTilePages(zone.m_entries[3].m_firstPage, 2, nullptr);
        c->FreeTilePages(zone.m_entries[1].m_firstPage, 1, nullptr);
        if (!c->FlushZoneEntry(1, zone) || !c->WriteStorageToc(true))
            return Fail("generic cache close");
        c.reset();
        Seed("GenericCacheFiles", "closed-" + name, std::string(1, '\0') + ReadFile(bin));
        auto db = SQLDatabase::GetDB(qorfuzz::ToU16(folder + "/cache.toc").c_str());
        shared_ptr<SQLStatement> query = db ? db->CreateStatement("SELECT tiles FROM Zones WHERE zone_id=?") : nullptr;
        BinMem record;
        SQLStatement::TRow<BinMem&> row(record);
        if (!query || !query->QueryRow(row, 1ul) || record.GetSize() == 0)
            return Fail("generic cache record");
        Seed("GenericCacheFiles", "record-" + name, std::string(1, '\1') + Bytes(record));
        Seed("GenericCacheFiles", "record-cut-" + name, std::string(1, '\1') + Bytes(record).substr(0, 40));
    }
}

// Stored records of the online caches: tile records with and without hash or payload, a cut one,
// and info records with and without a custom block.
void StoredTileSeeds()
{
    using payloadwriter::WriteTileRecord;
    auto seed = [](const std::string& name, const std::string& bytes) { Seed("StoredTile", name, bytes); };
    const uint64_t id = qttools::TTileIdOps64::BuildID64(5, 3, 4);
    const std::string hash = "ABCDEFGH" + std::string(24, '\x11');
    seed("tile", WriteTileRecord(id, hash, "payload"));
    seed("tile-no-hash", WriteTileRecord(id, "", std::string(3000, 'p')));
    seed("tile-zero-head-hash", WriteTileRecord(id, std::string(8, '\0') + std::string(24, 'z'), "p"));
    seed("tile-no-payload", WriteTileRecord(id, hash, ""));
    const std::string whole = WriteTileRecord(id, hash, "payload");
    seed("tile-cut", whole.substr(0, whole.size() - 3));
    payloadwriter::InfoRecordFields info;
    info.hasTime = true;
    info.datasetTimeMs = 1700000000000ull;
    info.hasValidity = true;
    info.validitySec = 3600;
    seed("info-plain", payloadwriter::WriteInfoRecord(info));
    info.hasCustom = true;
    info.custom = payloadwriter::WriteStorageCustomBlock(40000, 5);
    seed("info-custom", payloadwriter::WriteInfoRecord(info));
}

// Caches the tile operations left behind: closed cleanly, the row of a zone with an empty, a
// one-page and a three-page tile and the pages after the fuzz target's filler; the same cut inside
// its last page.
void GenericCacheAccessSeeds()
{
    const std::string folder = qorfuzz::ScratchPath("generic-cache-access-seeds");
    fs::create_directories(folder);
    const std::u16string wfolder = qorfuzz::ToU16(folder);
    dp::cache::TCacheParams params = dp::cache::CGenericTilesCache::DefaultParams();
    params.m_version = 1;
    params.m_pageSize = 1024;
    const uint64 tiles[] = {qttools::TTileIdOps64::BuildID64(4, 4, 13), qttools::TTileIdOps64::BuildID64(5, 4, 13),
                            qttools::TTileIdOps64::BuildID64(6, 5, 13)};
    const uint32 sizes[] = {0, 600, 2500};
    {
        dp::cache::CGenericTilesCacheImpl filler(StringW(wfolder.c_str()), StringW(u"cache"), params);
        if (!filler.OpenTocDb(false) || !filler.OpenStorageDb(false) || !qorfuzz::WriteGenericCacheFiller(filler, params) ||
            !filler.WriteStorageToc(false))
            return Fail("generic cache access filler");
    }
    {
        dp::cache::CGenericTilesCache c;
        if (!c.OpenCache(StringW(wfolder.c_str()), StringW(u"cache"), params))
            return Fail("generic cache access open");
        for (int i = 0; i < 3; ++i) {
            BinMem payload;
            for (uint32 k = 0; k < sizes[i]; ++k) {
                const unsigned char b = static_cast<unsigned char>(k * 3 + static_cast<uint32>(i));
                payload.Write(&b, 1);
            }
            if (!c.AddCachedTile(tiles[i], payload, sizes[i], static_cast<uint32>(i)))
                return Fail("generic cache access add");
        }
    }
    auto db = SQLDatabase::GetDB(qorfuzz::ToU16(folder + "/cache.toc").c_str());
    shared_ptr<SQLStatement> query = db ? db->CreateStatement("SELECT tiles FROM Zones WHERE zone_id=?") : nullptr;
    BinMem record;
    SQLStatement::TRow<BinMem&> row(record);
    dp::cache::CQTreeZones zones;
    zones.Setup(params);
    if (!query || !query->QueryRow(row, zones.ZoneOf(tiles[0])) || record.GetSize() == 0)
        return Fail("generic cache access record");
    const std::string rec = Bytes(record);
    const std::string length{static_cast<char>(rec.size() & 0xFF), static_cast<char>(rec.size() >> 8)};
    const std::string bin = ReadFile(folder + "/cache.bin").substr(
        dp::cache::CGenericTilesCacheImpl::kHeaderSize + qorfuzz::kGenericCacheFillerPages * params.m_pageSize);
    Seed("GenericTilesCacheAccess", "closed", length + rec + bin);
    Seed("GenericTilesCacheAccess", "cut", length + rec + bin.substr(0, bin.size() > 600 ? bin.size() - 600 : 0));
}

// Services-list replies; the first byte of a seed seeds the fuzz target's piece sizes.
void ServicesListSeeds()
{
    using payloadwriter::ServicesListReply;
    using payloadwriter::ServicesListService;
    ServicesListReply reply;
    reply.hasToken = true;
    reply.token = "token";
    ServicesListService maps;
    maps.id = 1;
    payloadwriter::MapServiceVersion version;
    version.version = 8;
    version.items = {{5, 100}, {3, 20}};
    maps.urls = {{true, "https://m1:8443/a", true, payloadwriter::WriteMapServiceData({version})},
                 {true, "https://m2", false, ""}};
    ServicesListService routing;
    routing.id = 7;
    routing.urls = {{true, "https://r1", true, std::string("\x03\x08\x01\x04", 4)}};
    routing.extra = std::string("\x18\x05", 2);
    ServicesListService store;
    store.id = 4;
    store.urls = {{true, "https://c1", true, std::string("\x03\x04", 2)}};
    reply.services = {maps, routing, store, routing};
    Seed("OnlineServicesList", "table", std::string(1, '\x07') + payloadwriter::WriteServicesList(reply));
    Seed("OnlineServicesList", "empty", std::string(1, '\x01') + payloadwriter::WriteServicesList(ServicesListReply()));
    ServicesListService bad;
    bad.id = 1;
    bad.urls = {{true, "https://m", false, ""}};
    ServicesListReply refused;
    refused.services = {bad};
    Seed("OnlineServicesList", "no-data", std::string(1, '\x03') + payloadwriter::WriteServicesList(refused));
    // A credentials fetch's reply: the credentials as the data of a service-22 URL record.
    payloadwriter::CredentialsRecord record;
    record.id = 7;
    record.credentials = {{"key", "secret"}};
    record.hasServiceValue = true;
    record.serviceValue = "shared";
    ServicesListService credentials;
    credentials.id = 22;
    credentials.urls = {{true, "https://x1", true, payloadwriter::WriteCredentialsData({record})},
                        {true, "https://x2", false, ""}};
    ServicesListReply fetched;
    fetched.services = {credentials, store};
    Seed("OnlineServicesList", "credentials", std::string(1, '\x05') + payloadwriter::WriteServicesList(fetched));
}

// Map-service and content-store data; the first byte picks the decoder.
void ServiceDataSeeds()
{
    payloadwriter::MapServiceVersion first;
    first.version = 8;
    first.capability = 12;
    first.items = {{5, 100}, {3, 20}, {4, -30}};
    first.publishSeconds = 1700000000;
    first.windowDays = 2;
    first.thresholdMB = 500;
    payloadwriter::MapServiceVersion second;
    second.version = 9;
    second.capability = 13;
    second.items = {{0, 7}, {0, 1}, {0, 1}};
    Seed("OnlineServicesServiceData", "maps", std::string(1, '\x00') + payloadwriter::WriteMapServiceData({first, second}));
    using payloadwriter::ContentPreview;
    using payloadwriter::ContentType;
    Seed("OnlineServicesServiceData", "store",
         std::string(1, '\x01') +
             payloadwriter::WriteContentStoreData({{{ContentType(2), ContentPreview(7, 3, 500), ContentType(5),
                                                     ContentPreview(1, 2, 3)}},
                                                   {{ContentType(2), ContentPreview(8, 4, 9)}}}));
    payloadwriter::CredentialsRecord keys;
    keys.id = 7;
    keys.credentials = {{"key", "secret"}, {"k2", ""}};
    keys.hasServiceValue = true;
    keys.serviceValue = "shared";
    payloadwriter::CredentialsRecord others;
    others.id = 9;
    others.credentials = {{"a", "b"}};
    Seed("OnlineServicesServiceData", "credentials",
         std::string(1, '\x02') + payloadwriter::WriteCredentialsData({keys, others}));
}

// The overlay-info bodies: an info section with every path and extra info, storage settings,
// descriptors with more value records than the target's limit, and translations in three
// languages with a texts blob cut short.
void OverlayInfoBodySeeds()
{
    using namespace payloadwriter;
    auto seed = [](const std::string& name, const std::string& bytes) { Seed("OverlayInfoBodies", name, bytes); };
    OverlayInfoBody info;
    info.hasVersion = true;
    info.version = 2.0f;
    info.fields = {{OverlayInfoPath::Layer, 1, 7, false, {}},   {OverlayInfoPath::Layer, 2, 0, true, "Name"},
                   {OverlayInfoPath::Layer, 6, 70000, false, {}}, {OverlayInfoPath::Cache, 1, 1700000000, false, {}},
                   {OverlayInfoPath::Tile, 3, 14, false, {}},     {OverlayInfoPath::Preview, 1, 0, true, "https://p"},
                   {OverlayInfoPath::Transl, 1, 0, true, "$"},    {OverlayInfoPath::Icons, 5, 9, false, {}}};
    info.extraInfo = {{"covered_countries", {-1, 2}, {3}, {0.5}, {"DEU", "FR"}}};
    seed("ores", WriteOverlayInfoBody(info));
    seed("sres", WriteStorageSettingsBody(40000, -1));
    DescriptorsBody descr;
    descr.hasBox = descr.hasCentre = descr.withThird = descr.hasSourceDataId = descr.hasGroupId = true;
    descr.box[0] = -1;
    descr.box[2] = 5;
    descr.centre[0] = 3;
    descr.geometry = {{1, 10}, {7, 2}};
    DescriptorKey key{"amenity", 12, 1, {}};
    for (int i = 0; i < 5; ++i)
        key.values.emplace_back("v" + std::to_string(i), uint64_t(i));
    descr.keys = {key, DescriptorKey{"shop", 1, 0, {}}};
    descr.sourceType = "osm";
    seed("dres", WriteDescriptorsBody(descr));
    TranslationsBody transl;
    transl.placeholders = {{"$a", 0}, {"$b", 2}, {"$c", 9}};
    transl.languages = {{"deu", WriteTextsBlob({"A", "B", "C"})},
                        {"eng", WriteTextsBlob({"a", "b"}) + std::string("\x10\x00\x00", 3)},
                        {"deu-AUT", WriteTextsBlob({"X"})}};
    seed("tres", WriteTranslationsBody(transl));
}

// Whole overlay-info streams: all six kinds at version 1.1 (a PNG icon in the blob), version 1.0,
// one whose last chunk is cut and one with three stray bytes after it; and the damaged forms: an
// empty blob before sliced icons, a blob length past the body, a text count of 0xFFFFFFFF at a
// label key offset, and one large icon content carried over by 2,000 bare records.
void OverlayInfoStreamSeeds()
{
    using namespace payloadwriter;
    auto seed = [](const std::string& name, const std::string& bytes) { Seed("OverlayInfoStream", name, bytes); };
    auto info = [](float version) {
        OverlayInfoBody body;
        body.hasVersion = true;
        body.version = version;
        body.fields = {{OverlayInfoPath::Layer, 1, 7, false, {}}, {OverlayInfoPath::Layer, 3, 0, true, "$n"},
                       {OverlayInfoPath::Layer, 4, 2, false, {}}, {OverlayInfoPath::Transl, 1, 0, true, "$"}};
        body.extraInfo = {{"covered_countries", {-1}, {3}, {0.5}, {"DEU"}}};
        return WriteOverlayInfoBody(body);
    };
    const std::string png = WritePngIcon(3, 2, 0xFF336699);
    IconRecord first;
    first.id = 2;
    first.hasSize = first.hasContent = first.hasSlices = true;
    first.size = "3x2";
    first.content = "inline";
    first.length0 = uint32_t(png.size());
    first.length1 = 4;
    first.offset1 = 1;
    IconRecord second;
    second.id = 1;
    IconsBody icons;
    icons.withBlob = true;
    icons.blob = png;
    icons.icons = {first, second};
    KeyValBody keyVal;
    keyVal.keysBlob = WriteTextsBlob({"name", "$n"});
    keyVal.valuesBlob = WriteTextsBlob({"v"});
    keyVal.iconIds = {2, 1};
    keyVal.labelKeyOffsets = {0, 8};
    TranslationsBody transl;
    transl.placeholders = {{"$n", 0}};
    transl.languages = {{"eng", WriteTextsBlob({"Named"})}, {"eng-USA", WriteTextsBlob({"Usa"})}};
    DescriptorsBody descr;
    descr.hasBox = descr.hasCentre = true;
    descr.box[0] = -5;
    descr.box[2] = 9;
    descr.geometry = {{1, 10}};
    descr.keys = {DescriptorKey{"$n", 3, 1, {{"$n", 1}}}};
    const std::string all = WriteInfoStream({{"ores", info(1.1f)}, {"ires", WriteIconsBody(icons)},
                                             {"kres", WriteKeyValBody(keyVal)}, {"tres", WriteTranslationsBody(transl)},
                                             {"dres", WriteDescriptorsBody(descr)},
                                             {"sres", WriteStorageSettingsBody(4000, 9)}});
    seed("all", all);
    icons.withBlob = false;
    seed("v1.0", WriteInfoStream({{"ores", info(1.0f)}, {"ires", WriteIconsBody(icons)}, {"kres", WriteKeyValBody(keyVal)}}));
    seed("cut", all.substr(0, all.size() - 3));
    seed("stray", all + "sre");

    IconRecord sliced;
    sliced.id = 4;
    sliced.hasSlices = true;
    sliced.length0 = 2;
    IconsBody emptyBlob;
    emptyBlob.withBlob = true;
    emptyBlob.icons = {sliced};
    seed("blob-empty", WriteInfoStream({{"ores", info(1.1f)}, {"ires", WriteIconsBody(emptyBlob)}}));
    IconsBody longBlob = emptyBlob;
    longBlob.blob = "AB";
    longBlob.hasDeclaredBlobLength = true;
    longBlob.declaredBlobLength = uint64_t(1) << 40;
    seed("blob-past-body", WriteInfoStream({{"ores", info(1.1f)}, {"ires", WriteIconsBody(longBlob)}}));
    KeyValBody hugeCount;
    hugeCount.keysBlob = std::string("\xFF\xFF\xFF\xFF" "abc", 7);
    hugeCount.valuesBlob = hugeCount.keysBlob;
    hugeCount.labelKeyOffsets = {0};
    seed("count-ffffffff", WriteInfoStream({{"ores", info(1.0f)}, {"kres", WriteKeyValBody(hugeCount)}}));
    IconRecord large;
    large.id = 1;
    large.hasContent = true;
    large.content.assign(64 << 10, 'c');
    IconRecord bare;
    bare.hasId = false;
    IconsBody carried;
    carried.icons = {large};
    carried.icons.resize(2001, bare);
    seed("carry-over", WriteInfoStream({{"ores", info(1.0f)}, {"ires", WriteIconsBody(carried)}}));
}

// ---- Countries resources from the resource writer ----
#include "support/CountriesResource.h"

// The sample, its names block cut short, the golden one-record file and the installed ISO list.
void CountriesResourceSeeds()
{
    Seed("CountriesResource", "sample", resourcewriter::WriteCountries(qortest::SampleCountries()));
    resourcewriter::TCountries cut = qortest::SampleCountries();
    cut.languages[1].namesBlock = std::string("A\0\x01", 3);
    Seed("CountriesResource", "cut-names", resourcewriter::WriteCountries(cut));
    resourcewriter::TCountries golden;
    golden.countries.resize(1);
    golden.countries[0].iso3 = "ABW";
    golden.withImages = false;
    Seed("CountriesResource", "golden", resourcewriter::WriteCountries(golden));
    resourcewriter::TCountries iso;
    std::string error;
    if (resourcewriter::CountriesFromIsoCodes({qortest::TinyCountryImage(4, 3, 0xFF)}, {{"deu", "de"}}, iso, error))
        Seed("CountriesResource", "iso", resourcewriter::WriteCountries(iso));
}

// ---- The weather resource from the resource writer ----
#include "support/WeatherFiles.h"

// The data tree's English file, three languages with a tie, a condition without a night icon,
// a damaged deflate block, and a file cut short.
void WeatherResourceSeeds()
{
    const resourcewriter::TWeather english = resourcewriter::EnglishWeather(qortest::WeatherIcons(3));
    Seed("WeatherResource", "english", resourcewriter::WriteWeather(english));
    resourcewriter::TWeather w;
    w.parameters = {"Temperature", "WindSpeed"};
    w.icons = qortest::WeatherIcons(2);
    w.conditions = {{"Rain showers", 0, 1}, {"Fog", 1, -1, true}, {"Clear", 0, -1}};
    for (const char* code : {"eng", "fra-CAN", "deu-AUT", "fra-CAN"})
        w.languages.push_back(resourcewriter::TWeatherLanguage{code, qortest::WeatherTexts(w, code), ""});
    Seed("WeatherResource", "languages", resourcewriter::WriteWeather(w));
    w.languages[1].rawBlock = std::string("\xFF\xFF\xFF", 3);
    const std::string damaged = resourcewriter::WriteWeather(w);
    Seed("WeatherResource", "damaged", damaged);
    Seed("WeatherResource", "cut", damaged.substr(0, damaged.size() / 2));
}

// ---- The weather service's replies ----
#include "support/WeatherReplies.h"

// Each canned reply as its kind (0 current, 1 route, 2 hourly, 3 daily) and a chunk size, whole
// and in small chunks, a cut one and one of another kind's shape.
void WeatherRepliesSeeds()
{
    const struct {
        const char* name;
        char kind;
        std::string reply;
    } replies[] = {
        {"current", 0, qortest::WeatherCurrentReply()},
        {"route", 1, qortest::WeatherRouteReply()},
        {"hourly", 2, qortest::WeatherHourlyReply()},
        {"daily", 3, qortest::WeatherDailyReply()},
        {"hourly-generated", 2, qortest::WeatherHourlyReply(2, 3, {"Temperature", "WindSpeed", "Humidity"})},
    };
    for (const auto& r : replies) {
        Seed("WeatherReplies", std::string(r.name) + "-whole", std::string{r.kind, char(0xFF)} + r.reply);
        Seed("WeatherReplies", std::string(r.name) + "-chunks", std::string{r.kind, char(6)} + r.reply);
    }
    Seed("WeatherReplies", "cut", std::string{0, char(0xFF)} + std::string(qortest::WeatherCurrentReply()).substr(0, 70));
    Seed("WeatherReplies", "other-shape", std::string{3, char(16)} + qortest::WeatherHourlyReply());
}

// ---- The traffic-and-routing parameters resource from the resource writer ----
#include <ResourceWriter/TrafficWriter.h>

// The file after its signature: the shipped-like one, cut ones, one without its start group and
// small ones with the traffic part and repeated records.
void TrafficAndRoutingParametersSeeds()
{
    const std::string shipped = resourcewriter::WriteShippedTraffic().substr(10);
    Seed("TrafficAndRoutingParameters", "shipped", shipped);
    Seed("TrafficAndRoutingParameters", "cut", shipped.substr(0, shipped.size() / 3));
    Seed("TrafficAndRoutingParameters", "noend", shipped.substr(0, shipped.size() - 1));
    Seed("TrafficAndRoutingParameters", "nogroup", shipped.substr(1));
    Seed("TrafficAndRoutingParameters", "empty", "");
    std::string bytes, error;
    if (resourcewriter::TrafficFromJson(
            R"({"#raw": "0a040343414e120208051a0308ff01", "routing": {"ferry": 5,
                "bike": {"profiles": [{"name": "BP_City"}, {"defaultSpeedKmh": 3}, {"name": "x"}]},
                "steepness": [{"bound": 9}, {"bound": 1}]},
                "ridesharing": {"topics": [{"name": "a"}, {"name": "a", "level": 1}]}})",
            bytes, error))
        Seed("TrafficAndRoutingParameters", "small", bytes.substr(10));
}

// ---- Terrain profiles in their stream form, written by the profile's own Serialize ----
#include <Routing/TerrainProfile.h>

// The target's header: covered length, spacing byte, mode byte, window, a distance range.
std::string TerrainHeader(uint32_t covered, uint8_t spacing, uint8_t mode, uint16_t window, uint32_t from, uint32_t to)
{
    std::string h;
    for (uint32_t v : {covered})
        for (int k = 0; k < 4; ++k)
            h += char(uint8_t(v >> (8 * k)));
    h += char(spacing);
    h += char(mode);
    h += char(uint8_t(window));
    h += char(uint8_t(window >> 8));
    for (uint32_t v : {from, to})
        for (int k = 0; k < 4; ++k)
            h += char(uint8_t(v >> (8 * k)));
    return h;
}

// The test profiles: the byte example 1.5 1.2 3.0, a filled one, a climb over flat ground, a
// profile shorter than its covered length; and damaged forms: a cut value, values of more than
// 32 bits, a running value that wraps.
void RouteTerrainProfileSeeds()
{
    const auto serialized = [](const std::vector<float>& elevations) {
        CTerrainProfile p(10, 0.0f);
        for (float e : elevations)
            p.m_elevations.push_back(e);
        BinMem out;
        if (!p.Serialize(out))
            Fail("terrain profile serialize");
        return Bytes(out);
    };
    // Spacing byte 9: spacing 10.
    const std::string example = serialized({1.5f, 1.2f, 3.0f});
    Seed("RouteTerrainProfile", "example", TerrainHeader(20, 9, 1, 100, 5, 15) + example);
    Seed("RouteTerrainProfile", "cut", TerrainHeader(20, 9, 1, 100, 5, 15) + example.substr(0, example.size() - 1));

    CTerrainProfile filled(10, 1.0f);
    const CTerrainProfile::TElvSample a[] = {{100.0f, 0.0f}, {110.0f, 20.0f}};
    const CTerrainProfile::TElvSample b[] = {{110.0f, 0.0f}, {100.0f, 10.0f}, {123.0f, 30.0f}};
    filled.Add(25, 0.0f, 100.0f, a, 2);
    filled.Add(40, 50.0f, 100.0f, b, 2);
    filled.Finish();
    BinMem filledOut;
    if (!filled.Serialize(filledOut))
        Fail("terrain profile serialize");
    Seed("RouteTerrainProfile", "filled", TerrainHeader(45, 9, 0, 20, 3, 44) + Bytes(filledOut));

    std::vector<float> climb(31, 100.0f);
    for (int k = 0; k < 21; ++k)
        climb.push_back(climb.back() + 1.0f);
    climb.insert(climb.end(), 40, climb.back());
    for (uint8_t mode : {1, 3, 4, 5})
        Seed("RouteTerrainProfile", "climb-mode-" + std::to_string(mode),
             TerrainHeader(910, 9, mode, 300, 250, 600) + serialized(climb));
    Seed("RouteTerrainProfile", "short", TerrainHeader(100000, 9, 1, 15, 0, 100000) + serialized({0.0f, 10.0f, 20.0f}));
    Seed("RouteTerrainProfile", "too-long", TerrainHeader(20, 9, 1, 100, 0, 20) + std::string("\x02\x80\x80\x80\x80\x40", 6));
    Seed("RouteTerrainProfile", "wraps", TerrainHeader(20, 9, 1, 100, 0, 20) + std::string("\xFE\xFF\xFF\xFF\x0F\x02", 6));
}

// ---- Trip files written by the waypoint list's own Save ----
#include <Routing/RoutingEngine.h>

#include "support/NeutralRoutePreferences.h"

// Preferences with a few flags set, for the word that Save writes.
class TripSeedPreferences : public qortest::NeutralRoutePreferences {
public:
    bool GetAvoidTollRoads() const override { return true; }
    qor::ERouteTransportMode GetTransportMode() const override { return qor::ERouteTransportMode_PublicTransport; }
};

// Saved lists (empty, one, several with texts), and damaged copies: another version, a cut
// file, a name count of 2^31.
void TripFileSeeds()
{
    const std::string path = qorfuzz::ScratchPath("seed.wpt");
    const std::u16string p = qorfuzz::ToU16(path);
    TripSeedPreferences prefs;
    const auto save = [&](int count, const char16_t* name) {
        CWaypointsList list;
        list.GetTripName() = pz::StringW(name);
        for (int i = 0; i < count; ++i) {
            TWayPoint w;
            w.SetCoordinate(pz::Vec2<int>(3200000 * i, -1600000 * i));
            w.SetIcon(0xFFFFFFF0u + unsigned(i));
            w.SetName(pz::StringW(kTexts[i % 3]));
            w.m_country = pz::StringW(u"AT");
            list.InsertWaypoint(w, i, false);
        }
        if (list.Save(pz::StringW(p.c_str()), true, &prefs) != CWaypointsList::eSaved) {
            Fail("trip file save");
            return std::string();
        }
        return ReadFile(path);
    };
    Seed("TripFile", "empty", save(0, u"Empty"));
    Seed("TripFile", "one", save(1, u"One"));
    const std::string many = save(20, u"Twenty");
    Seed("TripFile", "twenty", many);
    Seed("TripFile", "cut", many.substr(0, many.size() * 2 / 3));
    const std::string version("E\0X\0_\0W\0P\0T\0_\0" "2", 15);
    std::string other = many;
    const size_t at = other.find(version);
    if (at != std::string::npos) {
        other[at + 14] = '1';
        Seed("TripFile", "version-1", other);
    }
    const std::string name("T\0w\0e\0n\0t\0y\0", 12);
    std::string huge = many;
    const size_t nameAt = huge.find(name);
    if (nameAt != std::string::npos && nameAt >= 4) {
        huge.replace(nameAt - 4, 4, std::string("\0\0\0\x80", 4));
        Seed("TripFile", "name-count-2-31", huge);
    }
}

#include "support/DescriptionShapeBytes.h"
#include "support/RouteDescriptionFixture.h"

// The text fixture's descriptions, walkable and broken ones, as shape bytes.
void RouteIteratorsSeeds()
{
    const struct {
        const char* name;
        const char* text;
    } shapes[] = {
        {"two_segments", "S\nE 22\nE 10\nL 1\nL 2\nE 10\nL 3\nS\nE 23\nE 10\nL 4\nE 25\nL 5\nL 6"},
        {"one_link", "S\nE 22\nE 25\nL 1"},
        {"draft", "S\nS\nE 22 type=3\nE 25 type=3"},
        {"departure_with_link", "S\nE 22\nL 1\nE 25\nL 2"},
        {"element_without_link", "S\nE 22\nE 10\nL 1\nE 25"},
        {"departure_only", "S\nE 22\nS\nE 22\nE 25\nL 1"},
    };
    for (const auto& shape : shapes) {
        const qortest::DescribedText built = qortest::DescriptionFromText(shape.text);
        if (!built.error.empty()) {
            Fail("route iterator seed text");
            continue;
        }
        Seed("RouteIterators", shape.name, qorfuzz::DescriptionBytes(*built.description));
    }
    Seed("RouteIterators", "empty", "");
}

// ---- Towns of the graph search, one file replaced ----
#include <MapWriter/RoutingMapWriter.h>
#include "support/TownSearchMap.h"

// The ladder's world map and region as written, and written from damaged descriptions: zone
// counts no level holds (100,000,000 zones, and one near 2^32), no speed-group record, a
// speed-group count of 0 (one byte apart from the town's own), and a cut region.
void TownSearchSeeds()
{
    const std::string town = qortest::TownJson(qortest::LadderTown());
    const auto files = [](const std::string& json) {
        mapwriter::TRoutingTree tree;
        std::string error;
        if (!mapwriter::BuildRoutingTree(json, tree, error) || tree.files.size() != 2) {
            Fail("town search seed map");
            return std::vector<std::string>(2);
        }
        std::vector<std::string> out;
        for (const auto& file : tree.files)
            out.emplace_back(file.second.begin(), file.second.end());
        return out;
    };
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string json = town;
        const size_t at = json.find(from);
        if (at == std::string::npos) {
            Fail("town search seed description");
            return json;
        }
        return json.replace(at, from.size(), to);
    };
    const auto world = [](const std::string& bytes) { return std::string(1, '\0') + bytes; };
    const auto region = [](const std::string& bytes) { return std::string(1, '\1') + bytes; };
    const std::vector<std::string> own = files(town);
    Seed("TownSearch", "world", world(own[0]));
    Seed("TownSearch", "region", region(own[1]));
    Seed("TownSearch", "region-cut", region(own[1].substr(0, own[1].size() / 2)));
    const std::string zoneLevel = R"("zoneLevel": 3,)";
    Seed("TownSearch", "zones-100000000",
         world(files(changed(zoneLevel, zoneLevel + R"( "levelZoneCounts": [0, 0, 0, 0, 0, 0, 100000000, 0, 0, 0, 0, 0, 0],)"))[0]));
    Seed("TownSearch", "zones-near-2-32",
         world(files(changed(zoneLevel, zoneLevel + R"( "levelZoneCounts": [0, 0, 0, 0, 0, 0, 4294963200, 0, 0, 0, 0, 0, 0],)"))[0]));
    const std::string groups = R"(, { "type": 1, "params": [[4, 2]] })";
    Seed("TownSearch", "no-speed-groups", world(files(changed(groups, ""))[0]));
    Seed("TownSearch", "speed-groups-0", world(files(changed(groups, R"(, { "type": 1, "params": [[4, 0]] })"))[0]));
}

// ---- Answers of the outside routing service, as the client's tests serve them ----
#include "support/ExternalRouteAnswers.h"

// A status-and-code byte (0: 200 and completed), a piece seed, then the body.
void ExternalRouteSeeds()
{
    using namespace qortest;
    const auto seed = [](const char* name, char selector, const std::string& body) {
        Seed("ExternalRoute", name, std::string(1, selector) + "\x05" + body);
    };
    const std::string chain = ExternalRoutePath(ExternalRouteAlong({500, 10000}, {29500, 10000}));
    const std::string single = ExternalRoutePath(ExternalRouteAlong({1000, 30000}, {29000, 30000}));
    seed("two", 0, ExternalRouteAnswer({chain, single}, 42));
    seed("one", 0, ExternalRouteAnswer({ExternalRoutePath(ExternalRouteAlong({2500, 10000}, {25000, 10000}))}));
    seed("clamped", 0,
         ExternalRouteAnswer({ExternalRoutePath({{100, -200}, {150, -250}}, "3e9", "-4", "[]")}));
    seed("offmap", 0, ExternalRouteAnswer({ExternalRoutePath(ExternalRouteAlong({0, 200000}, {20000, 200000}))}));
    seed("nopaths", 0, ExternalRouteAnswer({}));
    seed("notjson", 0, "<html/>");
    seed("notfound", 4, "no");
    seed("unresolved", 0x18, "");
}

// ---- Translations resources from the resource writer ----
#include "support/TranslationsResource.h"
#include "support/TinyShapeFile.h"
#include "tools/ShapeFileInput.h"
#include <cmath>

// The golden resource, the sample deflated and stored, one without the translated sets and one
// whose aliases form a cycle.
void ProtoStringsSeeds()
{
    resourcewriter::TTranslations golden;
    golden.ids = {1, 2};
    golden.translations.emplace_back("eng", "E", std::vector<std::string>{"h", "m"});
    golden.translations[0].deflate = false;
    Seed("ProtoStrings", "golden", resourcewriter::WriteTranslations(golden));
    Seed("ProtoStrings", "deflated", resourcewriter::WriteTranslations(qortest::SampleTranslations(true)));
    Seed("ProtoStrings", "stored", resourcewriter::WriteTranslations(qortest::SampleTranslations(false)));
    resourcewriter::TTranslations noSet = qortest::SampleTranslations();
    for (auto& t : noSet.translations)
        t.withTranslatedSet = false;
    Seed("ProtoStrings", "noset", resourcewriter::WriteTranslations(noSet));
    resourcewriter::TTranslations cycle = golden;
    cycle.aliases = {{5, 6}, {6, 5}, {7, 1}};
    cycle.translations.emplace_back("deu-AUT", "Deutsch", std::vector<std::string>{"Stunde"});
    Seed("ProtoStrings", "cycle", resourcewriter::WriteTranslations(cycle));
}

// Location sections of the search's map access: the kind byte (0 version 1, 1 version 2, 2
// version 3 with wide hash entries), then the section as the location-index builder writes it.
void LocIndexSeeds()
{
    auto write = [](const char* name, const mapwriter::TLocIndexDesc& index) {
        const std::vector<uint8_t> bytes = mapwriter::EncodeLocIndex(index);
        std::string out(1, char(index.version - 1));
        out.append(bytes.begin(), bytes.end());
        Seed("LocIndex", name, out);
    };
    mapwriter::TLocIndexDesc index;
    index.version = 1;
    index.sections = {{1, 2, 3}};
    index.records = {9, 9};
    for (uint32_t i = 0; i < 9; ++i)
        index.kindBounds[i] = 2 * i + 1;
    write("v1", index);
    index.version = 2;
    index.sections = {{1, 2, 3}, {4, 5}, {6}};
    index.hash = {0, 3, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39};
    index.placeCount = 4;
    write("v2", index);
    index.version = 3;
    index.offsets64 = index.wideHash = true;
    index.mainCompressed = 1;
    index.kindBounds[2] = 1; // out of order
    write("v3", index);
    index.kindBounds[8] = 0;
    index.kindBounds[7] = 500; // past the table
    write("v3-bounds", index);

    // The place road of a split map: "graz" and "grazer" filed in the place sub-index (type 5),
    // blocks of two groups, plain and compressed.
    for (const bool compressed : {false, true}) {
        mapwriter::TLocIndexDesc places;
        places.version = 3;
        places.offsets64 = places.wideHash = true;
        places.mainCompressed = compressed ? 1 : 0;
        places.placeCount = 12;
        places.hash.assign(12, 0);
        const std::vector<mapwriter::TSplitBlockGroup> groups = {{3, {{1}, {4}}}, {7, {{9}}}};
        const mapwriter::TLocationTable table = mapwriter::EncodeSplitLocationTable(
            {{u"graz", mapwriter::EncodeSplitBlock(groups, false, compressed)},
             {u"grazer", mapwriter::EncodeSplitBlock({{0, {{2}, {6}}}}, false, compressed)}});
        places.sections.assign(6, {0});
        places.sections[5] = table.entryData;
        places.baseTables.assign(6, {});
        places.baseTables[5] = table.baseTable;
        write(compressed ? "v3-places-pfor" : "v3-places", places);
    }
}

// The point-of-interest provider's map (PoiProviderFuzzInput.h): the tiles of the search-around
// tests, points of interest of kinds 11 and 12 with one to three names, address points with even
// and odd first offsets, a right-to-left area, attributes and encyclopaedia text, and links named
// by the raw texts of the street examples, the writer's main name and none.
void PoiProviderSeeds()
{
    qorfuzz::TPoiFuzzInput in;
    in.texts = {u"Ulm", u"\u05E2\u05DB\u05D5"};
    qorfuzz::TPoiFuzzNode one;
    one.kind = 0;
    one.category = 3;
    one.attributes = {{9, 0}, {4, 20}};
    one.wiki = true;
    one.wikiOffset = 12;
    one.entrance = true;
    in.nodes.push_back(one);
    in.texts.push_back(u"Rathaus");
    qorfuzz::TPoiFuzzNode three = one;
    three.kind = 1;
    three.category = 37;
    three.subcategory = 1;
    three.names = 2;
    three.secondArea = true;
    in.nodes.push_back(three);
    for (const char16_t* t : {u"Dom", u"[Alt]", u"Mitte"})
        in.texts.push_back(t);
    qorfuzz::TPoiFuzzNode even;
    even.kind = 2;
    even.category = 12;
    even.names = 1;
    in.nodes.push_back(even);
    in.texts.push_back(u"Weg");
    in.texts.push_back(u"Hauptstrasse");
    qorfuzz::TPoiFuzzNode odd = even;
    odd.form = 1;
    in.nodes.push_back(odd);
    in.texts.push_back(u"7a");
    in.texts.push_back(u"Gasse");
    for (const std::u16string& link : {std::u16string(u"12,Main Street"), std::u16string(u"3,5,High Road"),
                                       mapwriter::LinkNamesText({{u"5th Avenue", 0, true}}), std::u16string()})
        in.texts.push_back(link);
    Seed("PoiProvider", "fixture-tile", qorfuzz::EncodePoiFuzzInput(in));
    in.texts.resize(in.texts.size() - 4);
    for (const char16_t* link : {u"07 Avenue", u"5th Avenue", u"", u"Ost"})
        in.texts.push_back(link);
    in.nodes[0].attributes = {{1, 0xFFFF}, {2, 3}, {3, 60000}};
    in.nodes[1].wikiOffset = 0xFFFE;
    Seed("PoiProvider", "stray-offsets", qorfuzz::EncodePoiFuzzInput(in));
    Seed("PoiProvider", "empty", std::string(1, '\0'));
}

// Location records: the form and options byte (form = value mod 3, options the high four bits,
// bit 3 fuzzy), then block 8 as the location record writer writes it: a compact node record,
// a named area, a plain one and a street prefix with links.
void LocationRecordSeeds()
{
    auto write = [](const char* name, uint8_t head, const std::vector<std::vector<uint8_t>>& records) {
        std::string out(1, char(head));
        for (const std::vector<uint8_t>& r : records)
            out.append(r.begin(), r.end());
        Seed("LocationRecord", name, out);
    };
    const uint32_t tile = qttools::TTileIdOps::BuildID(100, 200, 12);
    mapwriter::TNodeLocationDesc node;
    node.kind = 3;
    node.nodeOffset = 1;
    node.tile = tile;
    mapwriter::TNodeLocationDesc area = node;
    area.kind = 15;
    mapwriter::TStreetLocationDesc street;
    street.x = -5;
    street.y = 9;
    street.links = {{100, tile}, {120, tile + 1}};
    write("plain", 0, {mapwriter::EncodeNodeLocation(node), mapwriter::EncodeStreetLocation(street)});
    node.compact = true;
    node.dx = 3;
    node.dy = 4;
    node.extraId = 1ull << 40;
    node.hasPlaceId = true;
    node.placeId = 9;
    write("compact", 1 | 0x10, {mapwriter::EncodeNodeLocation(node), mapwriter::EncodeNodeLocation(area)});
    node.hasArea = true;
    node.area = 2;
    street.hasArea = true;
    street.area = 1;
    street.areaTile = tile;
    street.flags = 0x0C;
    write("compact-area", 2 | 0x10, {mapwriter::EncodeNodeLocation(node), mapwriter::EncodeStreetLocation(street)});
    street.countFromLinks = false;
    street.count = 0xFFFFFFF;
    write("street-count", 2, {mapwriter::EncodeStreetLocation(street)});
}

// Area nodes: the step and margin byte, then a node record with its contour as the node writer
// writes it: two closed rings, an open line, a node without contour and counts past the bytes.
void ContourSeeds()
{
    auto write = [](const char* name, uint8_t head, const mapwriter::TNodeRecordDesc& node) {
        const std::vector<uint8_t> bytes = mapwriter::EncodeNodeRecord(node);
        std::string out(1, char(head));
        out.append(bytes.begin(), bytes.end());
        Seed("Contour", name, out);
    };
    mapwriter::TNodeRecordDesc node;
    node.type = 3;
    node.x = 40;
    node.y = 60;
    node.names = mapwriter::NameFields({0});
    node.admin = 3;
    node.hasWiki = node.hasImportance = node.hasContour = true;
    write("no-contour", 0x12, node);
    node.contour.surface1 = 700;
    node.contour.surface2 = 9;
    node.contour.partCounts = {0, 4, 3};
    node.contour.deltas = {{0, 0}, {4000, 0}, {0, 4000}, {-4000, -4000}, {9000, 0}, {3000, 0}, {0, 2000}};
    write("two-rings", 0x23, node);
    write("step-zero", 0x86, node);
    node.contour.partCounts = {0, 2};
    node.contour.deltas = {{0, 0}, {100000, 5}};
    write("line", 0x01, node);
    node.contour.pointCount = 0x80000000ll;
    write("huge-count", 0x01, node);
}

// Street records: the form byte (form = value mod 3, bit 7 an address search), then the record as
// the street record writer writes it, its header byte first: form 1 with a 12-bit count, form 2
// with links, points and ranges, a street without links, and counts a damaged map could state.
void StreetRecordSeeds()
{
    auto write = [](const char* name, uint8_t head, const mapwriter::TStreetRecordDesc& record) {
        const std::vector<uint8_t> bytes = mapwriter::EncodeStreetRecord(record);
        std::string out(1, char(head));
        out.append(bytes.begin(), bytes.end());
        Seed("StreetRecord", name, out);
    };
    const uint32_t tile = qttools::TTileIdOps::BuildID(100, 200, 12);
    mapwriter::TStreetRecordDesc one;
    one.form = 1;
    one.x = -5;
    one.y = 9;
    one.houseNumbers = true;
    for (uint32_t i = 0; i < 20; ++i)
        one.links.push_back({100 + i, tile + (i & 1)});
    write("form1-count", 0x80, one);
    one.flags = 0x0C;
    write("form1-byte-steps", 0, one);

    mapwriter::TStreetRecordDesc two;
    two.x = 50;
    two.y = -60;
    two.links = {{100, tile}, {130, tile + 1}};
    two.points = {{1, tile}, {3, tile}};
    mapwriter::TStreetRangeDesc range;
    range.tile = tile;
    range.kinds = 0x7;
    range.intervals[0] = mapwriter::StreetInterval(1, 9);
    range.intervals[1] = mapwriter::StreetInterval(2, 10);
    range.intervals[2] = mapwriter::StreetInterval(11, 21);
    range.points = {{51, -61}, {60, -61}};
    two.ranges = {mapwriter::TStreetRangeDesc(), range};
    write("form2-links", 1, two);
    mapwriter::TStreetRecordDesc bare = two;
    bare.links.clear();
    bare.streetName = 1;
    write("form2-no-links", 1, bare);
    bare.points.clear();
    bare.hasArea = true;
    bare.area = 2;
    bare.areaTile = tile;
    write("form2-ranges-only", 2, bare);
    two.statedLinks = 0xFFFFFFF;
    write("form2-link-count", 1, two);
}

// Type-token formats: those of a map header the map writer writes, as the reader takes them, and
// hand-set ones the check must refuse or pass, each with a category.
std::string TypeTokenInput(uint16_t category, const std::u16string& format)
{
    std::string bytes;
    bytes += char(category & 0xFF);
    bytes += char(category >> 8);
    for (char16_t c : format) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

void TypeTokenFormatSeeds()
{
    mapwriter::TBaseValuesDesc desc;
    desc.versionLow = 7;
    desc.versionHigh = 187;
    desc.provider = 2;
    desc.addrMatchA = desc.addrMatchB = 65535;
    const std::vector<uint8_t> header = mapwriter::EncodeBaseValues(desc);
    std::vector<uint8_t> bytes(header);
    pz::BinMem stream(bytes.data(), (unsigned long)bytes.size(), false);
    DBReader::CMapBaseValues* values = new DBReader::CMapBaseValues;
    values->Reset();
    if (!values->Read(stream)) {
        delete values;
        Fail("type-token header");
        return;
    }
    Seed("TypeTokenFormat", "header-category", TypeTokenInput(176, values->POI_CATEGORY_TOKEN_FORMAT.GetString()));
    Seed("TypeTokenFormat", "header-subcategory", TypeTokenInput(12, values->POI_SUBCATEGORY_TOKEN_FORMAT.GetString()));
    delete values;
    const char16_t* formats[] = {u"%u", u"%d", u"%s", u"%n", u"%u%u", u"%%u"};
    for (size_t i = 0; i < sizeof formats / sizeof formats[0]; ++i)
        Seed("TypeTokenFormat", "format-" + std::to_string(i), TypeTokenInput(uint16_t(4 + i), formats[i]));
}

// House-number tokens and map texts of the ladder town: its street names as road names (with the
// map's digit-coded forms) and hand-set house numbers of its streets.
void HouseNumberSeeds()
{
    std::vector<std::u16string> names;
    for (const qortest::TownLink& l : qortest::LadderTown())
        names.push_back(std::u16string(l.name.begin(), l.name.end()));
    if (names.empty()) {
        Fail("house-number seed town");
        return;
    }
    const std::u16string street = names[0];
    Seed("HouseNumber", "number-and-letter",
         qorfuzz::HouseNumberInput({u"12", u"b"}, 0x1, 0x3, 0, {u"12 B", u"12b", u" 12", u"112", street}));
    Seed("HouseNumber", "ranges", qorfuzz::HouseNumberInput({u"5", u"7"}, 0x3, 0x3, 0, {u"5-7", u"5a", u"7/1"}));
    Seed("HouseNumber", "wide-token",
         qorfuzz::HouseNumberInput({u"3 5", u"x"}, 0x0, 0x7, 0x1, {u"3 5 x", u"Ae12", u"1234567890123456789012345"}));
    std::vector<std::u16string> roads;
    for (const std::u16string& n : names) {
        roads.push_back(u"2A5," u"0" + n);
        roads.push_back(u"\rTel: 555\r(" + n + u")");
    }
    roads.push_back(u"2A5");
    Seed("HouseNumber", "town-roads", qorfuzz::HouseNumberInput({u"1"}, 0x1, 0x1, 0, roads));
}

// Entry lists of the index searcher: the flags byte (bit 0 plain, 1 CJ, 2 positions kept, bits
// 3 to 5 the index type), the end of kind 6, the lengths of a new and an old list, then the new
// list, the old list and a place list, each as the entry-list writer writes it.
void EntryListsSeeds()
{
    auto write = [](const char* name, uint8_t flags, uint8_t end6, const std::vector<uint8_t>& fresh,
                    const std::vector<uint8_t>& old, const std::vector<uint8_t>& places) {
        std::string bytes;
        bytes += char(flags);
        bytes += char(end6);
        bytes += char(uint8_t(fresh.size()));
        bytes += char(uint8_t(old.size()));
        bytes.append(fresh.begin(), fresh.end());
        bytes.append(old.begin(), old.end());
        bytes.append(places.begin(), places.end());
        Seed("EntryLists", name, bytes);
    };
    const std::vector<uint8_t> places = mapwriter::EncodePlaceList({2, 9, 40});
    write("words", 2 << 3, 0, mapwriter::EncodeEntryListNew({{2, 0}, {9, 0}, {33, 0}}, false),
          mapwriter::EncodeEntryListOld({{2, true}, {5, false, 0, true, 7, 0}, {70, false, 0, false, 0, 300}}, false,
                                        false, 60),
          places);
    write("cj-positions", 2 | 4 | (2 << 3), 50,
          mapwriter::EncodeEntryListNew({{2, 1}, {9, 2}, {33, 40}}, true),
          mapwriter::EncodeEntryListOld({{3, false, 2}, {8, true, 1}}, false, true, 50), places);
    write("plain-type4", 1 | (4 << 3), 10, mapwriter::EncodeEntryListNew({{1, 0}, {64, 0}}, false),
          mapwriter::EncodeEntryListOld({{1, true}, {200, false}}, true, false, 10), {});
    write("house-numbers", 3 << 3, 0, mapwriter::EncodeEntryListNew({{5, 0}, {65, 0}}, false),
          mapwriter::EncodeEntryListOld({}, false, false, 0), mapwriter::EncodePlaceList({5}));
}

// A map's hit table for the candidate flush: the mode byte (bit 0 address, 1 hashed index, 2
// tile ids, 3 keep unmatched, 4 postal codes, 5 flagged token, 6 "."-token), the maximum, level,
// required flags, filter mode and level limit, the kind boundaries B1 to B9, then the entries
// (record index, tile, eight masks, covered-token bits for failing reads, flags, four counts).
void CandidateFlushSeeds()
{
    struct Entry {
        uint32_t index, tile;
        uint32_t masks[8];
        uint32_t fails;
        uint8_t flags;
    };
    auto word = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char(uint8_t(v >> (8 * i)));
    };
    auto write = [&](const char* name, uint8_t mode, uint8_t max, uint8_t level, uint8_t filter,
                     const std::vector<uint32_t>& bounds, const std::vector<Entry>& entries) {
        std::string out;
        out += char(mode);
        out += char(max);
        out += char(level);
        out += char(mode & 0x20 ? 1 : 0);
        out += char(filter);
        out += char(4);
        for (uint32_t b : bounds)
            word(out, b);
        for (const Entry& e : entries) {
            word(out, e.index);
            word(out, e.tile);
            for (uint32_t m : e.masks)
                word(out, m);
            word(out, e.fails);
            out += char(e.flags);
            for (int m : {0, 2, 6, 7})
                out += char(uint8_t(__builtin_popcount(e.masks[m])));
        }
        Seed("CandidateFlush", name, out);
    };
    const std::vector<uint32_t> bounds = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::vector<Entry> town;
    for (uint32_t i = 0; i < 100; i += 3)
        town.push_back({i, 0x1000u + i / 9, {0x1, 0, 0x3, 0x2, i % 2 ? 0x3u : 0u, 0x1, i % 5 ? 0u : 0x4u, 0},
                        i % 17 == 0 ? 2u : 0u, uint8_t(4 | (i % 4 == 0 ? 1 : 0) | (i % 11 == 0 ? 8 : 0))});
    write("text-tiles", 2 | 4, 3, 2, 1, bounds, town);
    write("text-records", 2, 3, 2, 3, bounds, town);
    write("address", 1 | 2 | 0x40, 15, 2, 1, bounds, town);
    write("postal-codes", 1 | 2 | 0x10, 15, 2, 1, bounds, town);
    write("estimated-unmatched", 4 | 8 | 0x20, 1, 1, 2, {10, 20, 30, 40, 50, 60, 70, 80, 0}, town);
    std::vector<Entry> ties(60, Entry{65, 7, {0x3, 0x1, 0x3, 0, 0, 0, 0, 0}, 0, 4});
    write("street-ties", 2 | 4, 2, 2, 1, bounds, ties);

    // Hit tables of written maps: node and street location records filed in the hash table by
    // kind runs, read back through the search's own map list (the kind bounds as it holds them,
    // each hash index's record offset) and hit by record index and the record's tile.
    struct Form {
        const char* name;
        qortest::ELocRecordForm form;
        bool wide;
    };
    for (const Form& f : {Form{"map-compact", qortest::ELocRecordForm::eCompact, false},
                          Form{"map-area", qortest::ELocRecordForm::eCompactArea, true}}) {
        qortest::LocationRecordsMap map(f.form);
        if (!map.IsValid())
            return Fail("CandidateFlush map");
        // Hash entries per kind run, in the order of the bounds (kinds 1, 2, 3, 4, 7, 5, 6, 8, 9, 10).
        const uint32_t runs[10] = {2, 3, 5, 4, 2, 6, 1, 3, 2, 2};
        std::vector<uint64_t> hash;
        std::vector<uint32_t> written;
        std::map<uint64_t, uint32_t> tileAt; // record offset -> its tile
        uint32_t end = 0;
        for (uint32_t run = 0; run < 10; ++run) {
            for (uint32_t k = 0; k < runs[run]; ++k) {
                const uint32_t n = uint32_t(hash.size());
                const uint32_t tile = qttools::TTileIdOps::BuildID(100 + n % 4, 200 + n / 4, 12);
                uint32_t at;
                if (run == 3 || run == 8) { // two runs of streets among the nodes
                    mapwriter::TStreetLocationDesc street;
                    street.x = int32_t(n);
                    street.y = -int32_t(n);
                    street.links = {{40 * n, tile}, {40 * n + 20, tile + 1}};
                    at = map.AddRecord(mapwriter::EncodeStreetLocation(street));
                } else {
                    mapwriter::TNodeLocationDesc node;
                    node.kind = 3;
                    node.nodeOffset = 1;
                    node.tile = tile;
                    node.compact = true;
                    node.dx = n;
                    node.dy = 2 * n;
                    at = map.AddRecord(mapwriter::EncodeNodeLocation(node));
                }
                hash.push_back(at);
                tileAt[at] = tile;
            }
            end += runs[run];
            if (run < 8)
                written.push_back(end);
        }
        written.push_back(end - runs[9]); // kind 10 by its start
        map.SetIndex({{1, 2, 3}}, hash, written, false, f.wide);
        if (!map.Publish())
            return Fail("CandidateFlush map publish");
        CSSearchEngine engine(&map.Tools(), nullptr, nullptr, nullptr);
        CSSearchMaps maps(&engine);
        if (!maps.CollectFiles(pz::Vec2<int>(20, 30)) || !maps.Load(0))
            return Fail("CandidateFlush map load");
        const std::vector<uint32_t> read(maps.GetKindBounds(), maps.GetKindBounds() + CSSearchMaps::kKindBounds);
        std::vector<Entry> hits;
        for (uint32_t i = 0; i < hash.size(); ++i) {
            uint64_t offset = 0;
            if (!maps.ReadLsdHashInfo(i, offset, f.wide) || !tileAt.count(offset))
                return Fail("CandidateFlush map hash entry");
            const uint8_t kind = maps.GetIndexKind(i);
            const uint32_t place = kind <= 3 ? 0x2u : 0u, street = kind == 4 || kind == 9 ? 0x1u : 0u;
            hits.push_back({i, tileAt[offset], {0x1, street, 0x3 | place, 0x2, place, 0x1, street << 2, 0},
                            i % 7 == 0 ? 2u : 0u, uint8_t(4 | (kind == 10 ? 8 : 0) | (i % 3 == 0 ? 1 : 0))});
        }
        const std::string name = f.name;
        write((name + "-tiles").c_str(), 2 | 4, 4, 2, 1, read, hits);
        write((name + "-records").c_str(), 2, 4, 2, 3, read, hits);
        write((name + "-address").c_str(), 1 | 2, 6, 2, 1, read, hits);
        write((name + "-unhashed").c_str(), 4 | 8, 2, 1, 2, read, hits);
    }
}

// Entry blocks of the split index: the flags byte (bit 0 compressed, 1 CJ positions, 2 partial,
// bits 3 to 6 the single item's kind), the section, the range's end offset, then the blocks as
// the split-block writer writes them.
void SplitBlocksSeeds()
{
    using Group = mapwriter::TSplitBlockGroup;
    auto write = [](const char* name, uint8_t flags, uint8_t section, const std::vector<std::vector<Group>>& blocks) {
        const bool compressed = flags & 1, positions = flags & 2;
        std::vector<std::vector<uint8_t>> bytes;
        for (const std::vector<Group>& b : blocks)
            bytes.push_back(mapwriter::EncodeSplitBlock(b, positions, compressed));
        std::vector<uint8_t> run;
        const mapwriter::TSplitBlockRun at = mapwriter::AppendSplitBlocks(run, bytes);
        std::string out;
        out += char(flags);
        out += char(section);
        out += char(uint8_t(at.end));
        out.append(run.begin(), run.end());
        Seed("SplitBlocks", name, out);
    };
    const std::vector<std::vector<Group>> towns = {{{1, {{3, 1}, {12, 2}}}, {4, {{20, 1}}}}, {{2, {{21, 3}, {61, 1}}}}};
    write("plain", 3 << 3, 1, towns);
    write("compressed", 1 | (2 << 3), 6, towns);
    write("cj-positions", 2 | (3 << 3), 13, towns);
    write("compressed-cj-partial-kind10", 1 | 2 | 4 | (10 << 3), 55, towns);
    write("house-numbers", 8 << 3, 54, {{{0, {{50, 0}, {51, 0}, {57, 0}}}}});
}

// The legacy instruction texts' ids in one language: sound formats, and formats with a wrong,
// a second or a width-taking conversion.
#include "Search/ComposedNameFuzzInput.h"
#include "Search/FillLandmarkFuzzInput.h"
#include "support/StringReaderTestSupport.h"
#include <MapWriter/AdminRecordWriter.h>

// The admin blocks a map written by the map writer gives, read through LoadAdminArea as the
// record reader asks for them: of an area of the country (levels 1 to 4 at index 0 to 3, empty
// for a missing level), then of the country alone. Empty when the map cannot be read.
std::vector<std::u16string> MapAdminBlocks(uint16 countryId, const char* iso, const std::u16string& country,
                                           const std::u16string (&levels)[4])
{
    qortest::StringTileReader map;
    if (!map.IsValid())
        return {};
    map.Utils().m_Countries[countryId] = iso;
    map.Utils().m_CountryNames[countryId] = country;
    mapwriter::TAdminRecordDesc admin;
    admin.countryId = countryId;
    for (int level = 0; level < 4; ++level) {
        if (levels[level].empty())
            continue;
        admin.present[level] = true;
        admin.offsets[level] = map.Add(qortest::TestRecord({{qortest::eEng, 0}}, {levels[level]}));
    }
    const uint32 ref = mapwriter::AdminRecordRef(map.AddAdmin(mapwriter::EncodeAdminRecord(admin)));
    const DBReader::TReaderCustomization shared = {DBReader::eDBAccessShared, nullptr, nullptr};
    std::vector<std::u16string> blocks;
    for (uint32 r : {ref, mapwriter::AdminCountryRef(countryId)}) {
        pz::StringW text;
        uint16 readCountry = 0, flags = 0x00FF;
        int32 language = 0;
        if (!map.Reader().LoadAdminArea(qortest::StringTileReader::Tile(), r, text, readCountry, flags, &language,
                                        nullptr, shared))
            return {};
        blocks.push_back(text.GetPtr());
    }
    return blocks;
}

// Composed names: admin blocks read from a map's admin records as the record reader asks for
// them, behind own names, with the hand-built forms of the matching tests (alternative names,
// CR tails, brackets, missing brackets, diacritics and letter pairs).
void ComposedNameSeeds()
{
    const std::vector<std::u16string> blocks = MapAdminBlocks(21, "FRA", u"France", {u"", u"\u00CEle-de-France", u"", u"Paris"});
    if (blocks.empty())
        return Fail("ComposedName admin text");
    qorfuzz::TComposedNameInput in;
    in.words = {u"louvre", u"paris"};
    in.name = u"Mus\u00E9e du Louvre " + blocks[0];
    Seed("ComposedName", "admin-read", qorfuzz::EncodeComposedNameInput(in));
    in.type = 11;
    in.words = {u"hilton", u"paris", u"hotel"};
    in.categoryLinked = 4;
    in.tokenMask = 1;
    in.name = u"<Hilton Paris>Hotel " + blocks[0] + u"\rHotel\r(Op\u00E9ra) <Centre>\r12 Rue\r";
    Seed("ComposedName", "poi-tail", qorfuzz::EncodeComposedNameInput(in));
    in.subCategory = 4;
    Seed("ComposedName", "poi-subcategory", qorfuzz::EncodeComposedNameInput(in));
    in = qorfuzz::TComposedNameInput();
    in.type = 18, in.rank = 10, in.category = 11;
    in.words = {u"uk"};
    in.tokenMask = 0;
    in.name = u"Vereinigtes K\u00F6nigreich [;;;;Vereinigtes K\u00F6nigreich;GBR]";
    Seed("ComposedName", "country-patch", qorfuzz::EncodeComposedNameInput(in));
    in.words = {u"fra"};
    in.name = u"France " + blocks[1];
    Seed("ComposedName", "country-read", qorfuzz::EncodeComposedNameInput(in));
    in = qorfuzz::TComposedNameInput();
    in.type = 255;
    in.words = {u"rue", u"de", u"la", u"paix", u"x"};
    in.excluded = 1;
    in.name = u"Rue de la Paix [;Paris;;;France;FRA] (Op\u00E9ra)";
    Seed("ComposedName", "conjunctions", qorfuzz::EncodeComposedNameInput(in));
    in.words = {u"muller", u"strasse"};
    in.excluded = 0;
    in.name = u"M\u00FCllerstra\u00DFe [Ulm;Baden-W\u00FCrttemberg;Mueller;;Deutschland";
    Seed("ComposedName", "missing-bracket", qorfuzz::EncodeComposedNameInput(in));
    in.name = u"] Mueller Strasse [;a;;;;";
    Seed("ComposedName", "brackets-reversed", qorfuzz::EncodeComposedNameInput(in));
    // A code whose region is told by level 1, read from a map.
    const std::vector<std::u16string> usa =
        MapAdminBlocks(31, "USA", u"United States", {u"Soho", u"Manhattan", u"", u"New York"});
    if (usa.empty())
        return Fail("ComposedName admin text USA");
    in.words = {u"broadway"};
    in.name = u"Broadway " + usa[0];
    Seed("ComposedName", "admin-read-level1", qorfuzz::EncodeComposedNameInput(in));
    in.name = u"United States " + usa[1];
    Seed("ComposedName", "admin-read-level1-country", qorfuzz::EncodeComposedNameInput(in));
    // Two texts for the join: equal bases with differing components and tails, then brackets and
    // CR tails misplaced or missing on one side.
    in = qorfuzz::TComposedNameInput();
    in.rank = 5;
    in.name = u"Rue de la Paix [a;Paris;;;France;FRA] (Op\u00E9ra)\uFFFERue de la Paix [b;Paris;;;France;FRA]\r12";
    Seed("ComposedName", "join-rank5", qorfuzz::EncodeComposedNameInput(in));
    in.rank = 8, in.hnMatch = 1;
    in.name = u"Park <Alt>[;;;\r]\r[x\uFFFEPark <Alt>[a;b;c;d;e;DEU;]]\r";
    Seed("ComposedName", "join-misplaced", qorfuzz::EncodeComposedNameInput(in));
    in.name = u"Park [a;b;c\uFFFEPark ]a;b;c[";
    Seed("ComposedName", "join-unclosed", qorfuzz::EncodeComposedNameInput(in));
}

void SearchQuerySeeds()
{
    // Head: type, filter, result count, fuzzy, address flags (2), parent (4), place, scenario;
    // then the query as little-endian UTF-16.
    auto write = [](const char* name, uint8_t type, uint32_t parent, uint8_t scenario, const std::u16string& text) {
        std::string bytes;
        bytes += char(type);
        bytes += char(0x01);
        bytes += char(15);
        bytes += char(1);
        bytes += char(0x02);
        bytes += char(0);
        for (int i = 0; i < 4; ++i)
            bytes += char(uint8_t(parent >> (8 * i)));
        bytes += char(0);
        bytes += char(scenario);
        for (char16_t c : text) {
            bytes += char(uint8_t(c));
            bytes += char(uint8_t(c >> 8));
        }
        Seed("SearchQuery", name, bytes);
    };
    write("free-text", 0, 0, 0, u"Main St. 12");
    write("cjk", 0, 0, 0, u"\u6771\u4EACabc");
    write("countries", 7, 0xFFFFFFFFu, 0, u"");
    write("iso-marker", 7, 0xFFFFFFFFu, 3, u"<ISO>DEU<\\ISO>Berlin");
    write("cut-marker", 7, 0xFFFFFFFFu, 0, u"<ISO>DE");
    write("address", 7, 1 | 2 << 9, 2, u"Hauptstra\u00DFe 5");
    write("obsolete", 6, 0, 0, u"x");
}

// Result names as the search composes them: own names behind admin blocks read from maps the map
// writer wrote (a Latin and a CJK country, an area and the country alone), then hand-made ones
// (alternative names, stray brackets) and stored names with state and country codes: a flags
// byte, the range's begin and end, the name. A composed name's range is its admin block.
void LandmarkTextSeeds()
{
    auto write = [](const char* name, uint8_t flags, int8_t begin, int8_t end, const std::u16string& text) {
        std::string bytes;
        bytes += char(flags);
        bytes += char(begin);
        bytes += char(end);
        for (char16_t c : text) {
            bytes += char(uint8_t(c));
            bytes += char(uint8_t(c >> 8));
        }
        Seed("LandmarkText", name, bytes);
    };
    struct TComposed {
        const char* name;
        uint16 countryId;
        const char* iso;
        std::u16string country, levels[4], own;
    };
    const TComposed composed[] = {
        {"map-latin", 14, "AUT", u"\u00D6sterreich", {u"", u"Wien", u"", u"Innere Stadt"}, u"Stephansdom"},
        {"map-cjk", 114, "JPN", u"\u65E5\u672C", {u"\u95A2\u6771", u"\u6771\u4EAC\u90FD", u"", u"\u6E2F\u533A"},
         u"\u6771\u4EAC\u30BF\u30EF\u30FC"},
    };
    for (const TComposed& c : composed) {
        const std::vector<std::u16string> blocks = MapAdminBlocks(c.countryId, c.iso, c.country, c.levels);
        if (blocks.empty())
            return Fail("LandmarkText admin text");
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::u16string text = c.own + u" " + blocks[b];
            const std::size_t open = text.find(u'['), close = text.find(u']');
            const int8_t begin = int8_t(open == std::u16string::npos ? 0 : std::min<std::size_t>(open + 1, 127));
            const int8_t end = int8_t(close == std::u16string::npos ? text.size() : std::min<std::size_t>(close, 127));
            write((std::string(c.name) + (b == 0 ? "-area" : "-country")).c_str(), uint8_t(b), begin, end, text);
        }
    }
    write("admin", 0, 6, 32, u"Wien [Innere Stadt;;Wien;;Austria;AUT]");
    write("country-only", 1, 0, 0, u"Graz [;;;;Austria;AUT]");
    write("cjk", 0, 3, 17, u"東京駅 [港区; 東京都; 日本; JPN]");
    write("alternative", 0, 1, 9, u"<Vienna> Wien [;;Wien;;Austria;AUT] tail");
    write("state-code", 1, 0, 14, u"Springfield IL");
    write("country-code", 0, 0, 10, u"Main [DEU]");
    write("brackets-any", 0, 2, 12, u"x ]東; 西[ y [a; b]");
}

// Search results into landmarks: the records of the conversion's tests, in an online reply's
// UTF-8.
void FillLandmarkSeeds()
{
    using qorfuzz::TFillLandmarkInput;
    auto record = [](uint8_t kind, uint16_t type, uint16_t subcategory, const char* text) {
        TFillLandmarkInput in;
        in.kind = kind;
        in.objectType = type;
        in.subcategory = subcategory;
        in.texts[0] = text;
        return in;
    };
    std::vector<std::pair<const char*, TFillLandmarkInput>> seeds = {
        {"street", record(255, 2, 0x0104, "Main Street [Springfield; Illinois]")},
        {"poi-lines", record(12, 3, 0x0005, " [Springfield]\rBakery")},
        {"country", record(101, 11, 0, "France [FRA]")},
        {"state", record(100, 12, 0, "Illinois IL[USA]")},
        {"admin-country", record(18, 11, 0, "France [FRA]")},
        {"crossing-first", record(102, 0, 0, "First Street [Springfield]")},
        {"crossing-second", record(103, 0, 0, "Second Street [Springfield]")},
        {"cjk", record(12, 3, 0, "\xE6\x9D\xB1\xE4\xBA\xAC [\xE6\xB8\xAF\xE5\x8C\xBA; \xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD]")},
    };
    TFillLandmarkInput contours = record(255, 0, 0x0001, "x");
    contours.entrance[0] = 3200000;
    contours.box[0] = 32000000, contours.box[1] = 160000000, contours.box[2] = 35200000, contours.box[3] = 156800000;
    for (int i = 0; i < 4; ++i)
        contours.aux[i] = contours.box[i];
    contours.ids = {1, 0x0102030405060708ull, ~0ull};
    contours.texts[1] = "native";
    contours.texts[2] = "english";
    contours.texts[3] = "wiki";
    seeds.push_back({"contours", contours});
    TFillLandmarkInput other = contours;
    other.aux[2] = 33600000;
    seeds.push_back({"other-box", other});
    for (const auto& s : seeds)
        Seed("FillLandmark", s.first, qorfuzz::EncodeFillLandmarkInput(s.second));
}

// Keyword tokens: the queries the tokeniser and the derivations are known by, with the classes
// that reach them.
void TokensSeeds()
{
    struct Query {
        const char* name;
        uint8_t mode;
        uint16_t classes;
        uint8_t placeKind;
        uint32_t placeId;
        std::u16string text;
    };
    std::u16string many;
    for (int i = 0; i < 31; ++i)
        many += u"w" + std::u16string(1, char16_t(u'a' + i / 26)) + std::u16string(1, char16_t(u'a' + i % 26)) + u" ";
    const Query queries[] = {
        {"numbers", 0, 0x10, 0, 0, u"Main St. 12"},
        {"hyphen-numbers", 0, 0x10, 0, 0, u"12-14 Oak"},
        {"hyphen-letter", 0, 0x10, 0, 0, u"12-b"},
        {"short-word", 2, 0x1, 0, 0, u"St Mary"},
        {"cjk", 0, 0x10, 0, 0, u"\u6771\u4EACabc"},
        {"hangul", 0, 0x1, 0, 0, u"\uC11C\uC6B8 x"},
        {"duplicate", 0, 0x1, 0, 0, u"a a"},
        {"separators", 0, 0x1, 0, 0, u" <>.:;{}[]()+/\\&,\r\n- "},
        {"word-pair", 0, 0x1, 0, 0, u"Saint-Denis"},
        {"many-words", 0, 0x1, 0, 0, many},
        {"usa", 0, 0x1, 0, 0, u"usa"},
        {"uk", 0, 0x1, 0, 0, u"uk"},
        {"country-words", 0, 0x1, 0, 0, u"austria germany"},
        {"iso-marker", 0, 0x1, 0, 0, u"Graz<ISO>AUT<\\ISO>"},
        {"poi", 0, 0x5, 0, 0, u"fuel station diesel"},
        {"apostrophes", 0, 0x1, 0, 0, u"dellacqua mcdonalds jacks"},
        {"overlaps", 0, 0x1, 0, 0, u"Hauptstrasse Haupt Ring"},
        {"city-streets", 1, 0x0800, 0, 1234, u"Haupt-Gasse-Ring"},
        {"house-number", 1, 0x4000, 1, 77, u"12a\rHauptstrasse"},
        {"crossing", 1, 0x8000, 2, 77, u"Ring-Gasse 5\rHaupt"},
        {"region-step", 1, 0x0220, 0, 0, u"Tirol"},
        {"request-country", 4, 0x1, 0, 1, u"Wien"},
    };
    for (const Query& q : queries)
        Seed("Tokens", q.name, qorfuzz::EncodeTokensFuzzInput(q.mode, q.classes, q.placeKind, q.placeId, q.text));
}

void LegacyTextsSeeds()
{
    auto write = [](const char* name, const std::vector<std::string>& texts) {
        resourcewriter::TTranslations r;
        // Ascending: ride, sign codes, ordinals 1..8, ordinal format, sign code, roundabout, signs.
        r.ids = {0x066A21B6u, 0x41D7866Bu};
        for (uint32_t n = 1; n <= 8; ++n)
            r.ids.push_back(0x42EA239Du + n);
        for (uint32_t id : {0x42EA23BBu, 0x54B195D8u, 0x9E8E5292u, 0xB0B443D5u})
            r.ids.push_back(id);
        r.translations.emplace_back("eng", "English", texts);
        Seed("LegacyTexts", name, resourcewriter::WriteTranslations(r));
    };
    write("sound", {"Ride", "Keep left", "first", "second", "third", "fourth", "fifth", "sixth", "seventh",
                    "eighth", "%dth", "Keep right", "Take the %s exit", "Follow %s"});
    write("wrong", {"%s", "%d", "%n", "%s%s", "%*s", "%ls", "%", "%%", "%x", "%c", "%d%d", "%S", "%d exit",
                    "Follow %lld"});
    write("short", {"Ride"});
}

// Contour replies (a chunking byte first): parts over their points, two records, an error,
// unequal coordinate counts; link-attributes records with full, partial and no names.
void ContourAndLinkNameSeeds()
{
    using namespace payloadwriter;
    ContourReply reply;
    reply.contours = {{{3, 4, 2}, {10, 1, -2, 0, 0, 0, 0, 0, 0}, {5, 0, 3, 0, 0, 0, 0, 0, 0}}, {{1}, {7}, {7}}};
    Seed("ContourReply", "two", std::string(1, '\x05') + WriteContourReply(reply));
    reply.hasError = true;
    reply.error = 7;
    Seed("ContourReply", "error", std::string(1, '\x02') + WriteContourReply(reply));
    ContourReply unequal;
    unequal.contours = {{{2}, {1, 2}, {1}}};
    Seed("ContourReply", "unequal", std::string(1, '\x01') + WriteContourReply(unequal));
    // The same replies as the search reply's writer makes them, over the struct encoder.
    const uint32_t error = 41;
    Seed("ContourReply", "writer-parts", std::string(1, '\x03') +
                                             qortest::SearchReplyWriter::ContourReply({2, 3}, {9, 0, 0, 0, 0}, {9, 1, 1, 1, 1}));
    Seed("ContourReply", "writer-error", std::string(1, '\x07') +
                                             qortest::SearchReplyWriter::ContourReply({4}, {1, 1, 1, 1}, {2, 0, 0, 0}, &error));
    Seed("ContourReply", "writer-past", std::string(1, '\x01') + qortest::SearchReplyWriter::ContourReply({3}, {1, 1}, {1, 1}));
    Seed("LinkNameRecords", "names",
         std::string(1, '\x03') + WriteLinkAttributes({{"Rue \xC3\x89", "ru", true, 3, true, 1}, {"A 7", "", false, 0, false, 0}}));
    Seed("LinkNameRecords", "none", std::string(1, '\x01') + WriteLinkAttributes({}));
    Seed("CreateUrl", "pairs",
         std::string("https://p/?l=%%XQ_LANG_CODE%%&h=XQ_USE24HOUR\0%%XQ_LANG_CODE%%\0a \xC3\xA9\0XQ_USE24HOUR\0" "1", 81));
}

// Online search replies (a cut byte first): items written against the item before with texts,
// boxes, contour ids and attributes, a contour, a second item of the same geometry; an error.
void SearchReplySeeds()
{
    using qortest::SearchReplyWriter;
    using E = pz::StructEncoder;
    SearchReplyWriter full;
    full.Error(0).Hint(4096);
    full.Item([](E& e) {
        e.encode(1, 320000);
        e.encode(2, -640000);
        e.encode(3, 7u);
        SearchReplyWriter::Text(e, 4, "Caf\xC3\xA9 [FRA]");
        e.encode(5, 7u);
        e.encode(6, 300u);
        e.encode(9, 1500);
        e.encode(12, 1u);
        e.encode(15, 2024u);
        e.encode(17, -10);
        e.encode(18, 10);
        e.encode(19, -20);
        e.encode(20, 20);
        SearchReplyWriter::Packed(e, 21, std::vector<uint64_t>{0x100000002ull, 5});
        SearchReplyWriter::Text(e, 26, "Wiki");
        e.encode(29, 3);
        e.encode(31, 250);
        e.encode(32, 2u);
        SearchReplyWriter::Packed(e, 33, std::vector<uint32_t>{8, 300});
        SearchReplyWriter::Packed(e, 34, std::vector<std::string>{"open", "\xC3\xA9t\xC3\xA9"});
    });
    full.Item([](E& e) {
        e.encode(1, 5);
        e.encode(2, -5);
        e.encode(16, 1u);
    });
    full.Contour({3, 2}, {10, 1, 1, -5, 0}, {20, 0, 1, 0, 2});
    const std::string bytes = full.Bytes();
    Seed("SearchReply", "full", std::string(1, char(bytes.size() / 2)) + bytes);
    Seed("SearchReply", "full-late-cut", std::string(1, char(0xF0)) + bytes);
    Seed("SearchReply", "error", std::string(1, '\x02') + SearchReplyWriter().Error(12).Hint(4098).Bytes());
    Seed("SearchReply", "unequal-contour",
         std::string(1, '\x05') + SearchReplyWriter().Contour({2}, {1, 2}, {1}).Bytes());
}

// Pointer scripts for the touch controller: 3-byte records of event, pointer and wait, then a
// step in 4 px units (the target's own framing).
void TouchSeeds()
{
    auto record = [](int event, int pointer, int waitUnits, int dx, int dy) {
        std::string r;
        r += char(uint8_t(event | (pointer << 2) | (waitUnits << 4)));
        r += char(int8_t(dx));
        r += char(int8_t(dy));
        return r;
    };
    enum { kDown = 0, kMove = 1, kUp = 2, kCancel = 3 };
    std::string tap = record(kDown, 0, 0, 0, 0) + record(kUp, 0, 6, 0, 0);
    Seed("TouchHandler", "double-tap", tap + record(kDown, 1, 4, 10, 0) + record(kUp, 1, 4, 0, 0));
    std::string pan = record(kDown, 3, 0, 0, 0);
    for (int i = 0; i < 20; ++i)
        pan += record(kMove, 3, 1, 5, 1);
    Seed("TouchHandler", "mouse-pan-swipe", pan + record(kUp, 3, 0, 5, 1));
    std::string pinch = record(kDown, 0, 0, 0, 0) + record(kDown, 1, 0, 0, 0);
    for (int i = 0; i < 12; ++i)
        pinch += record(kMove, 0, 1, -6, 0) + record(kMove, 1, 1, 6, i % 3);
    Seed("TouchHandler", "pinch-release", pinch + record(kUp, 0, 0, -6, 0) + record(kMove, 1, 1, 6, 0));
    std::string third = record(kDown, 0, 0, 0, 0) + record(kDown, 1, 0, 0, 0) + record(kDown, 2, 1, 0, 20);
    for (int i = 0; i < 8; ++i)
        third += record(kMove, 0, 1, 0, -5) + record(kMove, 1, 1, 0, -5) + record(kMove, 2, 1, 3, 3);
    Seed("TouchHandler", "shove-third-cancel", third + record(kCancel, 1, 0, 0, 0) + record(kUp, 0, 1, 0, 0));
}

#include <SceneResourceWriter/SceneResourceWriter.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/MainController.h>

// Scene descriptions by the scene resource writer (the sample, a generated one, a cut one), and a
// state the export wrote of a globe scene with a camera.
void SceneDescriptionSeeds()
{
    namespace srw = sceneresourcewriter;
    Seed("SceneDescription", "sample.json", srw::WriteDescription(srw::SampleDescription()));
    const std::string generated = srw::WriteDescription(srw::GenerateDescription(3, 4));
    Seed("SceneDescription", "generated.json", generated);
    Seed("SceneDescription", "generated-cut.json", generated.substr(0, generated.size() / 2));
    MainController controller;
    if (controller.Init(MainController::TCallbacks(), nullptr) != 0 || controller.GetScene().second != 0)
        return Fail("scene description controller");
    controller.GetScenes().begin()->second->CreateCamera(2, Vec3<double>(0.0, 0.0, 3.0), Quat<float>(0.f, 0.f, 0.7071f, 0.7071f),
                                                         u"seed");
    const std::string path = qorfuzz::ScratchPath("SceneResource.save");
    if (!controller.SaveStateToJson(StringW(path.c_str()).GetString()))
        return Fail("scene state export");
    Seed("SceneDescription", "export.save", ReadFile(path));
}

// Camera poses written by the camera itself: blobs (whole, cut before the end byte, two in a row,
// followed by a line break or a padding byte) and raw camera files, of the new camera, a turned
// one and one far out.
void CameraStateSeeds()
{
    Camera camera;
    auto save = [&camera](const std::string& name) {
        BinMem blob(-1);
        if (!camera.SaveCameraStateToBuf(blob))
            return Fail("camera state blob");
        const std::string bytes = Bytes(blob);
        Seed("CameraState", name + ".blob", bytes);
        Seed("CameraState", name + "-cut.blob", bytes.substr(0, bytes.size() - 1));
        Seed("CameraState", name + "-twice.blob", bytes + bytes);
        Seed("CameraState", name + "-newline.blob", bytes + "\n");
        Seed("CameraState", name + "-padded.blob", bytes + std::string(1, '\0'));
        const std::string path = qorfuzz::ScratchPath("camera.raw");
        if (!camera.SaveCamera(StringW(path.c_str())))
            return Fail("raw camera file");
        Seed("CameraState", name + ".raw", ReadFile(path));
    };
    save("new");
    Quat<double> turned;
    turned.FromAxisAngle(1.1, Vec3<double>(0.36, 0.48, 0.8));
    camera.SetOrientation(turned, false);
    camera.SetPosition(Vec3<double>(0.8, -0.6, 0.1), false);
    save("turned");
    camera.SetPosition(Vec3<double>(7.9, 1e-300, -3.25), false);
    save("far");
    Seed("CameraState", "bare.blob", std::string("\x03\x04", 2));
}

// Binary glTF models by the tests' GLB writer (one triangle in its forms, two meshes with
// materials, rotations and an image) and the OBJ texts of the tests.
void MeshModelSeeds()
{
    using nlohmann::json;
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 2, 3, 1, 1, 0, 2, 2, 0};
    const std::vector<float> normals = {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1};
    const std::vector<float> uvs = {0.25f, 0.5f, 0.75f, 1.0f, 0.125f, 0.0f, 1, 1, 0, 1};
    auto primitive = [&](qortest::GlbWriter& w, int mode, bool wide) {
        json attributes = {{"POSITION", w.AddFloats(positions, 3, true)},
                           {"NORMAL", w.AddFloats(normals, 3)},
                           {"TEXCOORD_0", w.AddFloats(uvs, 2)}};
        const int indices = wide ? w.AddIndices32({0, 1, 2, 65539, 65540}) : w.AddIndices16({0, 1, 2, 3, 4});
        return json{{"attributes", attributes}, {"indices", indices}, {"mode", mode}};
    };
    const struct {
        const char* name;
        int mode;
        bool wide;
    } forms[] = {{"triangles", 4, false}, {"wide", 4, true}, {"strip", 5, false}, {"fan", 6, false}, {"lines", 1, false}};
    for (const auto& f : forms) {
        qortest::GlbWriter w;
        w.AddMesh({primitive(w, f.mode, f.wide)});
        Seed("GlbModel", f.name, w.Bytes());
    }
    qortest::GlbWriter w;
    Offscreen image;
    BinMem png;
    if (!image.Create(2, 2, Offscreen::clrDepthRGBA, Offscreen::ctRGB, 1) || !pz::png::SaveMemPNG(png, image))
        Fail("mesh model image");
    const int png0 = w.AddImage(Bytes(png), "image/png");
    w.AddImage(Bytes(png), "");
    w.AddTexture(png0);
    w.AddMesh({primitive(w, 4, false), primitive(w, 5, true)});
    w.AddMesh({primitive(w, 6, false)});
    w.doc["materials"] = json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}},
                                      {{"normalTexture", {{"index", 0}}}, {"emissiveTexture", {{"texCoord", 0}}}}});
    w.doc["nodes"] = json::array({{{"mesh", 0}, {"rotation", {0.0, 0.5, 0.0, 0.8660254}}}, {{"mesh", 1}}});
    Seed("GlbModel", "materials", w.Bytes());

    const char* const objs[][2] = {
        {"quad", "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 1 0\n"
                 "f 1/1/1 2/2/1 3/3/1\nf 4/4/1 1/1/1 3/3/1\n"},
        {"shapes", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\no first\nf 1 2 3\no second\nf 1 3 4 2\n"},
        {"no-normals", "v 3 0 4\nv 0 0 0\nv 0 2 0\nf 1 2 3\n"},
        {"shared", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0.25 0.25\nvt 0.75 0.5\nvn 0 0 1\nvn 1 0 0\n"
                   "f 1/1/1 2/1/1 3/1/1\nf 2/2/2 4/2/2 3/2/2\n"},
        {"fallback", "v 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0.5 0.25\nvn 0 0 1\nf 1 2 3\n"},
        {"past", "v 0 0 0\nv 1 0 0\nv 0 1 0\no a\nf 1 2 7\no b\nf 3 2 1\n"},
        {"lines", "v 0 0 0\nv 1 0 0\nl 1 2\nv 0 1 0\np 3\nf 1 2 3\n"},
    };
    for (const auto& o : objs)
        Seed("ObjModel", o[0], o[1]);
}

// The shape reader's inputs: small shapefiles of shapelib's own writer, joined into one input.
void ShapeFileSeeds()
{
    const fs::path dir = g_Root / "shape-scratch";
    fs::create_directories(dir);
    std::vector<qortest::TTinyShape> longRing(1);
    longRing[0].name = "Long";
    longRing[0].rings.emplace_back();
    for (int i = 0; i < 200; ++i)
        longRing[0].rings[0].emplace_back(std::cos(i * 0.0314) * 10, std::sin(i * 0.0314) * 10);
    longRing[0].rings[0].push_back(longRing[0].rings[0].front());
    const struct {
        const char* name;
        int type;
        std::vector<qortest::TTinyShape> shapes;
    } files[] = {{"countries", SHPT_POLYGON, qortest::TinyCountries()},
                 {"long-ring", SHPT_POLYGON, longRing},
                 {"lines", SHPT_ARC, {{"a", {{{0, 0}, {1, 1}, {2, 0}}}}}},
                 {"empty", SHPT_POLYGON, {}}};
    for (const auto& f : files) {
        const std::string base = (dir / f.name).string();
        if (!qortest::WriteTinyShapeFile(base, f.type, f.shapes))
            Fail(f.name);
        Seed("ShapeReader", f.name, qorfuzz::JoinShapeFiles(qortest::TinyShapeFileBytes(base)));
    }
    fs::remove_all(dir);
}

#include <RoadNet/Grid.h>
#include <RoadNet/OsmXml.h>

// The town reader's inputs: small grids of the road networks as .osm XML, with every tag it reads,
// and two ways that cross at a shared node.
void OsmTownSeeds()
{
    roadnet::TGridOptions o;
    o.rows = 4;
    o.columns = 5;
    o.ferriesPerMille = 100;
    o.motorwaysPerMille = 200;
    o.minSpeed = 30;
    o.maxSpeed = 90;
    o.perDirection = true;
    Seed("OsmTown", "grid", roadnet::OsmXml(roadnet::Grid(o).Network()));
    o.rows = 2;
    o.columns = 2;
    o.dropOneIn = 0;
    Seed("OsmTown", "square", roadnet::OsmXml(roadnet::Grid(o).Network()));
    Seed("OsmTown", "crossing",
         "<osm><node id=\"1\" lat=\"51.5\" lon=\"-0.1\"/><node id=\"2\" lat=\"51.5\" lon=\"-0.09\"/>"
         "<node id=\"3\" lat=\"51.5\" lon=\"-0.08\"/><node id=\"4\" lat=\"51.49\" lon=\"-0.09\"/>"
         "<node id=\"5\" lat=\"51.51\" lon=\"-0.09\"/><way id=\"1\"><nd ref=\"1\"/><nd ref=\"2\"/><nd ref=\"3\"/>"
         "<tag k=\"highway\" v=\"secondary\"/><tag k=\"qorvane:turn\" v=\"4\"/></way><way id=\"2\"><nd ref=\"4\"/>"
         "<nd ref=\"2\"/><nd ref=\"5\"/><tag k=\"highway\" v=\"residential\"/><tag k=\"oneway\" v=\"-1\"/>"
         "</way></osm>");
}

// Online route answers: a first byte for the chunk sizes, then the body the payload writer makes.
void RouteAnswerSeeds()
{
    const char* answers[][2] = {
        {"empty", R"({"record": "routeanswer"})"},
        {"state", R"({"record": "routeanswer", "state": 5, "routes": {"error": 11}})"},
        {"links", R"({"record": "routeanswer", "state": 2, "waypoints": {"waypoints": [{"name": "A"}, {"name": "B"}]},)"
                  R"( "routes": {"timestamp": 7, "error": 0, "routes": [{"description": {"segments": [{"departure": 0, "destination": 1, "elements": [{)"
                  R"("guidance": {"attributes": {"names": [{"name": "Rue", "kind": 0}]}, "signpost": {"items": [{"text": "P"}]}},)"
                  R"( "links": [{"packed": {"next": [10, 100], "uuid": 5, "bits": [20, 2, 21], "class": 3, "speed": 10, "limit": 13.5,)"
                  R"( "surface": 4, "names": [{"name": "Main", "kind": 1}], "td": [12, 150], "points": [[10, 20, 5], [1, -1, 2]]}},)"
                  R"( {"packed": {"uuid": 5, "bits": [9, 4]}},)"
                  R"( {"packed": {"uuid": 6, "bits": [22, 6, 7], "conditional": [[0, 0, 1440, 90], [1, 60, 600, 50]], "count": 2}},)"
                  R"( {"packed": {"uuid": 7, "type": 1, "colors": [-1, 5], "bits": [20], "points": [[3, 3]]}}]}]}]}}]}})"},
        // Preferences, positioned waypoints, a public-transport route (leg with alerts, stop, ticket
        // offers, terrain samples, the ignored terrain record) and a car route with a junction model.
        {"transit",
         R"({"record": "routeanswer", "state": 4, "preferences": {"calculationType": 300, "routeType": 1, "optimalRoute": false},)"
         R"( "waypoints": {"timestamp": 5, "waypoints": [{"name": "S", "position": {"latitude": 48.5, "longitude": 2.25, "flags": 3},)"
         R"( "positionOnLink": {"latitude": 48.5, "altitude": 30, "flags": 7}, "type": 0, "linkUUID": 9, "linkHeading": 90.5},)"
         R"( {"name": "G", "type": 2}, {"name": "F", "type": 3}]}, "routes": {"timestamp": 9, "error": 0, "routes": [)"
         R"({"ptValid": true, "ptFrequency": 12, "ptFare": "3 E", "tickets": [{"url": "https://a", "parts": "00 02 05"}, {}],)"
         R"( "maxCostDiff": 60, "description": {"name": "t", "envelope": {"top": 10, "left": 20, "bottom": 30, "right": 40},)"
         R"( "td": {"time": 600, "beginTime": 10, "distance": 4000}, "terrain": {"samples": [1000, 1500, 1200]},)"
         R"( "terrainIgnored": {"bytes": "01 02"}, "segments": [{"departure": 0, "destination": 1, "type": 1,)"
         R"( "leg": {"name": "RER B", "arrival": 1700000600, "arrivalDelay": -30, "transitType": 3, "lineColor": -1,)"
         R"( "alerts": [{"url": [{"text": "u"}], "header": [{"text": "Works", "language": "en"}, {"text": "Travaux"}]}]},)"
         R"( "elements": [{"guidance": {"direction": 22}}, {"type": 1, "td": {"time": 5}, "nextDestination": {"time": 9},)"
         R"( "guidance": {"direction": 24, "stop": {"name": "Gare", "platform": "2", "arrival": 1700000600}},)"
         R"( "links": [{"packed": {"uuid": 1, "bits": [20], "points": [[10, 20], [5, 5]]}}]}]},)"
         R"( {"departure": 1, "destination": 2, "elements": [{"guidance": {"direction": 25}, "links": [{"packed": {"uuid": 1, "bits": [9]}}]}]}]}},)"
         R"( {"uniqueLink": 4, "description": {"td": {"distance": 3500}, "segments": [{"departure": 0, "destination": 2, "elements": [)"
         R"({"guidance": {"coordinate": {"latitude": 1, "longitude": 2, "flags": 3}, "heading": 12.5, "direction": 10, "roundaboutExit": -2,)"
         R"( "attributes": {"class": 3, "region": "FRA", "tunnel": true, "tollway": true, "limit": 13.9, "restrictedModes": 6},)"
         R"( "signpost": {"icon": -3, "description": "P", "items": [{"text": "Paris", "row": 1}, {"text": "Lyon", "column": 2}]},)"
         R"( "junction": {"anchor": 1, "removed": true, "items": [{"shapeForm": 2, "beginSlot": -1, "endSlot2": 4}, {"endSlot": 5}]}},)"
         R"( "links": [{"packed": {"uuid": 2, "bits": [20, 2], "points": [[1, 1, 40]]}}]}]}]}}]}})"},
        // A segment without its departure waypoint, and a terrain profile cut inside its value.
        {"segment-without-departure",
         R"({"record": "routeanswer", "waypoints": {"waypoints": [{}, {}]}, "routes": {"routes": [{"description": {"segments": [{"destination": 1}]}}]}})"},
        {"terrain-cut",
         R"({"record": "routeanswer", "routes": {"routes": [{"description": {"td": {"distance": 40}, "terrain": {"bytes": "ac"}}}]}})"},
    };
    for (const auto& a : answers) {
        std::string bytes, error;
        if (!payloadwriter::WritePayload(a[1], bytes, error)) {
            Fail("route answer seed");
            continue;
        }
        Seed("RouteAnswer", a[0], std::string(1, '\x07') + bytes);
    }
    // One route whose only link is the 34-byte packed link with F bit 20 alone.
    payloadwriter::PackedLink link;
    link.next.time = 10;
    link.next.distance = 100;
    link.uuid = 5;
    link.flags = 1u << 20;
    link.roadClass = 3;
    link.speed = 10.0f;
    link.limit = 13.5f;
    link.link.time = 12;
    link.link.distance = 150;
    link.points = {{10, 20, 0}};
    Seed("RouteAnswer", "golden-link",
         std::string(1, '\0') + payloadwriter::WriteOneElementAnswer({payloadwriter::WriteRouteLinkRecord(link)}));
}

// Charging-station item texts: "info=" and a plug array written by the JSON writer, as the
// session's tests serve them; then one without a usable plug, a cut one and one without '='.
// Prompt texts as the prompt format target reads them ([selector] then UTF-16 units): the voice
// texts used as formats, each under its own selector, and transcription names at each level.
// Signposts and road names as the car signs target reads them: records of [kind] [flags] and a
// UTF-8 text, 0x00 between them; road numbers, destinations with parentheses, exit numbers, an
// ambiguous sign and names whose kind matches a shield.
void SpeakTurnsCarSignsSeeds()
{
    const auto record = [](int kind, int flags, const std::string& text) {
        return std::string{static_cast<char>(kind), static_cast<char>(flags)} + text + std::string(1, '\0');
    };
    Seed("SpeakTurnsCarSigns", "road-and-destination",
         record(2, 0x11, "A7\bS[eng-lat]ay seven") + record(1, 0, "Kiel (Nord)\bS[eng-lat]Kiel (Nord)"));
    Seed("SpeakTurnsCarSigns", "shield-group",
         record(2, 0x11, "A7\bS[eng-lat]ay seven") + record(2, 0x21, "B4\bS[eng-lat]bee four") +
             record(0xFF, 2, "S[eng-lat]bee four"));
    Seed("SpeakTurnsCarSigns", "exit-numbers", record(4, 0, "12\bS[eng-lat]twelve") + record(4, 0, "12a"));
    Seed("SpeakTurnsCarSigns", "ambiguous-and-name",
         record(7, 2, "S[eng-lat]Hafen") + record(0xFF, 0, "High Street\bS[eng-lat]high street"));
}

// Track points as the NMEA export target reads them: x, y, flags, six doubles, fix and
// satellites, status and direction, then four length-prefixed texts; a full point, one with only
// a time, one without extra data and one whose texts would break a sentence.
void NmeaExportSeeds()
{
    const auto point = [](int32_t x, int32_t y, uint8_t flags, const std::vector<double>& doubles, int32_t fix,
                          int32_t satellites, char status, char direction, const std::vector<std::string>& texts) {
        std::string out;
        const auto put = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
        put(&x, 4);
        put(&y, 4);
        put(&flags, 1);
        for (double d : doubles)
            put(&d, 8);
        put(&fix, 4);
        put(&satellites, 4);
        put(&status, 1);
        put(&direction, 1);
        for (const std::string& t : texts) {
            out += char(t.size());
            out += t;
        }
        return out;
    };
    const double unset = double(1e-5f);
    Seed("NmeaExport", "full",
         point(32320000, 155200000, 3, {0.9, 3.1, 545.4, 10.0, 84.4, 46.9}, 1, 8, 'A', 'W',
               {"123519.00", "230394", "M", "M"}));
    Seed("NmeaExport", "time-only",
         point(0, 0, 1, {unset, unset, unset, unset, unset, unset}, INT32_MAX, INT32_MAX, 0, 0, {"123519.00", "", "", ""}));
    Seed("NmeaExport", "no-extra", point(-48000000, -108000000, 2, {1.5, 0, 0, 0, 0, 0}, 0, 0, 0, 0, {}));
    Seed("NmeaExport", "breaking-texts",
         point(1, -1, 3, {-1e300, 1e300, -0.0, 1e-5, 359.99, -46.9}, -1, 99, '*', '$', {"12*34", "01$27", "M,\r\n", "\x7f"}));
}

void PromptFormatSeeds()
{
    const auto seed = [](const std::string& name, int selector, const char16_t* text) {
        std::string bytes(1, static_cast<char>(selector));
        for (const char16_t* p = text; *p; ++p)
            bytes += std::string{static_cast<char>(*p & 0xFF), static_cast<char>(*p >> 8)};
        Seed("PromptFormat", name, bytes);
    };
    seed("signposts", 0, u"follow the signposts towards %s");
    seed("exit", 1, u"Take the exit %s.");
    seed("exit-number", 2, u"take the %s exit.");
    seed("ordinal", 3, u"%d.");
    seed("distance-time", 4, u"Distance is %s, time is %s.");
    seed("percent", 0, u"100%% towards %s");
    seed("wrong", 4, u"Distance is %s, time is %d%n");
    const char16_t* const names[] = {u"SMain Street[eng-Latn]", u"Pmeɪn[eng-x01]", u"RHauptstraße[deu-x02]",
                                     u"S[", u"Sname[en]"};
    for (int n = 0; n < 5; ++n)
        for (int level = 0; level < 5; ++level)
            seed("name-" + std::to_string(n) + "-level" + std::to_string(level), 5 | level << 3 | (level == 1 ? 0x80 : 0),
                 names[n]);
}

void EVPlugsSeeds()
{
    const auto plugs = [](std::initializer_list<std::pair<const char*, const char*>> entries) {
        std::string json;
        {
            YajlGen gen;
            StartJsonWriter(gen, json, false);
            YajlGen root = gen.map();
            root.set("plugs");
            YajlGen list = root.array();
            for (const auto& e : entries) {
                YajlGen plug = list.map();
                plug.set("connection");
                plug.set(e.first);
                plug.set("count");
                plug.integer(2);
                plug.set("power");
                plug.set(50.0);
                plug.set("status");
                plug.set(e.second);
            }
        }
        return "info=" + json;
    };
    const std::string two = plugs({{"CCS (Type 2)", "Unknown"}, {"CHAdeMO", "Operational"}});
    Seed("EVPlugs", "two", two);
    Seed("EVPlugs", "one", plugs({{"Type 2 (Socket Only)", "Operational"}}));
    Seed("EVPlugs", "unusable", plugs({{"Schuko", "Operational"}, {"CHAdeMO", "Planned"}}));
    Seed("EVPlugs", "cut", two.substr(0, two.size() / 2));
    Seed("EVPlugs", "nopair", "plugs");
}

// ---- Route records: settings and links ----

#include <Engine/Navigation/RouteSys.h>
#include <Platform/Compression/ZUncompressor.h>
#include <Routing/Module/RoutePreferencesModule.h>

// A route whose preferences module takes a track, for the route's own track encoder.
class SeedTrackRoute : public CRouteSys {
public:
    SeedTrackRoute() : CRouteSys(qor::Listener<qor::IProgressListener>(), qorImpl::CRoutePreferences(), pz::shared_ptr<CRouteSys>()) {}
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_routingInfo;
};

std::string Inflated(const pz::BinMem& deflated)
{
    pz::BinMem plain;
    pz::ZUncompressor inflater;
    if (!inflater.Init(false) || !inflater.Uncompress(deflated.GetBuffer(), uint32(deflated.GetSize()), plain))
        Fail("route record inflate");
    return Bytes(plain);
}

void RouteRecordsSeeds()
{
    qortest::ScopedFakeSdk sdk;
    qorImpl::CRoutePreferences preferences;
    qorImpl::CListImpl<int, int> ids;
    for (int id : {4, -1, 70000})
        ids.AppendItem(id);
    preferences.SetRouteGroupIdsEarlierLater(ids);
    preferences.SetUseWheelchair(true);
    pz::BinMem pt;
    if (!CRoutingEngine::CPreferencesSerializer::SavePTSettings(preferences, pt))
        Fail("public-transport settings");
    Seed("RouteRecords", "pt-settings", Bytes(pt));

    pz::shared_ptr<SeedTrackRoute> route = pz::make_shared<SeedTrackRoute>();
    if (!route || !route->m_prefModule) {
        Fail("track route");
        return;
    }
    route->m_routingInfo.m_startLink = 0x500001234;
    route->m_routingInfo.m_endLink = 0x700000010;
    pz::BinMem info;
    if (!route->EncodeRoutingInfo(info))
        Fail("routing info");
    Seed("RouteRecords", "routing-info", Bytes(info));

    for (const bool altitudes : {false, true}) {
        TRouteTrackPoints points;
        TRouteIndexList controls;
        TRouteElevations elevations;
        for (int i = 0; i < 6; ++i) {
            points.push_back(pz::Vec2<int>(153600000 + i * 320, 36800000 - i * 96));
            elevations.push_back(520.0f - float(i) * 1.25f);
        }
        controls.push_back(0);
        controls.push_back(5);
        route->m_prefModule->SetTrackData(&points, &controls, altitudes ? &elevations : nullptr, false);
        pz::BinMem track;
        if (!route->EncodeRouteTrack(track))
            Fail("route track");
        const std::string name = altitudes ? "track-altitudes" : "track";
        Seed("RouteRecords", name + "-deflated", Bytes(track));
        Seed("RouteRecords", name, Inflated(track));
    }
    // Header links and original route links, as varints: (5 << 32) | 0x2469 with cost 300; a link
    // that opens tile 7, and one with bit 28 of its low word set.
    Seed("RouteRecords", "header-links", std::string("\xE9\xC8\x80\x80\x50\xAC\x02\x02\x00", 9));
    Seed("RouteRecords", "route-links", std::string("\x8E\x02\x0E\x9D\x02", 5));
}

// Each kind of search area as its own Encode writes it, after the type byte: a reversed rectangle
// and a circle with a negative y among them.
void SearchAreaSeeds()
{
    using A = TSearchInput::ISearchArea;
    pz::vector<pz::Vec2<int>> ring;
    for (const pz::Vec2<int>& p : {pz::Vec2<int>(1, 0), pz::Vec2<int>(2, -5), pz::Vec2<int>(0, 1)})
        ring.push_back(p);
    pz::vector<unsigned int> tiles;
    for (unsigned int t : {1u, 300u, 0x80000000u})
        tiles.push_back(t);
    const struct {
        const char* name;
        qortest::TArea area;
    } seeds[] = {
        {"rectangle", A::ProduceRectangleArea(pz::Envelope<int>(1, 2, 3, 4, false))},
        {"rectangle-reversed", A::ProduceRectangleArea(pz::Envelope<int>(30, 40, -10, -20, false))},
        {"circle", A::ProduceCircleArea(pz::Vec2<int>(36800000, 167000000), 1500)},
        {"circle-negative-y", A::ProduceCircleArea(pz::Vec2<int>(5, -90000000), 25000)},
        {"polygon", A::ProducePolygonArea(ring)},
        {"tiles", A::ProduceTilesArea(tiles)},
    };
    for (const auto& s : seeds) {
        if (!s.area)
            Fail("search area");
        Seed("SearchArea", s.name, std::string(1, char(s.area->GetType())) + qortest::AreaBytes(*s.area));
    }
    Seed("SearchArea", "none", std::string("\x04\x08\x05", 3));
}

// ---- Sensor records, as the records write themselves ----

void SensorRecordSeeds()
{
    // As a recording holds them: each record after its type byte.
    std::string all;
    for (const pz::shared_ptr<esm::datatypes::IData>& record : qortest::SensorRecordSamples()) {
        BinMem out;
        out.Write(static_cast<signed char>(record->GetType()));
        record->Serialize(out);
        const pz::StringA description = esm::datatypes::DataTypesFactory::GetDescription(record->GetType());
        Seed("SensorRecord",
             (description.IsEmpty() ? "kind " + std::to_string(record->GetType()) : std::string(description.GetString())) +
                 " " + std::to_string(record->GetAcquisitionTimestamp()),
             Bytes(out));
        all += Bytes(out);
    }
    Seed("SensorRecord", "all", all);
}

// ---- The map-matching records' stream forms: a lanes record, a matched result, a map link ----

void MatchRecordStreamsSeeds()
{
    using namespace esm::datatypes;
    LanesData lanes;
    for (int i = 0; i < 3; ++i) {
        SingleLaneData lane;
        lane.m_laneTypes.push_back(ELaneType(i));
        lane.m_directions.push_back(LaneDirection(ELaneDirection(i - 1), i == 1));
        lane.m_directions.push_back(LaneDirection(LD_NoDirection, false));
        lane.m_separator = ELaneSeparator(i + 1);
        lanes.m_lanes.push_back(lane);
    }
    lanes.m_displayable = true;
    MapMatchPosition result;
    result.m_matchedLink = pz::make_shared<MapMatchedLink>(48.1, 11.5, 48.2, 11.6);
    result.m_matchedLink->m_progressOnLink = 37.5;
    result.m_matchedLink->m_polylineSegmentIndex = 3;
    result.m_routeProgress.m_routeLinkIndex = 12;
    MapLink link;
    link.m_linkId = 0x0000000700000042ull;
    link.m_speedLimit = 13.9;
    link.m_numberOfLanes = 2;
    link.m_countryCode = 276;
    RouteLinkImpl routeLink;
    routeLink.SetLinkUUID(0x0000000700000042ul);
    routeLink.AddPointToGeometry(52.5, 13.4);
    routeLink.AddPointToGeometry(52.51, 13.41);
    routeLink.SetLinkLengthM(120.5);
    routeLink.SetLinkSpeedLimit(13.9);
    routeLink.SetIsRoadType(3);
    routeLink.SetIsRoundabout(true);
    BinMem empty, all;
    LanesData().Serialize(empty);
    Seed("MatchRecordStreams", "empty lanes", Bytes(empty));
    lanes.Serialize(all);
    result.Serialize(all);
    link.Serialize(all);
    routeLink.Serialize(all);
    RouteLinkImpl().Serialize(all);
    Seed("MatchRecordStreams", "all", Bytes(all));
}

// ---- The device attitude block of the fusion's saved state: 9 floats, rows F, L, D ----

void SavedAttitudeSeeds()
{
    esm::sf::EulerVectorsExt handHeld;
    handHeld.ResetDeviceAngles(true);
    BinMem held;
    handHeld.SaveSFData(&held);
    Seed("SavedAttitude", "hand-held", Bytes(held));
    // A frame that settled level: gravity along device z, forward along x.
    esm::sf::EulerVectorsExt level;
    level.ResetDeviceAngles(false);
    level.ResetAsessmentVector();
    esm::sf::TSFDeviceAttitude attitude;
    for (int i = 0; i < 40; ++i)
        level.UpdateEulerVectors(1.0 + i, false, true, pz::Vec3<float>(1, 0, 0), 1.0f, pz::Vec3<float>(0, 0, 1), 1.0f,
                                 attitude);
    BinMem flat;
    level.SaveSFData(&flat);
    Seed("SavedAttitude", "level", Bytes(flat));
    Seed("SavedAttitude", "cut short", Bytes(flat).substr(0, 24));
}

// ---- The fusion engine's saved state: position, heading, device attitude (56 bytes) ----

// The state an engine saves after a simulator drive, the last fix and its course standing for
// the saved position and heading.
std::string FusionRunState(const qortest::FusionTrajectoryConfig& config, bool precise)
{
    const qortest::FusionTrajectory drive(config);
    esm::sf::SensorFusion f;
    f.SetPreciseMode(precise);
    f.SetStrappedMode(precise);
    size_t next = 0;
    const auto& imu = drive.Imu();
    esm::sf::TLatLon last;
    float course = 0.0f;
    for (const auto& x : drive.Fixes()) {
        for (; next < imu.size() && imu[next].time < x.time; ++next) {
            const auto& s = imu[next];
            f.ProcessGyroscopeData({true, s.time, s.rate[0], s.rate[1], s.rate[2]});
            f.ProcessAccelerometerData({true, s.time, s.force[0], s.force[1], s.force[2]});
            f.UpdatePosition(s.time + 0.005);
        }
        last = esm::sf::TLatLon(x.latitude, x.longitude);
        if (x.course > 1e-5f)
            course = x.course;
        f.ProcessGPSData(esm::sf::SensorFusionProbe::Fix(x.time, last, x.accuracy, x.speed, x.course));
    }
    esm::sf::SensorFusionProbe::SetSaved(f, last, course);
    BinMem out;
    f.SaveSFData(&out);
    return Bytes(out);
}

void SensorFusionStateSeeds()
{
    qortest::FusionTrajectoryConfig plain;
    Seed("SensorFusionState", "drive", FusionRunState(plain, false));
    Seed("SensorFusionState", "drive precise", FusionRunState(plain, true));
    qortest::FusionTrajectoryConfig rough = plain;
    rough.seed = 7;
    rough.shaking = rough.tumbling = rough.outOfOrder = rough.equalTimes = true;
    const std::string state = FusionRunState(rough, true);
    Seed("SensorFusionState", "rough drive", state);
    Seed("SensorFusionState", "cut short", state.substr(0, 30));
    std::string none = state;
    std::fill(none.begin(), none.begin() + 16, '\0');
    Seed("SensorFusionState", "no position", none);
}

// ---- The map matching's saved state: the in-car link position (25 bytes) ----

#include "support/CustomizationToolbox.h"
#include "support/MatchDrive.h"
#include "support/RoutingMapTestSupport.h"

#include <RoadNet/RoutingDescription.h>

// What a car driver saves after fixes along one candidate on link 7 heading east, its spline
// along or against the link geometry; without the candidate the position has no link.
std::string MatchDriveState(bool withCandidate, bool forward)
{
    pz::shared_ptr<esm::mm::MapDataHandler> handler =
        esm::mm::MapDataHandler::BuildMapDataHandler(pz::shared_ptr<CDBTools>());
    std::string saved;
    {
        esm::mm::MapMatching m;
        m.SetMapHandler(handler);
        m.SetDefTransportMode(esm::datatypes::ETransportMode_Car);
        m.PostMountInfo(true);
        const double lat = 0.87, lon = 0.14, perMetre = 1.0 / 6371010.0;
        if (withCandidate) {
            esm::mm::Candidate c;
            for (int i = 0; i <= 30; ++i)
                c.m_spline.push_back(esm::mm::TLatLonEx(lat, lon + 10.0 * i * perMetre / std::cos(lat), 7, forward));
            c.m_smoothed = true;
            c.m_probability = 1.0;
            m.m_candidates.m_candidates.push_back(c);
        }
        for (int i = 1; i <= 20; ++i) {
            const esm::mm::TLatLon at(lat + 2.0 * perMetre, lon + 10.0 * i * perMetre / std::cos(lat));
            m.m_raw.From(at, 5.0f, 0.0f, 10.0f, 1.0f, 1.5707964f, 0.2f, esm::datatypes::FQ_Quality3,
                         esm::datatypes::LP_Provider1);
            m.m_raw.m_updateTime = i;
            m.HandleNewRawPos();
        }
        BinMem out;
        m.SaveMMData(&out);
        saved = Bytes(out);
    }
    handler.reset();
    return saved;
}

// What the driver saves at the end of a noisy free drive of 12 links over a 20 x 20 street grid
// read through the map data handler, at `hz`.
std::string GridDriveState(double hz, uint32 seed)
{
    const roadnet::TNetwork net = roadnet::Grid(qortest::CityOptions()).Network();
    std::string error;
    const std::string json = roadnet::RoutingDescription(net, error);
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    if (json.empty() || !map.OpenJson(json) || !toolbox.Open(map.Reader()))
        Fail("map matching grid drive map");
    pz::shared_ptr<esm::mm::MapDataHandler> handler = esm::mm::MapDataHandler::BuildMapDataHandler(toolbox.m_pTools);
    std::string saved;
    {
        const roadnet::TLink& first = net.links[net.links.size() / 2];
        const std::vector<qortest::TTruthStep> walk =
            qortest::TruthWalk(*handler, {map.Id(first.name), first.oneWay != 2}, 12, seed, 100);
        qortest::TTraceOptions o;
        o.hz = hz;
        o.speed = 10;
        o.sigma = 3;
        o.events = false;
        esm::mm::MapMatching m;
        m.SetMapHandler(handler);
        m.SetDefTransportMode(esm::datatypes::ETransportMode_Car);
        m.PostMountInfo(true);
        qortest::DriveMatcher(m, qortest::SampleTrace(*handler, walk, o, seed), hz);
        BinMem out;
        m.SaveMMData(&out);
        saved = Bytes(out);
    }
    handler.reset();
    toolbox.Close();
    map.Close();
    if (saved.size() != 25)
        Fail("map matching grid drive state");
    return saved;
}

void MapMatchingStateSeeds()
{
    Seed("MapMatchingState", "grid drive 1 Hz", GridDriveState(1, 7));
    Seed("MapMatchingState", "grid drive 10 Hz", GridDriveState(10, 8));
    const std::string along = MatchDriveState(true, true);
    Seed("MapMatchingState", "drive along", along);
    Seed("MapMatchingState", "drive against", MatchDriveState(true, false));
    Seed("MapMatchingState", "no candidate", MatchDriveState(false, true));
    Seed("MapMatchingState", "cut short", along.substr(0, 20));
}

// Camera frames after an even byte, user-data records after an odd one.
void CameraFrameSeeds()
{
    using namespace esm::datatypes;
    const auto frame = [](int format, int width, int height, unsigned pixels) {
        pz::shared_ptr<ISystemBuffer> buffer = ISystemBuffer::Produce(pixels);
        if (!buffer || !buffer->GetBuffer().first)
            Fail("camera frame pixels");
        for (unsigned i = 0; i < pixels; ++i)
            static_cast<unsigned char*>(const_cast<void*>(buffer->GetBuffer().first))[i] = static_cast<unsigned char>(i * 13);
        IImageData::Metadata metadata;
        metadata.pixelFormat = static_cast<esm::EPixelFormat>(format);
        metadata.width = width;
        metadata.height = height;
        ICameraFrame::TCameraConfiguration configuration;
        configuration.exposure = 0.25;
        configuration.ISO = 400;
        CameraFrame record(33, configuration, IImageData::Produce(metadata, buffer));
        BinMem out;
        record.Serialize(out);
        return Bytes(out);
    };
    BinMem empty;
    CameraFrame().Serialize(empty);
    Seed("CameraFrame", "empty", std::string(1, '\0') + Bytes(empty));
    Seed("CameraFrame", "nv12 4x2", std::string(1, '\0') + frame(7, 4, 2, 12));
    Seed("CameraFrame", "run", std::string(1, '\0') + frame(8, 16, 8, 192) + frame(9, 3, 2, 10) + frame(1, 2, 2, 4));
    const char bytes[] = "abc";
    BinMem user;
    UserData(5, 1, bytes, 3, false).Serialize(user);
    UserData(6, 7, nullptr, 0, false).Serialize(user);
    Seed("CameraFrame", "user data", std::string(1, '\1') + Bytes(user));
}

// ---- Recording files in the writer's layout: whole, with broken metadata shapes, unknown kinds,
// oversized record lengths and a video before the recording ----

void RecordingSeeds()
{
    using TRecords = std::vector<pz::shared_ptr<esm::datatypes::IData>>;
    const std::string folder = qorfuzz::ScratchPath("recording-seeds");
    const auto withRecords = []() {
        TRecords records;
        for (long t = 0; t < 250000; t += 50000) {
            records.push_back(qortest::PositionRecordAt(t));
            records.push_back(qortest::PositionRecordAt(t));
            records.push_back(qortest::CameraRecordAt(t + 10));
        }
        records.push_back(qortest::UserDataRecordAt(250000, 3, "user data"));
        return records;
    };
    // The records handed in as listed, in a recording of a kind the save conditions check nothing of.
    int count = 0;
    const auto written = [&](const std::string& list, const TRecords& records) {
        std::size_t next = 0;
        const recordingwriter::Result result = recordingwriter::WriteRecording(
            "name seed" + std::to_string(++count) + "\ntype 18 UserData\nmin-duration 0\nkeep-images\nas-listed\n" + list, folder,
            [&]() { return next < records.size() ? records[next++] : pz::shared_ptr<esm::datatypes::IData>(); });
        if (!result.m_ok || result.m_path.empty()) {
            Fail("a recording seed");
            return std::string();
        }
        const std::string bytes = qortest::ReadFileBytes(result.m_path);
        std::remove(result.m_path.c_str());
        return bytes;
    };
    TRecords all = withRecords();
    for (const auto& record : qortest::SensorRecordSamples())
        all.push_back(record);
    const std::string whole = "given\nusermeta trip loop\nentry-set START_TIMESTAMP int 0\nentry-set END_TIMESTAMP int 250000\n"
                              "entry-set ROUTE pairs 13.4 52.5 13.5 52.6\nentry-set SOUND_MARKS list mark 10 13.4 52.5 | text not a mark\n";
    const std::string wholeBytes = written(whole, all);
    Seed("Recording", "whole", wholeBytes);
    Seed("Recording", "empty", written("", {}));
    Seed("Recording", "video prefix", written(whole + "prefix 64 42\nentry-set FIRST_RECORDED_TIMESTAMP_MILLIS int 0\n", all));

    const struct {
        const char* name;
        const char* statement;
    } shapes[] = {
        {"types 3 descriptions 2", "entry-set DATA_TYPES ints 1 2 3"},
        {"timestamps 3 offsets 2", "entry-set SENSOR_TIMESTAMPS ints 1 2 3\nentry-set SENSOR_OFFSETS ints 1 2"},
        {"no route", "entry-remove ROUTE"},
        {"route not a list", "entry-set ROUTE pair 1 2"},
        {"no device model", "entry-remove DEVICE_MODEL"},
        {"start position text", "entry-set START_POSITION text 1,2"},
        {"index beyond the records", "entry-set SENSOR_OFFSETS ints 1099511627776\nentry-set SENSOR_TIMESTAMPS ints 0"},
    };
    for (const auto& shape : shapes) {
        Seed("Recording", shape.name,
             written(std::string("given\nentry-set DATA_TYPES_DESCRIPTIONS ints 1 2\nentry-set DATA_TYPES ints 1 2\n") + shape.statement + "\n",
                     withRecords()));
    }
    for (int kind : {0, 17, 19, 200}) {
        Seed("Recording", "unknown kind " + std::to_string(kind),
             written("given 1\nraw-record " + qortest::HexOf(std::string(1, static_cast<char>(kind))) + "\ngiven 1\n",
                     {qortest::PositionRecordAt(1), qortest::PositionRecordAt(2)}));
    }
    const std::string body = qortest::Serialized(*qortest::PositionRecordAt(5));
    for (int64_t length : {int64_t(1) << 40, int64_t(-1), int64_t(body.size())}) {
        std::string damaged = std::string(1, '\1') + body;
        std::memcpy(&damaged[1], &length, 8);
        Seed("Recording", "oversized length " + std::to_string(length),
             written("given\nraw-record " + qortest::HexOf(damaged) + "\n", {qortest::PositionRecordAt(4)}));
    }
    std::string trailerOut = wholeBytes;
    const uint64_t outside = trailerOut.size();
    if (trailerOut.size() >= 8)
        std::memcpy(&trailerOut[trailerOut.size() - 8], &outside, 8);
    Seed("Recording", "trailer outside", trailerOut);
}

// ---- GeoJSON feature collections, as the GeoJSON writer makes them ----

void GeoJsonDecoderSeeds()
{
    using namespace geoparser;
    const auto write = [](const pz::vector<pz::shared_ptr<TGenericType>>& items) {
        GeoJsonEncoder encoder;
        BinMem out;
        if (!encoder.Write(items, out))
            Fail("GeoJSON writer");
        return Bytes(out);
    };
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    for (int i = 0; i < 6; ++i) {
        TCoordinate c;
        c.m_position = pz::Vec2<int>(6400000 + 1000 * i, 4800000 - 777 * i);
        if (i % 2) {
            c.m_extraData = pz::make_shared<ExtraData>();
            c.m_extraData->m_altitude = 100.0 + i;
            c.m_extraData->m_speed = 2.5 * i;
            c.m_extraData->m_course = 45.0 * i;
            c.m_extraData->m_isoTime.SetString("2026-05-01T10:00:00Z");
        }
        if (i % 3 == 0) {
            c.m_dilution = pz::make_shared<PointOfDillution>();
            c.m_dilution->m_hdop = 1.25;
        }
        track->m_coordinates.push_back(c);
    }
    pz::shared_ptr<TPoint> point = pz::make_shared<TPoint>();
    point->m_coordinate.m_position = pz::Vec2<int>(-576000000, 288000000);
    pz::vector<pz::shared_ptr<TGenericType>> items;
    items.push_back(track);
    items.push_back(point);
    const std::string full = write(items);
    Seed("GeoJsonDecoder", "track", full);
    Seed("GeoJsonDecoder", "cut", full.substr(0, full.size() / 2));
    pz::vector<pz::shared_ptr<TGenericType>> none;
    none.push_back(pz::make_shared<TRoute>());
    Seed("GeoJsonDecoder", "empty", write(none));
    // Geometries the writer does not make: a line between two points, a short position.
    std::string mixed = full;
    const size_t at = mixed.find(",\n");
    if (at != std::string::npos)
        mixed.insert(at, ",\n{ \"type\" : \"Feature\", \"properties\" : { \"horizontalAcc\" : 4.5 }, \"geometry\" : "
                         "{ \"type\" : \"LineString\", \"coordinates\" : [[1,2],[3,4]] } },\n{ \"geometry\" : "
                         "{ \"coordinates\" : [7] } }");
    Seed("GeoJsonDecoder", "mixed", mixed);
}

// ---- NMEA files, as the NMEA writer and the navigation's export writers make them ----

void NmeaDecoderSeeds()
{
    using namespace geoparser;
    pz::shared_ptr<TMetadata> meta = pz::make_shared<TMetadata>();
    meta->m_creator.SetString("Seeds");
    pz::shared_ptr<TCoordinateList> list = pz::make_shared<TCoordinateList>();
    for (int i = 0; i < 8; ++i) {
        TCoordinate c;
        c.m_position = pz::Vec2<int>(36853333 - 700001 * i, 153975360 - 40000007 * i);
        c.m_extraData = pz::make_shared<ExtraData>();
        ExtraData& e = *c.m_extraData;
        char time[16];
        std::snprintf(time, sizeof time, "1235%02d.00", 10 + i);
        e.m_utcTime.SetString(time);
        e.m_date.SetString("290224");
        e.m_fixQuality = i % 3;
        e.m_satellitesCount = 8;
        e.m_altitudeUnit.SetString("M");
        e.m_status = i == 5 ? 'V' : 'A';
        e.m_speed = 11.5235456;
        e.m_course = 84.4;
        e.m_magneticVariation = 3.1;
        e.m_magneticVariationDirection = 'W';
        c.m_dilution = pz::make_shared<PointOfDillution>();
        c.m_dilution->m_hdop = 0.9;
        if (i == 6 || i == 7) {
            c.m_pointDescription = pz::make_shared<PointDescription>();
            c.m_pointDescription->m_sentenceId.SetString(i == 6 ? "$GPGSV" : "$GPGSA");
            c.m_pointDescription->m_gsvMessagesCount = 2;
            c.m_pointDescription->m_gsvMessageNumber = 1;
            c.m_pointDescription->m_selectionMode = 'A';
            c.m_pointDescription->m_fixType = 3;
            for (int k = 0; k < 4; ++k) {
                pz::shared_ptr<GPGSVFields> sat = pz::make_shared<GPGSVFields>();
                sat->m_satelliteId = 4 + k;
                sat->m_elevation = 40;
                sat->m_azimuth = 83 * k;
                sat->m_snr = 46;
                c.m_satellitesInView.push_back(sat);
                c.m_satellitesUsed.push_back(k ? 4 + k : 0);
            }
        }
        list->m_coordinates.push_back(c);
    }
    pz::vector<pz::shared_ptr<TGenericType>> items;
    items.push_back(meta);
    items.push_back(list);
    BinMem out;
    if (!NmeaEncoder().Write(items, out))
        Fail("NMEA writer");
    const std::string file = Bytes(out);
    Seed("NmeaDecoder", "encoder", file);
    std::string crlf;
    for (char c : file)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Seed("NmeaDecoder", "encoder crlf", crlf);
    Seed("NmeaDecoder", "cut", file.substr(0, file.size() / 2 + 5));
    BinMem pairs;
    for (const TCoordinate& c : list->m_coordinates) {
        GPSLogGenerator::GPGGA_MsgToStream(c, pairs);
        GPSLogGenerator::GPRMC_MsgToStream(c, pairs);
    }
    Seed("NmeaDecoder", "navigation export", Bytes(pairs));
    // Receivers' own lines: the mode field, four satellites in view, a system identifier.
    Seed("NmeaDecoder", "receiver",
         "$GPRMC,123519,A,4807.0380,N,01131.0000,E,022.4,084.4,230394,003.1,W,A*6A\n"
         "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
         "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\n"
         "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1,1*39\n");
}

// ---- GPX documents, as the GPX writer makes them ----

void GpxDecoderSeeds()
{
    using namespace geoparser;
    const auto write = [](const pz::vector<pz::shared_ptr<TGenericType>>& items) {
        GpxEncoder encoder;
        BinMem out;
        if (!encoder.Write(items, out))
            Fail("GPX writer");
        return Bytes(out);
    };
    const auto point = [](int i) {
        TCoordinate c;
        c.m_position = pz::Vec2<int>(6400000 + 1000 * i, 4800000 - 777 * i);
        if (i % 2) {
            c.m_extraData = pz::make_shared<ExtraData>();
            c.m_extraData->m_altitude = 100.0 + i;
            c.m_extraData->m_magneticVariation = 2.5;
            c.m_extraData->m_satellitesCount = 7;
            c.m_extraData->m_utcTime.SetString("123519.00");
            c.m_extraData->m_date.SetString("230394");
        }
        if (i % 3 == 0) {
            c.m_dilution = pz::make_shared<PointOfDillution>();
            c.m_dilution->m_hdop = 1.25;
            c.m_dilution->m_pdop = 2.5;
            c.m_pointDescription = pz::make_shared<PointDescription>();
            c.m_pointDescription->m_description.SetString("Fish & Chips");
            c.m_pointDescription->m_link.SetString("http://x/");
            c.m_pointDescription->m_symbol.SetString("flag");
        }
        return c;
    };
    pz::shared_ptr<TMetadata> meta = pz::make_shared<TMetadata>();
    meta->m_creator.SetString("seeds");
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    track->m_name.SetString("t");
    track->m_travelTime = 3600;
    pz::shared_ptr<TRoute> route = pz::make_shared<TRoute>();
    pz::shared_ptr<TCoordinateList> list = pz::make_shared<TCoordinateList>();
    for (int i = 0; i < 6; ++i) {
        track->m_coordinates.push_back(point(i));
        route->m_coordinates.push_back(point(10 + i));
        list->m_coordinates.push_back(point(20 + i));
    }
    pz::vector<pz::shared_ptr<TGenericType>> items;
    items.push_back(meta);
    items.push_back(track);
    items.push_back(list);
    items.push_back(route);
    for (int i = 0; i < 3; ++i) {
        pz::shared_ptr<TPoint> single = pz::make_shared<TPoint>();
        single->m_coordinate = point(30 + i);
        single->m_pointKind = i == 2 ? 1 : 0;
        items.push_back(single);
    }
    const std::string full = write(items);
    Seed("GpxDecoder", "all", full);
    Seed("GpxDecoder", "cut", full.substr(0, full.size() / 2));
    pz::vector<pz::shared_ptr<TGenericType>> none;
    none.push_back(pz::make_shared<TTrack>());
    Seed("GpxDecoder", "empty-track", write(none));
    // What other writers put in: GPX 1.1 links and extensions, prefixes, a point without lon, Latin-1.
    std::string mixed = full;
    const size_t at = mixed.find("   <trk>");
    if (at != std::string::npos)
        mixed.insert(at, "<metadata><wpt lat=\"1\" lon=\"2\"><link href=\"h\"><text> a </text></link>"
                         "<name>Caf\xE9</name></wpt></metadata><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><extensions>"
                         "<speed>3</speed></extensions></trkpt><g:trkpt lat=\"3\" lon=\"4\"/></trkseg></trk>"
                         "<rte><rtept lat=\"5\"/></rte>");
    Seed("GpxDecoder", "mixed", mixed);
}

// ---- Foreign position logs: NMEA text as the navigation's log writes it (header lines, GGA and
// RMC pairs) and the sentence parser's own lines, GPX tracks and waypoints from the GPX writer,
// and binary GNSS records ----

void PositionLogSeeds()
{
    using namespace geoparser;
    const auto fix = [](int i) {
        TCoordinate c;
        c.m_position = pz::Vec2<int>(43200000 + 3700 * i, 153600000 - 2900 * i);
        c.m_extraData = pz::make_shared<ExtraData>();
        ExtraData& e = *c.m_extraData;
        char time[16];
        std::snprintf(time, sizeof time, "0815%02d.250", 10 + i);
        e.m_utcTime.SetString(time);
        e.m_date.SetString("230324");
        e.m_fixQuality = 1;
        e.m_satellitesCount = 7;
        e.m_altitude = 35.0 + i;
        e.m_altitudeUnit.SetString("M");
        e.m_status = i == 3 ? 'V' : 'A';
        e.m_speed = 11.5;
        e.m_course = 84.4;
        e.m_magneticVariation = 3.1;
        e.m_magneticVariationDirection = 'W';
        c.m_dilution = pz::make_shared<PointOfDillution>();
        c.m_dilution->m_hdop = 1.2;
        return c;
    };
    const auto header = [](const char* body) {
        const char sum = GPSLogGenerator::byteChecksum(body, int(std::strlen(body)));
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02x\r\n", unsigned(uint8(sum)));
        return "$" + std::string(body) + tail;
    };
    BinMem pairs;
    for (int i = 0; i < 6; ++i) {
        GPSLogGenerator::GPGGA_MsgToStream(fix(i), pairs);
        GPSLogGenerator::GPRMC_MsgToStream(fix(i), pairs);
    }
    const std::string log = header("PZ_LOG,Generated by Pellucor Navigator during simulation on 23.03.2024 ") +
                            header("PCLog, World, from Dep to Dest ") + Bytes(pairs);
    Seed("NmeaLog", "navigation log", log);
    std::string crlf;
    for (char c : log)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Seed("NmeaLog", "navigation log crlf", crlf);
    Seed("NmeaLog", "cut", log.substr(0, log.size() / 2 + 7));
    Seed("NmeaLog", "sentences",
         "$GPGGA,081530.250,5230.500,N,01322.250,E,1,07,1.2,35.0,M,44.0,M,,*62\n"
         "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\n$GPGSV,2,1,08,01,40,083,46*75\n"
         "$GPRMC,081530.250,V,0100.000,S,00100.000,W,022.4,084.4,,003.1,W*6A\n"
         "$GPRMC,081531.250,A,5230.500,N,01322.250,E,022.4,084.4,230324*00\n"
         "$GPGGA,235959.5,5230.500,N,01322.250,E,1,07,1.2,35.0,M,44.0,M,,,,,,,,,,,,,,,,,,,,,,,,,,,,*00\r"
         "$GNGGA,1200,5230.500,N,01322.250,E,1,07,1.2,35.0,M,44.0,M,,*00");

    const auto gpxPoint = [](int i, bool timed) {
        TCoordinate c;
        c.m_position = pz::Vec2<int>(36800000 + 211 * i * i, 153920000 + 97 * i);
        c.m_extraData = pz::make_shared<ExtraData>();
        if (timed)
            c.m_extraData->m_isoTime.SetString("2024-01-01T10:00:00Z");
        return c;
    };
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    pz::shared_ptr<TCoordinateList> waypoints = pz::make_shared<TCoordinateList>();
    pz::shared_ptr<TRoute> route = pz::make_shared<TRoute>();
    for (int i = 0; i < 8; ++i) {
        track->m_coordinates.push_back(gpxPoint(i, i == 0));
        waypoints->m_coordinates.push_back(gpxPoint(20 + i, false));
        route->m_coordinates.push_back(gpxPoint(40 + i, false));
    }
    pz::vector<pz::shared_ptr<TGenericType>> items;
    items.push_back(track);
    items.push_back(waypoints);
    items.push_back(route);
    GpxEncoder encoder;
    BinMem gpx;
    if (!encoder.Write(items, gpx))
        Fail("GPX writer");
    const std::string document = Bytes(gpx);
    Seed("GpxLog", "track waypoints route", document);
    Seed("GpxLog", "cut", document.substr(0, document.size() / 2));

    std::string gnss;
    for (int i = 0; i < 5; ++i) {
        qortest::GnssFix f;
        f.time = 1400000000 + i;
        f.fix = i != 2;
        f.latitude = 485000000000 + 1000000 * i;
        f.longitude = -112500000000 - 1000000 * i;
        f.altitude = 520000;
        f.speed = 13890;
        f.course = 900 + i;
        f.verticalAccuracy = 4000;
        f.horizontalAccuracy = 2500;
        gnss += qortest::GnssRecord(f);
        if (i == 1)
            gnss += std::string("\x07\x00\x03junk", 7);
    }
    Seed("GnssLog", "records", gnss);
    Seed("GnssLog", "one record", gnss.substr(0, 65));
    Seed("GnssLog", "cut", gnss.substr(0, 64 + 65));
}

// The store file target's fields: flags, HEAD's name, qt, uid, access and valid, then the row's
// tile, coord, icon and categ and its body (given as hex). The bodies take the layouts of the
// body's leading pairs; a cut one, an area kind no area has and an icon no icon exists for.
void LandmarkStoreFileSeeds()
{
    auto le = [](std::string& out, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char(uint8_t(v >> (8 * i)));
    };
    auto hex = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i + 1 < text.size(); i += 2) {
            while (i < text.size() && text[i] == ' ')
                ++i;
            if (i + 1 < text.size())
                out += char(std::stoi(text.substr(i, 2), nullptr, 16));
        }
        return out;
    };
    const std::string rect = "80 BC BA 1C C0 C2 DA 06 00 00 00 00 C0 F5 8C 1C 40 47 F9 06 00 00 00 00 ";
    std::string zeros;
    for (int i = 0; i < 19; ++i)
        zeros += "00 ";
    const std::string end = zeros + "00 00 00 00";
    const std::string pair21 = "02 01 FF FF FF FF A0 EF C0 3B 02 " + rect + end;
    const struct {
        const char* name;
        uint8_t flags;
        int32_t valid, icon, categ;
        std::string body;
    } seeds[] = {
        {"pair-2-1", 0, 1, 6008, -1, pair21},
        {"pair-0-1", 0, 1, -1, 10003, "00 01 " + rect + end},
        {"pair-1-1", 2, 1, 5, 10007, "01 01 A0 EF C0 3B 02 " + rect + end},
        {"cut-body", 0, 1, -1, 10007, pair21.substr(0, 30)},
        {"unknown-area-kind", 0, 1, -1, -1, "01 01 A0 EF C0 3B 09 " + end},
        {"icon-without-icon", 2, 1, 1234, 10003, pair21},
        {"valid-0", 0, 0, -1, -1, pair21},
        {"no-ctg", 1, 1, -1, 10003, pair21},
    };
    for (const auto& s : seeds) {
        std::string in(1, char(s.flags));
        const std::string name = "fuzz store";
        qorfuzz::AppendVarint(in, name.size());
        in += name;
        le(in, 12, 4); // qt
        le(in, 77, 4); // uid
        le(in, 3, 4);  // access
        le(in, uint32_t(s.valid), 4);
        le(in, 0x80000000u | 5u, 4); // a level-12 tile: negative in the column
        le(in, (uint64_t(uint32_t(1)) << 32) | uint32_t(-1), 8);
        le(in, uint32_t(s.icon), 4);
        le(in, uint32_t(s.categ), 4);
        Seed("LandmarkStoreFile", s.name, in + hex(s.body));
    }
}

// Decoder item sequences of a landmark import (LandmarkImport_fuzz): runs of points across batch
// ends, names, elevations, points right of the map, a failing decoder and a cancel.
void LandmarkImportSeeds()
{
    auto run = [](int count) { return std::string{char(5), char(count & 0xFF), char(count >> 8)}; };
    const std::string point = {char(0), char(0x10), char(0x20), char(0x30), char(0x40), char(127)};
    const std::string named = std::string{char(2), char(3)} + "Hut" + std::string{char(6)} + "Wooden";
    const std::string outside = {char(1), char(9)};
    const struct {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"empty", ""},
        {"named_points", named + point + point + std::string{char(3), char(50)}},
        {"three_batches", run(2500)},
        {"bad_second_batch", run(1200) + outside + run(900)},
        {"decoder_fails", run(1500) + std::string{char(4)}},
        {"cancelled", run(2999) + std::string{char(6), char(2)}},
    };
    for (const auto& s : seeds)
        Seed("LandmarkImport", s.name, s.bytes);
}

// The store search target's fields: flags (level 12 or 5), the rectangle, the rows (tile, coord,
// icon, categ, name, desc), the name filter and the words. A store of each level whose rows sit
// in their tiles, one row on the rectangle's right edge and one outside it.
void LandmarkStoreSearchSeeds()
{
    auto le = [](std::string& out, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char(uint8_t(v >> (8 * i)));
    };
    auto text = [](std::string& out, const std::string& t) {
        qorfuzz::AppendVarint(out, t.size());
        out += t;
    };
    const int deg = 3200000;
    const struct {
        int x, y;
        int32_t icon, categ;
        const char* name;
        const char* desc;
    } rows[] = {
        {10 * deg, 45 * deg, 6008, 10001, "Main Street", "a shop"},
        {10 * deg + 5000, 45 * deg + 7000, -1, 10002, "mainly", "Yellow apple"},
        {10 * deg + 90000, 45 * deg + 100, 6008, -1, "Caf\xc3\xa9 Zo\xc3\xab", "x'y\"z"},
        {11 * deg, 45 * deg, 6008, 10001, "right edge", ""},
        {-20 * deg, -30 * deg, 6008, 10001, "far away", "o'Brien"},
    };
    for (int level : {5, 12}) {
        std::string in(1, char(level == 12 ? 1 : 0));
        le(in, uint32_t(10 * deg - 1000), 4);
        le(in, uint32_t(45 * deg - 1000), 4);
        le(in, uint32_t(11 * deg), 4);
        le(in, uint32_t(46 * deg), 4);
        le(in, sizeof rows / sizeof rows[0], 1);
        for (const auto& r : rows) {
            le(in, qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(r.x, r.y), level), 4);
            le(in, (uint64_t(uint32_t(r.y)) << 32) | uint32_t(r.x), 8);
            le(in, uint32_t(r.icon), 4);
            le(in, uint32_t(r.categ), 4);
            text(in, r.name);
            text(in, r.desc);
        }
        text(in, "ma");
        in += "main st";
        Seed("LandmarkStoreSearch", level == 12 ? "level-12" : "level-5", in);
    }
}

// ---- KML documents as the KML writer makes them, and KMZ archives of them (minizip's writer) ----

void KmlDecoderSeeds()
{
    using namespace geoparser;
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    pz::vector<pz::shared_ptr<TGenericType>> items;
    for (int i = 0; i < 6; ++i) {
        TCoordinate c;
        c.m_position = pz::Vec2<int>(-6400000 + 1000 * i, 4800000 - 777 * i);
        if (i % 2) {
            c.m_extraData = pz::make_shared<ExtraData>();
            c.m_extraData->m_altitude = 100.0 + i;
        }
        track->m_coordinates.push_back(c);
        pz::shared_ptr<TPoint> point = pz::make_shared<TPoint>();
        point->m_coordinate = c;
        point->m_pointKind = i % 2;
        items.push_back(point);
    }
    items.push_back(track);
    pz::shared_ptr<TMetadata> metadata = pz::make_shared<TMetadata>();
    metadata->m_creator.SetString("Qorvane");
    items.push_back(metadata);
    KmlEncoder encoder;
    BinMem out;
    if (!encoder.Write(items, out))
        Fail("KML writer");
    const std::string kml = Bytes(out);
    Seed("KmlDecoder", "document", kml);
    Seed("KmlDecoder", "cut", kml.substr(0, kml.size() / 2));
    // What the writer does not make: names, tagged descriptions, nested folders, MultiGeometry.
    const std::string placemarks =
        "<kml><Document><Folder><Folder><Placemark><name>A <b>b</b></name>"
        "<description><![CDATA[<i>x</i>\ny]]></description><MultiGeometry><Point><coordinates>1,2,3</coordinates>"
        "</Point><LineString><coordinates> 1,2 3,4\n5,6,7 8 </coordinates></LineString></MultiGeometry>"
        "</Placemark></Folder></Folder></Document><Placemark><Point><coordinates>9,9</coordinates></Point>"
        "</Placemark></kml>";
    Seed("KmlDecoder", "placemarks", placemarks);
    const auto archive = [](const std::vector<qortest::ZipEntry>& entries) {
        const std::string bytes = qortest::ZipBytes(entries);
        if (bytes.empty())
            Fail("KMZ archive");
        return bytes;
    };
    Seed("KmlDecoder", "kmz", archive({{"doc.KML", kml}}));
    Seed("KmlDecoder", "kmz-second", archive({{"a.txt", "text"}, {"b.kml", placemarks, true}, {"c.kml", kml}}));
    Seed("KmlDecoder", "kmz-none", archive({{"readme.txt", kml}}));
    Seed("KmlDecoder", "pk-junk", "PK\x03\x04 junk");
}

#include "support/ProjectionAnswers.h"

namespace {

// The loopback projection and three-word servers' answers, one per target kind, and the error
// shapes of both services.
void ProjectionReplySeeds()
{
    const char* kinds[] = {"bng", "lam", "utm", "mgrs", "gk", "wgs84"};
    for (int kind = 0; kind < 6; ++kind) {
        nlohmann::json out;
        // London for the British grid, Munich for the others (inside the German grid's zones).
        const bool london = kind == 0;
        if (!qortest::ProjWgs84ToTarget(kinds[kind], london ? 51.5 : 48.137154, london ? -0.12 : 11.576124, out)) {
            Fail("projection answer");
            continue;
        }
        Seed("ProjectionReplies", kinds[kind], std::string(1, static_cast<char>(kind)) + out.dump());
    }
    for (const qortest::ThreeWordAddress& a : qortest::ThreeWordTable()) {
        const std::string reply = qortest::ThreeWordReply(a).dump(2);
        Seed("ProjectionReplies", std::string("words-") + a.words, std::string(1, '\x06') + reply);
        Seed("ProjectionReplies", std::string("coordinates-") + a.words, std::string(1, '\x05') + reply);
        Seed("ProjectionReplies", std::string("internal-") + a.words, std::string(1, '\x07') + reply);
    }
    Seed("ProjectionReplies", "refused", std::string(1, '\x05') + R"({"error": "Cannot make conversion"})");
    Seed("ProjectionReplies", "bad-words", std::string(1, '\x0E') + R"({"error": {"code": "BadWords", "message": "m"}})");
    Seed("ProjectionReplies", "empty", std::string(1, '\x02'));
}

} // namespace

#include "support/WikiAnswers.h"
#include "support/YelpAnswers.h"

namespace {

// The loopback MediaWiki's answers: searches with and without coordinates, language links with a
// code in other letter case and one that names no host, and extracts with marks, escapes and a
// parenthetical.
void WikiAnswerSeeds()
{
    using qortest::WikiHit;
    Seed("WikiAnswers", "search", std::string(1, '\x00') +
                                      qortest::WikiSearchAnswer({{"Eiffel tower", 2, true, 48.8584, 2.2945},
                                                                 {"Eiffel Tower", 1, false, 0, 0},
                                                                 {"Tour Eiffel", 3, true, 48.86, 2.29}}));
    Seed("WikiAnswers", "search-empty", std::string(1, '\x00') + qortest::WikiSearchAnswer({}));
    Seed("WikiAnswers", "links", std::string(1, '\x01') +
                                     qortest::WikiLinksAnswer("Tour Eiffel",
                                                              {{"de", "Eiffelturm", "https://de.wiki.test/wiki/Eiffelturm"},
                                                               {"EN", "Eiffel Tower", "https://en.wiki.test/wiki/Eiffel_Tower"},
                                                               {"en", "Eiffel", "https://en.wiki.test/wiki/Eiffel"},
                                                               {"x.evil/", "Evil", "https://evil.test/"}}));
    Seed("WikiAnswers", "extract", std::string(1, '\x02') +
                                       qortest::WikiExtractAnswer("Fruit extract",
                                                                  "Fruit (from (Latin) fructus) is , a \"part\"[1][22].\n\nSeeds ; pulp[a]."));
    Seed("WikiAnswers", "extract-open", std::string(1, '\x02') + qortest::WikiExtractAnswer("T", "Never (closed"));
}

// The loopback business service's answers: searches with one, two and no businesses, details
// with photos on and off the photo path and with and without a rating, and raw photo addresses.
void YelpAnswerSeeds()
{
    Seed("YelpAnswers", "search", std::string(1, '\x00') + qortest::YelpSearchAnswer({"biz-1"}));
    Seed("YelpAnswers", "search-two", std::string(1, '\x00') + qortest::YelpSearchAnswer({"a/b c", "second"}));
    Seed("YelpAnswers", "search-empty", std::string(1, '\x00') + qortest::YelpSearchAnswer({}));
    Seed("YelpAnswers", "details", std::string(1, '\x01') +
                                        qortest::YelpDetailsAnswer("Nord", {"1 Main St", "Berlin"}, "4.5",
                                                                   {"https://p.test/bphoto/AbC123/o.jpg",
                                                                    "https://p.test/nophoto.jpg", "/bphoto//a//"}));
    Seed("YelpAnswers", "details-bare", std::string(1, '\x01') + qortest::YelpDetailsAnswer("N", {}, "", {}));
    Seed("YelpAnswers", "address", std::string(1, '\x02') + "https://p.test/bphoto/AbC123/o.jpg");
}

// The loopback MediaWiki's image lists: photographs with markup and entities in their
// descriptions, names in other formats or with "map", a name that would leave the cache folder,
// an address without "/commons/" and one in other letter case.
void WikiImageSeeds()
{
    const std::string commons = "https://upload.wiki.test/wikipedia/commons/";
    Seed("WikiImages", "photos",
         qortest::WikiImageListAnswer(
             {{"File:Eiffel Tower at night.JPG", commons + "a/ab/Night.JPG", "<b>The &amp; tower</b>\\\n at &lt;i&gt;dusk&lt;/i&gt;"},
              {"File:Paris:Seine.jpg", commons + "b/bc/Seine.jpg", "<a href=\"x>y\" title='q'>Seine</a>  and   Eiffel Tower"},
              {"File:Seine bank.jpg", commons + "B/BC/SEINE.jpg", "River"},
              {"File:Local.jpg", "https://upload.wiki.test/wikipedia/de/1/12/Local.jpg", ""}}));
    Seed("WikiImages", "refused",
         qortest::WikiImageListAnswer({{"File:Tower.png", commons + "c/Tower.png", "A tower"},
                                       {"File:Metro.jpg", commons + "d/Metro.jpg", "Metro MAP"},
                                       {"File:../../x.jpg", commons + "e/x.jpg", ""},
                                       {"File:Back\\slash.jpeg", commons + "f/B.jpeg", ""}}));
    Seed("WikiImages", "empty", qortest::WikiImageListAnswer({}));
}

} // namespace

// Finished recordings made by the recording writer tool, to be rewritten in place.
void RecordingUpdateSeeds()
{
    const std::string folder = qorfuzz::ScratchPath("recording-update-seeds");
    const struct {
        const char* name;
        const char* list;
    } lists[] = {
        {"trip", "name trip\ntype 1 Position\ntrack 0 200000 1000 52.5 13.4 0.0005 0\n"},
        {"everything", "name everything\ntype 1 Position\ntype 12 CameraFrame\ntrack 0 70000 1000 52.5 13.4 0.0005 0\n"
                       "soundmark\ncamera 100 640 480\nuserdata 500 3 hello\nusermeta driver ann\n"},
    };
    for (const auto& entry : lists) {
        const recordingwriter::Result result = recordingwriter::WriteRecording(entry.list, folder);
        if (!result.m_ok || result.m_path.empty())
            continue;
        std::ifstream in(result.m_path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Seed("RecordingUpdate", entry.name, bytes);
        Seed("RecordingUpdate", std::string(entry.name) + " cut", bytes.substr(0, bytes.size() / 2));
        // The trailer pointing at the sensors part.
        std::string moved = bytes;
        const uint64_t late = bytes.size() / 2;
        std::memcpy(&moved[moved.size() - 8], &late, 8);
        Seed("RecordingUpdate", std::string(entry.name) + " trailer moved", moved);
    }
}

// Videos with a recording behind them, and finished recordings whose first byte cuts them into a
// metadata part and a sensors part, made by the recording writer tool.
void LogUtilsSeeds()
{
    const std::string folder = qorfuzz::ScratchPath("log-utils-seeds");
    const struct {
        const char* name;
        const char* list;
    } lists[] = {
        {"video", "name video\nmin-duration 0\ntype 1 Position\ntrack 0 20000 1000 52.5 13.4 0.0005 0\nprefix 1000 76\n"},
        {"plain", "name plain\nmin-duration 0\ntype 1 Position\ntrack 0 20000 1000 52.5 13.4 0.0005 0\n"},
    };
    for (const auto& entry : lists) {
        const recordingwriter::Result result = recordingwriter::WriteRecording(entry.list, folder);
        if (!result.m_ok || result.m_path.empty())
            continue;
        std::ifstream in(result.m_path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Seed("LogUtils", entry.name, bytes);
    }
}

// The GPX, KML and GeoJSON exports of a 500-point recording, for the decoders of those formats.
void LogExportSeeds()
{
    const recordingwriter::Result result =
        recordingwriter::WriteRecording(qortest::SyntheticTrackList(500, "export"), qorfuzz::ScratchPath("log-export-seeds"));
    if (!result.m_ok || result.m_path.empty()) {
        Fail("the recording of the exports");
        return;
    }
    const struct {
        esm::logconverter::EConverterType type;
        const char* target;
    } exports[] = {
        {esm::logconverter::CT_Gpx, "GpxDecoder"},
        {esm::logconverter::CT_Kml, "KmlDecoder"},
        {esm::logconverter::CT_GeoJson, "GeoJsonDecoder"},
    };
    for (const auto& e : exports) {
        pz::shared_ptr<esm::logconverter::ILogExporter> exporter =
            esm::logconverter::ILogExporter::CreateExporter(StringW(StringA(result.m_path.c_str())), e.type);
        BinMem out;
        if (!exporter || exporter->Export(out) != 0) {
            Fail("a recording export");
            continue;
        }
        Seed(e.target, "recording-export", Bytes(out));
    }
    // Recordings for the exporters themselves: the trip, every kind they write a line for beside
    // one they skip, and values far outside any trip.
    Seed("LogExport", "trip", ReadFile(result.m_path));
    const struct {
        const char* name;
        const char* list;
    } lists[] = {
        {"kinds", "name kinds\nmin-duration 0\ntype 1 Position\ntype 2 DeviceAcceleration\ntype 3 DeviceRotationRate\n"
                  "type 9 BatteryInformation\ntype 12 CameraFrame\nfix 1704164645678 48.1173 11.5166667 545.4 90 10 4.5 6 1 2 3\n"
                  "acceleration 1704164646000 1 2 3\nrotation 1704164647000 -1 0.5 2\nbattery 1704164648000 80\n"
                  "camera 1704164649000 640 480\nfix 1704164650000 48.9999999 -179.99999999 0 0 0 0 0 0 0 1\n"},
        {"extremes", "name extremes\nmin-duration 0\ntype 1 Position\nfix -1 -89.99999999 1e300 1e300 -1e300 1e300 1e300 "
                     "-1e300 1e300 1e300 2147483647\nfix 9223372036854 1e300 -1e300 -1e300 1e300 -1e300 -1e300 1e300 0 0 -5\n"},
    };
    const std::string folder = qorfuzz::ScratchPath("log-export-seeds");
    for (const auto& entry : lists) {
        const recordingwriter::Result written = recordingwriter::WriteRecording(entry.list, folder);
        if (!written.m_ok || written.m_path.empty()) {
            Fail(entry.name);
            continue;
        }
        Seed("LogExport", entry.name, ReadFile(written.m_path));
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    g_Root = argv[1];
    qorfuzz::StartPlatform();
    Texts();
    VarInts();
    Bits();
    Records();
    Bundles();
    Cache<unsigned int>("ids32", 16, 64, true);
    Cache<unsigned long>("ids64", 16, 64, false);
    Cache<unsigned int>("wide-chunks", 6, 512, false);
    Tables();
    LzmaStreams();
    Archives();
    Polygons();
    HttpSeeds();
    XmlDocuments();
    KeyValRecords();
    JsonTrees();
    JsonDocuments();
    JsonPullParserSeeds();
    LabelExpressionSeeds();
    ApiStrings();
    UpdaterSeeds();
    QTreeSeeds();
    ImageSeeds();
    ImageFileSeeds();
    QTPolygonSeeds();
    FormatterAndBufferSeeds();
    CvgSeeds();
    IconSeeds();
    IconBitmapRenderSeeds();
    IconDatabaseSeeds();
    FontSeeds();
    SignpostElementsSeeds();
    SignpostSeeds();
    GeographicAreaSeeds();
    AddressFormatSeeds();
    LandmarkBodySeeds();
    AddressContactStreamSeeds();
    TrackSplitterSeeds();
    PathTracksSeeds();
    BookmarkRecordsSeeds();
    TrackerStateSeeds();
    ApiValueSeeds();
    StoreLocatorReplySeeds();
    SettingsFileSeeds();
    DelayedMapUpdateSeeds();
    TokenAudienceSeeds();
    MonitorTextSeeds();
    ContourAndLinkNameSeeds();
    SearchReplySeeds();
    StructValueListSeeds();
    DBReaderSeeds();
    DiskCacheSeeds();
    TileRecordSeeds();
    RegionMapSeeds();
    CountrySeeds();
    DBReaderCodeSeeds();
    LinkRouteSeeds();
    TerrainProfileSeeds();
    BuildingsSeeds();
    StringSeeds();
    NodeSeeds();
    DetailedLinksSeeds();
    LinkDrawSeeds();
    CollectLinksSeeds();
    LocationIndexSeeds();
    FuzzyIndexSeeds();
    StringScoreSeeds();
    ProtoStringsSeeds();
    LegacyTextsSeeds();
    SearchQuerySeeds();
    LandmarkTextSeeds();
    FillLandmarkSeeds();
    ComposedNameSeeds();
    LocIndexSeeds();
    LocationRecordSeeds();
    PoiProviderSeeds();
    ContourSeeds();
    StreetRecordSeeds();
    HouseNumberSeeds();
    TypeTokenFormatSeeds();
    EntryListsSeeds();
    SplitBlocksSeeds();
    CandidateFlushSeeds();
    TokensSeeds();
    TrafficAndRoutingParametersSeeds();
    ExternalRouteSeeds();
    TownSearchSeeds();
    TripFileSeeds();
    SavedAttitudeSeeds();
    SensorFusionStateSeeds();
    MapMatchingStateSeeds();
    GeoJsonDecoderSeeds();
    NmeaDecoderSeeds();
    SensorRecordSeeds();
    MatchRecordStreamsSeeds();
    GpxDecoderSeeds();
    PositionLogSeeds();
    KmlDecoderSeeds();
    CameraFrameSeeds();
    RecordingSeeds();
    RecordingUpdateSeeds();
    LogUtilsSeeds();
    LogExportSeeds();
    RouteTerrainProfileSeeds();
    RouteIteratorsSeeds();
    CountriesResourceSeeds();
    WeatherResourceSeeds();
    WeatherRepliesSeeds();
    GeometryPrepSeeds();
    CoordPathSeeds();
    CoordinatesStreamSeeds();
    PolylineSeeds();
    UpperLinkAndAddressSeeds();
    LinkDataProviderSeeds();
    NodeDataProviderSeeds();
    AreaDataProviderSeeds();
    BuildingDataProviderSeeds();
    UnifiedSeeds();
    AreaSeeds();
    LandmarkSeeds();
    LocationTokenizerSeeds();
    HighlightExtraInfoSeeds();
    StyleSeeds();
    TouchSeeds();
    StyleFileSeeds();
    MapSchemeSeeds();
    VisualStringSeeds();
    RoadShieldCodeSeeds();
    BubbleTextSeeds();
    MapSchemeBlobsSeeds();
    CustomIconDataSeeds();
    MapSchemeLanguageSeeds();
    LayerUtilsSeeds();
    CameraStateSeeds();
    SceneDescriptionSeeds();
    StampSeeds();
    TilesReplySeeds();
    StoreLocatorListenerSeeds();
    WmtsUrlSeeds();
    SearchAreaSeeds();
    PTExtendedDataSeeds();
    FdwReplySeeds();
    MapTileReplySeeds();
    MapCacheTileSeeds();
    OverlayTileSeeds();
    TileDecoderSeeds();
    GeoJsonImportSeeds();
    DebugCoordinateTextSeeds();
    ElevationTileSeeds();
    ElevationDataSeeds();
    ForeignTileSeeds();
    OutlinePiecesSeeds();
    InfoRecordSeeds();
    StoredTileSeeds();
    InfoReplySeeds();
    GenericCacheSeeds();
    GenericCacheAccessSeeds();
    ServicesListSeeds();
    ServiceDataSeeds();
    OverlayInfoBodySeeds();
    OverlayInfoStreamSeeds();
    MeshModelSeeds();
    ShapeFileSeeds();
    OsmTownSeeds();
    RouteAnswerSeeds();
    RouteRecordsSeeds();
    EVPlugsSeeds();
    PromptFormatSeeds();
    SpeakTurnsCarSignsSeeds();
    NmeaExportSeeds();
    LandmarkStoreFileSeeds();
    LandmarkStoreSearchSeeds();
    LandmarkImportSeeds();
    ProjectionReplySeeds();
    WikiAnswerSeeds();
    WikiImageSeeds();
    YelpAnswerSeeds();
    return g_Failures == 0 ? 0 : 1;
}
