#include "render/GlUtil.h"

#include <vector>

namespace clearlot::render {

std::string ShaderHeader(bool es) {
    if (es) return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision mediump sampler2D;\n";
    return "#version 330 core\n";
}

namespace {

GLuint Compile(GLenum type, const std::string& source, std::string& log) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> buf(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, buf.data());
        log = buf.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

GLuint BuildProgram(const char* name, bool es, const std::string& vertexBody, const std::string& fragmentBody,
                    std::string* error) {
    std::string header = ShaderHeader(es);
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, header + vertexBody, log);
    if (!vs) {
        if (error) *error = std::string("shader ") + name + " (vertex): " + OneLine(log);
        return 0;
    }
    GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragmentBody, log);
    if (!fs) {
        glDeleteShader(vs);
        if (error) *error = std::string("shader ") + name + " (fragment): " + OneLine(log);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> buf(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, buf.data());
        if (error) *error = std::string("shader ") + name + " (link): " + OneLine(buf.data());
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Symbols are drawn from signed distances in a square from -1 to 1, y up.
const char* const kSymbolGlsl = R"GLSL(
float sdBox(vec2 p, vec2 b) { vec2 d = abs(p) - b; return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0); }
float sdRoundBox(vec2 p, vec2 b, float r) { return sdBox(p, b - vec2(r)) - r; }
float sdTriangle(vec2 p, float r) {
    const float k = 1.7320508;
    p.x = abs(p.x) - r;
    p.y = p.y + r / k;
    if (p.x + k * p.y > 0.0) p = vec2(p.x - k * p.y, -k * p.x - p.y) / 2.0;
    p.x -= clamp(p.x, -2.0 * r, 0.0);
    return -length(p) * sign(p.y);
}
float sdStar5(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
float sdPlus(vec2 p, float arm, float thick) {
    p = abs(p);
    return min(sdRoundBox(p, vec2(arm, thick), 0.06), sdRoundBox(p, vec2(thick, arm), 0.06));
}
float sdHeart(vec2 p) {
    p.y += 0.55; p *= 1.35; p.x = abs(p.x);
    if (p.y + p.x > 1.0) return (length(p - vec2(0.25, 0.75)) - 0.35355) / 1.35;
    vec2 a = p - vec2(0.0, 1.0);
    vec2 b = p - 0.5 * max(p.x + p.y, 0.0);
    return sqrt(min(dot(a, a), dot(b, b))) * sign(p.x - p.y) / 1.35;
}
// 0 circle, 1 triangle, 2 square, 3 diamond, 4 star, 5 cross, 6 ring, 8 lock,
// 10 heart, 11 coin, 13 a close cross; the others are drawn by their callers.
float symbolDistance(vec2 p, int kind) {
    if (kind == 0) return length(p) - 0.72;
    if (kind == 1) return sdTriangle(p * vec2(1.0, 1.0) + vec2(0.0, 0.12), 0.78);
    if (kind == 2) return sdRoundBox(p, vec2(0.64), 0.1);
    if (kind == 3) { vec2 q = abs(p); return (q.x + q.y - 0.86) * 0.7071; }
    if (kind == 4) return sdStar5(p + vec2(0.0, 0.06), 0.86, 0.45);
    if (kind == 5) return sdPlus(p, 0.78, 0.24);
    if (kind == 6) return abs(length(p) - 0.58) - 0.2;
    if (kind == 8) {
        float body = sdRoundBox(p - vec2(0.0, -0.28), vec2(0.6, 0.45), 0.12);
        body = max(body, -(length(p - vec2(0.0, -0.25)) - 0.12));
        vec2 s = p - vec2(0.0, 0.17);
        float shackle = abs(length(s) - 0.36) - 0.1;
        shackle = max(shackle, -s.y);
        return min(body, shackle);
    }
    if (kind == 10) return sdHeart(p);
    if (kind == 11) return max(length(p) - 0.85, -(abs(length(p) - 0.58) - 0.07));
    if (kind == 13) return sdPlus(vec2(p.x + p.y, p.x - p.y) * 0.7071, 0.62, 0.13);
    return length(p) - 0.72;
}
)GLSL";

}  // namespace clearlot::render
