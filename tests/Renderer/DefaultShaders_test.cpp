// The built-in shaders: their sources against texts spelled here from the shader tables, their
// names and declarations, the vertex shader chosen for a layout, the program-name check, and the
// generic shaders that carry sources of other code.
#include <Renderer/DefaultShaders.h>
#include <Renderer/GenericShaders.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace DefaultShaders_test {

using namespace renderer;

// Runs of whitespace become one space, so layout does not count but tokens stay apart.
std::string Squeezed(const char* text)
{
    // Collects the tokens of the text; a gap is remembered and written later, in front of the next
    // token.
    std::string out;
    bool space = false;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') {
            // Stays false while nothing has been written, which drops leading whitespace. Trailing
            // whitespace is dropped too, because no token follows to write it: " a \n b " becomes
            // "a b".
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += *p;
    }
    return out;
}

// Outside GL ES the precision words are defined as nothing, so the same body compiles on desktop
// GL. This one-line spelling is for comparison; a real source needs the line breaks after the
// directives.
const std::string kPreamble = "#ifdef GL_ES #define lp lowp #define mp mediump #define hp highp "
                              "#else #define lp #define mp #define hp #endif ";
// The factor scales all four components, w included, so it cancels out in the perspective
// division.
const std::string kPosition = "gl_Position = umTransfMatrix * avPosition * 8.0;";
// Both vectors are normalised first, so the dot product is the cosine of the angle; max keeps
// surfaces that face away at 0.
const std::string kLight = "mp vec3 vFragLight = normalize(uvLightPosition); mp vec3 vFragNormal = normalize(avNormal); "
                           "vfLightFactor = max(0.0, dot(vFragLight, vFragNormal));";

// One built-in shader and what it must report. The type is 0 for a vertex and 1 for a fragment
// shader.
struct SourceCase {
    std::shared_ptr<IShader> shader;
    int32 type;
    const char* name;
    // The expected source after the preamble, which the test puts in front itself.
    std::string body;
};

// The order of the rows matters: the vertex shaders come first, then the fragment shaders, both in
// the order of their enumerators, because the test uses the row number as the enum value.
std::vector<SourceCase> SourceCases()
{
    // The declarations are assembled from these parts. Their order is compared as well: a vertex
    // shader declares the texture coordinate varying before the colour one, a fragment shader the
    // other way round.
    const std::string pos = "attribute hp vec4 avPosition; ";
    const std::string mat = "uniform hp mat4 umTransfMatrix; ";
    const std::string light = "uniform mp vec3 uvLightPosition; ";
    const std::string tex = "uniform sampler2D usTexSampler; ";
    const std::string env = "uniform mp vec4 uvEnvColor; ";
    const std::string vTex = "varying mp vec2 vvTexCoord; ";
    const std::string vCol = "varying mp vec4 vvColor; ";
    const std::string texel = "texture2D(usTexSampler, vvTexCoord)";
    // Keeps fully opaque texels and discards the rest: a stored alpha of 255 reads as 1.0, while
    // 254 is already dropped. The texel goes into a local, so these shaders sample the texture
    // once.
    const std::string alphaTest = "mp vec4 vTex = " + texel + "; if (vTex.w != 1.0) discard; ";
    // The position-only vertex shader is the one that sets the point size. Among the fragment
    // shaders, the kinds with Ta take just the alpha of the texture and leave the colour to the
    // uniform or the varying.
    return {
        {std::make_shared<CVSBasic_P>(), 0, "CVSBasic_P",
         pos + mat + "uniform hp float pointsize; void main() { " + kPosition + " gl_PointSize = pointsize; }"},
        {std::make_shared<CVSBasic_PT>(), 0, "CVSBasic_PT",
         pos + "attribute mp vec2 avTexCoord; " + mat + vTex + "void main() { " + kPosition +
             " vvTexCoord = avTexCoord; }"},
        {std::make_shared<CVSBasic_PC>(), 0, "CVSBasic_PC",
         pos + "attribute mp vec4 avColor; " + mat + vCol + "void main() { " + kPosition + " vvColor = avColor; }"},
        {std::make_shared<CVSBasic_PN>(), 0, "CVSBasic_PN",
         pos + "attribute mp vec3 avNormal; " + mat + light + "varying mp float vfLightFactor; void main() { " +
             kPosition + " " + kLight + " }"},
        {std::make_shared<CVSBasic_PTC>(), 0, "CVSBasic_PTC",
         pos + "attribute mp vec2 avTexCoord; attribute mp vec4 avColor; " + mat + vTex + vCol + "void main() { " +
             kPosition + " vvTexCoord = avTexCoord; vvColor = avColor; }"},
        {std::make_shared<CVSBasic_PTN>(), 0, "CVSBasic_PTN",
         pos + "attribute mp vec2 avTexCoord; attribute mp vec3 avNormal; " + mat + light + vTex +
             "varying mp float vfLightFactor; void main() { " + kPosition + " vvTexCoord = avTexCoord; " + kLight +
             " }"},
        {std::make_shared<CVSBasic_PCN>(), 0, "CVSBasic_PCN",
         pos + "attribute mp vec4 avColor; attribute mp vec3 avNormal; " + mat + light + vCol +
             "varying mp float vfLightFactor; void main() { " + kPosition + " vvColor = avColor; " + kLight + " }"},
        {std::make_shared<CVSBasic_PTCN>(), 0, "CVSBasic_PTCN",
         pos + "attribute mp vec2 avTexCoord; attribute mp vec4 avColor; attribute mp vec3 avNormal; " + mat + light +
             vTex + vCol + "varying mp float vfLightFactor; void main() { " + kPosition +
             " vvTexCoord = avTexCoord; vvColor = avColor; " + kLight + " }"},
        {std::make_shared<CFSBasic_EnvColor>(), 1, "CFSBasic_EnvColor",
         env + "void main() { gl_FragColor = uvEnvColor; }"},
        {std::make_shared<CFSBasic_C>(), 1, "CFSBasic_C", vCol + "void main() { gl_FragColor = vvColor; }"},
        {std::make_shared<CFSBasic_T_EnvColor>(), 1, "CFSBasic_T_EnvColor",
         tex + env + vTex + "void main() { gl_FragColor = uvEnvColor * " + texel + "; }"},
        {std::make_shared<CFSBasic_T_EnvColorA>(), 1, "CFSBasic_T_EnvColorA",
         tex + env + vTex + "void main() { " + alphaTest + "gl_FragColor = uvEnvColor * vTex; }"},
        {std::make_shared<CFSBasic_TC>(), 1, "CFSBasic_TC",
         tex + vCol + vTex + "void main() { gl_FragColor = vvColor * " + texel + "; }"},
        {std::make_shared<CFSBasic_TCA>(), 1, "CFSBasic_TCA",
         tex + vCol + vTex + "void main() { " + alphaTest + "gl_FragColor = vvColor * vTex; }"},
        {std::make_shared<CFSBasic_Ta_EnvColor>(), 1, "CFSBasic_Ta_EnvColor",
         tex + env + vTex + "void main() { gl_FragColor = vec4(uvEnvColor.xyz, uvEnvColor.w * " + texel + ".w); }"},
        {std::make_shared<CFSBasic_TaC>(), 1, "CFSBasic_TaC",
         tex + vCol + vTex + "void main() { gl_FragColor = vec4(vvColor.xyz, vvColor.w * " + texel + ".w); }"},
    };
}

class DefaultShadersTest : public qortest::PlatformTest {};

TEST_F(DefaultShadersTest, SourcesAreThePreambleAndTheBodyOfEachKind)
{
    const std::vector<SourceCase> cases = SourceCases();
    // The loop splits the rows at 8 and indexes the name tables with the remainder, so a missing
    // row would shift the names after it.
    ASSERT_EQ(cases.size(), 16u);
    for (size_t i = 0; i < cases.size(); ++i) {
        const SourceCase& c = cases[i];
        SCOPED_TRACE(c.name);
        // Both sides are squeezed, which leaves the line breaks and the indentation of the
        // built-in text free to change.
        EXPECT_EQ(Squeezed(c.shader->GetSource()), Squeezed((kPreamble + c.body).c_str()));
        EXPECT_EQ(c.shader->GetType(), c.type);
        EXPECT_STREQ(c.shader->GetName(), c.name);
        // The names tables follow the kinds: the eight vertex shaders, then the eight fragment shaders.
        if (i < 8) {
            EXPECT_STREQ(pszDefaultVSNames[i], c.name);
            EXPECT_STREQ(GetDefaultVertexShaderName(TDefaultVertexShader(i)), c.name);
        } else {
            EXPECT_STREQ(pszDefaultFSNames[i - 8], c.name);
            EXPECT_STREQ(GetDefaultFragmentShaderName(TDefaultFragmentShader(i - 8)), c.name);
        }
    }
}

// The numbers are the attribute kinds, one bit each: 1 position, 2 texture coordinate, 4 colour, 8
// normal. Added up they give the layout mask of the next test, so position, texture coordinate and
// colour make 7. The declarations run in ascending order of these bits.
TEST_F(DefaultShadersTest, VertexShadersDeclarePositionThenTexCoordColourNormal)
{
    struct Case {
        std::shared_ptr<IVertexShader> shader;
        std::vector<std::pair<std::string, int>> declarations;
    } const cases[] = {
        {std::make_shared<CVSBasic_P>(), {{"avPosition", 1}}},
        {std::make_shared<CVSBasic_PT>(), {{"avPosition", 1}, {"avTexCoord", 2}}},
        {std::make_shared<CVSBasic_PC>(), {{"avPosition", 1}, {"avColor", 4}}},
        {std::make_shared<CVSBasic_PN>(), {{"avPosition", 1}, {"avNormal", 8}}},
        {std::make_shared<CVSBasic_PTC>(), {{"avPosition", 1}, {"avTexCoord", 2}, {"avColor", 4}}},
        {std::make_shared<CVSBasic_PTN>(), {{"avPosition", 1}, {"avTexCoord", 2}, {"avNormal", 8}}},
        {std::make_shared<CVSBasic_PCN>(), {{"avPosition", 1}, {"avColor", 4}, {"avNormal", 8}}},
        {std::make_shared<CVSBasic_PTCN>(), {{"avPosition", 1}, {"avTexCoord", 2}, {"avColor", 4}, {"avNormal", 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader->GetName());
        // Needs to hold before the loop, since the expected list is indexed by the shader's own
        // count.
        ASSERT_EQ(c.shader->GetAttributeCount(), c.declarations.size());
        for (uint8 i = 0; i < c.shader->GetAttributeCount(); ++i) {
            const TShaderAttribute* a = c.shader->GetAttribute(i);
            // Stops before the pointer is used; null is the answer for an index past the last
            // attribute.
            ASSERT_NE(a, nullptr);
            EXPECT_STREQ(a->name.GetPtr(), c.declarations[i].first.c_str());
            EXPECT_EQ(a->kind, c.declarations[i].second);
        }
    }
}

// A mask must match a listed one exactly. Mask 6 lacks the position bit and mask 19 is 3 with bit
// 16 added, so both fall back to the position-only shader, as does 0.
TEST_F(DefaultShadersTest, LayoutMasksChooseTheirVertexShader)
{
    const std::pair<uint32, TDefaultVertexShader> chosen[] = {
        {3, EDefVS_PT}, {5, EDefVS_PC}, {7, EDefVS_PTC}, {9, EDefVS_PN},
        {11, EDefVS_PTN}, {13, EDefVS_PCN}, {15, EDefVS_PTCN},
    };
    // Runs past 15 to show that bits above the four known kinds are not masked away.
    for (uint32 mask = 0; mask < 40; ++mask) {
        TDefaultVertexShader expected = EDefVS_P;
        for (const auto& c : chosen)
            if (c.first == mask)
                expected = c.second;
        EXPECT_EQ(GetDefaultVertexShader(mask), expected) << mask;
    }
    EXPECT_EQ(GetDefaultVertexShader(0xFFFFFFFFu), EDefVS_P);
    // Without the third flag this mask is 3 and would choose the shader for position and texture
    // coordinate.
    EXPECT_EQ(GetDefaultVertexShader(EAttr_Position | EAttr_TexCoord | EAttr_Other), EDefVS_P);
}

// A program name is the vertex shader's name with the fragment shader's name directly behind it
// and nothing in between. Since some vertex names begin with others, matching the front is not
// enough; the whole remainder has to be the fragment name.
TEST_F(DefaultShadersTest, SameProgramMatchesOnlyTheNameOfThatPair)
{
    // Kept in a variable that outlives the table below, because the rows hold plain pointers into
    // it.
    const std::string name = std::string("CVSBasic_PT") + "CFSBasic_T_EnvColor";
    struct Case {
        const char* programName;
        TDefaultVertexShader vs;
        TDefaultFragmentShader fs;
        bool same;
    } const cases[] = {
        {name.c_str(), EDefVS_PT, EDefFS_T_EnvColor, true},
        {name.c_str(), EDefVS_PT, EDefFS_T_EnvColorA, false},
        // The name begins with vertex shader 0's, but the rest is not fragment shader 2's.
        {name.c_str(), EDefVS_P, EDefFS_T_EnvColor, false},
        {"CVSBasic_PTCFSBasic_T_EnvColorA", EDefVS_PT, EDefFS_T_EnvColor, false},
        {"CVSBasic_PT", EDefVS_PT, EDefFS_T_EnvColor, false},
        {"CVSBasic_PTCNCFSBasic_TaC", EDefVS_PTCN, EDefFS_TaC, true},
        {"", EDefVS_P, EDefFS_EnvColor, false},
        {nullptr, EDefVS_P, EDefFS_EnvColor, false},
    };
    // The message replaces a null name by a word, as streaming a null character pointer is
    // undefined.
    for (const Case& c : cases)
        EXPECT_EQ(SameProgram(c.programName, c.vs, c.fs), c.same)
            << (c.programName ? c.programName : "null") << " " << c.vs << " " << c.fs;
}

// These shaders add no preamble: the text handed in comes back character for character.
TEST_F(DefaultShadersTest, GenericShadersKeepTheirSourceAsGiven)
{
    const char* source = "void main() { gl_Position = vec4(0.0); }";
    const CGenericVertexShader vs(source);
    const CGenericFragmentShader fs("void main() { gl_FragColor = vec4(1.0); }");
    EXPECT_STREQ(vs.GetSource(), source);
    // Compares addresses, not text. Because the shader has its own copy, the caller's string may
    // go away first.
    EXPECT_NE(vs.GetSource(), source); // a copy
    EXPECT_STREQ(fs.GetSource(), "void main() { gl_FragColor = vec4(1.0); }");
    // Null means that a generic shader has no name at all, while the basic fragment shader at the
    // end answers with an empty string.
    EXPECT_EQ(vs.GetName(), nullptr);
    EXPECT_EQ(fs.GetName(), nullptr);
    EXPECT_EQ(vs.GetType(), 0);
    EXPECT_EQ(fs.GetType(), 1);
    EXPECT_EQ(vs.GetAttributeCount(), 0);
    // Nothing is declared, so index 0 is already past the end.
    EXPECT_EQ(vs.GetAttribute(0), nullptr);
    // Default construction and a null source both give an empty string, so callers can read the
    // source without a null check.
    EXPECT_STREQ(CGenericVertexShader().GetSource(), "");
    EXPECT_STREQ(CGenericFragmentShader(nullptr).GetSource(), "");

    // A fragment shader from a body alone gets the preamble and no name.
    const CBasicFragmentShader body("void main() { gl_FragColor = vec4(1.0); }");
    EXPECT_EQ(Squeezed(body.GetSource()), Squeezed((kPreamble + "void main() { gl_FragColor = vec4(1.0); }").c_str()));
    EXPECT_STREQ(body.GetName(), "");
}

} // namespace DefaultShaders_test
} // namespace
