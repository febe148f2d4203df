// Tilt to steer: the pose held when the switch went on, and again at each
// "Get ready!", is level; more than 8 degrees from it holds a direction,
// which lets go only below 6, so the ball does not flutter at the edge.
(function () {
  'use strict';
  var bridge = window.rollawayBridge;
  var controls = window.rollawayControls;
  var status = document.getElementById('status');
  var tiltButton = document.getElementById('tilt');
  var TILT_ON = 8, TILT_OFF = 6;
  var NO_TILT = 'This device gives no tilt.';
  var tilt = { on: false, last: null, level: null, waiting: null };
  function screenAngle() {
    if (screen.orientation && typeof screen.orientation.angle === 'number')
      return screen.orientation.angle;
    return typeof window.orientation === 'number' ? window.orientation : 0;
  }
  function followTilt() {
    if (!tilt.on || !tilt.last) {
      controls.held.tilt = 0;
      return;
    }
    if (!tilt.level)
      tilt.level = tilt.last;
    // Across the screen (gamma: the right edge down) and along it (beta: the
    // top edge up), turned with the screen into the game's right and down.
    var across = tilt.last.gamma - tilt.level.gamma;
    var along = ((tilt.last.beta - tilt.level.beta + 540) % 360) - 180;
    var x = across, y = along;
    switch ((screenAngle() + 360) % 360) {
    case 90: x = along; y = -across; break;
    case 180: x = -across; y = -along; break;
    case 270: x = -along; y = across; break;
    }
    controls.held.tilt = beyond(controls.RIGHT, x) | beyond(controls.LEFT, -x) | beyond(controls.DOWN, y) |
                         beyond(controls.UP, -y);
  }
  function beyond(direction, amount) {
    return amount > (controls.held.tilt & direction ? TILT_OFF : TILT_ON) ? direction : 0;
  }
  function orientationChanged(event) {
    if (event.beta === null || event.gamma === null) {
      // The browser's word that there is no sensor.
      if (tilt.waiting)
        noTilt();
      return;
    }
    tilt.last = { beta: event.beta, gamma: event.gamma };
    if (tilt.waiting) {
      stopWaiting();
      setTilt(true);
    }
    followTilt();
    controls.steer();
  }
  // Followed from the start, as the browser reports a pose only when it changes.
  window.addEventListener('deviceorientation', orientationChanged);
  function setTilt(on) {
    if (on && status.textContent === NO_TILT)
      status.textContent = '';
    tilt.on = on;
    tilt.level = on ? tilt.last : null;
    tiltButton.setAttribute('aria-checked', on ? 'true' : 'false');
    followTilt();
    controls.steer();
  }
  tiltButton.addEventListener('click', function () {
    if (tilt.on) {
      setTilt(false);
      return;
    }
    // Some browsers ask the player first, and only from a tap.
    var Orientation = window.DeviceOrientationEvent;
    if (Orientation && typeof Orientation.requestPermission === 'function') {
      Orientation.requestPermission().then(function (answer) {
        if (answer === 'granted')
          tiltOnceItTells();
        else
          status.textContent = 'Tilt needs the permission to read the motion sensors.';
      }, function () { status.textContent = 'Tilt is not available here.'; });
    } else if (Orientation) {
      tiltOnceItTells();
    } else {
      noTilt();
    }
  });

  // A browser may know the event but have no sensor behind it, and then says
  // so with a pose of nulls, or never gives a pose: the switch goes on with
  // the first pose, and stays off when none comes within TILT_WAIT_MS.
  var TILT_WAIT_MS = 1500;
  function tiltOnceItTells() {
    if (tilt.last) {
      setTilt(true);
      return;
    }
    if (!tilt.waiting)
      tilt.waiting = setTimeout(noTilt, TILT_WAIT_MS);
  }
  function stopWaiting() {
    clearTimeout(tilt.waiting);
    tilt.waiting = null;
  }
  function noTilt() {
    stopWaiting();
    setTilt(false);
    status.textContent = NO_TILT;
  }

  // At each "Get ready!" the pose is level again; off, tilt holds nothing
  // until the switch goes on (setTilt).
  var lastPhase = -1;
  controls.everyPass(function () {
    var phase = bridge.phase();
    if (phase === bridge.phases().getReady && lastPhase !== phase && tilt.on)
      tilt.level = tilt.last;
    lastPhase = phase;
    if (tilt.on)
      followTilt();
  });
})();
