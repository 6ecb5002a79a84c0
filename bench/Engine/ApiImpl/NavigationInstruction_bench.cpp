// One round of every setter of the navigation instruction and then its status, with the same
// values as the round before ("unchanged") and with values alternating between two sets
// ("changed"), against QObject::setProperty of the same values on an object whose properties
// compare and notify on change. Rounds per second.
#include "support/BenchMain.h"
#include "support/InstructionRecordsSdk.h"

#include <DBReader/LinkName.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/Navigation/NavigationInfo.h>
#include <Routing/Description/RDSigns.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Properties that tell only a change, as a QML-facing snapshot would.
#define QOR_NOTIFIED(Type, name)                                                                                       \
public:                                                                                                                \
    Type name() const { return m_##name; }                                                                             \
    void set_##name(const Type& value)                                                                                 \
    {                                                                                                                  \
        if (m_##name == value)                                                                                         \
            return;                                                                                                    \
        m_##name = value;                                                                                              \
        emit name##Changed();                                                                                          \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name {};

// The Qt side of the comparison. Each property's setter comes from QOR_NOTIFIED and returns before
// the signal when the value is equal, so an unchanged round costs the lookup, the conversion and
// the compare. A new property needs its Q_PROPERTY line, its QOR_NOTIFIED line and its signal.
// Q_OBJECT in a .cpp also needs the .moc include at the end of the file.
class Snapshot : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString country READ country WRITE set_country NOTIFY countryChanged)
    Q_PROPERTY(QString nextCountry READ nextCountry WRITE set_nextCountry NOTIFY nextCountryChanged)
    Q_PROPERTY(QString street READ street WRITE set_street NOTIFY streetChanged)
    Q_PROPERTY(QString nextStreet READ nextStreet WRITE set_nextStreet NOTIFY nextStreetChanged)
    Q_PROPERTY(QString nextNextStreet READ nextNextStreet WRITE set_nextNextStreet NOTIFY nextNextStreetChanged)
    Q_PROPERTY(QStringList roads READ roads WRITE set_roads NOTIFY roadsChanged)
    Q_PROPERTY(QStringList nextRoads READ nextRoads WRITE set_nextRoads NOTIFY nextRoadsChanged)
    Q_PROPERTY(QStringList nextNextRoads READ nextNextRoads WRITE set_nextNextRoads NOTIFY nextNextRoadsChanged)
    Q_PROPERTY(bool leftDrive READ leftDrive WRITE set_leftDrive NOTIFY leftDriveChanged)
    Q_PROPERTY(float speed READ speed WRITE set_speed NOTIFY speedChanged)
    Q_PROPERTY(float limit READ limit WRITE set_limit NOTIFY limitChanged)
    Q_PROPERTY(QVariantList tdNext READ tdNext WRITE set_tdNext NOTIFY tdNextChanged)
    Q_PROPERTY(QVariantList tdNextNext READ tdNextNext WRITE set_tdNextNext NOTIFY tdNextNextChanged)
    Q_PROPERTY(QVariantList tdWaypoint READ tdWaypoint WRITE set_tdWaypoint NOTIFY tdWaypointChanged)
    Q_PROPERTY(QVariantList tdFinal READ tdFinal WRITE set_tdFinal NOTIFY tdFinalChanged)
    Q_PROPERTY(QVariantList tdTraveled READ tdTraveled WRITE set_tdTraveled NOTIFY tdTraveledChanged)
    Q_PROPERTY(int icon READ icon WRITE set_icon NOTIFY iconChanged)
    Q_PROPERTY(int nextIcon READ nextIcon WRITE set_nextIcon NOTIFY nextIconChanged)
    Q_PROPERTY(QVariantList turns READ turns WRITE set_turns NOTIFY turnsChanged)
    Q_PROPERTY(qulonglong lanes READ lanes WRITE set_lanes NOTIFY lanesChanged)
    Q_PROPERTY(QVariantList signpost READ signpost WRITE set_signpost NOTIFY signpostChanged)
    Q_PROPERTY(QString signpostText READ signpostText WRITE set_signpostText NOTIFY signpostTextChanged)
    Q_PROPERTY(QString message READ message WRITE set_message NOTIFY messageChanged)
    Q_PROPERTY(QString nextMessage READ nextMessage WRITE set_nextMessage NOTIFY nextMessageChanged)
    Q_PROPERTY(int segment READ segment WRITE set_segment NOTIFY segmentChanged)
    Q_PROPERTY(int instruction READ instruction WRITE set_instruction NOTIFY instructionChanged)
    Q_PROPERTY(qulonglong position READ position WRITE set_position NOTIFY positionChanged)
    Q_PROPERTY(int status READ status WRITE set_status NOTIFY statusChanged)
    QOR_NOTIFIED(QString, country)
    QOR_NOTIFIED(QString, nextCountry)
    QOR_NOTIFIED(QString, street)
    QOR_NOTIFIED(QString, nextStreet)
    QOR_NOTIFIED(QString, nextNextStreet)
    QOR_NOTIFIED(QStringList, roads)
    QOR_NOTIFIED(QStringList, nextRoads)
    QOR_NOTIFIED(QStringList, nextNextRoads)
    QOR_NOTIFIED(bool, leftDrive)
    QOR_NOTIFIED(float, speed)
    QOR_NOTIFIED(float, limit)
    QOR_NOTIFIED(QVariantList, tdNext)
    QOR_NOTIFIED(QVariantList, tdNextNext)
    QOR_NOTIFIED(QVariantList, tdWaypoint)
    QOR_NOTIFIED(QVariantList, tdFinal)
    QOR_NOTIFIED(QVariantList, tdTraveled)
    QOR_NOTIFIED(int, icon)
    QOR_NOTIFIED(int, nextIcon)
    QOR_NOTIFIED(QVariantList, turns)
    QOR_NOTIFIED(qulonglong, lanes)
    QOR_NOTIFIED(QVariantList, signpost)
    QOR_NOTIFIED(QString, signpostText)
    QOR_NOTIFIED(QString, message)
    QOR_NOTIFIED(QString, nextMessage)
    QOR_NOTIFIED(int, segment)
    QOR_NOTIFIED(int, instruction)
    QOR_NOTIFIED(qulonglong, position)
    QOR_NOTIFIED(int, status)
signals:
    // The macro emits the property's name with "Changed" pasted on, so each signal has to be
    // spelled exactly that way. Nothing here connects to them, so an emit reaches no slot.
    void countryChanged();
    void nextCountryChanged();
    void streetChanged();
    void nextStreetChanged();
    void nextNextStreetChanged();
    void roadsChanged();
    void nextRoadsChanged();
    void nextNextRoadsChanged();
    void leftDriveChanged();
    void speedChanged();
    void limitChanged();
    void tdNextChanged();
    void tdNextNextChanged();
    void tdWaypointChanged();
    void tdFinalChanged();
    void tdTraveledChanged();
    void iconChanged();
    void nextIconChanged();
    void turnsChanged();
    void lanesChanged();
    void signpostChanged();
    void signpostTextChanged();
    void messageChanged();
    void nextMessageChanged();
    void segmentChanged();
    void instructionChanged();
    void positionChanged();
    void statusChanged();
};


// Lane data that is told apart by its hash alone. With a count of 0 there is no valid index for
// GetLaneAt, and m_none stays null; a larger count would first need a real lane behind it.
class Lanes : public esm::datatypes::ILanesData {
public:
    explicit Lanes(uint64_t hash) : m_hash(hash) {}
    int GetLanesNumber() const override { return 0; }
    const esm::datatypes::ISingleLaneData& GetLaneAt(int) const override { return *m_none; }
    bool IsSeparatorOnLeft() const override { return false; }
    bool IsDisplayable() const override { return true; }
    // 11 for the first set and 12 for the second; PeerRound passes the same number as its "lanes"
    // property.
    uint64_t GetHash() const override { return m_hash; }
    uint64_t m_hash;
    const esm::datatypes::ISingleLaneData* m_none = nullptr;
};

// Sets the text and the kind; the rest of the record keeps what its default construction gives.
DBReader::TLinkName Name(const char16_t* text, uint32 kind)
{
    DBReader::TLinkName name;
    name.m_strName = text;
    name.m_uiKind = kind;
    return name;
}

// One set of values a position gives, in both forms.
struct Values {
    // This first group goes to CNavigationInstruction through Round. PeerRound also reads speed,
    // limit, turn, index, lanes and position from it.
    pz::StringW country, nextCountry, message, nextMessage;
    pz::vector<DBReader::TLinkName> names, nextNames, nextNextNames;
    float speed, limit;
    qor::TimeDistance td;
    uint32_t turn;
    int exit, index;
    pz::shared_ptr<esm::datatypes::ILanesData> lanes;
    // Owned here and lent to the instruction as a raw pointer in each round, so the set has to
    // outlive the rounds that use it.
    std::unique_ptr<CRDSigns> signs;
    std::shared_ptr<qor::sense::IPosition> position;

    // The same values as Qt types, converted ahead of time so that the string conversion stays out
    // of the peer's timing.
    QString qCountry, qNextCountry, qStreet, qNextStreet, qMessage, qNextMessage, qSignText;
    QStringList qRoads, qNextRoads;
    QVariantList qTd, qTurns, qSignpost;
};

// Set 0 gives the first column of values, any other number the second. The next country, the next
// message and the name after next are equal in both, so even a "changed" round repeats some
// values, as consecutive positions on a drive do.
std::unique_ptr<Values> MakeValues(int set)
{
    auto v = std::make_unique<Values>();
    const bool a = set == 0;
    v->country = a ? u"DEU" : u"AUT";
    v->nextCountry = u"AUT";
    v->message = a ? u"Turn right onto Ring" : u"Keep left onto A 3";
    v->nextMessage = u"Then turn left";
    // The Qt fields below hold these lists already split by hand: the kind 0 entry is the street,
    // the others are roads. Set 0 gives qStreet "Hauptstrasse" and qRoads {"B 9"}; nextNames has
    // no kind 0 entry, so qNextStreet is empty and qNextRoads has both names. Change the two forms
    // together.
    v->names = {Name(a ? u"Hauptstrasse" : u"Ring", 0), Name(u"B 9", 3)};
    v->nextNames = {Name(u"A 3", 1), Name(a ? u"E 35" : u"E 41", 2)};
    v->nextNextNames = {Name(u"Ring", 0)};
    v->speed = a ? 13.5f : 14.0f;
    v->limit = a ? 13.9f : 27.8f;
    // All five time-and-distance setters of a round get this one value, 60 and 800 in set 0
    // against 59 and 790 in set 1, so in a changed round each of them sees a difference.
    v->td = {uint32_t(a ? 60 : 59), 0, uint32_t(a ? 800 : 790), 0, -1.0};
    v->turn = a ? 0x8A849B69u : 0xEBAEE91Au;
    v->exit = a ? -1 : 2;
    v->index = a ? 4 : 5;
    v->lanes = pz::make_shared<Lanes>(a ? 11 : 12);
    v->signs = std::make_unique<CRDSigns>();
    // Four signs with one text, matched by the four entries of qSignpost below.
    for (int i = 0; i < 4; ++i) {
        CRDSign* sign = new CRDSign();
        sign->m_strText = a ? "Mainz" : "Wiesbaden";
        v->signs->m_signs.push_back(sign);
    }
    v->signs->m_strDescription1 = a ? "Mainz" : "Wiesbaden";
    // A made-up address, 16 or 32, that serves as an identity: non-null and different between the
    // sets. There is no object behind it, so it may be stored and compared but not dereferenced,
    // and the deleter has to do nothing.
    v->position = std::shared_ptr<qor::sense::IPosition>(
        reinterpret_cast<qor::sense::IPosition*>(uintptr_t(a ? 16 : 32)), [](qor::sense::IPosition*) {});

    // Without a length fromUtf16 reads up to the terminating zero, so the platform string must be
    // terminated.
    v->qCountry = QString::fromUtf16(v->country.GetPtr());
    v->qNextCountry = QString::fromUtf16(v->nextCountry.GetPtr());
    v->qStreet = a ? "Hauptstrasse" : "Ring";
    v->qNextStreet = "";
    v->qMessage = QString::fromUtf16(v->message.GetPtr());
    v->qNextMessage = QString::fromUtf16(v->nextMessage.GetPtr());
    v->qSignText = a ? "Mainz" : "Wiesbaden";
    v->qRoads = QStringList {"B 9"};
    v->qNextRoads = QStringList {"A 3", a ? "E 35" : "E 41"};
    // Five numbers in one list; the setter's compare goes through them element by element, as it
    // would for a struct with five fields.
    v->qTd = QVariantList {v->td.unrestrictedTime, v->td.restrictedTime, v->td.unrestrictedDistance,
                           v->td.restrictedDistance, v->td.restrictedBeginEndRatio};
    // Mirrors UpdateTurnsDetails(exit, model, -1, model) in Round: the two exit numbers, each
    // followed by a 0 in the place of its model.
    v->qTurns = QVariantList {v->exit, 0, -1, 0};
    for (int i = 0; i < 4; ++i)
        v->qSignpost << v->qSignText;
    return v;
}

// Makes 28 calls, which PeerRound answers with 28 properties in the same order. A setter added
// here needs its property there, or the two sides no longer do comparable work.
void Round(qorImpl::CNavigationInstruction& i, const Values& v, const qorImpl::CAbstractGeometry& model,
           const TNavigationInfo& running)
{
    using I = qorImpl::CNavigationInstruction;
    i.SetCountryCodeISO(v.country, true);
    i.SetCountryCodeISO(v.nextCountry, false);
    // The street and the road setters are given the same unsplit lists, while the peer gets each
    // part ready made.
    i.SetStreetName(v.names, I::eCurrent);
    i.SetStreetName(v.nextNames, I::eNext);
    i.SetStreetName(v.nextNextNames, I::eNextNext);
    i.SetRoadInformation(v.names, I::eCurrent);
    i.SetRoadInformation(v.nextNames, I::eNext);
    i.SetRoadInformation(v.nextNextNames, I::eNextNext);
    i.SetLeftDriveSide(false);
    i.SetSpeedInMetersPerSecond(v.speed);
    i.SetSpeedLimitMetersPerSecond(v.limit);
    i.SetTDToNextTurn(v.td);
    i.SetTDToNextNextTurn(v.td);
    i.SetTDToIntermediateDestination(v.td);
    i.SetTDToFinalDestination(v.td);
    i.SetTDTraveled(v.td);
    // The turn is passed as a code and not as an icon; PeerRound therefore calls SelectIcon inside
    // its timed round too.
    i.SetNextTurnIconUsingTypeAndNumber(v.turn, 0, false);
    i.SetNextNextTurnIconUsingTypeAndNumber(0x3DC6328Du, 0, false);
    i.UpdateTurnsDetails(v.exit, model, -1, model);
    i.SetLaneInfo(v.lanes);
    i.SetSignpostDetails(v.signs.get(), v.country);
    i.SetSignpostInformationInstruction(v.signs.get());
    i.SetNavigationMessage(v.message, I::eNext);
    i.SetNavigationMessage(v.nextMessage, I::eNextNext);
    i.SetCurrentSegmentIndex(0);
    i.SetCurrentInstructionIndex(v.index);
    i.SetCurrentPosition(v.position);
    i.SetNavigationStatus(running);
}

// Goes through QObject and property names on purpose: each call looks the name up and wraps the
// value in a QVariant. A name that Snapshot doesn't declare would not fail loudly; setProperty
// would add a dynamic property and the compare-and-notify setter would be bypassed.
void PeerRound(QObject& o, const Values& v)
{
    o.setProperty("country", v.qCountry);
    o.setProperty("nextCountry", v.qNextCountry);
    o.setProperty("street", v.qStreet);
    o.setProperty("nextStreet", v.qNextStreet);
    // A constant, because nextNextNames is "Ring" in both sets; having no other entry, it also
    // leaves nextNextRoads empty.
    o.setProperty("nextNextStreet", QString("Ring"));
    o.setProperty("roads", v.qRoads);
    o.setProperty("nextRoads", v.qNextRoads);
    o.setProperty("nextNextRoads", QStringList());
    o.setProperty("leftDrive", false);
    o.setProperty("speed", v.speed);
    o.setProperty("limit", v.limit);
    o.setProperty("tdNext", v.qTd);
    o.setProperty("tdNextNext", v.qTd);
    o.setProperty("tdWaypoint", v.qTd);
    o.setProperty("tdFinal", v.qTd);
    o.setProperty("tdTraveled", v.qTd);
    o.setProperty("icon", int(qorImpl::CNavigationInstruction::SelectIcon(v.turn, 0)));
    o.setProperty("nextIcon", int(qorImpl::CNavigationInstruction::SelectIcon(0x3DC6328Du, 0)));
    o.setProperty("turns", v.qTurns);
    o.setProperty("lanes", qulonglong(v.lanes->GetHash()));
    o.setProperty("signpost", v.qSignpost);
    o.setProperty("signpostText", v.qSignText);
    o.setProperty("message", v.qMessage);
    o.setProperty("nextMessage", v.qNextMessage);
    o.setProperty("segment", 0);
    o.setProperty("instruction", v.index);
    // Passes the address as a number, so the made-up position is not touched.
    o.setProperty("position", qulonglong(uintptr_t(v.position.get())));
    o.setProperty("status", 0);
}

// What both sides need around their loops. The members are built before the constructor's body
// runs, so MakeValues works before SDKPtr is set and must not depend on it. Only one Fixture may
// live at a time, as the destructor sets the pointer to null and not back to an earlier value.
struct Fixture {
    qortest::InstructionRecordsSdk sdk;
    // Both sets exist before the timing starts, so a changed round swaps a reference and builds no
    // values.
    std::unique_ptr<Values> sets[2] = {MakeValues(0), MakeValues(1)};
    qorImpl::CAbstractGeometry model;
    TNavigationInfo running;
    Fixture()
    {
        qor::SDKPtr = &sdk;
        running.bWaitingRoute = false;
    }
    // The sets are released by hand while SDKPtr still points at sdk; left to the member
    // destructors they would go after the pointer is null. sdk, declared first, is destroyed last.
    ~Fixture()
    {
        sets[0].reset();
        sets[1].reset();
        qor::SDKPtr = nullptr;
    }
};

// Times Round on one instruction that is kept for the whole run, so each round meets the values
// left by the round before.
void Ours(benchmark::State& state, bool changed)
{
    Fixture f;
    auto* instruction = new qorImpl::CNavigationInstruction(nullptr);
    size_t n = 0;
    // Changed rounds take the sets 0, 1, 0, 1 and so on from the low bit of n. Unchanged rounds
    // stay on set 0, so from the second round on the values are the ones already there.
    for (auto _ : state)
        Round(*instruction, *f.sets[changed ? (n++ & 1) : 0], f.model, f.running);
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Given up through Release and not delete, and before f goes, since the instruction was filled
    // from f's sets under f's SDK.
    instruction->Release();
}

// The same loop and the same alternation as Ours, on one Snapshot, so that the two rates differ by
// the work of a round alone.
void Peer(benchmark::State& state, bool changed)
{
    Fixture f;
    Snapshot snapshot;
    size_t n = 0;
    for (auto _ : state)
        PeerRound(snapshot, *f.sets[changed ? (n++ & 1) : 0]);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

// The two words handed over are the middle part of the benchmark names, as in
// "round/instruction/changed", so rename them together. The trailing argument of RegisterBenchmark
// is passed on to Peer or Ours as its changed flag.
int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "qt_setProperty", "instruction", [] {
        for (const bool changed : {false, true}) {
            const std::string kind = changed ? "changed" : "unchanged";
            benchmark::RegisterBenchmark(("round/qt_setProperty/" + kind).c_str(), Peer, changed);
            benchmark::RegisterBenchmark(("round/instruction/" + kind).c_str(), Ours, changed);
        }
    });
}

#include "NavigationInstruction_bench.moc"
