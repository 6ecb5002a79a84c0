#pragma once
// renderer::CShaderManager: the GLSL programs of one renderer. It compiles and links them, keeps
// them in a registry by name, activates one at a time (glUseProgram only on a change), enables
// exactly the attribute arrays a draw needs and lets the active program's listeners upload their
// uniforms before the draw. Render thread only, with the renderer's context current; no lock.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <Renderer/DefaultShaders.h>
#include <Renderer/IShaderManager.h>

namespace renderer {

class CRenderer;
class CShaderProgram;
class IShader;

class CShaderManager : public IShaderManager, public pzAlloc {
public:
    // renderer is consulted for its render-thread check alone; null means no check. No GL call.
    explicit CShaderManager(CRenderer* renderer);
    // Deletes every program object without a GL call.
    ~CShaderManager() override;

    IShaderProgram* CreateProgram(const TShaderProgramDesc& desc) override;
    IShaderProgram* CreateProgram(IShaderListener* listener, TDefaultVertexShader vs,
                                  TDefaultFragmentShader fs) override;
    void UnloadShader(uint32 shader) override;
    void UnloadProgram(uint32 program, bool keepGLProgram) override;
    void SetActiveProgramId(uint32 program) override;
    uint32 GetActiveProgramId() const override;
    IShaderProgram* GetActiveProgram() const override { return m_pActiveProgram; }
    void ResetActiveProgram() override { m_pActiveProgram = nullptr; }
    int32 GetLastErrorLength() const override { return m_nLastErrorLength; }
    char* GetLastError(char* buffer, int32 maxChars) const override;

    void UploadUniform1f(int32 location, float x) override;
    void UploadUniform1fv(int32 location, int32 count, const float* values) override;
    void UploadUniform1i(int32 location, int32 x) override;
    void UploadUniform1iv(int32 location, int32 count, const int32* values) override;
    void UploadUniform2f(int32 location, float x, float y) override;
    void UploadUniform2fv(int32 location, int32 count, const float* values) override;
    void UploadUniform2i(int32 location, int32 x, int32 y) override;
    void UploadUniform2iv(int32 location, int32 count, const int32* values) override;
    void UploadUniform3f(int32 location, float x, float y, float z) override;
    void UploadUniform3fv(int32 location, int32 count, const float* values) override;
    void UploadUniform3i(int32 location, int32 x, int32 y, int32 z) override;
    void UploadUniform3iv(int32 location, int32 count, const int32* values) override;
    void UploadUniform4f(int32 location, float x, float y, float z, float w) override;
    void UploadUniform4fv(int32 location, int32 count, const float* values) override;
    void UploadUniform4i(int32 location, int32 x, int32 y, int32 z, int32 w) override;
    void UploadUniform4iv(int32 location, int32 count, const int32* values) override;
    void UploadUniformMatrix2fv(int32 location, int32 count, uint8 transpose, const float* values) override;
    void UploadUniformMatrix3fv(int32 location, int32 count, uint8 transpose, const float* values) override;
    void UploadUniformMatrix4fv(int32 location, int32 count, uint8 transpose, const float* values) override;

    // A compiled shader object; 0xFFFFFFFF on failure (the last error tells why, except for a
    // type other than 0 or 1, which leaves it alone).
    uint32 LoadShader(const IShader& shader);
    // A linked program; 0xFFFFFFFF on failure, the last error telling why.
    uint32 LoadProgram(uint32 vertexShader, uint32 fragmentShader);
    // Enables the arrays of the program's attributes that the mask selects (bit i: attribute i;
    // 0: all) and disables the others that are on. Pointers are the draw path's.
    void SetupVertexAttributes(IShaderProgram* program, uint32 attributeMask);
    // Readies the next draw with the active program: its attribute arrays, then its listeners'
    // uniforms. True when a uniform was uploaded; false and no GL call without an active program.
    bool NotifyDraw(uint32 attributeMask);
    // Disables every enabled attribute array (at each frame start).
    void DisableVertexAttributes();
    // Unregisters every program (after a context loss); the GL programs are deleted only when
    // deleteGLPrograms is set.
    void UnloadAllPrograms(bool deleteGLPrograms);

private:
    CShaderManager(const CShaderManager&) = delete;
    CShaderManager& operator=(const CShaderManager&) = delete;

    bool OnRenderThread() const;
    // Fills the last error from GL's info log of a shader (isProgram false) or a program.
    void ReadInfoLog(uint32 object, bool isProgram);
    void SetLastError(const char* text);
    CShaderProgram* FindProgram(uint32 handle) const;
    void Uploaded() { m_bUniformUploaded = true; }

    CRenderer* m_pRenderer;
    pz::deque<IShaderProgram*> m_Programs;
    IShaderProgram* m_pActiveProgram = nullptr;
    bool m_bProgramChanged = false;
    pz::StringA m_LastError;
    int32 m_nLastErrorLength = 0;
    bool m_bUniformUploaded = false;
    uint8 m_nHighestLocation = 0;
    uint32 m_nEnabledAttributes = 0;

    CVSBasic_P m_VS_P;
    CVSBasic_PT m_VS_PT;
    CVSBasic_PC m_VS_PC;
    CVSBasic_PN m_VS_PN;
    CVSBasic_PTC m_VS_PTC;
    CVSBasic_PTN m_VS_PTN;
    CVSBasic_PCN m_VS_PCN;
    CVSBasic_PTCN m_VS_PTCN;
    CFSBasic_EnvColor m_FS_EnvColor;
    CFSBasic_C m_FS_C;
    CFSBasic_T_EnvColor m_FS_T_EnvColor;
    CFSBasic_T_EnvColorA m_FS_T_EnvColorA;
    CFSBasic_TC m_FS_TC;
    CFSBasic_TCA m_FS_TCA;
    CFSBasic_Ta_EnvColor m_FS_Ta_EnvColor;
    CFSBasic_TaC m_FS_TaC;
};

} // namespace renderer
