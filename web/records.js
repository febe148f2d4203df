// The Levels list. The game keeps the records (in this origin's
// localStorage) and counts each finish; this draws what it hands over (the
// bridge's records) after start-up and after each finish, and never touches
// a frame. With keepRecords false in the game's settings (the bridge's
// keepsRecords) it keeps none and shows none.
(function () {
  'use strict';
  var bridge = window.rollawayBridge;
  var $ = document.getElementById.bind(document);
  var panel = $('records'), shippedList = $('shippedRecords'), ownList = $('ownRecords');
  var ownHeading = $('ownRecordsHeading'), message = $('recordsMessage'), levelsBox = $('levels');

  var list = null;

  function read() {
    list = bridge.records();
  }

  function say(text) {
    message.textContent = text;
    message.hidden = !text;
  }

  function playShipped(n) {
    if (levelsBox.getAttribute('data-state') === 'own')
      $('backToLevels').click();
    bridge.startShippedLevel(n);
    bridge.canvas.focus();
  }

  function item(row, n) {
    var li = document.createElement('li');
    var button = document.createElement(n === undefined ? 'span' : 'button');
    button.className = 'recordLevel';
    var name = document.createElement('span');
    name.className = 'recordTitle';
    name.textContent = (n === undefined ? '' : n + '. ') + row.title;
    var best = document.createElement('span');
    best.className = 'recordBest';
    best.textContent = row.time ? row.time + ' \u00b7 ' + row.score : '\u2013';
    button.appendChild(name);
    button.appendChild(best);
    if (n !== undefined) {
      button.type = 'button';
      button.disabled = n > list.reachable;
      button.setAttribute('data-level', n);
      button.addEventListener('click', function () { playShipped(n); });
    }
    li.appendChild(button);
    // The kept best run, when there is one, plays from here.
    if (row.time && window.rollawayHasBest && window.rollawayHasBest(row.key)) {
      var watch = document.createElement('button');
      watch.type = 'button';
      watch.className = 'recordWatch';
      watch.textContent = 'Watch best';
      watch.setAttribute('data-key', row.key);
      watch.addEventListener('click', function () { window.rollawayWatchBest(row.key); });
      li.appendChild(watch);
    }
    return li;
  }

  function show() {
    read();
    shippedList.textContent = '';
    list.shipped.forEach(function (row, n) { shippedList.appendChild(item(row, n)); });
    ownList.textContent = '';
    list.own.forEach(function (row) { ownList.appendChild(item(row)); });
    ownHeading.hidden = ownList.hidden = list.own.length === 0;
    say(list.notKept && list.damaged
        ? 'Some of your stored records are damaged; the others are shown, but this browser does not let the page keep them (storage full or blocked); play goes on.'
        : list.notKept ? 'This browser does not let the page keep your records (storage full or blocked); play goes on.'
        : list.damaged ? 'Some of your stored records were damaged and are set aside; the others are kept.' : '');
  }

  bridge.afterStart(function () {
    if (!bridge.keepsRecords())
      return;
    show();
    panel.hidden = false;
    // Where the player left off, unless a link's level is already in play.
    if (levelsBox.getAttribute('data-state') !== 'own' && list.continueAt > 0)
      playShipped(list.continueAt);
    panel.setAttribute('data-ready', '');
    bridge.onRecordsChanged(show);
    // A best run kept after the list was drawn gets its "Watch best".
    window.addEventListener('rollawayrunkept', show);
  });

  $('continueLevels').addEventListener('click', function () { playShipped(list.continueAt); });
  $('firstLevel').addEventListener('click', function () { playShipped(0); });
})();
