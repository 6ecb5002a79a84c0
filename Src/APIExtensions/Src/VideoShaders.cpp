#include <APIExtensions/VideoShaders.h>

#include <Renderer/RendererTypes.h>

namespace qorImpl {

// Named: the unit shares a unity batch with the other units of its library.
namespace video_shaders {

// Empty precision words: the same text compiles under desktop GL and OpenGL ES.
#define QOR_VIDEO_PRECISION "\t#define lp\n\t#define mp\n\t#define hp\n"

// The factor 8 scales w along with x, y and z, so the divide by w cancels it.
const char kVertexSource[] = QOR_VIDEO_PRECISION
    "attribute hp vec4 avPosition;\nattribute mp vec2 avTexCoord;\nuniform hp mat4 umTransfMatrix;\n"
    "varying mp vec2 vvTexCoord;\nvoid main()\n{\n\tgl_Position = umTransfMatrix * avPosition * 8.0;\n"
    "\tvvTexCoord = avTexCoord;\n}";

// OpenGL ES gives fragment shaders no default float precision, and the empty precision words
// name none: without one the program does not compile there.
#define QOR_VIDEO_FRAGMENT_PRECISION "#ifdef GL_ES\nprecision mediump float;\n#endif\n"

// Luma comes in video range (16..235, hence the offset and the factor); chroma is centred on
// 0.5. The chroma texel holds the pair's first byte in .r and its second in .a.
#define QOR_VIDEO_FRAGMENT(FIRST, SECOND)                                                          \
    QOR_VIDEO_PRECISION QOR_VIDEO_FRAGMENT_PRECISION                                               \
    "uniform sampler2D usSamplerY;\nuniform sampler2D usSamplerUV;\nvarying mp vec2 vvTexCoord;\n" \
    "const mp mat3 mYUV2RGB = mat3(\n    1, 0, 1.2802,\n    1, -0.214821, -0.380589,\n"          \
    "    1, 2.127982, 0\n);\nvoid main()\n{\n\tmp vec3 vYUV = vec3(\n"                           \
    "\t\t1.1643 * ( texture2D( usSamplerY, vvTexCoord ).r - 0.0625),\n"                          \
    "\t\ttexture2D( usSamplerUV, vvTexCoord )." FIRST " - 0.5,\n"                                \
    "\t\ttexture2D( usSamplerUV, vvTexCoord )." SECOND " - 0.5\n\t);\n"                          \
    "\tmp vec3 vRGB = vYUV * mYUV2RGB;\n\tgl_FragColor = vec4( vRGB, 1.0 );\n}\n"

const char kCbCrSource[] = QOR_VIDEO_FRAGMENT("r", "a");
const char kCrCbSource[] = QOR_VIDEO_FRAGMENT("a", "r");

} // namespace video_shaders

CVideoVertexShader::CVideoVertexShader()
{
    m_attributes[0].name = "avPosition";
    m_attributes[0].kind = renderer::EAttr_Position;
    m_attributes[1].name = "avTexCoord";
    m_attributes[1].kind = renderer::EAttr_TexCoord;
}

const char* CVideoVertexShader::GetSource() const { return video_shaders::kVertexSource; }

const renderer::TShaderAttribute* CVideoVertexShader::GetAttribute(uint8 index) const
{
    return index < 2 ? &m_attributes[index] : nullptr;
}

CVideoFragmentShader_YUV420_YCbCr::CVideoFragmentShader_YUV420_YCbCr()
    : CVideoFragmentShader("VideoFragmentShader_YUV420_YCbCr", video_shaders::kCbCrSource)
{
}

CVideoFragmentShader_YUV420_YCrCb::CVideoFragmentShader_YUV420_YCrCb()
    : CVideoFragmentShader("VideoFragmentShader_YUV420_YCrCb", video_shaders::kCrCbSource)
{
}

} // namespace qorImpl

#undef QOR_VIDEO_FRAGMENT
#undef QOR_VIDEO_FRAGMENT_PRECISION
#undef QOR_VIDEO_PRECISION
