/*
 * Compiles and links shader programs from source text, and holds GLSL functions for other shaders
 * to include in their bodies. BuildProgram puts the same header before both bodies, sends each
 * through Compile and links the results; on failure the driver's log passes through InfoLog and
 * OneLine into the caller's message. Each failure path deletes the GL objects made up to that
 * point and returns 0, so a caller has only a nonzero program to release. The calls go through the
 * pointers of Gl.h, so LoadGl must have run and its context must be current.
 */
#include "render/GlUtil.h"

#include <vector>

namespace clearlot::render {

// GLSL wants #version before everything else but blanks and comments, so this text goes in front
// and a body must not bring its own.
std::string ShaderHeader(bool es) {
    // GLSL ES gives fragment shaders no default precision for floats, so a body that declares one
    // would not compile without these lines.
    if (es) return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision mediump sampler2D;\n";
    return "#version 330 core\n";
}

namespace {

// The driver's message on a shader or a program, whichever pair of calls reads it.
template <typename GetIv, typename GetInfoLog>
std::string InfoLog(GLuint id, GetIv getIv, GetInfoLog getInfoLog) {
    // Stays 0 if the query writes nothing, which the next lines treat as an empty log.
    GLint len = 0;
    getIv(id, GL_INFO_LOG_LENGTH, &len);
    // The length GL reports counts the closing null, and is 0 when there is no log. Keeping at
    // least one zeroed char means the result is then an empty string instead of a read from an
    // empty buffer.
    std::vector<char> buf(static_cast<std::size_t>(len > 1 ? len : 1));
    getInfoLog(id, len, nullptr, buf.data());
    return buf.data();
}

// Returns 0 on failure, a value GL does not use for a real shader. `log` is written only then, so
// BuildProgram can pass the same string for both stages.
GLuint Compile(GLenum type, const std::string& source, std::string& log) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    // The null length array tells GL that the text ends at its null byte.
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    // Starts as failure, so a query that writes nothing is not mistaken for success.
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log has to be read before the shader is deleted, since it goes with it.
        log = InfoLog(s, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Works on its own copy. Line breaks turn into spaces first, so the break that usually ends a log
// is then trimmed as well: "0:3: error\n\n" becomes "0:3: error".
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// `name` is used only in messages, and `error` may be null. The program returned belongs to the
// caller.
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
        // The vertex shader did compile, so it has to be released here; no program exists yet to
        // hold it.
        glDeleteShader(vs);
        if (error) *error = std::string("shader ") + name + " (fragment): " + OneLine(log);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Both shaders can go whether or not linking worked. They are still attached, so GL frees them
    // together with the program, and later paths have just `p` to look after.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (error)
            *error =
                std::string("shader ") + name + " (link): " + OneLine(InfoLog(p, glGetProgramiv, glGetProgramInfoLog));
        // Comes after the message above, which still needs the program for its log.
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The extern declaration in GlUtil.h gives this constant external linkage; a const at namespace
// scope would otherwise be local to this file. sdRoundBox shrinks the box by r and grows the
// distance back, so the outer size stays b: with b 0.64 and r 0.1, the point (0.64, 0) gives 0.1 -
// 0.1 = 0, exactly on the edge. coverage is 0.5 there, and its 1e-4 floor keeps smoothstep's two
// limits apart where the distance is constant. It uses fwidth, so this text belongs in fragment
// shaders only.
const char* const kBoxGlsl = R"GLSL(
float sdBox(vec2 p, vec2 b) { vec2 d = abs(p) - b; return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0); }
float sdRoundBox(vec2 p, vec2 b, float r) { return sdBox(p, b - vec2(r)) - r; }
// How much of a pixel a shape covers, from its signed distance there: a pixel's
// width of smoothing at the edge.
float coverage(float d) { float aa = max(fwidth(d), 1e-4); return 1.0 - smoothstep(-aa, aa, d); }
)GLSL";

// Symbols are drawn from signed distances in a square from -1 to 1, y up.
const char* const kSymbolGlsl = R"GLSL(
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
float sdSegment(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h);
}
// An arrow from a to b: a shaft and a head at b.
float sdArrow(vec2 p, vec2 a, vec2 b, float thick, float head) {
    vec2 d = normalize(b - a);
    vec2 q = p - b;
    // The head's frame: apex along d.
    vec2 h = vec2(dot(q, vec2(d.y, -d.x)), dot(q, d));
    float tri = sdTriangle((h + vec2(0.0, head * 0.5)) / head, 1.0) * head;
    return min(sdSegment(p, a, b - d * head * 0.9) - thick, tri);
}
float sdGear(vec2 p) {
    float d = abs(length(p) - 0.5) - 0.17;
    for (int i = 0; i < 4; ++i) {
        float a = float(i) * 0.785398;
        vec2 q = vec2(cos(a) * p.x + sin(a) * p.y, -sin(a) * p.x + cos(a) * p.y);
        d = min(d, max(sdRoundBox(q, vec2(0.86, 0.13), 0.04), length(p) - 0.86));
    }
    return max(d, -(length(p) - 0.3));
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
    if (kind == 14)
        return min(sdArrow(p, vec2(-0.36, -0.78), vec2(-0.36, 0.8), 0.11, 0.36),
                   sdArrow(p, vec2(0.36, 0.78), vec2(0.36, -0.8), 0.11, 0.36));
    if (kind == 15)
        return min(sdArrow(p, vec2(-0.8, -0.55), vec2(0.82, 0.55), 0.1, 0.34),
                   sdArrow(p, vec2(-0.8, 0.55), vec2(0.82, -0.55), 0.1, 0.34));
    if (kind == 16) {
        float body = length((p - vec2(-0.15, -0.12)) * vec2(0.85, 1.1)) - 0.4;
        float tail = sdSegment(p, vec2(0.15, -0.05), vec2(0.86, 0.08)) - 0.08;
        float fin = sdSegment(p, vec2(0.86, -0.08), vec2(0.86, 0.28)) - 0.07;
        float rotor = sdSegment(p, vec2(-0.88, 0.52), vec2(0.62, 0.52)) - 0.065;
        float mast = sdSegment(p, vec2(-0.15, 0.2), vec2(-0.15, 0.52)) - 0.07;
        float skid = sdSegment(p, vec2(-0.6, -0.74), vec2(0.3, -0.74)) - 0.06;
        float struts = min(sdSegment(p, vec2(-0.4, -0.74), vec2(-0.35, -0.45)),
                           sdSegment(p, vec2(0.08, -0.74), vec2(0.03, -0.45))) - 0.05;
        return min(min(min(body, tail), min(fin, rotor)), min(min(mast, skid), struts));
    }
    if (kind == 17) return min(sdRoundBox(p - vec2(-0.3, 0.0), vec2(0.17, 0.66), 0.06),
                               sdRoundBox(p - vec2(0.3, 0.0), vec2(0.17, 0.66), 0.06));
    if (kind == 18) return sdGear(p);
    if (kind == 19) return min(length(p - vec2(0.0, 0.42)) - 0.27,
                               sdRoundBox(p - vec2(0.0, -0.42), vec2(0.5, 0.36), 0.28));
    if (kind == 20) {
        float box = min(sdBox(p - vec2(0.0, -0.28), vec2(0.66, 0.48)), sdBox(p - vec2(0.0, 0.3), vec2(0.78, 0.14)));
        box = max(box, -sdBox(p - vec2(0.0, -0.05), vec2(0.07, 0.8)));
        box = max(box, -sdBox(p - vec2(0.0, 0.12), vec2(0.9, 0.045)));
        float bow = min(abs(length(p - vec2(-0.22, 0.62)) - 0.15) - 0.06, abs(length(p - vec2(0.22, 0.62)) - 0.15) - 0.06);
        return min(box, bow);
    }
    if (kind == 21) return min(sdSegment(p, vec2(-0.62, 0.02), vec2(-0.16, -0.46)),
                               sdSegment(p, vec2(-0.16, -0.46), vec2(0.66, 0.52))) - 0.13;
    if (kind == 22) {
        // Three quarters of a ring, the open quarter at the top right, with the head at its end.
        float arc = max(abs(length(p) - 0.56) - 0.12, -sdBox(p - vec2(0.5, 0.5), vec2(0.5)));
        return min(arc, sdTriangle((p - vec2(0.56, 0.12)) / 0.32, 1.0) * 0.32);
    }
    if (kind == 23) {
        // A screen with the play mark cut out of it, pointing right.
        float screen = sdRoundBox(p, vec2(0.84, 0.6), 0.18);
        vec2 q = p - vec2(0.06, 0.0);
        return max(screen, -sdTriangle(vec2(-q.y, q.x), 0.3));
    }
    if (kind == 24) {
        // Walls under a pitched roof; the door's opening holds three slats.
        float walls = sdBox(p - vec2(0.0, -0.3), vec2(0.7, 0.5));
        float roof = sdTriangle((p - vec2(0.0, 0.36)) * vec2(1.0, 1.8), 0.86) / 1.8;
        vec2 d = p - vec2(0.0, -0.4);
        float opening = sdBox(d, vec2(0.46, 0.4));
        float slats = max(sdBox(d, vec2(0.38, 0.33)), abs(mod(d.y + 0.33, 0.22) - 0.11) - 0.06);
        return min(max(min(walls, roof), -opening), slats);
    }
    return length(p) - 0.72;
}
)GLSL";

}  // namespace clearlot::render
