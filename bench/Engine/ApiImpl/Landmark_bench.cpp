// The landmark as a value: ours Assign of a full landmark (name, description, ten extra-info
// strings, eight address fields, three contact fields, two entrances, a 20-point polygon area)
// into a reused landmark, beside libprotobuf's generated CopyFrom of a message holding the same
// strings and lists (Landmark.proto) into a reused message: the same deep copy. Then one custom
// hex variable written and read back in the same landmark, beside the same edit of the message's
// extra-info strings (the variables string looked for from the last string, the old value's
// digits dropped, the new one appended in lowercase hex, read back up to the first non-digit).
#include "support/BenchMain.h"
#include "support/FakeSdk.h"

#include "Landmark.pb.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Icon/IconImpl.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kExtraInfo = 10;
constexpr int kAddressFields = 8;
constexpr int kAreaPoints = 20;
const char* const kContacts[3][2] = {{"+43 1 234567", "Phone"}, {"info@example.org", "Mail"}, {"example.org", "Web"}};

std::string ExtraText(int i) { return "xq_detail_" + std::to_string(i) + " = some value of the place " + std::to_string(i); }
std::string AddressText(int i) { return "Address field " + std::to_string(i); }
double AreaLatitude(int i) { return 48.2 + 0.001 * i; }
double AreaLongitude(int i) { return 16.3 + 0.0015 * (i % 7); }

qorImpl::CString Text(const std::string& s) { return qorImpl::CString(s.c_str(), -1); }

void Fill(qorImpl::CLandmark& l)
{
    l.SetName(Text("Stephansplatz Kiosk"));
    l.SetDescription(Text("Newspapers, tickets and coffee at the cathedral square"));
    l.SetCoordinates(qorImpl::CCoordinates(48.2085, 16.3721, 171.0));
    qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates> vertices;
    for (int i = 0; i < kAreaPoints; ++i)
        vertices.AppendItem(qorImpl::CCoordinates(AreaLatitude(i), AreaLongitude(i), 0.0));
    l.SetGeographicArea(qorImpl::CPolygonGeographicArea(vertices));
    l.SetIcon(icon::IconImpl(7));
    for (int i = 0; i < kAddressFields; ++i)
        l.GetAddress().SetFieldName(Text(AddressText(i)), qor::EAddressField(i));
    for (int i = 0; i < 3; ++i)
        l.GetContactInfo().AddField(qor::EContactInfoFieldType(i), Text(kContacts[i][0]), Text(kContacts[i][1]));
    for (int i = 0; i < kExtraInfo; ++i)
        l.GetExtraInfo().AppendItem(Text(ExtraText(i)));
    l.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(1), qorImpl::CCoordinates(48.2086, 16.3722, 0.0));
    l.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(2), qorImpl::CCoordinates(48.2084, 16.3720, 0.0));
}

void SetPoint(qorbench::Point& p, double latitude, double longitude, double altitude)
{
    p.set_latitude(latitude);
    p.set_longitude(longitude);
    p.set_altitude(altitude);
}

void Fill(qorbench::Landmark& m)
{
    m.set_name("Stephansplatz Kiosk");
    m.set_description("Newspapers, tickets and coffee at the cathedral square");
    m.set_landmark_id(-1);
    m.set_store_id(-1);
    m.set_provider_id(-1);
    SetPoint(*m.mutable_coordinates(), 48.2085, 16.3721, 171.0);
    m.set_area_type(3);
    for (int i = 0; i < kAreaPoints; ++i)
        SetPoint(*m.add_area(), AreaLatitude(i), AreaLongitude(i), 0.0);
    m.set_icon(7);
    for (int i = 0; i < kAddressFields; ++i)
        m.add_address(AddressText(i));
    for (int i = 0; i < 3; ++i) {
        qorbench::ContactField* field = m.add_contacts();
        field->set_type(i);
        field->set_value(kContacts[i][0]);
        field->set_name(kContacts[i][1]);
    }
    for (int i = 0; i < kExtraInfo; ++i)
        m.add_extra_info(ExtraText(i));
    qorbench::Entrance* first = m.add_entrances();
    first->set_type(1);
    SetPoint(*first->mutable_position(), 48.2086, 16.3722, 0.0);
    qorbench::Entrance* second = m.add_entrances();
    second->set_type(2);
    SetPoint(*second->mutable_position(), 48.2084, 16.3720, 0.0);
    m.set_result_tag(0xFF);
}

void BM_Assign_Peer(benchmark::State& state)
{
    qorbench::Landmark source, copy;
    Fill(source);
    for (auto _ : state) {
        copy.CopyFrom(source);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Assign_Ours(benchmark::State& state)
{
    // Icons the landmarks let go are the SDK's to free.
    qortest::ScopedFakeSdk sdk;
    qorImpl::CLandmark source, copy;
    Fill(source);
    for (auto _ : state) {
        copy.Assign(source);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}

// The peer's variables: the last extra-info string that begins with the prefix holds name and
// value pairs, the value in lowercase hex digits right after its name.
int FindVariables(const qorbench::Landmark& m, const std::string& prefix)
{
    for (int i = m.extra_info_size() - 1; i >= 0; --i)
        if (m.extra_info(i).compare(0, prefix.size(), prefix) == 0)
            return i;
    return -1;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void PeerSet(qorbench::Landmark& m, const std::string& prefix, const std::string& name, unsigned value)
{
    int index = FindVariables(m, prefix);
    if (index < 0) {
        m.add_extra_info(prefix);
        index = m.extra_info_size() - 1;
    }
    std::string& text = *m.mutable_extra_info(index);
    const std::string::size_type at = text.find(name);
    if (at != std::string::npos && at > 0) {
        std::string::size_type end = at + name.size();
        while (end < text.size() && HexDigit(text[end]) >= 0)
            ++end;
        text.erase(at, end - at);
    }
    char digits[8];
    int count = 0;
    do {
        digits[7 - count++] = "0123456789abcdef"[value & 0xFu];
        value >>= 4;
    } while (value != 0);
    text += name;
    text.append(digits + 8 - count, size_t(count));
}

int PeerGet(const qorbench::Landmark& m, const std::string& prefix, const std::string& name)
{
    const int index = FindVariables(m, prefix);
    if (index < 0)
        return -1;
    const std::string& text = m.extra_info(index);
    const std::string::size_type at = text.find(name);
    if (at == std::string::npos)
        return -1;
    unsigned value = 0;
    for (std::string::size_type i = at + name.size(); i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            break;
        value = value * 16u + unsigned(digit);
    }
    return int(value);
}

// Values of one to eight digits, never the absent value; a second variable stays in the string.
unsigned HexValue(unsigned i) { return (i * 0x9E3779B1u) >> ((i & 7u) * 4u + 1u); }

void BM_HexVar_Peer(benchmark::State& state)
{
    qorbench::Landmark m;
    Fill(m);
    const std::string prefix = "XQ_ESD", kept = "XQ_ML", name = "XQ_MA";
    PeerSet(m, prefix, kept, 0);
    unsigned i = 0;
    for (auto _ : state) {
        PeerSet(m, prefix, name, HexValue(++i));
        benchmark::DoNotOptimize(PeerGet(m, prefix, name));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HexVar_Ours(benchmark::State& state)
{
    qortest::ScopedFakeSdk sdk;
    qorImpl::CLandmark l;
    Fill(l);
    l.SetCustomHexVar(u"XQ_ESD", u"XQ_ML", 0);
    unsigned i = 0;
    for (auto _ : state) {
        l.SetCustomHexVar(u"XQ_ESD", u"XQ_MA", HexValue(++i));
        benchmark::DoNotOptimize(l.GetCustomHexVar(u"XQ_ESD", u"XQ_MA"));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "ours", [] {
        for (auto* b : {benchmark::RegisterBenchmark("LandmarkAssign/protobuf/full", BM_Assign_Peer),
                        benchmark::RegisterBenchmark("LandmarkAssign/ours/full", BM_Assign_Ours)})
            b->Iterations(100000)->Repetitions(5);
        for (auto* b : {benchmark::RegisterBenchmark("CustomHexVar/protobuf/SetGet", BM_HexVar_Peer),
                        benchmark::RegisterBenchmark("CustomHexVar/ours/SetGet", BM_HexVar_Ours)})
            b->Iterations(1000000)->Repetitions(5);
    });
}
