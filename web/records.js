// Records in the page (this origin's localStorage), by the SHA-256 of each
// level file, and the Levels list. It watches the phase from outside and
// never touches a frame. Module.keepRecords = false keeps none.
(function () {
  'use strict';
  // One entry per level, "rollaway-level-" + its key: [best ms, best score,
  // finishes, when the best was set (s), title]; and "rollaway-furthest".
  var PREFIX = 'rollaway-level-', FURTHEST = 'rollaway-furthest';
  var MAX_INT = 2147483647;

  var settings = window.Module;
  var $ = document.getElementById.bind(document);
  var panel = $('records'), shippedList = $('shippedRecords'), ownList = $('ownRecords');
  var ownHeading = $('ownRecordsHeading'), message = $('recordsMessage'), levelsBox = $('levels');

  var records = { levels: {}, furthest: -1 };
  var shipped = [];   // { key, title } of each shipped level, in order
  var warned = false;

  function say(text) {
    message.textContent = text;
    message.hidden = !text;
  }

  function whole(n, low) {
    return Number.isInteger(n) && n >= low && n <= MAX_INT;
  }

  // A stored entry, or null when it is damaged.
  function readEntry(text) {
    try {
      var v = JSON.parse(text);
      if (Array.isArray(v) && v.length === 5 && whole(v[0], 0) && whole(v[1], 0) && whole(v[2], 1) &&
          Number.isInteger(v[3]) && v[3] >= 0 && typeof v[4] === 'string' && v[4].length <= 79)
        return { bestMs: v[0], bestScore: v[1], finishes: v[2], bestSetAt: v[3], title: v[4] };
    } catch (error) {}
    return null;
  }

  // The furthest shipped level finished, -1 for none (or a damaged entry).
  function storedFurthest(store) {
    var text = store.getItem(FURTHEST);
    return text !== null && /^[0-9]{1,5}$/.test(text) ? Number(text) : -1;
  }

  function storageFailed(error) {
    if (!warned)
      console.warn('rollaway: records not kept: ' + error);
    warned = true;
    say('This browser does not let the page keep your records (storage full or blocked); play goes on.');
  }

  // Every good entry; a damaged one is set aside under its name + ".bad".
  function load() {
    try {
      var store = window.localStorage, bad = 0, names = [];
      // The names first: setting a damaged entry aside changes the store's
      // order of keys, and a walk over it would then miss good ones.
      for (var i = 0; i < store.length; ++i)
        names.push(store.key(i));
      for (var j = 0; j < names.length; ++j) {
        var name = names[j];
        if (name.indexOf(PREFIX) !== 0 || /\.bad$/.test(name))
          continue;
        var r = /^[0-9a-f]{64}$/.test(name.slice(PREFIX.length)) && readEntry(store.getItem(name));
        if (r) {
          records.levels[name.slice(PREFIX.length)] = r;
        } else {
          ++bad;
          store.setItem(name + '.bad', store.getItem(name));
          store.removeItem(name);
        }
      }
      records.furthest = storedFurthest(store);
      if (bad)
        say('Some of your stored records were damaged and are set aside; the others are kept.');
    } catch (error) {
      storageFailed(error);
    }
  }

  // Read, count in, write: another tab of the page may have saved meanwhile.
  function saveFinish(finish) {
    var mine = { levels: {}, furthest: records.furthest };
    try {
      var store = window.localStorage, name = PREFIX + finish.key;
      var kept = store.getItem(name);
      if (kept !== null && readEntry(kept))
        mine.levels[finish.key] = readEntry(kept);
      mine.furthest = Math.max(records.furthest, storedFurthest(store));
      countIn(mine, finish);
      var r = mine.levels[finish.key];
      store.setItem(name, JSON.stringify([r.bestMs, r.bestScore, r.finishes, r.bestSetAt, r.title]));
      if (mine.furthest >= 0)
        store.setItem(FURTHEST, String(mine.furthest));
      records.levels[finish.key] = r;
      records.furthest = mine.furthest;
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
      $('backToLevels').click();
    settings._rollawayStartShippedLevel(n);
    if (settings.canvas)
      settings.canvas.focus();
  }

  function seconds(ms) {
    return (Math.fround(ms) / 1000).toFixed(2) + 's';
  }

  function item(title, record, n, key) {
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
    // The kept best run, when there is one, plays from here.
    if (record && key && window.rollawayHasBest && window.rollawayHasBest(key)) {
      var watch = document.createElement('button');
      watch.type = 'button';
      watch.className = 'recordWatch';
      watch.textContent = 'Watch best';
      watch.setAttribute('data-key', key);
      watch.addEventListener('click', function () { window.rollawayWatchBest(key); });
      li.appendChild(watch);
    }
    return li;
  }

  function show() {
    shippedList.textContent = '';
    shipped.forEach(function (level, n) {
      shippedList.appendChild(item(level.title, records.levels[level.key], n, level.key));
    });
    ownList.textContent = '';
    var keys = {};
    shipped.forEach(function (level) { keys[level.key] = true; });
    Object.keys(records.levels).sort().forEach(function (key) {
      if (!keys[key])
        ownList.appendChild(item(records.levels[key].title, records.levels[key], undefined, key));
    });
    ownHeading.hidden = ownList.hidden = ownList.childNodes.length === 0;
  }

  var lastPhase = '', startScore = 0, attempt = null;

  function watch() {
    var phase = settings._rollawayPhase();
    var seen = phase + ':' + settings._rollawayPhaseStart();
    if (seen !== lastPhase) {
      // A replay is watched, not played: no record of it.
      var replaying = settings._rollawayReplayState && settings._rollawayReplayState() !== 0;
      // The game's phase numbers (Module.phases), told as it starts.
      if (phase === settings.phases.getReady && replaying) {
        attempt = null;
      } else if (phase === settings.phases.getReady) {
        var own = levelsBox.getAttribute('data-state') === 'own';
        var level = settings._rollawayLevelNumber();
        var size = settings._rollawayReadLevelFile();
        attempt = size < 0 ? null : {
          key: digest(settings._rollawayLevelBytes(), size),
          title: own ? latin1(settings._rollawayPlayedTitle(), -1) : (shipped[level] || { title: '' }).title,
          shipped: own ? -1 : level
        };
        startScore = settings._rollawayScore();
      } else if (phase === settings.phases.finished && attempt) {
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
      // A best run kept after the list was drawn gets its "Watch best".
      window.addEventListener('rollawayrunkept', show);
      requestAnimationFrame(watch);
    });
  });

  $('continueLevels').addEventListener('click', function () { playShipped(firstUnfinished()); });
  $('firstLevel').addEventListener('click', function () { playShipped(0); });
})();
