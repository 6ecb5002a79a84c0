#pragma once
// The renderer's shader manager as its callers see it: programs built from two shaders and found
// again by name, one program active at a time, and the glUniform family for the listeners that
// upload a program's uniforms. Handles are GL program names; 0xFFFFFFFF stands for none.
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <Renderer/DefaultShaders.h>

namespace renderer {

class IFragmentShader;
class IShaderListener;
class IShaderProgram;
class IVertexShader;

class IShaderManager {
public:
    // What a program is made from. The shaders are borrowed for the call only.
    struct TShaderProgramDesc {
        pz::StringA name;                         // the registry key; must not be empty
        IShaderListener* listener = nullptr;      // joins the program's listeners; may be null
        const IVertexShader* vertexShader = nullptr;
        const IFragmentShader* fragmentShader = nullptr;
    };

    virtual ~IShaderManager() = default;

    // The registered program of that name (the description's listener joins it, nothing is
    // compiled), else a new one compiled, linked and registered; null on failure, the reason in
    // GetLastError. The program is not made active.
    virtual IShaderProgram* CreateProgram(const TShaderProgramDesc& desc) = 0;
    // The program of one built-in pair, named by the vertex shader's name followed by the
    // fragment shader's; null for a kind above 7.
    virtual IShaderProgram* CreateProgram(IShaderListener* listener, TDefaultVertexShader vs,
                                          TDefaultFragmentShader fs) = 0;
    // glDeleteShader.
    virtual void UnloadShader(uint32 shader) = 0;
    // Unregisters and deletes the program object; the GL program goes too unless keepGLProgram,
    // and never off the render thread.
    virtual void UnloadProgram(uint32 program, bool keepGLProgram) = 0;
    // Makes the registered program with that handle active; ignored off the render thread and for
    // an unregistered handle.
    virtual void SetActiveProgramId(uint32 program) = 0;
    virtual uint32 GetActiveProgramId() const = 0;
    virtual IShaderProgram* GetActiveProgram() const = 0;
    // Forgets the active program without a GL call: the next activation issues glUseProgram.
    virtual void ResetActiveProgram() = 0;
    // Characters of the last compile or link error.
    virtual int32 GetLastErrorLength() const = 0;
    // Copies at most maxChars characters of the last error and a terminating zero into buffer,
    // which holds maxChars + 1 bytes; answers buffer.
    virtual char* GetLastError(char* buffer, int32 maxChars) const = 0;

    // Each passes its arguments to the GL call of the same shape, location -1 included, for the
    // program current in GL.
    virtual void UploadUniform1f(int32 location, float x) = 0;
    virtual void UploadUniform1fv(int32 location, int32 count, const float* values) = 0;
    virtual void UploadUniform1i(int32 location, int32 x) = 0;
    virtual void UploadUniform1iv(int32 location, int32 count, const int32* values) = 0;
    virtual void UploadUniform2f(int32 location, float x, float y) = 0;
    virtual void UploadUniform2fv(int32 location, int32 count, const float* values) = 0;
    virtual void UploadUniform2i(int32 location, int32 x, int32 y) = 0;
    virtual void UploadUniform2iv(int32 location, int32 count, const int32* values) = 0;
    virtual void UploadUniform3f(int32 location, float x, float y, float z) = 0;
    virtual void UploadUniform3fv(int32 location, int32 count, const float* values) = 0;
    virtual void UploadUniform3i(int32 location, int32 x, int32 y, int32 z) = 0;
    virtual void UploadUniform3iv(int32 location, int32 count, const int32* values) = 0;
    virtual void UploadUniform4f(int32 location, float x, float y, float z, float w) = 0;
    virtual void UploadUniform4fv(int32 location, int32 count, const float* values) = 0;
    virtual void UploadUniform4i(int32 location, int32 x, int32 y, int32 z, int32 w) = 0;
    virtual void UploadUniform4iv(int32 location, int32 count, const int32* values) = 0;
    virtual void UploadUniformMatrix2fv(int32 location, int32 count, uint8 transpose, const float* values) = 0;
    virtual void UploadUniformMatrix3fv(int32 location, int32 count, uint8 transpose, const float* values) = 0;
    virtual void UploadUniformMatrix4fv(int32 location, int32 count, uint8 transpose, const float* values) = 0;

    // glGetUniformLocation: -1 when the program has no active uniform of that name.
    static int32 GetUniformLocation(uint32 program, const char* name);
};

} // namespace renderer
