// The page side of the browser front end, run before the game's module
// starts: the command line from the page's address, the preference folder on
// IndexedDB read back, the taps file fetched, and the services the C++ side
// calls (Module.clearlotWeb). window.clearlot is what the page's own scripts
// and tests read: the event log, the state, a few calls into the game.
(function () {
  var page = (window.clearlot = window.clearlot || {});
  page.status = 'loading';
  page.events = [];
  page.error = null;
  page.exitStatus = null;
  page.firstFrameMs = null;
  page.haptics = { pulses: 0, lastMs: 0 };
  page.persisted = 0;
  page.visible = !document.hidden;
  // False when this browser keeps nothing between visits (no IndexedDB, or it refused).
  page.saving = true;
  page.notices = [];

  // ?seed=7&scene=3&taps=level3.txt&until=20&events: the native options of the
  // same names; ?analytics=URL is --analytics-url (checked as natively: https,
  // or plain http to this machine only). The game's lines about them are
  // given back in the address's terms (main.cpp).
  var params = new URLSearchParams(location.search);
  var args = ['--prefs', '/prefs/prefs.json'];
  ['seed', 'scene', 'until'].forEach(function (key) {
    if (params.has(key)) args.push('--' + key, params.get(key));
  });
  if (params.has('events')) args.push('--events');
  if (params.has('analytics')) args.push('--analytics-url', params.get('analytics'));
  var tapsName = params.get('taps');
  var tapsPath = null;
  var web = {
    startError: null,
    stepsPerFrame: 0,
    audio: makeAudio(),
    syncing: false,
    syncAgain: false,
  };
  // ?stepsPerFrame=N: a virtual clock for tests on slow machines (1 to 1200 steps a frame).
  var fixed = params.get('stepsPerFrame');
  if (fixed !== null) {
    if (/^[0-9]+$/.test(fixed) && Number(fixed) >= 1 && Number(fixed) <= 1200) web.stepsPerFrame = Number(fixed);
    else web.startError = '?stepsPerFrame=' + fixed + ': not a whole number from 1 to 1200';
  }
  // ?safeInsets=top,right,bottom,left: a safe area in CSS pixels in place of
  // the screen's own, for trying a notched phone's layout on any browser.
  var insetsParam = params.get('safeInsets');
  var insetsOverride = null;
  if (insetsParam !== null) {
    var parts = insetsParam.split(',');
    var ok = parts.length === 4 && parts.every(function (v) { return /^[0-9]+(\.[0-9]+)?$/.test(v.trim()); });
    if (ok) insetsOverride = { top: +parts[0], right: +parts[1], bottom: +parts[2], left: +parts[3] };
    else web.startError = '?safeInsets=' + insetsParam + ': expected four CSS pixel sizes, top,right,bottom,left';
  }
  // ?density=device: the screen's own density even where the processor
  // draws (see web.pixelRatio), for trying the sharp layout on any browser.
  var densityParam = params.get('density');
  var deviceDensity = false;
  if (densityParam !== null) {
    if (densityParam === 'device') deviceDensity = true;
    else web.startError = '?density=' + densityParam + ': only ?density=device (the screen\'s own density)';
  }
  if (tapsName !== null) {
    var tapsUrl = null;
    try {
      tapsUrl = new URL(tapsName, location.href);
    } catch (e) {}
    // Only a file served beside the page: no other site's, no other scheme's.
    if (!tapsUrl || tapsUrl.origin !== location.origin) {
      web.startError = '?taps=' + tapsName + ': only a file beside the page can be read';
    } else {
      tapsPath = '/input/' + (tapsUrl.pathname.split('/').pop() || 'taps.txt');
      args.push('--taps', tapsPath);
    }
  }
  web.tapsName = tapsName;
  Module.arguments = args;
  Module.clearlotWeb = web;

  // Once a visit: a line over the game for a moment, and the console.
  web.notice = function (line) {
    if (page.notices.indexOf(line) >= 0) return;
    page.notices.push(line);
    console.warn('clearlot: ' + line);
    if (page.onnotice) page.onnotice(line);
  };
  var noSaving = 'This browser keeps no saved games: playing on without saving.';
  function withoutSaving(why) {
    page.saving = false;
    console.warn('clearlot: progress cannot be kept in this browser (' + why + ')');
    web.notice(noSaving);
  }
  // Reading the property may throw where storage is forbidden, as well as give nothing.
  function hasIndexedDb() {
    try {
      return typeof indexedDB !== 'undefined' && indexedDB !== null && typeof indexedDB.open === 'function';
    } catch (e) {
      return false;
    }
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    // Progress lives in IndexedDB; it must be back in the folder before the
    // game reads it. Without IndexedDB the folder is memory only: the game
    // plays, and nothing is kept.
    FS.mkdir('/prefs');
    if (!hasIndexedDb()) {
      FS.mount(MEMFS, {}, '/prefs');
      withoutSaving('it has no IndexedDB');
    } else {
      FS.mount(IDBFS, {}, '/prefs');
      addRunDependency('clearlot-prefs');
      FS.syncfs(true, function (err) {
        if (err) withoutSaving('IndexedDB: ' + err);
        removeRunDependency('clearlot-prefs');
      });
    }
    if (tapsPath) {
      FS.mkdir('/input');
      addRunDependency('clearlot-taps');
      fetch(tapsUrl.href)
        .then(function (r) {
          if (!r.ok) throw new Error('HTTP ' + r.status);
          return r.text();
        })
        .then(function (text) {
          FS.writeFile(tapsPath, text);
        })
        .catch(function (e) {
          web.startError = '?taps=' + tapsName + ': cannot fetch it (' + e.message + ')';
        })
        .finally(function () {
          removeRunDependency('clearlot-taps');
        });
    }
  });

  // Each store is handed on to IndexedDB at once; stores that come while one
  // is on its way are written together right after it.
  web.persist = function () {
    if (!page.saving) return;
    if (web.syncing) {
      web.syncAgain = true;
      return;
    }
    web.syncing = true;
    FS.syncfs(false, function (err) {
      web.syncing = false;
      if (err) console.warn('clearlot: progress not written to IndexedDB: ' + err);
      else page.persisted++;
      if (web.syncAgain) {
        web.syncAgain = false;
        web.persist();
      }
    });
  };

  // A copy of a string on the game's heap, for the game to free.
  web.newString = function (text) {
    var size = lengthBytesUTF8(text) + 1;
    var at = Module._malloc(size);
    stringToUTF8(text, at, size);
    return at;
  };

  // A software rasteriser (SwiftShader, llvmpipe) pays four times over for
  // multisampling; on one the game keeps its frame rate instead, as the
  // window does. Asked of a throw-away context, as a canvas keeps the
  // settings of its first.
  // Asked once, in a task of its own while the game's files are still on
  // their way: making a context takes a software rasteriser a while.
  var softwareGl = null;
  web.softwareGl = function () {
    if (softwareGl === null) softwareGl = askSoftwareGl();
    return softwareGl;
  };
  function askSoftwareGl() {
    try {
      var gl = document.createElement('canvas').getContext('webgl2');
      var info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      var name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : '';
      var lose = gl && gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return /SwiftShader|llvmpipe|softpipe/i.test(name);
    } catch (e) {
      return false;
    }
  }
  setTimeout(web.softwareGl, 0);

  // Canvas pixels per CSS pixel. Where the processor draws, every frame's
  // pixels are its work twice over (drawn, then handed to the compositor),
  // and at a phone's 3x that took longer than a frame: there the canvas gets
  // one pixel per CSS pixel. The game's layout is in CSS pixels either way.
  web.pixelRatio = function () {
    var ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
    return web.softwareGl() && !deviceDensity ? Math.min(ratio, 1) : ratio;
  };
  page.softwareDrawing = function () {
    return web.softwareGl();
  };

  web.vibrate = function (ms) {
    page.haptics.pulses++;
    page.haptics.lastMs = ms;
    // Browsers refuse (and complain about) a vibration before the first touch.
    var active = !navigator.userActivation || navigator.userActivation.hasBeenActive;
    if (navigator.vibrate && active) navigator.vibrate(ms);
  };

  web.openUrl = function (url) {
    var u = null;
    try {
      u = new URL(url);
    } catch (e) {}
    if (u && (u.protocol === 'https:' || u.protocol === 'http:')) window.open(u.href, '_blank', 'noopener,noreferrer');
    else console.warn('clearlot: not opening ' + url + ': only http and https addresses');
  };

  // The safe area the game keeps its controls in: the override, else the
  // probe element's env(safe-area-inset-*) padding.
  web.safeInsets = function () {
    return insetsOverride || page.safeArea();
  };

  // One analytics post (see FetchUploader); the answer goes back to the game.
  // `keepalive`: the page is being hidden or closed, and the post must get
  // out even if the page ends first (browsers allow 64 KiB of such posts).
  page.analyticsPosts = 0;
  page.analyticsAnswers = 0;
  page.keepalivePosts = 0;
  web.post = function (id, url, body, timeoutMs, keepalive) {
    page.analyticsPosts++;
    keepalive = keepalive && body.length <= 60000;
    if (keepalive) page.keepalivePosts++;
    var answer = function (ok, why) {
      page.analyticsAnswers++;
      var text = web.newString(why);
      Module._clearlot_analytics_answered(id, ok ? 1 : 0, text);
      Module._free(text);
    };
    var abort = typeof AbortController === 'function' ? new AbortController() : null;
    var timer = setTimeout(function () {
      if (abort) abort.abort();
    }, timeoutMs);
    fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: body,
      mode: 'cors',
      credentials: 'omit',
      redirect: 'error',
      referrerPolicy: 'no-referrer',
      cache: 'no-store',
      keepalive: keepalive,
      signal: abort ? abort.signal : undefined,
    })
      .then(function (r) {
        answer(r.status >= 200 && r.status < 300, 'HTTP ' + r.status);
      })
      .catch(function (e) {
        answer(false, e && e.name === 'AbortError' ? 'no answer within ' + timeoutMs / 1000 + ' s' : String(e && e.message));
      })
      .finally(function () {
        clearTimeout(timer);
      });
  };

  // A page put away in the back-forward cache is in the background too.
  // (Before the game has started there is nothing to tell.)
  window.addEventListener('pagehide', function () {
    if (page.status === 'running') Module._clearlot_page_shown(0);
  });
  window.addEventListener('pageshow', function () {
    if (page.status === 'running') Module._clearlot_page_shown(1);
  });

  web.event = function (line) {
    page.events.push(line);
  };

  web.fail = function (line, status) {
    page.status = 'failed';
    page.error = line;
    page.exitStatus = status;
    console.error(line);
    if (page.onfail) page.onfail(line);
  };

  web.started = function () {
    page.status = 'running';
  };

  web.firstFrame = function () {
    page.firstFrameMs = performance.now();
    if (page.onfirstframe) page.onfirstframe();
  };

  web.pageState = function (visible) {
    page.visible = visible;
  };

  // Calls into the game for the page's scripts.
  page.frameCount = function () {
    return Module._clearlot_frame_count();
  };
  page.drawnFrames = function () {
    return Module._clearlot_drawn_frames();
  };
  page.gameTime = function () {
    return Module._clearlot_game_time();
  };
  page.hold = function (on) {
    Module._clearlot_hold(on ? 1 : 0);
  };
  // 'Foreground' or 'Background', as the engine's app-state notifier last reported.
  page.appState = function () {
    return Module._clearlot_foreground() ? 'Foreground' : 'Background';
  };
  // A UI object's rect on screen in CSS pixels and whether it is shown, or null.
  page.uiRect = function (path) {
    var out = Module._malloc(16);
    var name = web.newString(path);
    var found = Module._clearlot_ui_rect(name, out);
    var f = out >> 2;
    var rect = found ? { x: HEAPF32[f], y: HEAPF32[f + 1], w: HEAPF32[f + 2], h: HEAPF32[f + 3], shown: found === 2 } : null;
    Module._free(name);
    Module._free(out);
    return rect;
  };
  function pointOf(call, path) {
    var out = Module._malloc(8);
    var name = web.newString(path);
    var found = call(name, out);
    var point = found ? { x: HEAPF32[out >> 2], y: HEAPF32[(out >> 2) + 1] } : null;
    Module._free(name);
    Module._free(out);
    return point;
  }
  // Where a scene object is on screen, in CSS pixels.
  page.screenPoint = function (path) {
    return pointOf(Module._clearlot_screen_point, path);
  };
  // Where a touch would reach it (nothing of the UI in the way).
  page.touchPoint = function (path) {
    return pointOf(Module._clearlot_touch_point, path);
  };
  page.recordedTaps = function () {
    try {
      return FS.readFile('/recorded-taps.txt', { encoding: 'utf8' });
    } catch (e) {
      return '';
    }
  };
  page.storedPrefs = function () {
    try {
      return FS.readFile('/prefs/prefs.json', { encoding: 'utf8' });
    } catch (e) {
      return null;
    }
  };
  page.audioState = function () {
    return web.audio.ctx ? web.audio.ctx.state : 'none';
  };
  // The screen's safe area in CSS pixels (a notch, rounded corners, a home bar).
  page.safeArea = function () {
    var el = document.getElementById('safe');
    if (!el) return { top: 0, right: 0, bottom: 0, left: 0 };
    var cs = getComputedStyle(el);
    return { top: parseFloat(cs.paddingTop) || 0, right: parseFloat(cs.paddingRight) || 0,
             bottom: parseFloat(cs.paddingBottom) || 0, left: parseFloat(cs.paddingLeft) || 0 };
  };
  page.heapBytes = function () {
    return HEAP8.length;
  };

  // Web Audio: clip buffers are made at start-up; the context only on the
  // first touch, click or key, the moment browsers let a page make sound.
  function makeAudio() {
    var audio = { ctx: null, master: null, buffers: {}, voices: new Map(), visible: !document.hidden };
    audio.addClip = function (name, samples, rate) {
      if (typeof AudioBuffer === 'undefined') return;
      var buffer = new AudioBuffer({ length: Math.max(1, samples.length), sampleRate: rate, numberOfChannels: 1 });
      var channel = buffer.getChannelData(0);
      for (var i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
      audio.buffers[name] = buffer;
      // A loop that was asked for before its clip was made starts now.
      if (audio.ctx)
        audio.voices.forEach(function (entry) {
          if (entry.name === name && entry.loop && !entry.source) entry.source = audio.start(name, entry.volume, true);
        });
    };
    audio.start = function (name, volume, loop) {
      var buffer = audio.buffers[name];
      if (!buffer || !audio.ctx) return null;
      var source = audio.ctx.createBufferSource();
      source.buffer = buffer;
      source.loop = loop;
      var gain = audio.ctx.createGain();
      gain.gain.value = volume;
      source.connect(gain);
      gain.connect(audio.master);
      source.start();
      return source;
    };
    audio.play = function (name, volume, loop, voice) {
      var source = audio.start(name, volume, loop);
      if (!voice) return;
      var entry = { name: name, volume: volume, loop: loop, source: source };
      audio.voices.set(voice, entry);
      if (source && !loop)
        source.onended = function () {
          if (audio.voices.get(voice) === entry) audio.voices.delete(voice);
        };
    };
    audio.stop = function (voice) {
      var entry = audio.voices.get(voice);
      if (!entry) return;
      audio.voices.delete(voice);
      if (entry.source)
        try {
          entry.source.stop();
        } catch (e) {}
    };
    audio.unlock = function () {
      if (!audio.ctx) {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        audio.ctx = new Context();
        audio.master = audio.ctx.createGain();
        audio.master.connect(audio.ctx.destination);
        // Loops asked for before now start; one-shots of the past are gone.
        audio.voices.forEach(function (entry, voice) {
          if (entry.loop) entry.source = audio.start(entry.name, entry.volume, true);
          else audio.voices.delete(voice);
        });
        // The clips not made yet (the game makes them one at a time).
        if (runtimeInitialized) Module._clearlot_audio_unlocked();
      }
      if (audio.visible && audio.ctx.state !== 'running') audio.ctx.resume().catch(function () {});
    };
    audio.setPageVisible = function (visible) {
      audio.visible = visible;
      if (!audio.ctx) return;
      if (visible) audio.ctx.resume().catch(function () {});
      else audio.ctx.suspend().catch(function () {});
    };
    ['touchstart', 'touchend', 'mousedown', 'pointerup', 'keydown'].forEach(function (type) {
      window.addEventListener(type, audio.unlock, { capture: true, passive: true });
    });
    return audio;
  }
})();
