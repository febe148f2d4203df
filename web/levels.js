// Levels from outside the page: "Open a level", a dropped file, and links
// that carry a level ("#level=" + base64url of its raw-deflated bytes). The
// level goes to the game as bytes only (rollawayPlayLevel), which checks it
// with levelcheck's own code and plays it; a link never names a file.
(function () {
  'use strict';
  // A link's level unpacks to no more than this; unpacking stops there.
  var LINK_LIMIT = 64 * 1024;
  // Opened files up to this size are read (the game's largest board, 2048 x
  // 2048 cells, with its line ends and fields).
  var FILE_LIMIT = 2049 * 2048 + 4096;

  var settings = window.Module;
  var box = document.getElementById('levels');
  var picker = document.getElementById('levelFile');
  var shareButton = document.getElementById('shareLevel');
  var backButton = document.getElementById('backToLevels');
  var linkField = document.getElementById('levelLink');
  var message = document.getElementById('levelMessage');
  var problems = document.getElementById('levelProblems');
  var pageTitle = document.title;

  // What the game prints goes to the console, except while levelcheck runs:
  // its lines are the problems listed under the game.
  var collected = null;
  settings.print = function (text) {
    if (collected)
      collected.push(text);
    else
      console.log(text);
  };

  function say(text) {
    message.textContent = text;
  }

  function showProblems(lines) {
    problems.textContent = lines.join('\n');
    problems.hidden = lines.length === 0;
  }

  function setState(state) {
    box.setAttribute('data-state', state);
    backButton.hidden = state !== 'own';
  }

  function focusGame() {
    if (settings.canvas)
      settings.canvas.focus();
  }

  // Hands the bytes to the game: true when it plays them. what names the
  // level in the messages ("the file x.txt", "the link's level").
  function play(bytes, what) {
    var at = settings._malloc(Math.max(1, bytes.length));
    settings.HEAPU8.set(bytes, at);
    collected = [];
    var plays = settings._rollawayPlayLevel(at, bytes.length) === 1;
    var lines = collected;
    collected = null;
    settings._free(at);
    showProblems(lines);
    hideLink();
    if (!plays) {
      say('The game cannot play ' + what + (lines.length ? ', as levelcheck says below' : '') +
          '; the game goes on as it was.');
      return false;
    }
    var title = latin1(settings.HEAPU8, settings._rollawayPlayedTitle());
    document.title = title + ' \u2013 ' + pageTitle;
    setState('own');
    say('Playing ' + what + ', \u201c' + title + '\u201d' +
        (lines.length ? '; levelcheck reports what is listed below.' : '; levelcheck finds nothing wrong.'));
    return true;
  }

  // A NUL-terminated string of the game's bytes.
  function latin1(heap, at) {
    var text = '';
    while (heap[at])
      text += String.fromCharCode(heap[at++]);
    return text;
  }

  function backToShipped() {
    settings._rollawayShippedLevels();
    document.title = pageTitle;
    setState('shipped');
    say('');
    showProblems([]);
    hideLink();
    if (location.hash)
      history.replaceState(null, '', location.pathname + location.search);
    focusGame();
  }

  function openFile(file) {
    if (!file)
      return;
    if (file.size > FILE_LIMIT) {
      say('The file ' + file.name + ' is ' + file.size + ' bytes, more than any level the game can play.');
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      if (play(new Uint8Array(buffer), 'the file ' + file.name) && location.hash)
        history.replaceState(null, '', location.pathname + location.search);
      focusGame();
    }, function () {
      say('The file ' + file.name + ' cannot be read.');
    });
  }

  // base64url without padding, as the link carries it.
  function toBase64url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 8192)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % 4 === 1)
      return null;
    var binary = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((text.length + 3) % 4));
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i)
      bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function readAll(stream, limit) {
    var reader = stream.getReader();
    var parts = [];
    var total = 0;
    function next() {
      return reader.read().then(function (step) {
        if (step.done) {
          var all = new Uint8Array(total);
          var at = 0;
          parts.forEach(function (part) { all.set(part, at); at += part.length; });
          return all;
        }
        total += step.value.length;
        if (limit && total > limit) {
          reader.cancel().catch(function () {});
          return null;
        }
        parts.push(step.value);
        return next();
      });
    }
    return next();
  }

  function squeeze(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return readAll(stream, 0);
  }

  // The level a link carries, or the reason it cannot be read.
  function unpackLink(text) {
    var packed = fromBase64url(text);
    if (!packed)
      return Promise.resolve({ problem: 'the text after #level= is not base64url' });
    if (typeof DecompressionStream === 'undefined')
      return Promise.resolve({ problem: 'this browser cannot unpack it (no DecompressionStream)' });
    var stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return readAll(stream, LINK_LIMIT).then(function (bytes) {
      return bytes ? { bytes: bytes } : { problem: 'it unpacks to more than 64 KB, more than a link may hold' };
    }, function () {
      return { problem: 'what it holds is not raw deflate, or is cut short' };
    });
  }

  function linkInAddress() {
    var found = /^#level=(.*)$/.exec(location.hash);
    return found ? found[1] : null;
  }

  function playLink(result) {
    if (result.problem) {
      say('This link\u2019s level is damaged: ' + result.problem + '. The shipped levels play.');
      showProblems([]);
      return;
    }
    play(result.bytes, 'the link\u2019s level');
  }

  function hideLink() {
    linkField.hidden = true;
    linkField.value = '';
  }

  function share() {
    if (typeof CompressionStream === 'undefined') {
      say('This browser cannot pack a level into a link (no CompressionStream).');
      return;
    }
    var size = settings._rollawayReadLevelFile();
    if (size < 0) {
      say('The level\u2019s file cannot be read.');
      return;
    }
    if (size > LINK_LIMIT) {
      say('This level is more than 64 KB, too big for a link.');
      return;
    }
    var bytes = settings.HEAPU8.slice(settings._rollawayLevelBytes(), settings._rollawayLevelBytes() + size);
    squeeze(bytes).then(function (packed) {
      var link = location.href.replace(/#.*$/, '') + '#level=' + toBase64url(packed);
      linkField.value = link;
      linkField.hidden = false;
      var copied = navigator.clipboard && navigator.clipboard.writeText ?
        navigator.clipboard.writeText(link) : Promise.reject(new Error('no clipboard'));
      copied.then(function () {
        say('The link to this level is copied; whoever opens it plays it. Nothing was uploaded.');
      }, function () {
        linkField.focus();
        linkField.select();
        say('Copy the link below by hand; whoever opens it plays this level. Nothing was uploaded.');
      });
    });
  }

  // A link in the address at start plays once the game is set up, before its
  // first frame: the game's start waits until the link is unpacked.
  var fromStart = linkInAddress();
  var unpacked = fromStart === null ? null : unpackLink(fromStart);
  var linked = null;
  if (unpacked)
    unpacked.then(function (result) { linked = result; });
  settings.preRun = [].concat(settings.preRun || [], function () {
    if (!unpacked)
      return;
    settings.addRunDependency('level link');
    unpacked.then(function () { settings.removeRunDependency('level link'); });
  });
  settings.postRun = [].concat(settings.postRun || [], function () {
    setState('shipped');
    if (linked)
      playLink(linked);
    box.hidden = false;
    box.setAttribute('data-ready', '');
  });

  // A link pasted into the address of the open page.
  window.addEventListener('hashchange', function () {
    var text = linkInAddress();
    if (text !== null && settings.calledRun)
      unpackLink(text).then(playLink);
  });

  picker.addEventListener('change', function () {
    openFile(picker.files[0]);
    picker.value = '';
  });
  document.addEventListener('dragover', function (event) {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    if (!settings.calledRun)
      return;
    var files = event.dataTransfer.files;
    if (files.length === 0)
      say('Drop a level file (a text file) to play it.');
    else
      openFile(files[0]);
  });
  // What runs.js shares with the levels: packing, links and playing bytes.
  window.RollawayLevels = {
    play: play,
    backToShipped: backToShipped,
    toBase64url: toBase64url,
    fromBase64url: fromBase64url,
    readAll: readAll,
    squeeze: squeeze
  };

  shareButton.addEventListener('click', share);
  backButton.addEventListener('click', backToShipped);
})();
