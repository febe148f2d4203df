// The one script that speaks to the game's module: its settings, the calls
// the game makes into the page, and every call of its exports, with the
// pointers, strings and views of its memory turned into bytes, text and
// numbers here alone. The page's other scripts call rollawayBridge, by the
// game's names; a change of an export is a change of this file.
(function () {
  'use strict';
  // The game's SDL listens for unload, to send a quit a page has no use for;
  // that listener would keep the page out of the back/forward cache.
  var listen = window.addEventListener;
  window.addEventListener = function (type) {
    if (type === 'unload')
      return;
    return listen.apply(this, arguments);
  };

  // Settings a test may have put there first (a held clock, no records).
  var settings = window.Module || {};
  window.Module = settings;
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');

  // A NUL-terminated string the game hands over; its bytes as characters
  // (ASCII, or Latin-1 where the game keeps a file's bytes).
  function text(at) {
    var heap = settings.HEAPU8;
    var out = '';
    while (heap[at])
      out += String.fromCharCode(heap[at++]);
    return out;
  }

  // A copy, as the memory may move when it grows.
  function bytesAt(at, size) {
    return settings.HEAPU8.slice(at, at + size);
  }

  // What the game prints goes to the console, except while a call collects
  // it (levelcheck's lines).
  var printed = null;
  settings.print = function (line) {
    if (printed)
      printed.push(line);
    else
      console.log(line);
  };

  // Runs call(at, size, nameAt) on copies of bytes and of name (UTF-8; null
  // for none) in the game's memory: { result, lines }, lines what it printed
  // when collect is set.
  function withBytes(bytes, name, call, collect) {
    var at = settings._malloc(Math.max(1, bytes.length));
    settings.HEAPU8.set(bytes, at);
    var nameAt = 0;
    if (name !== null) {
      var nameBytes = new TextEncoder().encode(name);
      nameAt = settings._malloc(nameBytes.length + 1);
      settings.HEAPU8.set(nameBytes, nameAt);
      settings.HEAPU8[nameAt + nameBytes.length] = 0;
    }
    if (collect)
      printed = [];
    var result;
    try {
      result = call(at, bytes.length, nameAt);
    } finally {
      var lines = printed;
      printed = null;
      if (nameAt)
        settings._free(nameAt);
      settings._free(at);
    }
    return { result: result, lines: lines || [] };
  }

  // The calls the game makes into the page, each handed to whoever asked,
  // in the order they asked. Once a pass: no allocation there.
  var passReaders = [];
  settings.readControls = function () {
    for (var i = 0; i < passReaders.length; ++i)
      passReaders[i]();
  };
  var keysLost = [];
  settings.controlsLost = function () {
    for (var i = 0; i < keysLost.length; ++i)
      keysLost[i]();
  };

  settings.canvas = canvas;
  // The game's SDL gets this context; pictures of the game read it back.
  canvas.getContext('2d', { willReadFrequently: true });
  settings.setStatus = function (line) { status.textContent = line; };
  var running = [];
  settings.onRuntimeInitialized = function () {
    status.textContent = '';
    canvas.focus();
    for (var i = 0; i < running.length; ++i)
      running[i]();
  };
  settings.onAbort = function (what) { status.textContent = 'The game stopped: ' + what; };

  function ready() { return !!(settings.calledRun && settings.controls); }

  window.rollawayBridge = {
    canvas: canvas,

    // ---- the start ----
    // The game has started (its levels and records are set up).
    running: function () { return !!settings.calledRun; },
    // Started, and it has told the page its controls.
    ready: ready,
    // The game's start waits until promise settles (a link being unpacked).
    holdStart: function (name, promise) {
      settings.preRun = [].concat(settings.preRun || [], function () {
        settings.addRunDependency(name);
        promise.then(function () { settings.removeRunDependency(name); });
      });
    },
    // call runs once the game is set up, before its first frame.
    afterStart: function (call) {
      settings.postRun = [].concat(settings.postRun || [], call);
    },
    // call runs once the game's runtime is there, before it starts.
    whenRunning: function (call) { running.push(call); },
    // call runs at the start of every pass of the game.
    everyPass: function (call) { passReaders.push(call); },
    // call runs when leaving the page let every key go.
    onKeysLost: function (call) { keysLost.push(call); },
    // call runs when the records change (a finish).
    onRecordsChanged: function (call) { settings.recordsChanged = call; },
    // call(shareable) runs when an attempt finished (true) and when a level
    // loaded takes its run back (false).
    onRunFinished: function (call) {
      settings.runFinished = function (shareable) { call(shareable !== 0); };
    },
    // Where the game's SDL listens for keys: an object of the page that
    // passes on the keys it should hear.
    listenForKeysOn: function (element) { settings.keyboardListeningElement = element; },
    // A test (or a page that embeds the game) may ask for no records.
    keepsRecords: function () { return settings.keepRecords !== false; },

    // ---- what the game tells of itself at start-up ----
    // { press: name -> row, keys: browser key -> name, pad: [{ button, name }] }
    controls: function () { return settings.controls; },
    // The phase numbers by name: getReady, go, playing, falling, finished.
    phases: function () { return settings.phases; },
    // The cell table's rows: { ch, name, label, tile, coin, start, wall, hole, plain }.
    cells: function () { return settings.cells; },

    // ---- play ----
    // A control by its name ('left', 'pause', ...) pressed or let go, as
    // the key it stands for.
    press: function (name, down) {
      if (ready())
        settings._rollawayPress(settings.controls.press[name], down ? 1 : 0);
    },
    paused: function () { return ready() && settings._rollawayPaused() !== 0; },
    phase: function () { return settings._rollawayPhase(); },
    // Played by touch or by keys, for the paused frame's words on going on.
    playedByTouch: function (touch) { settings._rollawayPlayedByTouch(touch ? 1 : 0); },

    // ---- levels ----
    // Plays a level file's bytes, name what levelcheck calls it:
    // { plays, lines } with levelcheck's lines.
    playLevel: function (bytes, name) {
      var run = withBytes(bytes, name, function (at, size, nameAt) {
        return settings._rollawayPlayLevel(at, size, nameAt);
      }, true);
      return { plays: run.result === 1, lines: run.lines };
    },
    // levelcheck's lines for the bytes, nothing played.
    checkLevel: function (bytes) {
      return withBytes(bytes, null, function (at, size) { return settings._rollawayCheckLevel(at, size); }, true)
        .lines;
    },
    // The title of the level played, its bytes as the game holds them.
    playedTitle: function () {
      var heap = settings.HEAPU8;
      var at = settings._rollawayPlayedTitle();
      return bytesAt(at, heap.indexOf(0, at) - at);
    },
    shippedLevels: function () { settings._rollawayShippedLevels(); },
    startShippedLevel: function (n) { settings._rollawayStartShippedLevel(n); },
    // The file of the level played, or null when it cannot be read.
    levelFile: function () {
      var size = settings._rollawayReadLevelFile();
      return size < 0 ? null : bytesAt(settings._rollawayLevelBytes(), size);
    },
    // Shipped level n's file, or null when there is none.
    shippedLevel: function (n) {
      var size = settings._rollawayReadShippedLevel(n);
      return size < 0 ? null : bytesAt(settings._rollawayLevelBytes(), size);
    },
    // The Levels list as the game keeps it (its JSON is ASCII).
    records: function () { return JSON.parse(text(settings._rollawayRecordsJson())); },

    // ---- runs ----
    // Plays a run file's bytes back: false when the game refuses it (runProblem says why).
    playRun: function (bytes) {
      return withBytes(bytes, null, function (at, size) { return settings._rollawayPlayRun(at, size); }).result === 1;
    },
    runProblem: function () { return text(settings._rollawayRunProblem()); },
    // A kept best run handed to the game, for the ghost: false when it does
    // not decode, is not finished, or is not of the level with this hash.
    keepRun: function (bytes, hash) {
      return withBytes(bytes, hash, function (at, size, hashAt) {
        return settings._rollawayKeepRun(at, size, hashAt);
      }).result === 1;
    },
    // 0 no replay, 1 a replay plays, 2 a replay has ended.
    replayState: function () { return settings._rollawayReplayState(); },
    // The run of the attempt just finished, or null.
    finishedRun: function () {
      var size = settings._rollawayFinishedRun();
      return size > 0 ? bytesAt(settings._rollawayRunBytes(), size) : null;
    },
    finishedIsBest: function () { return settings._rollawayFinishedIsBest() !== 0; },
    // The SHA-256 of the level played, in hex.
    levelHash: function () { return text(settings._rollawayLevelHash()); },
    // Ends the replay: the replayed level's file, or null when it has none.
    stopReplay: function () {
      var size = settings._rollawayStopReplay();
      return size > 0 ? bytesAt(settings._rollawayRunBytes(), size) : null;
    },
    // The ghost shown (true) or not; what the game then shows.
    setGhost: function (on) { return settings._rollawaySetGhost(on ? 1 : 0) === 1; },
    ghostShown: function () { return settings._rollawayGhostShown() === 1; },

    // ---- sound ----
    // The game's sound from now on (the player's first gesture), rendered
    // leadMs ahead of what plays: false when it cannot listen.
    startSound: function (leadMs) { return ready() && settings._rollawaySoundStart(leadMs) === 1; },
    soundSettings: function (muted, music) { settings._rollawaySoundSettings(muted ? 1 : 0, music ? 1 : 0); },
    // The next count samples (16-bit, 44,100 a second), a copy to hand on.
    renderSound: function (count) {
      var size = settings._rollawaySoundRender(count);
      var at = settings._rollawaySoundBlock() >> 1;
      return settings.HEAP16.slice(at, at + size);
    },
    // With Module.keepSound: every sample of the game's sound so far.
    keptSound: function () {
      var at = settings._rollawaySoundKept() >> 1;
      return settings.HEAP16.slice(at, at + settings._rollawaySoundKeptCount());
    },

    // ---- the level editor ----
    // A level file read by the game's own reader, name titling a file
    // without sections: EditorLevel's fields (browser_editor.cpp), width 0
    // with error when it reads no board.
    readEditorLevel: function (bytes, name) {
      var named = new TextEncoder().encode(name + '\0');
      var at = settings._malloc(bytes.length + named.length);
      settings.HEAPU8.set(bytes, at);
      settings.HEAPU8.set(named, at + bytes.length);
      var told = settings._rollawayReadEditorLevel(at, bytes.length, at + bytes.length) >> 2;
      settings._free(at);
      // The words of EditorLevel, in its order.
      var word = settings.HEAP32.slice(told, told + 10);
      if (!word[0])
        return { width: 0, error: text(word[9]) };
      return { width: word[0], height: word[1], timeLimit: word[2],
               cells: bytesAt(word[3], word[0] * word[1]), title: text(word[4]), otherBytes: word[5],
               starts: word[6], fieldsChanged: word[7], startCell: word[8] };
    },
    // Every cell kind drawn as the game draws it: a 320 x 240 frame of words
    // 0x00RRGGBB, little-endian, ten cells of 32 pixels to a row (a top byte
    // set is a pixel not drawn on).
    drawCells: function () { return bytesAt(settings._rollawayDrawCells(), 320 * 240 * 4); }
  };

  // The game's code is asked for after the page's first paint (or a second
  // at most, in a tab out of sight), once every script of the page has
  // asked for what it needs.
  var asked = false;
  function loadGame() {
    if (asked)
      return;
    asked = true;
    var game = document.createElement('script');
    game.src = 'rollaway.js';
    document.body.appendChild(game);
  }
  document.addEventListener('DOMContentLoaded', function () {
    requestAnimationFrame(function () { setTimeout(loadGame); });
    setTimeout(loadGame, 1000);
  });
})();
