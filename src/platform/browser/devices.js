// The console of the browser build: standard input, output and error are
// terminal devices whose bytes go to and come from the page, through two
// functions the worker puts on the module:
//   Module.zarvexOutput(stream, bytes)  stream 1 or 2, bytes a Uint8Array
//   Module.zarvexInput(max)             up to max bytes typed (waiting for
//                                       them), or null at the end of input
// The devices stay terminals (isatty), so the interpreter keeps its
// terminal behaviour: keys one at a time, its own echo, colours.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var errorTty = TTY.ttys[FS.makedev(6, 0)];
  TTY.stream_ops.write = function (stream, buffer, offset, length) {
    if (length > 0) Module['zarvexOutput'](stream.tty === errorTty ? 2 : 1, buffer.slice(offset, offset + length));
    return length;
  };
  TTY.stream_ops.read = function (stream, buffer, offset, length) {
    var bytes = Module['zarvexInput'](length);
    if (!bytes) return 0;
    buffer.set(bytes, offset);
    return bytes.length;
  };
});
