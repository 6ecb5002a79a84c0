// The camera's saved pose: the state blob (its golden bytes both ways, the round trip with its
// notices, refused halves, cut blobs and omitted fields), the blob on disk, and the raw camera file
// with its refusals.
#include <Sphere/CCamera.h>
#include <support/FakeCameraClock.h>
#include <support/PlatformFixture.h>
#include <support/ScopedFileSizeLimit.h>
#include <support/SpacedHex.h>
#include <gtest/gtest.h>

#include <Platform/IO/MemStream.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace CameraState_test {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A camera at (3.5, 0, 0) with the default (identity) orientation.
const unsigned char kGoldenBlob[65] = {
    0x03,                                                  // start of the structure
    0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x40, // 1: position x = 3.5
    0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 2: position y = 0
    0x19, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 3: position z = 0
    0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 4: orientation x = 0
    0x29, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 5: orientation y = 0
    0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 6: orientation z = 0
    0x39, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, // 7: orientation w = 1
    0x04,                                                  // end of the structure
};

// The explicit length matters: the blobs are full of zero bytes, at which a plain C string would
// end.
std::string Bytes(const void* data, size_t n) { return std::string(static_cast<const char*>(data), n); }

// Takes the whole buffer from its start, wherever the stream's position stands.
std::string Bytes(const pz::BinMem& m) { return Bytes(m.GetBuffer(), size_t(m.GetSize())); }

// An 8-byte little-endian double, written by hand (not by the codec).
std::string Le(double v)
{
    uint64 bits;
    // Copying the bytes gives the double's bit pattern without reading it through a pointer of
    // another type.
    std::memcpy(&bits, &v, sizeof bits);
    std::string out;
    // Shifting takes the lowest byte first on a host of either byte order. For 3.5, whose bits are
    // 0x400C000000000000, this yields six zero bytes, then 0C and 40, as in the golden blob.
    for (int i = 0; i < 8; ++i)
        out += char(uint8_t(bits >> (8 * i)));
    return out;
}

// A blob with fields 1 to 7 set to these values.
std::string Blob(const double (&v)[7])
{
    // The start byte. After it each field is a tag byte and eight value bytes, and the end byte
    // closes the blob: 1 + 7 * 9 + 1 = 65 bytes.
    std::string out(1, '\x03');
    // The tag is the field number times 8 plus 1, so field 1 gives 0x09 and field 7 gives 0x39.
    for (int f = 1; f <= 7; ++f)
        out += char(f * 8 + 1) + Le(v[f - 1]);
    return out + '\x04';
}

// A memory stream over a copy of the bytes, positioned at its start.
pz::BinMem Stream(const std::string& bytes)
{
    pz::BinMem m(-1);
    m.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Writing leaves the position at the end; without the rewind a restore would find nothing to
    // read.
    m.SeekStart();
    return m;
}

// Comparing raw bytes catches a difference in the last bit and tells 0.0 from -0.0, which
// operator== on doubles does not.
bool SameBits(const pz::Vec3<double>& a, const pz::Vec3<double>& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const pz::Quat<double>& a, const pz::Quat<double>& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Counts every notice alike, whatever its type or arguments, so a test that shares one counter
// between cases has to zero it before each.
class NoticeCounter : public UpdateListener {
public:
    void StateChanged(Type, unsigned long, long) override { ++count; }
    int count = 0;
};

class CameraStateTest : public qortest::PlatformTest {
protected:
    // The fake clock is in place before the camera is built. The listener is registered by
    // address, so m_notices has to outlive the camera's use of it.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_clock.reset(new qortest::ScopedFakeCameraClock());
        m_camera.reset(new Camera());
        m_camera->RegisterUpdateListener(&m_notices, UpdateListener::eUpdateScene);
        ASSERT_TRUE(m_dir.isValid());
    }
    // Destroys the camera while the fake clock and the registered m_notices still exist; the base
    // fixture comes down last.
    void TearDown() override
    {
        m_camera.reset();
        m_clock.reset();
        qortest::PlatformTest::TearDown();
    }
    // Places the camera without notice.
    void Place(const pz::Vec3<double>& p, const pz::Quat<double>& q)
    {
        // Passing false keeps both setters silent, so notices counted afterwards come from the
        // restore under test.
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_camera->SetOrientation(q, false));
    }
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    pz::StringW WidePath(const char* name) const { return pz::StringW(Path(name).c_str()); }
    std::string ReadFile(const std::string& path) const
    {
        // Binary mode keeps line-break bytes as they are on every platform. A file that cannot be
        // opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& path, const std::string& bytes) const
    {
        // Truncating keeps the tail of a longer earlier case out of a shorter one. The stream
        // closes when the method returns, so the bytes are written out before a restore opens the
        // file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    std::unique_ptr<Camera> m_camera;
    NoticeCounter m_notices;
    // The folder and the files left in it are removed when the fixture is destroyed.
    QTemporaryDir m_dir;
    // This pose differs from the poses in the blobs and files, so a half that was wrongly applied,
    // or wrongly left alone, shows up.
    const pz::Vec3<double> kElsewhere{0.25, -1.5, 0.75};
    // Deliberately not of unit length: the blob keeps the quaternion as it is.
    const pz::Quat<double> kTurned{0.1, -0.2, 0.3, 0.9};
};

TEST_F(CameraStateTest, GoldenBlobBothWays)
{
    // The defaults are the pose the golden bytes spell out: (3.5, 0, 0) and the identity.
    Place(Camera::m_defaultPosition, Camera::m_defaultOrientationQuat);
    pz::BinMem out(-1);
    ASSERT_TRUE(m_camera->SaveCameraStateToBuf(out));
    EXPECT_EQ(qortest::SpacedHex(Bytes(out)), qortest::SpacedHex(Bytes(kGoldenBlob, sizeof kGoldenBlob)));

    // Moving away first means the values checked below can come from nothing but the bytes.
    Place(kElsewhere, kTurned);
    pz::BinMem in = Stream(Bytes(kGoldenBlob, sizeof kGoldenBlob));
    ASSERT_TRUE(m_camera->RestoreCameraStateFromBuf(in));
    EXPECT_EQ(m_camera->GetPosition(), pz::Vec3<double>(3.5, 0, 0));
    EXPECT_TRUE(SameBits(m_camera->GetOrientation(), pz::Quat<double>(0, 0, 0, 1)));
    // The axes follow the restored orientation.
    EXPECT_EQ(m_camera->GetDirectionAxesd()[2], pz::Vec3<double>(0, 0, 1));
    // The restore consumed the blob up to and including its end byte.
    EXPECT_EQ(in.Tell(), 65);
}

TEST_F(CameraStateTest, BlobGoesAtTheStreamPosition)
{
    Place(Camera::m_defaultPosition, Camera::m_defaultOrientationQuat);
    pz::BinMem out = Stream("head");
    // Stream hands back a rewound stream, so without this the save would begin on top of "head".
    out.SeekEnd();
    ASSERT_TRUE(m_camera->SaveCameraStateToBuf(out));
    EXPECT_EQ(Bytes(out), "head" + Bytes(kGoldenBlob, sizeof kGoldenBlob));
    // Offset 4 is just past "head". The restore reads from the current position, not from the
    // start of the stream.
    out.Seek(4, pz::Stream::eSeekStart);
    Place(kElsewhere, kTurned);
    ASSERT_TRUE(m_camera->RestoreCameraStateFromBuf(out));
    EXPECT_EQ(m_camera->GetPosition(), pz::Vec3<double>(3.5, 0, 0));
}

TEST_F(CameraStateTest, RoundTripIsBitExactAndNotifiesEachChangedHalfOnce)
{
    // 1.0000000000000002 is the double right after 1, so any detour through float or shortened
    // decimal text would lose it.
    const pz::Vec3<double> p(1.0000000000000002, -0.3, 2e-7);
    const pz::Quat<double> q(0.1, 0.2, 0.3, 0.9000000000000001);
    Place(p, q);
    pz::BinMem blob(-1);
    ASSERT_TRUE(m_camera->SaveCameraStateToBuf(blob));
    ASSERT_EQ(blob.GetSize(), 65);

    struct Case {
        const char* name;
        bool samePosition, sameOrientation;
        int notices;
    };
    // Position and orientation each send their own notice, and a half that already has the stored
    // value sends none: two, one, one and zero.
    const Case cases[] = {
        {"both differ", false, false, 2},
        {"position differs", false, true, 1},
        {"orientation differs", true, false, 1},
        {"already there", true, true, 0},
    };
    for (const Case& c : cases) {
        Camera other;
        ASSERT_TRUE(other.SetPosition(c.samePosition ? p : kElsewhere, false));
        ASSERT_TRUE(other.SetOrientation(c.sameOrientation ? q : kTurned, false));
        NoticeCounter heard;
        other.RegisterUpdateListener(&heard, UpdateListener::eUpdateScene);
        // The save left the position at the end, and each restore moves it past the blob, so every
        // case rewinds first.
        blob.SeekStart();
        ASSERT_TRUE(other.RestoreCameraStateFromBuf(blob)) << c.name;
        EXPECT_TRUE(SameBits(other.GetPosition(), p)) << c.name;
        EXPECT_TRUE(SameBits(other.GetOrientation(), q)) << c.name;
        EXPECT_EQ(heard.count, c.notices) << c.name;
        // heard is declared after other and so is destroyed first; it has to be unregistered while
        // both still exist.
        other.UnregisterUpdateListener(&heard, UpdateListener::eUpdateScene);
    }
}

// A half holding a NaN, an infinity or a quaternion without a usable length is refused; the other
// half is applied and the blob still counts as restored.
TEST_F(CameraStateTest, UnusableHalfIsRefusedAndTheOtherApplied)
{
    struct Case {
        const char* name;
        double values[7];
        bool positionApplied, orientationApplied;
    };
    // Finite numbers can fail too: 1e200 squared is 1e400, beyond the largest double, and becomes
    // infinity, while 1e-170 squared is 1e-340, below the smallest one, and becomes zero. Neither
    // length can be used to scale the quaternion.
    const Case cases[] = {
        {"NaN position", {kNaN, 0, 2, 0, 0, 0, 1}, false, true},
        {"+Inf position", {1, kInf, 2, 0, 0, 0, 1}, false, true},
        {"-Inf position", {1, 0, -kInf, 0, 0, 0, 1}, false, true},
        {"NaN orientation", {1, 0, 2, 0, kNaN, 0, 1}, true, false},
        {"+Inf orientation", {1, 0, 2, kInf, 0, 0, 1}, true, false},
        {"-Inf orientation", {1, 0, 2, 0, 0, 0, -kInf}, true, false},
        {"zero quaternion", {1, 0, 2, 0, 0, 0, 0}, true, false},
        {"quaternion whose square overflows", {1, 0, 2, 1e200, 0, 0, 1}, true, false},
        {"quaternion whose square vanishes", {1, 0, 2, 1e-170, 0, 0, 0}, true, false},
        {"both unusable", {kInf, 0, 0, 0, 0, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        Place(kElsewhere, kTurned);
        m_notices.count = 0;
        pz::BinMem in = Stream(Blob(c.values));
        // The answer tells whether the blob was read whole, not whether its values were used: it
        // is true even with both halves refused.
        EXPECT_TRUE(m_camera->RestoreCameraStateFromBuf(in)) << c.name;
        const pz::Vec3<double> wantP = c.positionApplied ? pz::Vec3<double>(1, 0, 2) : kElsewhere;
        const pz::Quat<double> wantQ = c.orientationApplied ? pz::Quat<double>(0, 0, 0, 1) : kTurned;
        EXPECT_TRUE(SameBits(m_camera->GetPosition(), wantP)) << c.name;
        EXPECT_TRUE(SameBits(m_camera->GetOrientation(), wantQ)) << c.name;
        // The starting pose differs from the blob in both halves, so each applied half sends one
        // notice and a refused one none.
        EXPECT_EQ(m_notices.count, int(c.positionApplied) + int(c.orientationApplied)) << c.name;
        // The axes are derived from the orientation, so a refused quaternion must not have reached
        // them either.
        for (int i = 0; i < 3; ++i) {
            const pz::Vec3<double> axis = m_camera->GetDirectionAxesd()[i];
            EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z)) << c.name;
        }
    }
}

TEST_F(CameraStateTest, CutBlobIsRefusedWithNothingApplied)
{
    const std::string golden = Bytes(kGoldenBlob, sizeof kGoldenBlob);
    // Tries every length from 0 to 64. At 64 all seven fields are there and just the end byte is
    // missing, and still nothing may change; so values can be applied no earlier than the end byte
    // has been read.
    for (size_t n = 0; n < golden.size(); ++n) {
        Place(kElsewhere, kTurned);
        m_notices.count = 0;
        pz::BinMem in = Stream(golden.substr(0, n));
        EXPECT_FALSE(m_camera->RestoreCameraStateFromBuf(in)) << n << " bytes";
        EXPECT_TRUE(SameBits(m_camera->GetPosition(), kElsewhere)) << n << " bytes";
        EXPECT_TRUE(SameBits(m_camera->GetOrientation(), kTurned)) << n << " bytes";
        EXPECT_EQ(m_notices.count, 0) << n << " bytes";
    }
}

// Omitted fields take the presets: position 0, the identity; unknown fields are passed over.
TEST_F(CameraStateTest, OmittedFieldsTakeThePresets)
{
    struct Case {
        const char* name;
        std::string bytes;
        pz::Vec3<double> position;
        pz::Quat<double> orientation;
    };
    // The tags follow the same rule as in Blob: 0x11 is field 2, 0x31 field 6 and 0x49 field 9.
    // The unknown field has to be skipped together with its eight value bytes, or the end byte
    // would not be found. The orientation (0, 0, 0.5, 1) comes back unscaled although its length
    // is not 1.
    const Case cases[] = {
        {"start and end only", std::string("\x03\x04", 2), {0, 0, 0}, {0, 0, 0, 1}},
        {"position y only", "\x03\x11" + Le(-2.5) + "\x04", {0, -2.5, 0}, {0, 0, 0, 1}},
        {"orientation z only", "\x03\x31" + Le(0.5) + "\x04", {0, 0, 0}, {0, 0, 0.5, 1}},
        {"unknown field 9 among them", "\x03\x09" + Le(2.0) + "\x49" + Le(7.0) + "\x04", {2, 0, 0}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Starting from a pose with no zero in it shows that an omitted field takes its preset and
        // does not keep the camera's old value.
        Place(kElsewhere, kTurned);
        pz::BinMem in = Stream(c.bytes);
        ASSERT_TRUE(m_camera->RestoreCameraStateFromBuf(in)) << c.name;
        EXPECT_TRUE(SameBits(m_camera->GetPosition(), c.position)) << c.name;
        EXPECT_TRUE(SameBits(m_camera->GetOrientation(), c.orientation)) << c.name;
    }
}

// One restore reads one blob and leaves the stream right after it; the next blob in the same
// stream starts again from the presets.
TEST_F(CameraStateTest, EachBlobStartsFromThePresets)
{
    // Sets position x = 2 and, with tag 0x29, orientation y = 1.
    const std::string first = "\x03\x09" + Le(2.0) + "\x29" + Le(1.0) + "\x04";
    const std::string bytes = first + "\x03\x11" + Le(3.0) + "\x04";
    Place(kElsewhere, kTurned);
    pz::BinMem in = Stream(bytes);
    ASSERT_TRUE(m_camera->RestoreCameraStateFromBuf(in));
    EXPECT_EQ(m_camera->GetPosition(), pz::Vec3<double>(2, 0, 0));
    // The first blob is 1 + 9 + 9 + 1 = 20 bytes long, and the second restore starts from there
    // without a seek.
    EXPECT_EQ(in.Tell(), long(first.size()));
    ASSERT_TRUE(m_camera->RestoreCameraStateFromBuf(in));
    // The second blob holds y alone. An x of 2 or a turned orientation here would mean values
    // carried over from the first.
    EXPECT_EQ(m_camera->GetPosition(), pz::Vec3<double>(0, 3, 0));
    EXPECT_TRUE(SameBits(m_camera->GetOrientation(), pz::Quat<double>(0, 0, 0, 1)));
}

// Whatever follows a whole blob (a padding byte, a file's line break, another blob's start) is
// not part of it: the blob is applied and the restore answers true, in memory and from a file.
TEST_F(CameraStateTest, BytesAfterAWholeBlobLeaveItRestored)
{
    const std::string golden = Bytes(kGoldenBlob, sizeof kGoldenBlob);
    // Ten bytes of the golden blob are its start byte and one whole field, so that tail looks like
    // a real blob that breaks off.
    const struct {
        const char* name;
        std::string tail;
    } cases[] = {
        {"one 0x00", std::string(1, '\0')},
        {"a line break", "\n"},
        {"CR LF", "\r\n"},
        {"a cut second blob", golden.substr(0, 10)},
        {"an end byte", "\x04"},
    };
    const std::string path = Path("tail.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Place(kElsewhere, kTurned);
        pz::BinMem in = Stream(golden + c.tail);
        EXPECT_TRUE(m_camera->RestoreCameraStateFromBuf(in));
        // The tail stays unread in the stream, whatever it holds.
        EXPECT_EQ(in.Tell(), 65);
        EXPECT_EQ(m_camera->GetPosition(), pz::Vec3<double>(3.5, 0, 0));

        WriteFile(path, golden + c.tail);
        Place(kElsewhere, kTurned);
        // The disk methods take a pointer to writable characters, so they get a copy and path
        // stays const.
        std::string name = path;
        EXPECT_TRUE(m_camera->RestoreCameraStateFromDisk(&name[0]));
        EXPECT_EQ(m_camera->GetPosition(), pz::Vec3<double>(3.5, 0, 0));
    }
}

// A save the disk cannot take whole (writes beyond 16 bytes refused, as on a full disk) answers
// false and leaves the last save as it was, for the blob's file and the raw camera file alike.
TEST_F(CameraStateTest, ASaveThatCannotBeWrittenLeavesTheLastSave)
{
    const struct {
        const char* name;
        bool raw;
    } cases[] = {{"state blob", false}, {"raw camera file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Path(c.raw ? "camera.txt" : "state.bin");
        // Saves whatever pose the camera has at the time of the call, always to the same file, so
        // one body serves both formats.
        auto save = [&] { return c.raw ? m_camera->SaveCamera(WidePath("camera.txt")) : m_camera->SaveCameraStateToDisk(&path[0]); };
        Place(pz::Vec3<double>(0, 0, 2), Camera::m_defaultOrientationQuat);
        ASSERT_TRUE(save());
        const std::string last = ReadFile(path);
        // The raw file is twelve doubles, 12 * 8 = 96 bytes; the blob is 65.
        ASSERT_EQ(last.size(), c.raw ? 96u : 65u);

        // With a new pose, even a partly overwritten file would differ from the last save.
        Place(kElsewhere, kTurned);
        {
            // The limit of 16 bytes is below both file sizes, so neither save can finish. It holds
            // to the end of this block and is lifted before the file is read back.
            qortest::ScopedFileSizeLimit full(16);
            ASSERT_TRUE(full.IsSet());
            EXPECT_FALSE(save());
        }
        EXPECT_EQ(qortest::SpacedHex(ReadFile(path)), qortest::SpacedHex(last));
        const QString name = QString::fromStdString(c.raw ? "camera.txt" : "state.bin");
        // The pattern also matches names that merely begin with the file's name, so a leftover
        // temporary beside it would make the list longer than one.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QStringList{name + "*"}, QDir::Files), QStringList{name})
            << "no cut temporary left";
        // The kept file is not just unchanged but still restores the earlier pose.
        ASSERT_TRUE(c.raw ? m_camera->RestoreCamera(WidePath("camera.txt")) : m_camera->RestoreCameraStateFromDisk(&path[0]));
        EXPECT_TRUE(SameBits(m_camera->GetPosition(), pz::Vec3<double>(0, 0, 2)));
    }
}

TEST_F(CameraStateTest, BlobOnDiskRoundTripsAndRefusesPathsThatCannotBeOpened)
{
    Place(Camera::m_defaultPosition, Camera::m_defaultOrientationQuat);
    std::string path = Path("state.bin");
    ASSERT_TRUE(m_camera->SaveCameraStateToDisk(&path[0]));
    EXPECT_EQ(ReadFile(path), Bytes(kGoldenBlob, sizeof kGoldenBlob));
    // Saving again truncates.
    ASSERT_TRUE(m_camera->SaveCameraStateToDisk(&path[0]));
    EXPECT_EQ(ReadFile(path).size(), 65u);

    Place(kElsewhere, kTurned);
    ASSERT_TRUE(m_camera->RestoreCameraStateFromDisk(&path[0]));
    EXPECT_EQ(m_camera->GetPosition(), pz::Vec3<double>(3.5, 0, 0));
    EXPECT_TRUE(SameBits(m_camera->GetOrientation(), pz::Quat<double>(0, 0, 0, 1)));

    // The folder does not exist, so the path can be opened neither for writing nor for reading.
    // Both calls answer false, as they do for a null path, and the camera stays where it was.
    std::string missing = Path("no/such/folder/state.bin");
    Place(kElsewhere, kTurned);
    EXPECT_FALSE(m_camera->SaveCameraStateToDisk(&missing[0]));
    EXPECT_FALSE(m_camera->RestoreCameraStateFromDisk(&missing[0]));
    EXPECT_FALSE(m_camera->SaveCameraStateToDisk(nullptr));
    EXPECT_FALSE(m_camera->RestoreCameraStateFromDisk(nullptr));
    EXPECT_TRUE(SameBits(m_camera->GetPosition(), kElsewhere));

    // A cut file reads whole but is not a whole blob.
    WriteFile(path, Bytes(kGoldenBlob, 40));
    // Forty bytes hold the start byte, four whole fields and three bytes of the fifth. The
    // position is complete in them and is still not applied.
    EXPECT_FALSE(m_camera->RestoreCameraStateFromDisk(&path[0]));
    EXPECT_TRUE(SameBits(m_camera->GetPosition(), kElsewhere));
}

TEST_F(CameraStateTest, RawFileHoldsPositionThenAxesAndRestoresWithOneNotice)
{
    const pz::Vec3<double> p(0.5, 1.25, -0.75);
    pz::Quat<double> q;
    // The axis has unit length, 0.36 + 0.64 = 1, so the quaternion is a pure rotation.
    q.FromAxisAngle(0.7, pz::Vec3<double>(0.6, 0, 0.8));
    Place(p, q);
    ASSERT_TRUE(m_camera->SaveCamera(WidePath("camera.txt")));
    const std::string file = ReadFile(Path("camera.txt"));
    ASSERT_EQ(file.size(), 96u);
    // Points at the camera's own axes; m_camera is not moved again in this test, so they remain
    // the saved ones to the end.
    const pz::Vec3<double>* axes = m_camera->GetDirectionAxesd();
    std::string want = Le(p.x) + Le(p.y) + Le(p.z);
    for (int i = 0; i < 3; ++i)
        want += Le(axes[i].x) + Le(axes[i].y) + Le(axes[i].z);
    EXPECT_EQ(qortest::SpacedHex(file), qortest::SpacedHex(want));

    Camera other;
    NoticeCounter heard;
    other.RegisterUpdateListener(&heard, UpdateListener::eUpdateScene);
    ASSERT_TRUE(other.RestoreCamera(WidePath("camera.txt")));
    // Unlike the blob, which notifies once for each changed half, the raw file is applied as one
    // change.
    EXPECT_EQ(heard.count, 1) << "one notice for position and orientation together";
    EXPECT_TRUE(SameBits(other.GetPosition(), p));
    // The file holds axes and no quaternion, so the orientation is rebuilt from them and may
    // differ by rounding, while the position is copied bit for bit.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(other.GetDirectionAxesd()[i].x, axes[i].x, 1e-15) << i;
        EXPECT_NEAR(other.GetDirectionAxesd()[i].y, axes[i].y, 1e-15) << i;
        EXPECT_NEAR(other.GetDirectionAxesd()[i].z, axes[i].z, 1e-15) << i;
    }
    other.UnregisterUpdateListener(&heard, UpdateListener::eUpdateScene);
}

// The file's layout against a hand-made file, both ways: a quarter turn about z has the right
// axis (0, 1, 0), the up axis (-1, 0, 0) and the backward axis (0, 0, 1).
TEST_F(CameraStateTest, RawFileLayoutIsPositionRightUpBackward)
{
    // A turn by 90 degrees has sine and cosine of 45 degrees in its quaternion, both the square
    // root of 0.5.
    const double h = std::sqrt(0.5);
    const pz::Quat<double> quarter(0, 0, h, h);
    // Position first, then the right, up and backward axes, three values each.
    const double want[12] = {0.5, 1.25, -0.75, 0, 1, 0, -1, 0, 0, 0, 0, 1};

    Place(pz::Vec3<double>(want[0], want[1], want[2]), quarter);
    ASSERT_TRUE(m_camera->SaveCamera(WidePath("quarter.txt")));
    const std::string file = ReadFile(Path("quarter.txt"));
    ASSERT_EQ(file.size(), 96u);
    for (int i = 0; i < 12; ++i) {
        // Puts the value together lowest byte first, the reverse of Le, so the check does not lean
        // on the host's byte order.
        uint64 bits = 0;
        for (int b = 0; b < 8; ++b)
            bits |= uint64(uint8_t(file[size_t(i * 8 + b)])) << (8 * b);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        EXPECT_NEAR(v, want[i], 1e-15) << "value " << i;
    }

    std::string handMade;
    for (double v : want)
        handMade += Le(v);
    WriteFile(Path("hand.txt"), handMade);
    Place(kElsewhere, kTurned);
    ASSERT_TRUE(m_camera->RestoreCamera(WidePath("hand.txt")));
    EXPECT_TRUE(SameBits(m_camera->GetPosition(), pz::Vec3<double>(0.5, 1.25, -0.75)));
    const pz::Quat<double>& q = m_camera->GetOrientation();
    // The same rotation, up to the quaternion's sign.
    const double sign = q.w < 0 ? -1 : 1;
    EXPECT_NEAR(sign * q.x, 0, 1e-15);
    EXPECT_NEAR(sign * q.y, 0, 1e-15);
    EXPECT_NEAR(sign * q.z, h, 1e-15);
    EXPECT_NEAR(sign * q.w, h, 1e-15);
}

// A short file, or one whose numbers are not all finite, is refused and changes nothing.
TEST_F(CameraStateTest, RawFileThatCannotBeUsedChangesNothing)
{
    Place(pz::Vec3<double>(0, 0, 2), Camera::m_defaultOrientationQuat);
    ASSERT_TRUE(m_camera->SaveCamera(WidePath("good.txt")));
    const std::string good = ReadFile(Path("good.txt"));
    ASSERT_EQ(good.size(), 96u);
    // Overwrites one of the twelve doubles in a copy of the good file. Indices 0 to 2 are the
    // position, 3 to 5 the right axis, 6 to 8 the up axis and 9 to 11 the backward axis; index 11
    // starts at byte 88.
    auto withValue = [&good](int index, double v) {
        std::string bytes = good;
        bytes.replace(size_t(index) * 8, 8, Le(v));
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The first three are too short: 95 bytes lack a single byte, and 24 hold the position and no
    // axes. In the last, 1.7e308 is itself finite, but so near the top of the range of double that
    // working out the rotation overflows; checking the twelve numbers alone would let it through.
    const Case cases[] = {
        {"empty", ""},
        {"95 bytes", good.substr(0, 95)},
        {"position only", good.substr(0, 24)},
        {"NaN position", withValue(1, kNaN)},
        {"infinite position", withValue(2, -kInf)},
        {"NaN right axis", withValue(3, kNaN)},
        {"infinite backward axis", withValue(11, kInf)},
        {"axes whose rotation overflows", withValue(4, 1.7e308)},
    };
    for (const Case& c : cases) {
        WriteFile(Path("bad.txt"), c.bytes);
        Place(kElsewhere, kTurned);
        // The getter returns a pointer, not a copy, so the axes are copied out before the restore
        // can touch them.
        const std::vector<pz::Vec3<double>> axesBefore(m_camera->GetDirectionAxesd(), m_camera->GetDirectionAxesd() + 3);
        m_notices.count = 0;
        EXPECT_FALSE(m_camera->RestoreCamera(WidePath("bad.txt"))) << c.name;
        EXPECT_TRUE(SameBits(m_camera->GetPosition(), kElsewhere)) << c.name;
        // A bad axis also holds back the good position, and a bad position the good axes; the
        // blob, by contrast, applies its usable half.
        EXPECT_TRUE(SameBits(m_camera->GetOrientation(), kTurned)) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(SameBits(m_camera->GetDirectionAxesd()[i], axesBefore[size_t(i)])) << c.name << " axis " << i;
        EXPECT_EQ(m_notices.count, 0) << c.name;
    }
    // A file that does not exist and a folder that does not exist are both answered with false.
    EXPECT_FALSE(m_camera->RestoreCamera(WidePath("missing.txt")));
    EXPECT_FALSE(m_camera->SaveCamera(WidePath("no/such/folder/camera.txt")));
}

} // namespace CameraState_test
} // namespace
