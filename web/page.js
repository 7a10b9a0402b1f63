// The page's half of the browser shell (web/page.hpp), linked in with --js-library. It listens to
// the page and hands presses, keys and typed text to the game as they arrive; keeps the hidden
// input that the phone's keyboard types into; resumes the sound at the player's first gesture;
// opens links in a new tab; and keeps the saves' folder in IndexedDB. It never runs text it is
// given: an address is only ever handed to window.open.
mergeInto(LibraryManager.library, {
  $Page: {
    typing: null,        // the hidden input element
    wanted: false,       // a field is edited: the input should have the focus
    pressing: false,     // a press is under way; what needs a gesture waits for its end
    composing: false,    // the keyboard is composing a word (its text is not final)
    waitingUrls: [],     // links asked for during a press
    soundOn: false,      // the game's sound runs: its audio context should too
    mount: null,         // the saves' folder, mounted on IndexedDB
    ctx: null,           // on the CPU: the canvas's 2D context, the picture's copy and its words
    image: null,
    words: null,
    kept: {},            // the paths IndexedDB holds, as of the last copy
    withText: function (text, call) {
      var top = stackSave();
      try {
        return call(allocateUTF8OnStack(text));
      } finally {
        stackRestore(top);
      }
    },
    openUrl: function (url) {
      window.open(url, '_blank', 'noopener,noreferrer');
    },
    // The end of a press, or a key: what the browser counts as the player's gesture, when sound
    // may start, the keyboard come up and a new tab open. (SDL resumes the sound on touchstart,
    // which the browser does not count.)
    gesture: function () {
      Page.pressing = false;
      // Only a gesture may start the sound the first time: it does so, and a silent game has it
      // suspended again at once (SDL's own first resume too).
      var sound = Module['SDL2'] && Module['SDL2'].audioContext;
      if (sound && sound.state === 'suspended') {
        sound.resume().then(function () {
          if (!Page.soundOn) sound.suspend();
        });
      } else if (sound && !Page.soundOn) {
        sound.suspend();
      }
      if (Page.wanted && document.activeElement !== Page.typing) Page.focusTyping();
      var urls = Page.waitingUrls;
      Page.waitingUrls = [];
      urls.forEach(Page.openUrl);
    },
    focusTyping: function () {
      var t = Page.typing;
      t.focus({ preventScroll: true });
      t.setSelectionRange(t.value.length, t.value.length);
    },
    // The field follows the input; the input takes back what the field would not (a name too
    // long), unless a word is still being composed.
    mirror: function () {
      var t = Page.typing;
      var shown = Page.withText(t.value, function (p) { return UTF8ToString(_roleta_typed(p)); });
      if (shown !== t.value && !Page.composing) t.value = shown;
    },
  },

  page_listen__deps: ['$Page'],
  page_listen: function () {
    var canvas = Module['canvas'];
    document.addEventListener('pointerdown', function (e) {
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      // No mouse events made up from a touch (one tap a touch), and the typing keeps the focus.
      e.preventDefault();
      Page.pressing = true;
      var r = canvas.getBoundingClientRect();
      _roleta_press(e.clientX - r.left, e.clientY - r.top);
    }, { capture: true, passive: false });
    document.addEventListener('pointercancel', function () { Page.pressing = false; }, true);
    ['pointerup', 'touchend', 'keydown'].forEach(function (type) {
      document.addEventListener(type, Page.gesture, true);
    });
    window.addEventListener('keydown', function (e) {
      if (e.isComposing || e.keyCode === 229) return;
      var taken = Page.withText(e.key, function (p) { return _roleta_key(p, e.repeat ? 1 : 0); });
      if (taken) e.preventDefault();
    });

    var t = document.createElement('input');
    t.type = 'text';
    t.id = 'typing';
    t.setAttribute('autocomplete', 'off');
    t.setAttribute('autocapitalize', 'words');
    t.setAttribute('enterkeyhint', 'done');
    t.setAttribute('aria-label', document.documentElement.lang === 'pt-BR' ? 'Nome' : 'Name');
    t.spellcheck = false;
    document.body.appendChild(t);
    Page.typing = t;
    t.addEventListener('input', Page.mirror);
    t.addEventListener('compositionstart', function () { Page.composing = true; });
    t.addEventListener('compositionend', function () {
      Page.composing = false;
      Page.mirror();
    });
    // The input losing the focus ends editing, as a window losing it does.
    t.addEventListener('blur', function () {
      if (Page.wanted) _roleta_typing_blurred();
    });

    // For the page's tests: a view's state and where it is, and how the drawing goes (web/page.hpp).
    Module['describe'] = function (path) {
      return JSON.parse(Page.withText(path, function (p) { return UTF8ToString(_roleta_describe(p)); }));
    };
    Module['drawing'] = function () { return JSON.parse(UTF8ToString(_roleta_drawing())); };

    // A page at rest draws again at its new size.
    window.addEventListener('resize', function () { _roleta_wake(); });

    // Going to the background is the orderly shutdown; the game goes on when the page is back.
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') _roleta_hide();
      else _roleta_show();
    });
    window.addEventListener('pagehide', function () { _roleta_hide(); });
    window.addEventListener('pageshow', function (e) {
      if (e.persisted && document.visibilityState === 'visible') _roleta_show();
    });
  },

  page_typing_start__deps: ['$Page'],
  page_typing_start: function (text, x, y, w, h) {
    var t = Page.typing;
    Page.wanted = true;
    t.value = UTF8ToString(text);
    t.style.left = x + 'px';
    t.style.top = y + 'px';
    t.style.width = Math.max(w, 1) + 'px';
    t.style.height = Math.max(h, 1) + 'px';
    // The phone's keyboard comes up only for a focus given during a gesture: inside a press,
    // that is at its end.
    if (!Page.pressing) Page.focusTyping();
  },

  page_typing_stop__deps: ['$Page'],
  page_typing_stop: function () {
    Page.wanted = false;
    Page.typing.blur();
  },

  // The game's sound runs (a spin heard, or fading out) or not: while it is silent its audio
  // context is suspended, so a page at rest does no audio work.
  page_sound__deps: ['$Page'],
  page_sound: function (on) {
    Page.soundOn = on !== 0;
    var sound = Module['SDL2'] && Module['SDL2'].audioContext;
    if (!sound) return;
    if (Page.soundOn) sound.resume();
    else sound.suspend();
  },

  page_open_url__deps: ['$Page'],
  page_open_url: function (url) {
    url = UTF8ToString(url);
    if (Page.pressing) Page.waitingUrls.push(url);
    else Page.openUrl(url);
  },

  // Whether WebGL here runs on a GPU: a browser that would draw it on the CPU (a software WebGL,
  // or one it has blocked) refuses a context that asks for no "major performance caveat".
  page_gpu_draws: function () {
    try {
      var c = document.createElement('canvas');
      var gl = c.getContext('webgl', { failIfMajorPerformanceCaveat: true });
      if (!gl) return 0;
      // Not every browser refuses it: the renderer's name tells a CPU rasteriser too.
      var info = gl.getExtension('WEBGL_debug_renderer_info');
      var name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
      var lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return /swiftshader|llvmpipe|softpipe|software|basic render/i.test(name) ? 0 : 1;
    } catch (e) {
      return 0;
    }
  },

  // On the CPU the game draws a picture of the canvas's size and copies the parts that changed
  // into bytes in the canvas's order (R, G, B, A), which the canvas takes as they lie in the
  // game's memory. A memory that grows is a new buffer, so the picture over it is made anew.
  page_show__deps: ['$Page'],
  page_show: function (bytes, w, h, rects, count) {
    if (!Page.ctx) Page.ctx = Module['canvas'].getContext('2d', { alpha: false });
    var image = Page.image;
    if (!image || image.width !== w || image.height !== h || Page.bytes !== bytes ||
        image.data.buffer !== HEAPU8.buffer) {
      image = Page.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, bytes, w * h * 4), w, h);
      Page.bytes = bytes;
    }
    for (var n = 0; n < count; n++) {
      var r = (rects >> 2) + n * 4;
      var x0 = Math.max(0, HEAP32[r]), y0 = Math.max(0, HEAP32[r + 1]);
      var x1 = Math.min(w, HEAP32[r] + HEAP32[r + 2]), y1 = Math.min(h, HEAP32[r + 1] + HEAP32[r + 3]);
      if (x1 > x0 && y1 > y0) Page.ctx.putImageData(image, 0, 0, x0, y0, x1 - x0, y1 - y0);
    }
  },

  page_first_frame: function () {
    console.log('roleta: first frame at ' + Math.round(performance.now()) + ' ms');
    if (Module['onFirstFrame']) Module['onFirstFrame']();
  },

  page_drawn_whole: function () {
    console.log('roleta: drawn whole at ' + Math.round(performance.now()) + ' ms');
  },

  page_leave: function () {
    // Only a window a script opened may close itself; anywhere else the game starts afresh.
    window.close();
    setTimeout(function () { location.reload(); }, 300);
  },

  page_failed: function (why) {
    if (Module['onFailed']) Module['onFailed'](UTF8ToString(why));
  },

  page_saves_load__deps: ['$Page', '$IDBFS'],
  page_saves_load: function (dir, ready, arg) {
    dir = UTF8ToString(dir);
    FS.mkdirTree(dir);
    FS.mount(IDBFS, {}, dir);
    Page.mount = FS.lookupPath(dir).node.mount;
    FS.syncfs(true, function (err) {
      if (err) console.warn('roleta: the saves could not be read (' + err + '); the game starts without them');
      IDBFS.getLocalSet(Page.mount, function (e, local) {
        Page.kept = e ? {} : local.entries;
        {{{ makeDynCall('vi', 'ready') }}}(arg);
      });
    });
  },

  // The whole folder in one transaction, issued now, so that a page closed right after still
  // keeps it, and IndexedDB keeps all of it or none: every store stays its old or its new self.
  page_saves_persist__deps: ['$Page', '$IDBFS'],
  page_saves_persist: function () {
    var failed = function (why) { console.warn('roleta: the saves could not be kept: ' + why); };
    IDBFS.getLocalSet(Page.mount, function (err, local) {
      if (err) return failed(err);
      IDBFS.getDB(Page.mount.mountpoint, function (err, db) {
        if (err) return failed(err);
        var tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        var files = tx.objectStore(IDBFS.DB_STORE_NAME);
        var paths = Object.keys(local.entries);
        paths.forEach(function (path) {
          IDBFS.loadLocalEntry(path, function (e, entry) {
            if (!e) files.put(entry, path);
          });
        });
        Object.keys(Page.kept).forEach(function (path) {
          if (!(path in local.entries)) files.delete(path);
        });
        tx.oncomplete = function () {
          Page.kept = local.entries;
          console.log('roleta: saved ' + paths.length + ' files');
        };
        tx.onabort = function () { failed(tx.error); };
      });
    });
  },
});
