// The buttons beside the game: Pause and Start again act as P and R, Full
// screen asks the browser; none takes the keys from the game. (Tilt to steer
// is tilt.js's.)
(function () {
  'use strict';
  var bridge = window.rollawayBridge;
  var controls = window.rollawayControls;
  var canvas = bridge.canvas;
  var pauseButton = document.getElementById('pause');
  var fullscreenButton = document.getElementById('fullscreen');

  function button(element, action) {
    element.addEventListener('click', function () {
      action();
      if (document.activeElement === element)
        canvas.focus({ preventScroll: true });
    });
  }
  button(pauseButton, function () { controls.press('pause'); });
  button(document.getElementById('restart'), function () { controls.press('restart'); });
  // (Hidden where the browser has no full screen by the page's first fit.)
  button(fullscreenButton, function () {
    if (document.fullscreenElement)
      document.exitFullscreen();
    else
      document.documentElement.requestFullscreen().catch(function () {});
  });
  document.addEventListener('fullscreenchange', function () {
    fullscreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    window.rollawayFit();
  });

  // The pause button is written only when the pause changes: no DOM in a pass.
  var pauseShown = false;
  bridge.everyPass(function () {
    var isPaused = bridge.paused();
    if (isPaused !== pauseShown) {
      pauseShown = isPaused;
      pauseButton.setAttribute('aria-pressed', String(isPaused));
      pauseButton.textContent = isPaused ? 'Resume' : 'Pause';
    }
  });
})();
