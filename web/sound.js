// The game's sound in the page: started by the player's first tap or key
// (browsers allow no sound before), suspended while the page is hidden or
// the game paused, and the Mute and Music switches (and M), kept in the
// page's storage. After each pass the game renders what the audio played
// since, and a lead, and the block is posted to the worklet
// (sound-worklet.js, fetched on the first gesture).
(function () {
  'use strict';
  var bridge = window.rollawayBridge;
  var RATE = 44100;
  // Rendered ahead of what plays: an animation frame late stays unheard.
  var LEAD_MS = 60;
  // Asked to run and still not running after this long: play goes on silent.
  var START_BOUND_MS = 3000;
  var STORE = 'rollaway-sound';
  var canvas = bridge.canvas;
  var status = document.getElementById('status');
  var muteButton = document.getElementById('mute');
  var musicButton = document.getElementById('music');

  var chosen = {};
  try {
    chosen = JSON.parse(localStorage.getItem(STORE)) || {};
  } catch (e) {}
  var muted = chosen.muted === true;
  var music = chosen.music !== false;

  var context = null;
  var node = null;
  var began = 0;
  var sent = 0;
  var given = false; // the game listens
  var silent = false;
  var askedAt = 0; // when it was last asked to run (0: it need not)
  var lastPeak = 0;
  var loud = 0;

  function goSilent() {
    if (silent)
      return;
    silent = true;
    status.textContent = 'The sound could not start: the game plays on silent.';
    if (context)
      context.close().catch(function () {});
  }

  function show() {
    muteButton.setAttribute('aria-pressed', String(muted));
    musicButton.setAttribute('aria-pressed', String(music));
  }
  function choose() {
    show();
    try {
      localStorage.setItem(STORE, JSON.stringify({ muted: muted, music: music }));
    } catch (e) {}
    if (given)
      bridge.soundSettings(muted, music);
  }
  show();

  // A tap or a key: the context is made within it, so that it may run.
  function start() {
    // A context the browser held back may run from a later gesture.
    if (context && !silent && context.state === 'suspended' && shown())
      context.resume().catch(function () {});
    if (context || silent || !bridge.ready())
      return;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode)
      return goSilent();
    try {
      context = new Context({ sampleRate: RATE, latencyHint: 'interactive' });
    } catch (e) {
      try {
        context = new Context();
      } catch (e2) {
        return goSilent();
      }
    }
    askedAt = performance.now();
    context.audioWorklet.addModule('sound-worklet.js').then(function () {
      node = new AudioWorkletNode(context, 'rollaway-sound',
                                  { numberOfInputs: 0, outputChannelCount: [1], processorOptions: { rate: RATE } });
      node.connect(context.destination);
      given = bridge.startSound(LEAD_MS);
      if (!given)
        return goSilent();
      bridge.soundSettings(muted, music);
      began = context.currentTime;
      sent = 0;
    }).catch(goSilent);
  }
  ['pointerdown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, start, true);
  });

  // Running while the page is shown and the game goes on.
  function shown() {
    return document.visibilityState === 'visible' && !bridge.paused();
  }
  function follow() {
    if (!context || silent)
      return;
    if (!shown()) {
      askedAt = 0;
      if (context.state === 'running')
        context.suspend().catch(function () {});
      return;
    }
    if (context.state === 'running') {
      askedAt = 0;
      return;
    }
    if (!askedAt) {
      askedAt = performance.now();
      context.resume().catch(function () {});
    } else if (performance.now() - askedAt > START_BOUND_MS) {
      goSilent();
    }
  }
  document.addEventListener('visibilitychange', follow);

  bridge.everyPass(function () {
    follow();
    if (!node || !given || silent || context.state !== 'running')
      return;
    var played = Math.floor((context.currentTime - began) * RATE);
    // The worklet ran dry (a stall): what it played was silence.
    if (sent < played)
      sent = played;
    var count = played + Math.round(LEAD_MS * RATE / 1000) - sent;
    if (count <= 0)
      return;
    var samples = bridge.renderSound(count);
    sent += samples.length;
    lastPeak = 0;
    for (var i = 0; i < samples.length; ++i) {
      var v = Math.abs(samples[i]);
      if (v) {
        ++loud;
        if (v > lastPeak)
          lastPeak = v;
      }
    }
    node.port.postMessage(samples, [samples.buffer]);
  });

  function button(element, action) {
    element.addEventListener('click', function () {
      action();
      choose();
      if (document.activeElement === element)
        canvas.focus({ preventScroll: true });
    });
  }
  button(muteButton, function () { muted = !muted; });
  button(musicButton, function () { music = !music; });
  window.addEventListener('keydown', function (event) {
    var target = event.target;
    if ((event.key !== 'm' && event.key !== 'M') || event.repeat || event.ctrlKey || event.altKey || event.metaKey ||
        (target && target.closest && target.closest('input, textarea, select, [contenteditable]')))
      return;
    muted = !muted;
    choose();
  });

  // For the page's tests: what the sound does.
  window.rollawaySound = {
    state: function () { return silent ? 'silent' : context ? context.state : 'none'; },
    sent: function () { return sent; },
    loud: function () { return loud; },
    lastPeak: function () { return lastPeak; }
  };
})();
