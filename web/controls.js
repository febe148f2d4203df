// The page's controls together. Touch, tilt and the gamepad each hold some
// directions, one bit each (the bit of its place in DIRECTIONS); the game is
// told, as the keys they stand for, only when what they hold together
// changes, once a pass after each has been read. Numbers, so that a pass
// allocates nothing.
(function () {
  'use strict';
  var bridge = window.rollawayBridge;
  var DIRECTIONS = ['left', 'right', 'up', 'down'];
  function bit(name) { return 1 << DIRECTIONS.indexOf(name); }
  var held = { touch: 0, tilt: 0, pad: 0 };
  var sent = 0;
  function steer() {
    var on = held.touch | held.tilt | held.pad;
    if (on === sent)
      return;
    for (var d = 0; d < DIRECTIONS.length; ++d)
      if ((on ^ sent) & (1 << d))
        bridge.press(DIRECTIONS[d], (on & (1 << d)) !== 0);
    sent = on;
  }
  function press(name) {
    bridge.press(name, true);
    bridge.press(name, false);
  }

  var readers = [];
  bridge.everyPass(function () {
    for (var i = 0; i < readers.length; ++i)
      readers[i]();
    steer();
  });
  // The game let every key go: so did the page.
  bridge.onKeysLost(function () { sent = 0; });

  window.rollawayControls = {
    DIRECTIONS: DIRECTIONS,
    LEFT: bit('left'), RIGHT: bit('right'), UP: bit('up'), DOWN: bit('down'),
    // What each control holds, written by touch.js, tilt.js and gamepad.js.
    held: held,
    steer: steer,
    press: press,
    // A tap, A or Start: the next level once finished, or on with a paused game.
    goOn: function () { press(bridge.paused() ? 'pause' : 'next'); },
    // read runs at the start of every pass, before the game is told.
    everyPass: function (read) { readers.push(read); }
  };
})();
