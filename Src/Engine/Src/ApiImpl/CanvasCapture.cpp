// A canvas's screenshot: the whole screen drawn once into its framebuffer with the host's context
// current, a rectangle of it read back top row first and handed to a consumer (JPEG file, JPEG
// bytes or an icon).
#include <Engine/ApiImpl/CanvasImpl.h>

#include <API/DataBuffer.h>
#include <API/String.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/StreamIconImpl.h>

#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/MemStream.h>
#include <Renderer/IRenderer.h>
#include <Sphere/IScreen.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>

#include <cstdint>
#include <limits>

namespace qorImpl {

namespace {

// Screenshots are JPEG at this quality.
constexpr int32 kJpegQuality = 80;

struct TCaptureFormat {
    renderer::IRenderer::TColorFormat format;
    pz::Offscreen::PColorDepth depth;
    pz::Offscreen::PColorTypes colourType;
    int bytesPerPixel;
};

// By the host's encoding: 1 RGB 8-8-8, 5 RGB 5-6-5 (red and blue swapped in the offscreen's
// terms), anything else, and no host, RGBA 8-8-8-8.
TCaptureFormat FormatOf(const qor::IOpenGLContext* host)
{
    const int encoding = host != nullptr ? static_cast<int>(host->encoding()) : 0;
    if (encoding == 1)
        return {renderer::IRenderer::EClr_RGB24_8_8_8, pz::Offscreen::clrDepthRGB, pz::Offscreen::ctRGB, 3};
    if (encoding == 5)
        return {renderer::IRenderer::EClr_RGB16_5_6_5, pz::Offscreen::clrDepth64k, pz::Offscreen::ctBGR, 2};
    return {renderer::IRenderer::EClr_RGBA32_8_8_8_8, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4};
}

bool FitsInt32(int64_t v) { return v >= std::numeric_limits<int32>::min() && v <= std::numeric_limits<int32>::max(); }

} // namespace

int CCanvas::CaptureAsImage(pz::function<int, pz::Offscreen&> consumer, const qor::RectType<int>& rect) const
{
    if (!IsValid())
        return 0;
    // A negative size would size the allocation and the read.
    if (rect.width < 0 || rect.height < 0)
        return -15;

    BeginCapture();
    const OpenGLContext& context = m_screen->GetContext();
    renderer::IRenderer* renderer = m_screen->GetRenderer();
    pz::shared_ptr<::IScreen> controller = m_mainController ? m_mainController->GetScreen(m_screenId).first : nullptr;
    if (renderer == nullptr || !controller || !context.MakeCurrent()) {
        EndCapture();
        return -1;
    }
    renderer->SetScreenFramebuffer(renderer->GetSystemActiveFrameBuffer());
    renderer->LoadDefaultState();
    renderer->BeginFrame(false);
    const uint32 framebuffer = renderer->GetActiveFramebuffer();

    // Every view of the screen draws; its answer is not looked at. The map views' frame hooks are
    // the screen's Render's, not a capture's.
    m_view->SetForceRedrawFlag();
    controller->Render();

    int32 vx = 0, vy = 0, vw = 0, vh = 0;
    renderer->GetViewport(vx, vy, vw, vh);
    const bool whole = rect.x == 0 && rect.y == 0 && rect.width == 0 && rect.height == 0;
    const int64_t x = whole ? 0 : rect.x, y = whole ? 0 : rect.y;
    const int64_t width = whole ? vw : rect.width, height = whole ? vh : rect.height;

    std::shared_ptr<qor::IOpenGLContext> hold;
    const TCaptureFormat format = FormatOf(context.Lock(hold));
    pz::Offscreen::POffscreenInfo info;
    const bool described = FitsInt32(width * format.bytesPerPixel) &&
                           info.Set(static_cast<int32>(width), static_cast<int32>(height), format.depth,
                                    format.colourType, 1, true);
    // In 64 bits: a large rectangle overflows 32; zero-filled, since GL leaves the pixels of a
    // rectangle reaching past the framebuffer undefined.
    const int64_t bytes = described ? height * (format.bytesPerPixel * width + info.GetPaddingBytes()) : -1;
    void* pixels = nullptr;
    if (bytes >= 0 && static_cast<uint64_t>(bytes) <= std::numeric_limits<unsigned long>::max())
        pixels = pz::MemMgr::Instance()->Calloc(1, static_cast<unsigned long>(bytes == 0 ? 1 : bytes));

    int result = -14;
    if (pixels != nullptr) {
        const bool tell = context.GetCapability(static_cast<qor::ECapability>(1));
        if (tell)
            context.DoAction(static_cast<qor::EAction>(0));
        // GL rows count from the bottom of the viewport. Edges beyond int32 lie outside every
        // framebuffer: the zeros stay.
        const int64_t left = x, right = x + width, top = vh - y - height, bottom = vh - y;
        if (FitsInt32(left) && FitsInt32(right) && FitsInt32(top) && FitsInt32(bottom))
            renderer->ReadPixels(pz::Envelope<int32>(static_cast<int32>(left), static_cast<int32>(top),
                                                     static_cast<int32>(right), static_cast<int32>(bottom), false),
                                 format.format, pixels);
        if (tell)
            context.DoAction(static_cast<qor::EAction>(1));

        pz::Offscreen image;
        image.Attach(static_cast<const byte*>(pixels), info);
        image.FlipVertical(nullptr);
        result = consumer(image);
        image.Detach(false);
        pz::MemMgr::Instance()->Free(pixels);
    }

    renderer->SetActiveFramebuffer(framebuffer);
    renderer->EndFrame();
    // A refused release loses the result, but a derived canvas still hears the capture's end.
    if (!context.DoneCurrent())
        result = -1;
    EndCapture();
    return result;
}

int CCanvas::CaptureAsImage(const qor::IString& path, const qor::RectType<int>& rect)
{
    const char16_t* file = path.GetData();
    return CaptureAsImage(pz::function<int, pz::Offscreen&>([file](pz::Offscreen& image) {
                              return image.SaveJPG(file, kJpegQuality) ? 0 : SDK::GetSystemIoErrorCode();
                          }),
                          rect);
}

int CCanvas::CaptureAsImage(qor::IDataBuffer& out, const qor::RectType<int>& rect)
{
    return CaptureAsImage(pz::function<int, pz::Offscreen&>([&out](pz::Offscreen& image) {
                              pz::BinMem stream;
                              if (!image.SaveJPG(stream, kJpegQuality))
                                  return -14;
                              if (CDataBuffer* own = dynamic_cast<CDataBuffer*>(&out)) {
                                  own->AttachFrom(stream);
                                  return 0;
                              }
                              // A buffer of another making gets a copy.
                              return out.SetData(stream.GetBuffer(), static_cast<int>(stream.GetSize())) < 0 ? -14 : 0;
                          }),
                          rect);
}

int CCanvas::CaptureAsImage(qor::IIcon*& out, const qor::RectType<int>& rect)
{
    return CaptureAsImage(pz::function<int, pz::Offscreen&>([&out](pz::Offscreen& image) {
                              icon::StreamIconImpl* made = new icon::StreamIconImpl(image);
                              if (made == nullptr)
                                  return -14;
                              // The icon's copy of the pixels was refused: an empty icon would lose the picture.
                              const bool pictured = image.GetImage() != nullptr && image.GetWidth() > 0 && image.GetHeight() > 0;
                              if (pictured && (!made->GetImage() || made->GetImage()->GetImage() == nullptr)) {
                                  delete made;
                                  return -14;
                              }
                              out = made;
                              return 0;
                          }),
                          rect);
}

} // namespace qorImpl
