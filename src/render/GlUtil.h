#pragma once
// Shader programs and buffers. Every shader is written once in the common
// subset of GLSL 3.30 core and GLSL ES 3.00; only the first lines differ.
#include "render/Gl.h"

#include <string>

namespace clearlot::render {

// "#version 330 core" or "#version 300 es" with the precisions ES needs.
std::string ShaderHeader(bool es);

// Compiles and links; 0 and one line naming the program and the log on failure.
GLuint BuildProgram(const char* name, bool es, const std::string& vertexBody, const std::string& fragmentBody,
                    std::string* error);

// Rounded boxes' distances (sdBox, sdRoundBox) and the edge's smoothing
// (coverage), shared by the world and the UI.
extern const char* const kBoxGlsl;
// The distance functions of the symbols (symbolDistance), shared by the world
// and the UI; they build on kBoxGlsl, which goes first.
extern const char* const kSymbolGlsl;

}  // namespace clearlot::render
