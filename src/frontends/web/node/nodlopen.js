// The headless program loads the window module only when a window is asked
// for; under node there is none to load, so dlopen says so instead of the
// missing dynamic linker aborting the start.
mergeInto(LibraryManager.library, {
  _dlopen_js: function () {
    return 0;
  },
  _dlsym_js: function () {
    return 0;
  },
});
