// Camera frames, their images and system buffers, and audio frames: the kind blocks, decoding
// into owned pixels and its damaged blocks, the half and quarter turns and their refusals, and
// the ownership rules of the buffers.
#include <EventSource/DataTypes/CameraFrame.h>

#include <support/PlatformFixture.h>
#include <support/SensorRecordBytes.h>
#include <support/SensorRecordReadBack.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace CameraFrame_test {

using namespace esm::datatypes;
using esm::EDirectBufferType;
using esm::EPixelFormat;
using qortest::BytesOfHex;
using qortest::KindBlockOf;
using qortest::SpacedHex;

class CameraFrameTest : public qortest::PlatformTest {};

// Eight zero bytes, either a double of 0.0 or a pixel count of 0. The leading space lets it be
// appended straight to other hex text.
const std::string kEightZeros = " 00 00 00 00 00 00 00 00";

// An owned type-1 buffer holding bytes.
pz::shared_ptr<ISystemBuffer> BufferOf(const std::vector<unsigned char>& bytes)
{
    pz::shared_ptr<ISystemBuffer> buffer = ISystemBuffer::Produce(bytes.size());
    // Produce hands out owned memory, but GetBuffer gives only a const view of it, so the cast is
    // needed to fill it.
    std::memcpy(const_cast<void*>(buffer->GetBuffer().first), bytes.data(), bytes.size());
    return buffer;
}

std::vector<unsigned char> Counting(unsigned n)
{
    std::vector<unsigned char> bytes(n);
    for (unsigned i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    return bytes;
}

// Takes the format as a plain int so that tests can pass numbers such as 300, which does not fit
// the single byte the format is written in.
IImageData::Metadata MetadataOf(int format, int width, int height)
{
    IImageData::Metadata metadata;
    metadata.pixelFormat = static_cast<EPixelFormat>(format);
    metadata.width = width;
    metadata.height = height;
    return metadata;
}

// The fields set here differ from those of an empty configuration, so a test can tell which ones
// are written, restored or carried over by a turn.
ICameraFrame::TCameraConfiguration Configuration()
{
    ICameraFrame::TCameraConfiguration configuration;
    configuration.frameWidth = 4;
    configuration.frameHeight = 2;
    configuration.orientation = OT_QuarterTurn;
    configuration.horizontalFocalLength = 3.5f;
    configuration.maximumISO = 800;
    configuration.exposure = 0.5;
    configuration.ISO = 200;
    return configuration;
}

std::vector<unsigned char> PixelsOf(const IData& frame)
{
    // The frame must be a camera frame with an image and a buffer: the reference cast throws for
    // another kind, and the pointers are not checked. The bytes are copied, so the result outlives
    // the frame.
    const auto& camera = dynamic_cast<const ICameraFrame&>(frame);
    const TBufferView view = camera.GetImage()->GetBuffer()->GetBuffer();
    const auto* bytes = static_cast<const unsigned char*>(view.first);
    return std::vector<unsigned char>(bytes, bytes + view.second);
}

// The image block of format 7, 4 x 2, with twelve pixel bytes 0 to 11.
const std::string kImageBlockHex = "07 04 00 00 00 02 00 00 00 0C 00 00 00 00 00 00 00 00 01 02 03 04 05 06 07 08 09 0A 0B";

TEST_F(CameraFrameTest, KindBlocks)
{
    CameraFrame empty;
    EXPECT_EQ(empty.GetType(), DT_CameraFrame);
    // 09 and 11 each lead an eight-byte little-endian double, exposure and then ISO; with 03 and
    // 04 around them that makes 1 + 9 + 9 + 1 = 20 bytes. A missing image leaves its field out
    // altogether.
    EXPECT_EQ(SpacedHex(KindBlockOf(empty)), "03 09" + kEightZeros + " 11" + kEightZeros + " 04");
    EXPECT_EQ(KindBlockOf(empty).size(), 20u);

    // Only exposure and ISO of the configuration are written.
    CameraFrame withImage(9, Configuration(), IImageData::Produce(MetadataOf(7, 4, 2), BufferOf(Counting(12))));
    // ISO is an integer in the configuration but is written as a double: 200 becomes the bytes
    // ending in 69 40. The image field has the length 1D, 29 bytes: one for the format, four each
    // for width and height, eight for the count and twelve pixels.
    EXPECT_EQ(SpacedHex(KindBlockOf(withImage)),
              "03 09 00 00 00 00 00 00 E0 3F 11 00 00 00 00 00 00 69 40 1A 1D " + kImageBlockHex + " 04");

    // A buffer without a process-memory pointer is written with no pixels; so is a missing one.
    char borrowed[10] = {};
    CameraFrame typeTwo(9, Configuration(),
                        IImageData::Produce(MetadataOf(7, 4, 2), ISystemBuffer::Produce(static_cast<EDirectBufferType>(2), borrowed, 10, false)));
    CameraFrame noBuffer(9, Configuration(), IImageData::Produce(MetadataOf(300, 70000, 1), pz::shared_ptr<ISystemBuffer>()));
    // Without pixels the image field shrinks to 11, 17 bytes, and its count is zero, even though
    // the type-2 buffer was given a size of 10.
    const std::string head = "03 09 00 00 00 00 00 00 E0 3F 11 00 00 00 00 00 00 69 40 1A 11 ";
    EXPECT_EQ(SpacedHex(KindBlockOf(typeTwo)), head + "07 04 00 00 00 02 00 00 00" + kEightZeros + " 04");
    // The format's low byte only.
    EXPECT_EQ(SpacedHex(KindBlockOf(noBuffer)), head + "2C 70 11 01 00 01 00 00 00" + kEightZeros + " 04");
}

TEST_F(CameraFrameTest, DecodesAnOwnedCopyOfThePixels)
{
    const std::vector<unsigned char> pixels = Counting(12);
    CameraFrame source(9, Configuration(), IImageData::Produce(MetadataOf(7, 4, 2), BufferOf(pixels)));
    CameraFrame read;
    qortest::ReadBackInto(source, read);
    EXPECT_EQ(read.GetCameraConfiguration().exposure, 0.5);
    EXPECT_EQ(read.GetCameraConfiguration().ISO, 200);
    // The source has 800 here. It is not part of the written block, so a decoded frame keeps the
    // default.
    EXPECT_EQ(read.GetCameraConfiguration().maximumISO, 0);
    ASSERT_TRUE(read.GetImage());
    const IImageData::Metadata& metadata = read.GetImage()->GetMetadata();
    EXPECT_EQ(metadata.pixelFormat, 7);
    EXPECT_EQ(metadata.width, 4);
    EXPECT_EQ(metadata.height, 2);
    const pz::shared_ptr<ISystemBuffer> buffer = read.GetImage()->GetBuffer();
    EXPECT_EQ(buffer->GetDirectBufferType(), esm::DBT_ProcessMemory);
    EXPECT_EQ(buffer->GetSize(), 12u);
    // The decoded image must own memory of its own, so that either frame can be destroyed without
    // harm to the other.
    EXPECT_NE(buffer->GetDirectBuffer(), source.GetImage()->GetBuffer()->GetDirectBuffer());
    EXPECT_EQ(PixelsOf(read), pixels);
    // The received bytes stay and are written again unchanged.
    EXPECT_EQ(KindBlockOf(read), KindBlockOf(source));
}

TEST_F(CameraFrameTest, DamagedImageBlocksGiveAFrameWithoutImage)
{
    // The opening byte and the exposure field, without ISO. Exposure comes before the image, so it
    // shows whether damage further on costs the frame what was already read.
    const std::string exposure = "03 09 00 00 00 00 00 00 E0 3F ";
    // Field 3 holds a head of 17 bytes and then the pixels. The damaged cases claim 13 pixels
    // where 12 follow, claim the largest 64-bit count, which would wrap if the head size were
    // added to it, or stop at 16 bytes, one short of a full count.
    const struct {
        const char* name;
        std::string field3;
        bool image;
    } cases[] = {
        {"whole", "1A 1D " + kImageBlockHex, true},
        {"no pixels", "1A 11 07 04 00 00 00 02 00 00 00" + kEightZeros, true},
        {"count one beyond the bytes", "1A 1D 07 04 00 00 00 02 00 00 00 0D 00 00 00 00 00 00 00 00 01 02 03 04 05 06 07 08 09 0A 0B", false},
        {"count beyond any heap", "1A 1D 07 04 00 00 00 02 00 00 00 FF FF FF FF FF FF FF FF 00 01 02 03 04 05 06 07 08 09 0A 0B", false},
        {"head cut short", "1A 10 07 04 00 00 00 02 00 00 00 00 00 00 00 00 00 00", false},
    };
    for (const auto& c : cases) {
        CameraFrame read;
        qortest::DecodeInto(read, qortest::WithKindBlock<CameraFrame>(BytesOfHex(exposure + c.field3 + " 04")));
        EXPECT_EQ(read.GetCameraConfiguration().exposure, 0.5) << c.name;
        EXPECT_EQ(static_cast<bool>(read.GetImage()), c.image) << c.name;
    }

    // Pixels that cannot be allocated leave no image either.
    CameraFrame refused;
    // Built before the faults begin, so that the refused allocation can only be one made while
    // decoding.
    const std::string bytes = qortest::WithKindBlock<CameraFrame>(BytesOfHex(exposure + "1A 1D " + kImageBlockHex + " 04"));
    {
        // The limit is the twelve pixel bytes plus the allocator's header, so smaller allocations
        // still succeed and the pixel buffer is the one refused.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(12 + pz::MemMgr::kHeaderSize));
        qortest::DecodeInto(refused, bytes);
    }
    EXPECT_FALSE(refused.GetImage());
}

TEST_F(CameraFrameTest, HalfAndQuarterTurns)
{
    CameraFrame frame(9, Configuration(), IImageData::Produce(MetadataOf(7, 4, 2), BufferOf(Counting(12))));
    frame.SetRecordedTimestamp(77);
    const struct {
        int angle;
        std::vector<unsigned char> bytes;
    } turns[] = {
        {180, {7, 6, 5, 4, 3, 2, 1, 0, 10, 11, 8, 9}},
        {90, {4, 0, 5, 1, 6, 2, 7, 3, 8, 9, 10, 11}},
    };
    // For 4 x 2 the first eight bytes are single pixels and the last four are two pairs. The half
    // turn reverses the singles and the order of the pairs, but not the bytes within a pair: 8 9
    // 10 11 becomes 10 11 8 9. The quarter turn reads each column from the bottom up, which gives
    // 4 0 5 1 and so on.
    for (const auto& t : turns) {
        const DataPtr rotated = frame.ProduceRotated(t.angle);
        ASSERT_TRUE(rotated) << t.angle;
        const pz::shared_ptr<ICameraFrame> camera = rotated->CastPtr<ICameraFrame>();
        ASSERT_TRUE(camera);
        EXPECT_EQ(PixelsOf(*camera), t.bytes) << t.angle;
        EXPECT_EQ(camera->GetAcquisitionTimestamp(), 9);
        const IImageData::Metadata& metadata = camera->GetImage()->GetMetadata();
        EXPECT_EQ(metadata.pixelFormat, 7);
        // Width and height are carried over as they are, for the quarter turn too. The same holds
        // for the configuration, whose orientation is not adjusted to the turn.
        EXPECT_EQ(metadata.width, 4);
        EXPECT_EQ(metadata.height, 2);
        EXPECT_EQ(camera->GetCameraConfiguration().frameWidth, 4);
        EXPECT_EQ(camera->GetCameraConfiguration().orientation, OT_QuarterTurn);
        EXPECT_EQ(camera->GetCameraConfiguration().horizontalFocalLength, 3.5f);
        EXPECT_EQ(camera->GetImage()->GetBuffer()->GetSize(), 12u);
    }
    // The source is untouched.
    EXPECT_EQ(PixelsOf(frame), Counting(12));
}

// The turns against the orders they are defined by, on frames larger than a tile and of odd sizes.
TEST_F(CameraFrameTest, TurnsFollowTheirDefiningOrders)
{
    const int sizes[][2] = {{70, 36}, {33, 5}, {3, 2}, {2, 3}, {1, 1}, {64, 64}};
    for (const auto& size : sizes) {
        // s counts the single-byte pixels and read adds the pairs, s / 2 bytes more, rounded down.
        // The source gets two bytes beyond that because a half turn can write past read: for 3 x
        // 2, s is 6 and read is 9, but ten bytes are written.
        const uint64 w = size[0], h = size[1], s = w * h, read = 3 * s / 2;
        std::vector<unsigned char> src(read + 2);
        // The factor is odd, so any 256 neighbouring bytes all differ and a misplaced one shows
        // up.
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<unsigned char>(i * 31 + 7);
        CameraFrame frame(1, Configuration(), IImageData::Produce(MetadataOf(8, size[0], size[1]), BufferOf(src)));

        // Only the bytes an order writes are compared: the target is not cleared.
        std::vector<int> half(src.size(), -1);
        uint64 next = 0;
        for (uint64 k = 0; k < s; ++k)
            half[next++] = src[s - 1 - k];
        // The pairs are walked from the end, each keeping its inner order. For 3 x 2, i takes 8
        // and 6, and the second pair is src[5] and src[6], so it reaches back into the single
        // pixels.
        for (int64_t i = static_cast<int64_t>(read) - 1; i >= static_cast<int64_t>(s) && i >= 1; i -= 2) {
            half[next++] = src[i - 1];
            half[next++] = src[i];
        }
        std::vector<int> quarter(src.size(), -1);
        next = 0;
        // Columns from left to right, each from the bottom row up. y is signed because the loop
        // ends when it falls to -1.
        for (uint64 x = 0; x < w; ++x)
            for (int64_t y = static_cast<int64_t>(h) - 1; y >= 0; --y)
                quarter[next++] = src[y * w + x];
        // The pairs are filled in from the back, columns from right to left, the higher byte of a
        // pair first so that its order is kept. For 3 x 2 only places 8 and 7 are written, and
        // place 6 stays at -1.
        int64_t down = static_cast<int64_t>(read) - 1;
        for (int64_t x = static_cast<int64_t>(w) - 1; x >= 1; x -= 2)
            for (uint64 y = 0; y < h / 2; ++y) {
                quarter[down--] = src[s + y * w + x];
                quarter[down--] = src[s + y * w + x - 1];
            }

        const struct {
            int angle;
            const std::vector<int>& expected;
        } turns[] = {{180, half}, {90, quarter}};
        for (const auto& t : turns) {
            const DataPtr rotated = frame.ProduceRotated(t.angle);
            ASSERT_TRUE(rotated) << w << "x" << h << " " << t.angle;
            const std::vector<unsigned char> pixels = PixelsOf(*rotated);
            std::vector<int> got(pixels.begin(), pixels.end());
            // Blanks the places the order leaves alone, whose content is not defined. The
            // comparison after it also requires the turned buffer to be as long as the source.
            for (std::size_t i = 0; i < got.size(); ++i)
                if (t.expected[i] < 0)
                    got[i] = -1;
            EXPECT_EQ(got, t.expected) << w << "x" << h << " " << t.angle;
        }
    }
}

TEST_F(CameraFrameTest, TurnsThatCannotBeServedGiveNothing)
{
    const auto frameOf = [](int format, int width, int height, pz::shared_ptr<ISystemBuffer> buffer) {
        return CameraFrame(1, Configuration(), IImageData::Produce(MetadataOf(format, width, height), buffer));
    };
    CameraFrame good = frameOf(7, 4, 2, BufferOf(Counting(12)));
    // Only 90 and 180 are served. Other angles are not reduced, so neither 360 nor -90 is taken
    // for an equivalent turn.
    for (int angle : {0, 270, -90, 360, 45})
        EXPECT_FALSE(good.ProduceRotated(angle)) << angle;
    EXPECT_FALSE(CameraFrame().ProduceRotated(90));
    // The pixels would suffice here; the format alone is the reason for the refusal. The turns
    // that succeed in these tests use formats 7, 8 and 9.
    EXPECT_FALSE(frameOf(1, 4, 2, BufferOf(Counting(12))).ProduceRotated(90));
    EXPECT_FALSE(frameOf(7, 4, 2, pz::shared_ptr<ISystemBuffer>()).ProduceRotated(180));
    char borrowed[12] = {};
    // A type-2 buffer reports a size of 12 but gives no pointer to read from, so the size alone
    // must not be relied on.
    EXPECT_FALSE(frameOf(7, 4, 2, ISystemBuffer::Produce(static_cast<EDirectBufferType>(2), borrowed, 12, false))
                     .ProduceRotated(90));
    EXPECT_FALSE(frameOf(7, 4, 2, ISystemBuffer::Produce()).ProduceRotated(90));

    // Dimensions from a recording that the pixels do not cover: nothing is read or written.
    const struct {
        // 4 x 2 needs 12 bytes and 4 x 3 needs 18. The product of -4 and -2 is a harmless-looking
        // 8, so the signs have to be tested on their own. 65536 x 65536 is 0 in 32 bits, which
        // would fit any buffer, and three times the square of the largest int exceeds a signed
        // 64-bit number.
        int width, height;
        unsigned bytes;
    } short_[] = {{4, 2, 11}, {4, 3, 12}, {-4, -2, 12}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 12},
                  {65536, 65536, 12}};
    for (const auto& c : short_)
        for (int angle : {90, 180})
            EXPECT_FALSE(frameOf(9, c.width, c.height, BufferOf(Counting(c.bytes))).ProduceRotated(angle))
                << c.width << "x" << c.height << " " << angle;
    // No pixels, however tall: a frame, with nothing to walk.
    for (int angle : {90, 180})
        EXPECT_TRUE(frameOf(9, 0, std::numeric_limits<int>::max(), BufferOf(Counting(4))).ProduceRotated(angle));
    // A half turn of 3 x 2 writes one pair beyond 3S/2: it needs the room.
    EXPECT_TRUE(frameOf(9, 3, 2, BufferOf(Counting(10))).ProduceRotated(180));
    // The half turn writes six singles and two pairs, ten bytes in all, so nine are refused. The
    // quarter turn stays within nine and is served.
    EXPECT_FALSE(frameOf(9, 3, 2, BufferOf(Counting(9))).ProduceRotated(180));
    EXPECT_TRUE(frameOf(9, 3, 2, BufferOf(Counting(9))).ProduceRotated(90));

    // A target that cannot be allocated.
    CameraFrame large = frameOf(7, 64, 64, BufferOf(Counting(6144)));
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(6144));
    EXPECT_FALSE(large.ProduceRotated(90));
    EXPECT_FALSE(large.ProduceRotated(180));
}

TEST_F(CameraFrameTest, SystemBufferOwnership)
{
    // Borrowed bytes of the test: a free of any of them would be a fault under the sanitizer.
    static char bytes[16];
    {
        // Although ownership is passed as true, a type-2 pointer is not kept. GetSize still
        // answers 10 while the view is empty, so code that reads bytes has to go by the view.
        SystemBuffer typeTwo(static_cast<EDirectBufferType>(2), bytes, 10, true);
        EXPECT_EQ(typeTwo.GetDirectBufferType(), 2);
        EXPECT_EQ(typeTwo.GetSize(), 10u);
        EXPECT_EQ(typeTwo.GetDirectBuffer(), nullptr);
        EXPECT_EQ(typeTwo.GetBuffer().first, nullptr);
        EXPECT_EQ(typeTwo.GetBuffer().second, 0u);
    }
    {
        SystemBuffer borrowed(esm::DBT_ProcessMemory, bytes, 10, false);
        EXPECT_EQ(borrowed.GetBuffer().first, bytes);
        EXPECT_EQ(borrowed.GetBuffer().second, 10u);
        // Release gives up owned memory only; a borrowed pointer stays readable afterwards.
        borrowed.Release();
        EXPECT_EQ(borrowed.GetDirectBuffer(), bytes);
        // A null pointer releases and changes nothing else.
        borrowed.SetBuffer(static_cast<EDirectBufferType>(3), nullptr, 99, true);
        EXPECT_EQ(borrowed.GetDirectBufferType(), esm::DBT_ProcessMemory);
        EXPECT_EQ(borrowed.GetSize(), 10u);
        EXPECT_EQ(borrowed.GetDirectBuffer(), bytes);
        // Another type keeps no pointer of its own and answers none; the borrowed one is never
        // freed, neither then nor when a type-1 pointer replaces it.
        borrowed.SetBuffer(static_cast<EDirectBufferType>(2), bytes + 1, 5, true);
        EXPECT_EQ(borrowed.GetDirectBufferType(), 2);
        EXPECT_EQ(borrowed.GetBuffer().first, nullptr);
        borrowed.SetBuffer(esm::DBT_ProcessMemory, bytes, 4, false);
        EXPECT_EQ(borrowed.GetDirectBuffer(), bytes);
    }
    // A null pointer is ignored by the constructor too: the type given and the size of 10 are
    // dropped, and the buffer stays empty.
    SystemBuffer none(esm::DBT_ProcessMemory, nullptr, 10, false);
    EXPECT_EQ(none.GetDirectBufferType(), esm::DBT_None);
    EXPECT_EQ(none.GetSize(), 0u);

    // Owned bytes are released first when replaced, and with the buffer.
    const long before = pz::MemMgr::Instance()->GetCurrentAllocSize();
    {
        pz::shared_ptr<ISystemBuffer> owned = ISystemBuffer::Produce(16);
        ASSERT_TRUE(owned);
        EXPECT_EQ(owned->GetDirectBufferType(), esm::DBT_ProcessMemory);
        EXPECT_EQ(owned->GetSize(), 16u);
        EXPECT_NE(owned->GetBuffer().first, nullptr);
        owned->SetBuffer(esm::DBT_ProcessMemory, ISystemBuffer::Produce(8)->GetDirectBuffer(), 8, false);
        owned->Release();
        // Memory handed over as owned comes from the same allocator whose total is compared, and
        // it is freed when the last pointer to the buffer goes at the end of the block.
        owned->SetBuffer(esm::DBT_ProcessMemory, pzAlloc::operator new(32), 32, true);
    }
    EXPECT_EQ(pz::MemMgr::Instance()->GetCurrentAllocSize(), before);

    {
        // The limit of 1048576 bytes lets the small buffer object itself be allocated. The caller
        // therefore gets a valid pointer to an empty buffer, not a null pointer, and has to look
        // at the type or the size to notice the failure.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1 << 20));
        pz::shared_ptr<ISystemBuffer> refused = ISystemBuffer::Produce(1 << 20);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->GetDirectBufferType(), esm::DBT_None);
        EXPECT_EQ(refused->GetSize(), 0u);
        EXPECT_EQ(refused->GetDirectBuffer(), nullptr);
    }

    ImageData image;
    EXPECT_FALSE(image.GetBuffer());
    EXPECT_EQ(image.GetMetadata().width, 0);
    const TBufferView converted = image.GetBuffer(static_cast<EPixelFormat>(7));
    EXPECT_EQ(converted.first, nullptr);
    // The second member is not zero although there is no pointer, so it does not tell by itself
    // whether there is anything to read.
    EXPECT_EQ(converted.second, 7u);
}

// An empty sample is enough, since the test only asks whether the frame hands back the same
// object.
struct Sample : esm::datatypes::IAudioData {};

TEST_F(CameraFrameTest, FramesNeverCompareEqualAndAudioHasNoContent)
{
    CameraFrame camera;
    // A frame is unequal even to itself, so equality cannot be used to find a frame again or to
    // detect duplicates.
    EXPECT_FALSE(camera == camera);
    EXPECT_FALSE(CameraFrame() == camera);
    const pz::shared_ptr<IAudioData> sample = pz::make_shared<Sample>();
    AudioFrame audio(5, sample);
    EXPECT_FALSE(audio == audio);
    EXPECT_EQ(audio.GetType(), DT_AudioFrame);
    EXPECT_EQ(audio.GetAudio(), sample);
    audio.SetAcquisitionTimestamp(6);
    EXPECT_EQ(audio.GetAcquisitionTimestamp(), 6);

    const std::string all = qortest::Serialized(audio);
    const std::string kind = KindBlockOf(audio);
    // Just the opening and closing bytes: the sample is not written, so a frame with one and a
    // frame without one give the same block.
    EXPECT_EQ(SpacedHex(kind), "03 04");
    // The kind block comes last in the record. The two bytes and the eight that Block puts around
    // them make the ten compared here.
    EXPECT_EQ(all.substr(all.size() - 10), qortest::Block(BytesOfHex("03 04")));
    EXPECT_EQ(SpacedHex(KindBlockOf(*pz::make_shared<AudioFrame>())), "03 04");

    camera.SetAcquisitionTimestamp(12);
    EXPECT_EQ(camera.GetAcquisitionTimestamp(), 12);
}

// Frames follow the record base's slots; images and buffers start after their destructors.
TEST_F(CameraFrameTest, OperationSlots)
{
    using qortest::SlotOf;
    // Slots count from zero, and these numbers fix the order in which the virtual methods are
    // declared: inserting or moving one shifts those after it and breaks callers that were built
    // against the old order.
    EXPECT_EQ(SlotOf(&ICameraFrame::GetCameraConfiguration), 13u);
    EXPECT_EQ(SlotOf(&ICameraFrame::SetCameraConfiguration), 14u);
    EXPECT_EQ(SlotOf(&ICameraFrame::GetImage), 15u);
    EXPECT_EQ(SlotOf(&ICameraFrame::ProduceRotated), 16u);
    EXPECT_EQ(SlotOf(&IAudioFrame::GetAudio), 13u);
    EXPECT_EQ(SlotOf(&IAudioFrame::SetAudio), 14u);
    // The two destructor entries take slots 0 and 1, so the first method of images and of buffers
    // is at 2.
    EXPECT_EQ(SlotOf(&IImageData::GetMetadata), 2u);
    // GetBuffer is overloaded, so the cast is needed to pick the version whose slot is asked for.
    EXPECT_EQ(SlotOf(static_cast<pz::shared_ptr<ISystemBuffer> (IImageData::*)() const>(&IImageData::GetBuffer)), 3u);
    EXPECT_EQ(SlotOf(static_cast<TBufferView (IImageData::*)(EPixelFormat) const>(&IImageData::GetBuffer)), 4u);
    EXPECT_EQ(SlotOf(&ISystemBuffer::GetDirectBufferType), 2u);
    EXPECT_EQ(SlotOf(&ISystemBuffer::GetBuffer), 5u);
    EXPECT_EQ(SlotOf(&ISystemBuffer::Release), 7u);
}

} // namespace CameraFrame_test
} // namespace
