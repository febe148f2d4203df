// Offline: every file of the page is kept by the service worker. A new
// build's worker takes over only once this page has all its files and the
// game runs, and the page then loads again, whole, from the new build.
(function () {
  'use strict';
  var bridge = window.rollawayBridge;
  var worker = navigator.serviceWorker;
  var runtimeReady = false;
  var registration = null;
  function offerUpdate() {
    if (registration && registration.waiting && worker.controller && runtimeReady)
      registration.waiting.postMessage('take-over');
  }
  bridge.whenRunning(function () {
    runtimeReady = true;
    offerUpdate();
  });
  if (!worker || !window.isSecureContext)
    return;
  var controlled = !!worker.controller;
  worker.addEventListener('controllerchange', function () {
    if (controlled)
      location.reload();
    controlled = true;
  });
  worker.register('service-worker.js').then(function (found) {
    registration = found;
    // The check for a new build may have begun before this page's script.
    var watch = function () {
      if (found.installing)
        found.installing.addEventListener('statechange', offerUpdate);
    };
    watch();
    found.addEventListener('updatefound', watch);
    offerUpdate();
  }, function (error) { console.warn('rollaway: no offline copy: ' + error); });
})();
