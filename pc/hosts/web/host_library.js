// The web host's way out of the program: each function runs on the worker's
// main thread (called there directly, or handed over from the program's
// thread) and passes what it gets to the runner, Module.quarvel (runner.js).
mergeInto(LibraryManager.library, {
  // A frame was handed over: the runner takes it (quarvel_web_take_frame).
  quarvel_web_frame_ready__proxy: 'async',
  quarvel_web_frame_ready__sig: 'v',
  quarvel_web_frame_ready: function () {
    Module.quarvel.frameReady();
  },

  quarvel_web_tone__proxy: 'async',
  quarvel_web_tone__sig: 'vi',
  quarvel_web_tone: function (hz) {
    Module.quarvel.tone(hz >>> 0);
  },

  quarvel_web_title__proxy: 'sync',
  quarvel_web_title__sig: 'vi',
  quarvel_web_title: function (title) {
    Module.quarvel.title(UTF8ToString(title));
  },

  // The program starts to wait for a key: the runner posts the screen as it
  // stands (quarvel_web_take_now) before the program goes on.
  quarvel_web_wait__proxy: 'sync',
  quarvel_web_wait__sig: 'vi',
  quarvel_web_wait: function (count) {
    Module.quarvel.wait(count >>> 0);
  },

  // The run ends: the runner posts the screen as the run left it.
  quarvel_web_show__proxy: 'sync',
  quarvel_web_show__sig: 'v',
  quarvel_web_show: function () {
    Module.quarvel.show();
  },
});
