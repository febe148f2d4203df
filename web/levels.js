// Levels from outside the page: "Open a level", a dropped file, and links
// that carry a level ("#level=" + base64url of its raw-deflated bytes). The
// level goes to the game as bytes only (the bridge's playLevel), which
// checks it with levelcheck's own code and plays it; a link never names a
// file.
(function () {
  'use strict';
  // A link's level unpacks to no more than this; unpacking stops there.
  var LINK_LIMIT = 64 * 1024;
  // Opened files up to this size are read (the game's largest board, 2048 x
  // 2048 cells, with its line ends and fields).
  var FILE_LIMIT = 2049 * 2048 + 4096;

  var bridge = window.rollawayBridge;
  var box = document.getElementById('levels');
  var picker = document.getElementById('levelFile');
  var shareButton = document.getElementById('shareLevel');
  var backButton = document.getElementById('backToLevels');
  var linkField = document.getElementById('levelLink');
  var message = document.getElementById('levelMessage');
  var problems = document.getElementById('levelProblems');
  var report = document.getElementById('levelReport');
  var pageTitle = document.title;
  // What levelcheck calls a level a link carries.
  var LINKED = 'the linked level';

  // The messages' box scrolls: whatever it holds, the game stays put.
  function say(text) {
    message.textContent = text;
    report.scrollTop = 0;
    markScrolling();
  }

  function showProblems(lines) {
    problems.textContent = lines.join('\n');
    problems.hidden = lines.length === 0;
    markScrolling();
  }

  // A box that holds more than it shows scrolls by touch.
  function markScrolling() {
    var scrolls = report.scrollHeight > report.clientHeight;
    if (scrolls !== report.hasAttribute('data-scrolls'))
      report.toggleAttribute('data-scrolls', scrolls);
  }
  window.addEventListener('resize', markScrolling);
  // The records and the runs write in the box too, and its height follows the buttons' rows.
  new MutationObserver(markScrolling).observe(report, { childList: true, subtree: true, characterData: true,
                                                        attributes: true, attributeFilter: ['hidden'] });
  if (window.ResizeObserver)
    new ResizeObserver(markScrolling).observe(report);

  function setState(state) {
    box.setAttribute('data-state', state);
    backButton.hidden = state !== 'own';
  }

  function focusGame() {
    bridge.canvas.focus();
  }

  // Hands the bytes to the game: true when it plays them. name is what
  // levelcheck calls the level; what names it in the messages.
  function play(bytes, name, what) {
    var run = bridge.playLevel(bytes, name);
    var plays = run.plays;
    var lines = run.lines;
    if (api.onplay)
      api.onplay(plays ? what : null);
    showProblems(lines);
    hideLink();
    if (!plays) {
      say('The game cannot play ' + what + (lines.length ? ', as levelcheck says below' : '') +
          '; the game goes on as it was.');
      return false;
    }
    var title = shownTitle(bridge.playedTitle());
    document.title = title ? title + ' \u2013 ' + pageTitle : pageTitle;
    setState('own');
    // A title of blanks alone shows nothing: the level is named for that.
    say('Playing ' + what + ', ' + (title ? '\u201c' + title + '\u201d' : 'an untitled level') +
        (lines.length ? '; levelcheck reports what is listed below.' : '; levelcheck finds nothing wrong.'));
    return true;
  }

  // A title as the game's status line shows it, without the line ends it
  // does not draw; UTF-8 when it is that, else Latin-1.
  function shownTitle(bytes) {
    var text;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (notUtf8) {
      text = '';
      for (var i = 0; i < bytes.length; ++i)
        text += String.fromCharCode(bytes[i]);
    }
    return text.replace(/[\u0000-\u001f\u007f]/g, '').trim();
  }

  function backToShipped() {
    bridge.shippedLevels();
    if (api.onplay)
      api.onplay(null);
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
      if (play(new Uint8Array(buffer), file.name, 'the file ' + file.name) && location.hash)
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

  // Padding ("=", or "%3D" once escaped) is optional: Python's encoder adds it.
  function fromBase64url(text) {
    var padded = /^([A-Za-z0-9_-]+)((?:=|%3[Dd]){0,2})$/.exec(text);
    if (!padded)
      return null;
    var padding = padded[2].replace(/%3[Dd]/g, '=').length;
    text = padded[1];
    if (text.length % 4 === 1 || (padding && (text.length + padding) % 4 !== 0))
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
  // The link that plays these bytes.
  function linkFor(bytes) {
    return squeeze(bytes).then(function (packed) {
      return location.href.replace(/#.*$/, '') + '#level=' + toBase64url(packed);
    });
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

  // atStart: the link came with the page.
  function playLink(result, atStart) {
    if (result.problem) {
      say('This link\u2019s level is damaged: ' + result.problem + '. ' + whatGoesOn(atStart));
      showProblems([]);
      return;
    }
    play(result.bytes, LINKED, LINKED);
  }

  function whatGoesOn(atStart) {
    if (box.getAttribute('data-state') === 'own')
      return 'The level you were playing goes on.';
    return atStart ? 'The shipped levels play.' : 'The shipped levels go on.';
  }

  function hideLink() {
    linkField.hidden = true;
    linkField.value = '';
    markScrolling();
  }

  function share() {
    if (typeof CompressionStream === 'undefined') {
      say('This browser cannot pack a level into a link (no CompressionStream).');
      return;
    }
    var bytes = bridge.levelFile();
    if (!bytes) {
      say('The level\u2019s file cannot be read.');
      return;
    }
    if (bytes.length > LINK_LIMIT) {
      say('This level is more than 64 KB, too big for a link.');
      return;
    }
    linkFor(bytes).then(function (link) {
      linkField.value = link;
      linkField.hidden = false;
      markScrolling();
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

  // A link in the address at start (unpacked, a promise, or null when there
  // is none) plays once the game is set up, before its first frame: the
  // game's start waits until the link is unpacked. ready(result) runs once
  // the game is set up, with what the link held (null: no link).
  function holdStartFor(name, unpacked, ready) {
    var linked = null;
    if (unpacked) {
      unpacked.then(function (result) { linked = result; });
      bridge.holdStart(name, unpacked);
    }
    bridge.afterStart(function () {
      ready(linked);
    });
  }

  var fromStart = linkInAddress();
  holdStartFor('level link', fromStart === null ? null : unpackLink(fromStart), function (linked) {
    setState('shipped');
    if (linked)
      playLink(linked, true);
    // Shown from the start, so that nothing moves; usable now.
    picker.disabled = false;
    shareButton.disabled = false;
    var make = document.getElementById('makeLevel');
    if (make)
      make.disabled = false;
    box.setAttribute('data-ready', '');
  });

  // A link pasted into the address of the open page.
  window.addEventListener('hashchange', function () {
    var text = linkInAddress();
    if (text !== null && bridge.running())
      unpackLink(text).then(function (result) { playLink(result, false); });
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
    if (!bridge.running())
      return;
    var files = event.dataTransfer.files;
    if (files.length === 0)
      say('Drop a level file (a text file) to play it.');
    else
      openFile(files[0]);
  });
  // What runs.js and the level editor share with the levels: packing,
  // links and playing bytes. The editor is fetched (editor.js, editor.css)
  // only when "Make a level" is first chosen, so the first load stays small.
  var api = window.RollawayLevels = {
    LINK_LIMIT: LINK_LIMIT,
    // Plays bytes, levelcheck calling them name, the messages what.
    play: play,
    backToShipped: backToShipped,
    toBase64url: toBase64url,
    fromBase64url: fromBase64url,
    readAll: readAll,
    squeeze: squeeze,
    link: linkFor,
    holdStartFor: holdStartFor,
    // Told what plays (what names it), or null for the shipped levels.
    onplay: null
  };

  shareButton.addEventListener('click', share);
  backButton.addEventListener('click', backToShipped);

  var makeButton = document.getElementById('makeLevel');
  var editorLoaded = null;
  function loadEditor() {
    if (!editorLoaded)
      editorLoaded = new Promise(function (resolve, reject) {
        var style = document.createElement('link');
        style.rel = 'stylesheet';
        style.href = 'editor.css';
        document.head.appendChild(style);
        var script = document.createElement('script');
        script.src = 'editor.js';
        script.onload = function () { resolve(window.rollawayEditor); };
        script.onerror = function () {
          editorLoaded = null;
          style.remove();
          script.remove();
          reject(new Error('editor.js'));
        };
        document.head.appendChild(script);
      });
    return editorLoaded;
  }
  if (makeButton)
    makeButton.addEventListener('click', function () {
      loadEditor().then(function (editor) { editor.open(); }, function () {
        say('The level editor cannot be loaded (is the network gone?); the game goes on.');
      });
    });
})();
