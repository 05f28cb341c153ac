// Under node the game sees the real file system (NODERAWFS) and, of the
// environment, the variables that name its folders.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ['HOME', 'XDG_DATA_HOME', 'CLEARLOT_ASSETS', 'CLEARLOT_SOUNDS'].forEach(function (name) {
    if (process.env[name] !== undefined) ENV[name] = process.env[name];
  });
});

// The game flushes its standard output after every event line, as a pipe to
// another program wants; under node each flush is a system call of its own,
// which cost more than the game's own work on a long level. Here the lines
// are gathered and written in large pieces, and at exit, so the output is the
// same bytes, only in fewer writes. (Standard error goes out at once.)
Module.preRun.push(function () {
  var write = FS.write;
  var pending = [];
  var pendingBytes = 0;
  function flush() {
    if (pendingBytes === 0) return;
    var all = Buffer.concat(pending, pendingBytes);
    pending = [];
    pendingBytes = 0;
    var done = 0;
    while (done < all.length) done += require('fs').writeSync(1, all, done, all.length - done);
  }
  FS.write = function (stream, buffer, offset, length, position, canOwn) {
    if (stream.fd !== 1 || position !== undefined) return write.apply(this, arguments);
    pending.push(Buffer.from(buffer.slice(offset, offset + length)));
    pendingBytes += length;
    if (pendingBytes >= 1 << 16) flush();
    return length;
  };
  // Before the runtime closes the standard streams at exit; and on any other way out.
  addOnExit(flush);
  process.on('exit', function () {
    try {
      flush();
    } catch (e) {}
  });
});
