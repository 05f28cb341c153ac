/*
 * Turns one list of GL functions into pointers that ordinary gl* calls go through.
 * CLEARLOT_GL_FUNCTIONS is expanded here to declare the pointers and twice in Gl.cpp, first to
 * define them as null and then to fill them inside LoadGl. The defines after the declarations
 * point each usual name at its pointer, so a call such as glClear jumps through shared,
 * program-wide state. LoadGl therefore has to succeed before the first GL call. A new function
 * needs two edits, one in the list and one among the defines, because a macro cannot produce a
 * #define.
 */
#pragma once
// The renderer's view of OpenGL: the functions of the GLES 3.0 subset that
// OpenGL 3.3 core, GLES 3 and WebGL2 all have. The renderer links no GL
// library and knows no window system; a front end makes a context current
// and hands LoadGl the function its platform looks GL functions up with
// (SDL_GL_GetProcAddress in the window, emscripten's in the browser).
//
// Types and enums come from the Khronos GLES 3 header; each function is a
// pointer of ours that the usual gl* name stands for, so the drawing code
// reads like any GL code.
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl3.h>

#include <string>

// X(return type, name, parameter list)
#define CLEARLOT_GL_FUNCTIONS(X)                                                                                     \
    X(void, ActiveTexture, (GLenum texture))                                                                         \
    X(void, AttachShader, (GLuint program, GLuint shader))                                                           \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                                              \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer))                                                    \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer))                                                  \
    X(void, BindTexture, (GLenum target, GLuint texture))                                                            \
    X(void, BindVertexArray, (GLuint array))                                                                         \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor))                                                             \
    X(void, BlendFuncSeparate, (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha))     \
    X(void, BlitFramebuffer,                                                                                         \
      (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,       \
       GLbitfield mask, GLenum filter))                                                                              \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                            \
    X(GLenum, CheckFramebufferStatus, (GLenum target))                                                               \
    X(void, Clear, (GLbitfield mask))                                                                                \
    X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                                   \
    X(void, CompileShader, (GLuint shader))                                                                          \
    X(GLuint, CreateProgram, (void))                                                                                 \
    X(GLuint, CreateShader, (GLenum type))                                                                           \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                                       \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                                             \
    X(void, DeleteProgram, (GLuint program))                                                                         \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers))                                           \
    X(void, DeleteShader, (GLuint shader))                                                                           \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                                     \
    X(void, DeleteVertexArrays, (GLsizei n, const GLuint* arrays))                                                   \
    X(void, DepthFunc, (GLenum func))                                                                                \
    X(void, DepthMask, (GLboolean flag))                                                                             \
    X(void, Disable, (GLenum cap))                                                                                   \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                                                   \
    X(void, DrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instancecount))                   \
    X(void, DrawElementsInstanced,                                                                                   \
      (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount))                         \
    X(void, Enable, (GLenum cap))                                                                                    \
    X(void, EnableVertexAttribArray, (GLuint index))                                                                 \
    X(void, Finish, (void))                                                                                          \
    X(void, FramebufferRenderbuffer,                                                                                 \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer))                            \
    X(void, FrontFace, (GLenum mode))                                                                                \
    X(void, GenBuffers, (GLsizei n, GLuint * buffers))                                                               \
    X(void, GenFramebuffers, (GLsizei n, GLuint * framebuffers))                                                     \
    X(void, GenRenderbuffers, (GLsizei n, GLuint * renderbuffers))                                                   \
    X(void, GenTextures, (GLsizei n, GLuint * textures))                                                             \
    X(void, GenVertexArrays, (GLsizei n, GLuint * arrays))                                                           \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint * params))                                            \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                  \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params))                                              \
    X(const GLubyte*, GetString, (GLenum name))                                                                      \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                                               \
    X(void, LinkProgram, (GLuint program))                                                                           \
    X(void, PixelStorei, (GLenum pname, GLint param))                                                                \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units))                                                          \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)) \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height))              \
    X(void, RenderbufferStorageMultisample,                                                                          \
      (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height))                        \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))          \
    X(void, TexImage2D,                                                                                              \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, \
       GLenum type, const void* pixels))                                                                             \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                                               \
    X(void, Uniform1i, (GLint location, GLint v0))                                                                   \
    X(void, Uniform2f, (GLint location, GLfloat v0, GLfloat v1))                                                     \
    X(void, Uniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2))                                         \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))            \
    X(void, UseProgram, (GLuint program))                                                                            \
    X(void, VertexAttribDivisor, (GLuint index, GLuint divisor))                                                     \
    X(void, VertexAttribPointer,                                                                                     \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer))            \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))

namespace clearlot::render::gl {
// An entry such as X(void, Clear, (GLbitfield mask)) becomes "extern void(GL_APIENTRY* Clear)
// (GLbitfield mask);". GL_APIENTRY carries the platform's calling convention, which the pointer
// type has to match or the call itself would go wrong.
#define CLEARLOT_GL_DECLARE(ret, name, params) extern ret(GL_APIENTRY* name) params;
// Only declarations come out here; the storage is in Gl.cpp. Since both files expand the same
// list, a pointer's type cannot differ between its declaration, its definition and the cast in
// LoadGl.
CLEARLOT_GL_FUNCTIONS(CLEARLOT_GL_DECLARE)
#undef CLEARLOT_GL_DECLARE
}  // namespace clearlot::render::gl

// These are macros without parameters, so a name also works as a value: GlUtil.cpp passes
// glGetShaderiv to a function as an argument. The leading :: makes them resolve from inside any
// namespace. They have to stay below the include of gl3.h, or names in that header would be
// rewritten too.
#define glActiveTexture ::clearlot::render::gl::ActiveTexture
// Both shaders have to be attached before glLinkProgram; BuildProgram in GlUtil.cpp keeps that
// order.
#define glAttachShader ::clearlot::render::gl::AttachShader
#define glBindBuffer ::clearlot::render::gl::BindBuffer
#define glBindFramebuffer ::clearlot::render::gl::BindFramebuffer
#define glBindRenderbuffer ::clearlot::render::gl::BindRenderbuffer
// Binds to the unit last chosen with glActiveTexture, so the order of the two calls matters.
#define glBindTexture ::clearlot::render::gl::BindTexture
#define glBindVertexArray ::clearlot::render::gl::BindVertexArray
#define glBlendFunc ::clearlot::render::gl::BlendFunc
#define glBlendFuncSeparate ::clearlot::render::gl::BlendFuncSeparate
// Resolving a multisampled framebuffer under GLES 3.0 needs identical source and destination
// rectangles. Desktop GL is looser here, so a blit that moves the image can work in the window and
// fail in the browser.
#define glBlitFramebuffer ::clearlot::render::gl::BlitFramebuffer
#define glBufferData ::clearlot::render::gl::BufferData
#define glCheckFramebufferStatus ::clearlot::render::gl::CheckFramebufferStatus
// Clearing depth obeys glDepthMask: with the mask off, the depth buffer keeps its old contents.
#define glClear ::clearlot::render::gl::Clear
#define glClearColor ::clearlot::render::gl::ClearColor
// Reports nothing by itself; the result has to be asked for with glGetShaderiv, as Compile in
// GlUtil.cpp does.
#define glCompileShader ::clearlot::render::gl::CompileShader
#define glCreateProgram ::clearlot::render::gl::CreateProgram
#define glCreateShader ::clearlot::render::gl::CreateShader
#define glDeleteBuffers ::clearlot::render::gl::DeleteBuffers
#define glDeleteFramebuffers ::clearlot::render::gl::DeleteFramebuffers
#define glDeleteProgram ::clearlot::render::gl::DeleteProgram
#define glDeleteRenderbuffers ::clearlot::render::gl::DeleteRenderbuffers
// A shader still attached to a program is only marked, and goes away with that program.
// BuildProgram relies on this.
#define glDeleteShader ::clearlot::render::gl::DeleteShader
#define glDeleteTextures ::clearlot::render::gl::DeleteTextures
#define glDeleteVertexArrays ::clearlot::render::gl::DeleteVertexArrays
#define glDepthFunc ::clearlot::render::gl::DepthFunc
#define glDepthMask ::clearlot::render::gl::DepthMask
#define glDisable ::clearlot::render::gl::Disable
#define glDrawArrays ::clearlot::render::gl::DrawArrays
#define glDrawArraysInstanced ::clearlot::render::gl::DrawArraysInstanced
// The list has no plain DrawElements, so a single indexed mesh is drawn with an instance count of
// 1. With an element buffer bound, `indices` is a byte offset into it, not an address.
#define glDrawElementsInstanced ::clearlot::render::gl::DrawElementsInstanced
#define glEnable ::clearlot::render::gl::Enable
// The setting is stored in the bound vertex array object, and a core profile needs one bound.
#define glEnableVertexAttribArray ::clearlot::render::gl::EnableVertexAttribArray
#define glFinish ::clearlot::render::gl::Finish
// The list has no call that attaches a texture to a framebuffer, so render targets made through
// these pointers are renderbuffers, read back by a blit or glReadPixels.
#define glFramebufferRenderbuffer ::clearlot::render::gl::FramebufferRenderbuffer
// Counterclockwise is GL's default front, and it is how Builder in Meshes.cpp winds its triangles.
// There is no CullFace in the list, so enabling GL_CULL_FACE drops back faces, again the default.
// A transform that mirrors a mesh flips its winding.
#define glFrontFace ::clearlot::render::gl::FrontFace
#define glGenBuffers ::clearlot::render::gl::GenBuffers
#define glGenFramebuffers ::clearlot::render::gl::GenFramebuffers
#define glGenRenderbuffers ::clearlot::render::gl::GenRenderbuffers
#define glGenTextures ::clearlot::render::gl::GenTextures
#define glGenVertexArrays ::clearlot::render::gl::GenVertexArrays
#define glGetProgramInfoLog ::clearlot::render::gl::GetProgramInfoLog
// Has the same parameter types as glGetShaderiv, and the two info log calls match as well, which
// lets one template in GlUtil.cpp serve shaders and programs.
#define glGetProgramiv ::clearlot::render::gl::GetProgramiv
#define glGetShaderInfoLog ::clearlot::render::gl::GetShaderInfoLog
#define glGetShaderiv ::clearlot::render::gl::GetShaderiv
// The string belongs to the driver and must not be freed; the result is null when the call fails.
#define glGetString ::clearlot::render::gl::GetString
// Gives -1 for a uniform that is absent or was optimised away, and the glUniform calls silently
// ignore -1. A misspelt name therefore shows up as a value that has no effect.
#define glGetUniformLocation ::clearlot::render::gl::GetUniformLocation
#define glLinkProgram ::clearlot::render::gl::LinkProgram
// Rows are taken as padded to 4 bytes by default. A one-byte-per-pixel image 510 wide would be
// read with rows 512 bytes apart and come out slanted, unless GL_UNPACK_ALIGNMENT is set to 1
// before the upload.
#define glPixelStorei ::clearlot::render::gl::PixelStorei
#define glPolygonOffset ::clearlot::render::gl::PolygonOffset
// Cannot read a multisampled framebuffer directly; blit it to a plain one first. Rows arrive
// bottom up.
#define glReadPixels ::clearlot::render::gl::ReadPixels
#define glRenderbufferStorage ::clearlot::render::gl::RenderbufferStorage
// The colour and depth attachments of one framebuffer need the same sample count, or it is
// incomplete.
#define glRenderbufferStorageMultisample ::clearlot::render::gl::RenderbufferStorageMultisample
// GL copies the text during the call, so the caller's strings may be freed right after it.
#define glShaderSource ::clearlot::render::gl::ShaderSource
#define glTexImage2D ::clearlot::render::gl::TexImage2D
// The default minifying filter expects mipmaps and the list has no GenerateMipmap. A texture with
// only level 0 has to be given GL_LINEAR or GL_NEAREST, or it samples as incomplete.
#define glTexParameteri ::clearlot::render::gl::TexParameteri
// Like the other uniform calls, this writes to the program made current by glUseProgram, so that
// comes first. Samplers take the unit's number, not the texture's name.
#define glUniform1i ::clearlot::render::gl::Uniform1i
#define glUniform2f ::clearlot::render::gl::Uniform2f
#define glUniform3f ::clearlot::render::gl::Uniform3f
// Expects column-major order when `transpose` is GL_FALSE.
#define glUniformMatrix4fv ::clearlot::render::gl::UniformMatrix4fv
#define glUseProgram ::clearlot::render::gl::UseProgram
// 0 advances the attribute for each vertex, 1 for each instance; it is kept in the vertex array
// object.
#define glVertexAttribDivisor ::clearlot::render::gl::VertexAttribDivisor
// Remembers the buffer bound to GL_ARRAY_BUFFER at the moment of the call, so bind the buffer
// first. The integer variant is not in the list, so shader inputs have to be floats; Builder
// stores a vertex's part as a float accordingly.
#define glVertexAttribPointer ::clearlot::render::gl::VertexAttribPointer
// Binding another framebuffer leaves the viewport as it was, so set it again when the target's
// size differs.
#define glViewport ::clearlot::render::gl::Viewport

namespace clearlot::render {

// Looks a GL function up by its name ("glBindBuffer") in the current context.
using GlLoader = void* (*)(const char* name);

// Fills every function above from `loader`; false with the first missing
// function named in `error`. Call with the context current, before any drawing.
bool LoadGl(GlLoader loader, std::string* error);

}  // namespace clearlot::render
