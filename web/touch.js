// Touch and keys: a finger dragged anywhere on the free part of the page
// steers and a tap goes on; the keyboard reaches the game for its own keys
// alone.
(function () {
  'use strict';
  var bridge = window.rollawayBridge;
  var controls = window.rollawayControls;
  var canvas = bridge.canvas;
  var main = document.querySelector('main');

  // Played by touch or by keys, for the paused frame's words on going on (a
  // tap, or P): the last control used tells, as a tablet may have a keyboard
  // and a laptop a touch screen, and a browser does not say whether a
  // keyboard is there; before any, the device's own pointer, as for the hint
  // under the game. A gamepad leaves it as it was.
  var byTouch = !matchMedia('(pointer: fine)').matches;
  var toldByTouch = null;
  window.addEventListener('pointerdown', function (event) { byTouch = event.pointerType !== 'mouse'; }, true);
  controls.everyPass(function () {
    if (byTouch !== toldByTouch) {
      toldByTouch = byTouch;
      bridge.playedByTouch(byTouch);
    }
  });

  // The keyboard: the game hears only its own keys, wherever the focus is in
  // the page, but not while a text field has them nor Return and Space on a
  // focused button; every other key (F5, Ctrl+L, Tab, ...) stays the
  // browser's. Esc is not among them: leaving the page is closing its tab.
  var gameListeners = {};
  bridge.listenForKeysOn({
    addEventListener: function (type, listener) { gameListeners[type] = listener; },
    removeEventListener: function (type) { delete gameListeners[type]; }
  });
  ['keydown', 'keyup', 'keypress'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      var target = event.target instanceof Element ? event.target : null;
      if (!bridge.ready() || !bridge.controls().keys[event.key] || event.ctrlKey || event.altKey || event.metaKey ||
          !gameListeners[type])
        return;
      if (target && target.closest('input, textarea, select, [contenteditable]'))
        return;
      if (target && target.closest('button, a, summary') && (event.key === 'Enter' || event.key === ' '))
        return;
      byTouch = false;
      // The browser's SDL gives Pause a code of its own: sent as P.
      if (event.key === 'Pause') {
        event.preventDefault();
        if (type === 'keydown' && !event.repeat)
          controls.press('pause');
        return;
      }
      gameListeners[type](event);
    });
  });

  // Drag to steer: past 12 CSS pixels from where the finger went down it
  // holds the direction of one of eight sectors; back near that point, or
  // lifted, it lets go. A short touch that stays put is a tap. A finger
  // steers from anywhere on the free part of the page (a mouse from the
  // game alone).
  var DRAG = 12, TAP_MS = 500;
  var finger = null;
  var dragArea = main;
  function sector(dx, dy) {
    var k = (Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) + 8) % 8;
    return (k === 7 || k === 0 || k === 1 ? controls.RIGHT : 0) | (k >= 1 && k <= 3 ? controls.DOWN : 0) |
           (k >= 3 && k <= 5 ? controls.LEFT : 0) | (k >= 5 && k <= 7 ? controls.UP : 0);
  }
  dragArea.addEventListener('pointerdown', function (event) {
    if (event.target !== canvas && (event.pointerType === 'mouse' || !freeForDrag(event.target)))
      return;
    event.preventDefault();
    canvas.focus({ preventScroll: true });
    // A second finger while the first is down is ignored.
    if (finger || (event.pointerType === 'mouse' && event.button !== 0))
      return;
    finger = { id: event.pointerId, x: event.clientX, y: event.clientY, at: performance.now(), far: false };
    if (dragArea.setPointerCapture)
      dragArea.setPointerCapture(event.pointerId);
  });
  dragArea.addEventListener('pointermove', function (event) {
    if (!finger || event.pointerId !== finger.id)
      return;
    var dx = event.clientX - finger.x, dy = event.clientY - finger.y;
    if (Math.hypot(dx, dy) > DRAG) {
      finger.far = true;
      controls.held.touch = sector(dx, dy);
    } else {
      controls.held.touch = 0;
    }
    controls.steer();
  });
  function lift(event, tapping) {
    if (!finger || event.pointerId !== finger.id)
      return;
    var dx = event.clientX - finger.x, dy = event.clientY - finger.y;
    var tap = tapping && !finger.far && Math.hypot(dx, dy) <= DRAG && performance.now() - finger.at < TAP_MS;
    finger = null;
    controls.held.touch = 0;
    controls.steer();
    if (tap)
      controls.goOn();
  }
  dragArea.addEventListener('pointerup', function (event) { lift(event, true); });
  dragArea.addEventListener('pointercancel', function (event) { lift(event, false); });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  // A finger held still on the free part asks for no menu either.
  dragArea.addEventListener('contextmenu', function (event) {
    if (finger && freeForDrag(event.target))
      event.preventDefault();
  });
  // Leaving the page let every key go: the finger too.
  bridge.onKeysLost(function () {
    finger = null;
    controls.held.touch = 0;
  });

  // The free part of the page: not a control, a field, a link, or a box of
  // its own that scrolls (a finger there scrolls it).
  function freeForDrag(element) {
    for (var at = element; at && at !== dragArea.parentNode; at = at.parentElement) {
      if (at.matches('button, a, input, label, select, textarea, summary, [contenteditable], [role="button"]'))
        return false;
      var overflow = getComputedStyle(at).overflowY;
      if ((overflow === 'auto' || overflow === 'scroll') && at.scrollHeight > at.clientHeight)
        return false;
    }
    return true;
  }
})();
