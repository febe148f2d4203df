// The gamepad, read once a pass from its connection until none is left
// (reading the pads costs a good part of a pass): the left stick and the
// buttons of the game's table (the d-pad steers, A and Start go on, Select
// pauses).
(function () {
  'use strict';
  var bridge = window.rollawayBridge;
  var controls = window.rollawayControls;
  var DEAD_ZONE = 0.35;
  var padsWatched = false;
  function watchPads() { padsWatched = true; }
  window.addEventListener('gamepadconnected', watchPads);
  window.addEventListener('gamepaddisconnected', watchPads);
  var padButtons = { go: false, pause: false };
  var pad = null;
  function padButton(n) { return !!(pad && pad.buttons[n] && pad.buttons[n].pressed); }
  function padAxis(n) { return pad && pad.axes.length > n ? pad.axes[n] : 0; }
  function readPad() {
    var pads = navigator.getGamepads ? navigator.getGamepads() : null;
    pad = null;
    for (var i = 0; pads && i < pads.length && !pad; ++i)
      if (pads[i] && pads[i].connected && pads[i].mapping === 'standard')
        pad = pads[i];
    var x = padAxis(0), y = padAxis(1);
    var steers = (y < -DEAD_ZONE ? controls.UP : 0) | (y > DEAD_ZONE ? controls.DOWN : 0) |
                 (x < -DEAD_ZONE ? controls.LEFT : 0) | (x > DEAD_ZONE ? controls.RIGHT : 0);
    var go = false, pause = false;
    var table = bridge.controls().pad;
    for (var b = 0; b < table.length; ++b) {
      if (!padButton(table[b].button))
        continue;
      var d = controls.DIRECTIONS.indexOf(table[b].name);
      if (d >= 0)
        steers |= 1 << d;
      go = go || table[b].name === 'next';
      pause = pause || table[b].name === 'pause';
    }
    controls.held.pad = steers;
    if (go && !padButtons.go)
      controls.goOn();
    if (pause && !padButtons.pause)
      controls.press('pause');
    padButtons.go = go;
    padButtons.pause = pause;
    padsWatched = pad !== null;
    pad = null;
  }
  controls.everyPass(function () {
    if (padsWatched)
      readPad();
  });
})();
