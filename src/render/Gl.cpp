#include "render/Gl.h"

namespace clearlot::render {

namespace gl {
#define CLEARLOT_GL_DEFINE(ret, name, params) ret(GL_APIENTRY* name) params = nullptr;
CLEARLOT_GL_FUNCTIONS(CLEARLOT_GL_DEFINE)
#undef CLEARLOT_GL_DEFINE
}  // namespace gl

bool LoadGl(GlLoader loader, std::string* error) {
    bool ok = true;
    // Every function is looked up even after a miss, so the message names the
    // first one missing and nothing is left half loaded from an older context.
#define CLEARLOT_GL_LOAD(ret, name, params)                                    \
    gl::name = reinterpret_cast<ret(GL_APIENTRY*) params>(loader("gl" #name)); \
    if (!gl::name && ok) {                                                     \
        ok = false;                                                            \
        if (error) *error = "the GL context has no gl" #name;                  \
    }
    CLEARLOT_GL_FUNCTIONS(CLEARLOT_GL_LOAD)
#undef CLEARLOT_GL_LOAD
    return ok;
}

}  // namespace clearlot::render
