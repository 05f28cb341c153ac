// Under node the game sees the real file system (NODERAWFS) and, of the
// environment, the variables that name its folders.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ['HOME', 'XDG_DATA_HOME', 'CLEARLOT_ASSETS', 'CLEARLOT_SOUNDS'].forEach(function (name) {
    if (process.env[name] !== undefined) ENV[name] = process.env[name];
  });
});
