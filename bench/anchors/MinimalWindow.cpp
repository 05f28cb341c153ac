// The anchor for the window's start: the least an SDL2 + OpenGL 3.3 program
// does to show a frame. It opens a window with a GL 3.3 core context, clears
// it, swaps, waits for the GL to finish and exits.
#include <cstdio>

#include <SDL.h>

using ClearColor = void (*)(float, float, float, float);
using Clear = void (*)(unsigned);
using Finish = void (*)();

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* w =
        SDL_CreateWindow("anchor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 720, 1280, SDL_WINDOW_OPENGL);
    if (!w) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    SDL_GLContext gl = SDL_GL_CreateContext(w);
    if (!gl) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    auto clearColor = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"));
    clearColor(0.2f, 0.3f, 0.4f, 1);
    clear(0x00004000);  // GL_COLOR_BUFFER_BIT
    SDL_GL_SwapWindow(w);
    finish();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
