// Runs in the page: "Share this run" after a finish makes a link that holds
// the run ("#run=" + base64url of the raw-deflated run file); opening one
// plays the run back, labelled "Replay", then offers "Try it yourself". The
// best run of each level is kept in localStorage under the level's hash and
// races beside the player as a ghost (G, or the Ghost switch). The link's
// bytes only ever reach the game's run reader, which checks them all; its
// messages are shown as text.
(function () {
  'use strict';
  // A run file unpacks to no more than this (15 minutes of steps changing
  // every step, and a level of 64 KB).
  var RUN_LIMIT = 1024 * 1024;
  var KEY_PREFIX = 'rollaway-run-';
  // What levelcheck and the messages call the level of a run played as one's own.
  var RUN_LEVEL = 'the run\u2019s level';

  var bridge = window.rollawayBridge;
  var box = document.getElementById('runs');
  var label = document.getElementById('replayLabel');
  var shareButton = document.getElementById('shareRun');
  var tryButton = document.getElementById('tryIt');
  var ghostSwitch = document.getElementById('ghostSwitch');
  var linkField = document.getElementById('runLink');
  var message = document.getElementById('runMessage');
  var levels = window.RollawayLevels;

  function say(text) {
    message.textContent = text;
  }

  function storage() {
    try {
      return window.localStorage;
    } catch (error) {
      return null;
    }
  }

  // Plays a run file's bytes back; false with the reason shown.
  function playRun(bytes, what) {
    if (!bridge.playRun(bytes)) {
      say(what + ' cannot be played: ' + bridge.runProblem() + '. The shipped levels play.');
      return false;
    }
    say('');
    label.hidden = false;
    tryButton.hidden = true;
    shareButton.hidden = true;
    linkField.hidden = true;
    bridge.canvas.focus();
    return true;
  }

  function unpack(textPart) {
    var packed = levels.fromBase64url(textPart);
    if (!packed)
      return Promise.resolve({ problem: 'the text after #run= is not base64url' });
    if (typeof DecompressionStream === 'undefined')
      return Promise.resolve({ problem: 'this browser cannot unpack it (no DecompressionStream)' });
    var stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return levels.readAll(stream, RUN_LIMIT).then(function (bytes) {
      return bytes ? { bytes: bytes } : { problem: 'it unpacks to more than any run file' };
    }, function () {
      return { problem: 'what it holds is not raw deflate, or is cut short' };
    });
  }

  function linkInAddress() {
    var found = /^#run=(.*)$/.exec(location.hash);
    return found ? found[1] : null;
  }

  function playLink(result) {
    if (result.problem) {
      say('This link\u2019s run is damaged: ' + result.problem + '. The shipped levels play.');
      return;
    }
    playRun(result.bytes, 'This link\u2019s run');
  }

  function keep(hash, bytes) {
    var store = storage();
    if (!store || !/^[0-9a-f]{64}$/.test(hash))
      return;
    try {
      store.setItem(KEY_PREFIX + hash, levels.toBase64url(bytes));
      window.dispatchEvent(new Event('rollawayrunkept'));
    } catch (error) {
      // A full storage keeps what it had.
    }
  }

  // The kept best run of the level with this hash, handed to the game, as
  // bytes; null when none is kept. One that does not decode, is not
  // finished, or is of another level is set aside under its name + ".bad",
  // as the desktop does, and never plays as this level's.
  var handedOver = {};
  function keptRun(hash) {
    var store = storage();
    if (!store || !/^[0-9a-f]{64}$/.test(hash))
      return null;
    var name = KEY_PREFIX + hash, text = null;
    try {
      text = store.getItem(name);
    } catch (error) {}
    if (text === null)
      return null;
    var bytes = levels.fromBase64url(text);
    if (handedOver[hash] === text)
      return bytes;
    if (bytes && bridge.keepRun(bytes, hash)) {
      handedOver[hash] = text;
      return bytes;
    }
    try {
      store.setItem(name + '.bad', text);
      store.removeItem(name);
    } catch (error) {
      // A full storage leaves it; it is refused again at each look.
    }
    return null;
  }

  // Hands every kept best run to the game, for the ghost.
  function handOverKept() {
    var store = storage();
    if (!store)
      return;
    var hashes = [];
    // The names first: setting a run aside changes the store's order.
    for (var i = 0; i < store.length; ++i) {
      var key = store.key(i);
      if (key.indexOf(KEY_PREFIX) === 0)
        hashes.push(key.slice(KEY_PREFIX.length));
    }
    hashes.forEach(keptRun);
  }

  var finishedRun = null;

  // After each finish the game tells of, the attempt's run, kept when it is
  // the level's best; the next level loaded takes it back.
  bridge.onRunFinished(function (shareable) {
    finishedRun = shareable ? bridge.finishedRun() : null;
    if (finishedRun && bridge.finishedIsBest())
      keep(bridge.levelHash(), finishedRun);
    shareButton.hidden = !finishedRun;
  });

  // How a replay goes: "Try it yourself" once it has ended.
  function watchReplay() {
    var replay = bridge.replayState();
    if (replay === 2 && tryButton.hidden)
      tryButton.hidden = false;
    // A replay left for another level: its run is gone, and so is "Try it yourself".
    if (replay === 0 && !tryButton.hidden) {
      tryButton.hidden = true;
      label.hidden = true;
    }
    box.setAttribute('data-replay', String(replay));
  }

  function share() {
    if (!finishedRun)
      return;
    if (typeof CompressionStream === 'undefined') {
      say('This browser cannot pack a run into a link (no CompressionStream).');
      return;
    }
    levels.squeeze(finishedRun).then(function (packed) {
      var link = location.href.replace(/#.*$/, '') + '#run=' + levels.toBase64url(packed);
      linkField.value = link;
      linkField.hidden = false;
      var copied = navigator.clipboard && navigator.clipboard.writeText ?
        navigator.clipboard.writeText(link) : Promise.reject(new Error('no clipboard'));
      copied.then(function () {
        say('The link to this run is copied; whoever opens it watches it. Nothing was uploaded.');
      }, function () {
        linkField.focus();
        linkField.select();
        say('Copy the link below by hand; whoever opens it watches this run. Nothing was uploaded.');
      });
    });
  }

  function tryIt() {
    var bytes = bridge.stopReplay();
    label.hidden = true;
    tryButton.hidden = true;
    if (!bytes) {
      levels.backToShipped();
      return;
    }
    if (location.hash)
      history.replaceState(null, '', location.pathname + location.search);
    levels.play(bytes, RUN_LEVEL, RUN_LEVEL);
  }

  // The Levels list's "Watch best": plays the best run kept for the level
  // with this hash; false when none is kept.
  window.rollawayHasBest = function (hash) {
    return keptRun(hash) !== null;
  };
  window.rollawayWatchBest = function (hash) {
    var bytes = keptRun(hash);
    return bytes ? playRun(bytes, 'The kept run') : false;
  };

  function setGhost(on) {
    var shown = bridge.setGhost(on);
    ghostSwitch.setAttribute('aria-checked', shown ? 'true' : 'false');
  }

  // A link in the address at start plays once the game is set up.
  var fromStart = linkInAddress();
  levels.holdStartFor('run link', fromStart === null ? null : unpack(fromStart), function (linked) {
    handOverKept();
    if (linked)
      playLink(linked);
    box.hidden = false;
    box.setAttribute('data-ready', '');
    setInterval(watchReplay, 100);
  });

  window.addEventListener('hashchange', function () {
    var textPart = linkInAddress();
    if (textPart !== null && bridge.running())
      unpack(textPart).then(playLink);
  });
  // G on the keyboard reaches the game; the switch follows it.
  document.addEventListener('keyup', function (event) {
    if (event.key === 'g' || event.key === 'G')
      setTimeout(function () { setGhost(bridge.ghostShown()); }, 0);
  });
  shareButton.addEventListener('click', share);
  tryButton.addEventListener('click', tryIt);
  ghostSwitch.addEventListener('click', function () {
    setGhost(!bridge.ghostShown());
  });
})();
