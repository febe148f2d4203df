// Records in the page, in localStorage as the desktop's records file
// (rollaway-records(5)), and the Levels list. It watches the phase from
// outside and never touches a frame. Module.keepRecords = false: none.
(function () {
  'use strict';
  var STORE = 'rollaway-records';
  var PHASE_GET_READY = 1, PHASE_FINISHED = 5;
  var MAX_INT = 2147483647, MAX_WHEN = 253402300799;

  var settings = window.Module;
  var panel = document.getElementById('records');
  var shippedList = document.getElementById('shippedRecords');
  var ownList = document.getElementById('ownRecords');
  var ownHeading = document.getElementById('ownRecordsHeading');
  var message = document.getElementById('recordsMessage');
  var continueButton = document.getElementById('continueLevels');
  var firstButton = document.getElementById('firstLevel');
  var levelsBox = document.getElementById('levels');

  var records = { levels: {}, furthest: -1 };
  var shipped = [];   // { key, title } of each shipped level, in order
  var warned = false;

  function say(text) {
    message.textContent = text;
    message.hidden = !text;
  }

  function escapeTitle(title) {
    var text = '';
    for (var i = 0; i < title.length; ++i) {
      var c = title.charCodeAt(i) & 255;
      text += c >= 0x20 && c < 0x7f && c !== 0x5c ? String.fromCharCode(c) : '\\x' + (c < 16 ? '0' : '') + c.toString(16);
    }
    return text;
  }

  function unescapeTitle(text) {
    var title = '';
    for (var i = 0; i < text.length; ++i) {
      var c = text.charCodeAt(i);
      if (c < 0x20 || c >= 0x7f)
        return null;
      if (c !== 0x5c) {
        title += text[i];
        continue;
      }
      var hex = /^\\x([0-9a-f]{2})/.exec(text.slice(i));
      if (!hex)
        return null;
      title += String.fromCharCode(parseInt(hex[1], 16));
      i += 3;
    }
    return title.length <= 79 ? title : null;
  }

  function number(text, low, high) {
    if (!/^[0-9]{1,12}$/.test(text))
      return null;
    var n = Number(text);
    return n >= low && n <= high ? n : null;
  }

  // The good lines of a stored text; bad is set when any line is not.
  function parse(text) {
    var result = { levels: {}, furthest: -1, bad: false };
    var lines = text.split('\n');
    if (lines[0] !== 'rollaway-records 1' || lines.length < 2 || lines[lines.length - 1] !== '') {
      result.bad = lines[0] !== 'rollaway-records 1' || lines[lines.length - 1] !== '';
      if (lines[0] !== 'rollaway-records 1')
        return result;
    }
    var sawFurthest = false;
    for (var i = 1; i < lines.length - 1; ++i) {
      var line = lines[i], m;
      if ((m = /^furthest (\S+)$/.exec(line)) && number(m[1], 0, 99999) !== null && !sawFurthest) {
        sawFurthest = true;
        result.furthest = number(m[1], 0, 99999);
      } else if ((m = /^level ([0-9a-f]{64}) (\S+) (\S+) (\S+) (\S+) (.*)$/.exec(line)) && !result.levels[m[1]]) {
        var r = { bestMs: number(m[2], 0, MAX_INT), bestScore: number(m[3], 0, MAX_INT),
                  finishes: number(m[4], 1, MAX_INT), bestSetAt: number(m[5], 0, MAX_WHEN), title: unescapeTitle(m[6]) };
        if (r.bestMs === null || r.bestScore === null || r.finishes === null || r.bestSetAt === null || r.title === null)
          result.bad = true;
        else
          result.levels[m[1]] = r;
      } else {
        result.bad = true;
      }
    }
    return result;
  }

  function format(all) {
    var text = 'rollaway-records 1\n';
    if (all.furthest >= 0)
      text += 'furthest ' + all.furthest + '\n';
    Object.keys(all.levels).sort().forEach(function (key) {
      var r = all.levels[key];
      text += 'level ' + key + ' ' + r.bestMs + ' ' + r.bestScore + ' ' + r.finishes + ' ' + r.bestSetAt + ' ' +
              escapeTitle(r.title) + '\n';
    });
    return text;
  }

  function storageFailed(error) {
    if (!warned)
      console.warn('rollaway: records not kept: ' + error);
    warned = true;
    say('This browser does not let the page keep your records (storage full or blocked); play goes on.');
  }

  function load() {
    var text = null;
    try {
      text = window.localStorage.getItem(STORE);
    } catch (error) {
      storageFailed(error);
      return;
    }
    if (text === null)
      return;
    var read = parse(text);
    records = { levels: read.levels, furthest: read.furthest };
    if (read.bad) {
      // The damaged text is set aside; the good lines stay.
      try {
        window.localStorage.setItem(STORE + '.bad-' + new Date().toISOString().slice(0, 10), text);
        window.localStorage.setItem(STORE, format(records));
      } catch (error) {
        storageFailed(error);
        return;
      }
      say('Your stored records were damaged; the good ones are kept.');
    }
  }

  // Read, count in, write: another tab of the page may have saved meanwhile.
  function saveFinish(finish) {
    try {
      var text = window.localStorage.getItem(STORE);
      var now = text === null ? { levels: {}, furthest: -1 } : parse(text);
      countIn(now, finish);
      window.localStorage.setItem(STORE, format(now));
      records = { levels: now.levels, furthest: now.furthest };
    } catch (error) {
      countIn(records, finish);
      storageFailed(error);
    }
  }

  function countIn(all, finish) {
    var r = all.levels[finish.key];
    if (!r) {
      all.levels[finish.key] = { bestMs: finish.ms, bestScore: finish.score, finishes: 1, bestSetAt: finish.when,
                                 title: finish.title.slice(0, 79) };
    } else {
      r.finishes = Math.min(MAX_INT, r.finishes + 1);
      if (finish.ms < r.bestMs) {
        r.bestMs = finish.ms;
        r.bestSetAt = finish.when;
      }
      if (finish.score > r.bestScore)
        r.bestScore = finish.score;
    }
    if (finish.shipped > all.furthest)
      all.furthest = finish.shipped;
  }

  function latin1(at, size) {
    var text = '';
    for (var i = 0; size < 0 ? settings.HEAPU8[at + i] : i < size; ++i)
      text += String.fromCharCode(settings.HEAPU8[at + i]);
    return text;
  }

  function digest(at, size) {
    var bytes = settings.HEAPU8.slice(at, at + size);
    return crypto.subtle.digest('SHA-256', bytes).then(function (hash) {
      return Array.prototype.map.call(new Uint8Array(hash), function (b) {
        return (b < 16 ? '0' : '') + b.toString(16);
      }).join('');
    });
  }

  function readShipped() {
    var found = [];
    for (var n = 0; ; ++n) {
      var size = settings._rollawayReadShippedLevel(n);
      if (size < 0)
        break;
      found.push({ title: latin1(settings._rollawayPlayedTitle(), -1),
                   key: digest(settings._rollawayLevelBytes(), size) });
    }
    return Promise.all(found.map(function (level) { return level.key; })).then(function (keys) {
      shipped = found.map(function (level, n) { return { title: level.title, key: keys[n] }; });
    });
  }

  function firstUnfinished() {
    for (var n = 0; n < shipped.length; ++n)
      if (!records.levels[shipped[n].key])
        return n;
    return 0;
  }

  // The furthest level one may choose: one past the furthest finished.
  function reachable() {
    var furthest = records.furthest;
    shipped.forEach(function (level, n) { if (records.levels[level.key] && n > furthest) furthest = n; });
    return Math.min(shipped.length - 1, furthest + 1);
  }

  function playShipped(n) {
    if (levelsBox.getAttribute('data-state') === 'own')
      document.getElementById('backToLevels').click();
    settings._rollawayStartShippedLevel(n);
    if (settings.canvas)
      settings.canvas.focus();
  }

  function seconds(ms) {
    return (Math.fround(ms) / 1000).toFixed(2) + 's';
  }

  function item(title, record, n) {
    var li = document.createElement('li');
    var button = document.createElement(n === undefined ? 'span' : 'button');
    button.className = 'recordLevel';
    var name = document.createElement('span');
    name.className = 'recordTitle';
    name.textContent = (n === undefined ? '' : n + '. ') + title;
    var best = document.createElement('span');
    best.className = 'recordBest';
    best.textContent = record ? seconds(record.bestMs) + ' \u00b7 ' + record.bestScore : '\u2013';
    button.appendChild(name);
    button.appendChild(best);
    if (n !== undefined) {
      button.type = 'button';
      button.disabled = n > reachable();
      button.setAttribute('data-level', n);
      button.addEventListener('click', function () { playShipped(n); });
    }
    li.appendChild(button);
    return li;
  }

  function show() {
    shippedList.textContent = '';
    shipped.forEach(function (level, n) {
      shippedList.appendChild(item(level.title, records.levels[level.key], n));
    });
    ownList.textContent = '';
    var keys = {};
    shipped.forEach(function (level) { keys[level.key] = true; });
    Object.keys(records.levels).sort().forEach(function (key) {
      if (!keys[key])
        ownList.appendChild(item(records.levels[key].title, records.levels[key]));
    });
    ownHeading.hidden = ownList.hidden = ownList.childNodes.length === 0;
  }

  var lastPhase = '', startScore = 0, attempt = null;

  function watch() {
    var phase = settings._rollawayPhase();
    var seen = phase + ':' + settings._rollawayPhaseStart();
    if (seen !== lastPhase) {
      if (phase === PHASE_GET_READY) {
        var own = levelsBox.getAttribute('data-state') === 'own';
        var level = settings._rollawayLevelNumber();
        var size = settings._rollawayReadLevelFile();
        attempt = size < 0 ? null : {
          key: digest(settings._rollawayLevelBytes(), size),
          title: own ? latin1(settings._rollawayPlayedTitle(), -1) : (shipped[level] || { title: '' }).title,
          shipped: own ? -1 : level
        };
        startScore = settings._rollawayScore();
      } else if (phase === PHASE_FINISHED && attempt) {
        var done = attempt;
        attempt = null;
        var ms = settings._rollawayPlayTime(), score = settings._rollawayScore() - startScore;
        done.key.then(function (key) {
          saveFinish({ key: key, title: done.title, ms: ms, score: score, shipped: done.shipped,
                       when: Math.floor(Date.now() / 1000) });
          show();
        });
      }
      lastPhase = seen;
    }
    requestAnimationFrame(watch);
  }

  settings.postRun = [].concat(settings.postRun || [], function () {
    if (settings.keepRecords === false)
      return;
    // Digests come from the browser, which gives them on https and localhost only.
    if (!window.crypto || !crypto.subtle) {
      panel.hidden = false;
      say('Records are kept when the page is served over https.');
      return;
    }
    load();
    readShipped().then(function () {
      show();
      panel.hidden = false;
      // Where the player left off, unless a link's level is already in play.
      if (levelsBox.getAttribute('data-state') !== 'own' && firstUnfinished() > 0)
        playShipped(firstUnfinished());
      panel.setAttribute('data-ready', '');
      requestAnimationFrame(watch);
    });
  });

  continueButton.addEventListener('click', function () { playShipped(firstUnfinished()); });
  firstButton.addEventListener('click', function () { playShipped(0); });
})();
