// The web page's manners as a screen saver: the keys (F full screen, S statistics, Space pause, H or ? the panel),
// the pointer hidden after a while without movement, the screen kept on in full screen, the pause on reduced motion,
// and the first visit's hint. The page's program calls lumiflarePage.started() once its show runs.
(function () {
  'use strict';
  var POINTER_IDLE_MS = 2500;  // the pointer goes after 2.5 s without movement
  var HINT_MS = 4000;          // the first visit's hint shows this long, then fades
  var HINT_SEEN_KEY = 'lumiflare.hintSeen';

  var element = function (id) { return document.getElementById(id); };
  var paused = false;
  var wakeLock = null;

  function setPaused(on, note) {
    paused = on;
    Module._lumiflare_set_paused(on ? 1 : 0);
    element('paused-note').textContent = note || 'Paused: Space or a click goes on';
    element('paused-note').hidden = !on;
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  // The screen stays on while the show is full screen. The browser releases the lock when the page is hidden, so
  // it is asked for again when the page shows again.
  function keepScreenOn() {
    if (!document.fullscreenElement || document.hidden || wakeLock || !('wakeLock' in navigator)) return;
    wakeLock = 'pending';
    navigator.wakeLock.request('screen').then(function (lock) {
      wakeLock = lock;
      if (lock.addEventListener) {
        lock.addEventListener('release', function () { if (wakeLock === lock) wakeLock = null; });
      }
      if (!document.fullscreenElement) letScreenSleep();  // left full screen while it was asked for
    }, function (error) {
      wakeLock = null;
      console.warn('Lumiflare: the screen may sleep (' + error + ')');
    });
  }

  function letScreenSleep() {
    if (!wakeLock || wakeLock === 'pending') return;
    var lock = wakeLock;
    wakeLock = null;
    lock.release().catch(function () {});
  }

  // The pointer: shown on movement, hidden after POINTER_IDLE_MS without it.
  var idleTimer = 0;
  function pointerMoved() {
    document.documentElement.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(function () { document.documentElement.classList.add('idle'); }, POINTER_IDLE_MS);
  }

  function showHelp(on) {
    element('help').hidden = !on;
    if (on) element('hint').hidden = true;  // the hint's work is done
  }

  // First visit only: a hint that H shows the keys, fading after HINT_MS.
  function hintOnFirstVisit() {
    try {
      if (localStorage.getItem(HINT_SEEN_KEY)) return;
      localStorage.setItem(HINT_SEEN_KEY, '1');
    } catch (error) {
      return;  // no storage (a private window, a file in some browsers): no hint rather than one every time
    }
    var hint = element('hint');
    hint.hidden = false;
    setTimeout(function () { hint.classList.add('faded'); }, HINT_MS);
    hint.addEventListener('transitionend', function () { hint.hidden = true; });
  }

  var KEYS = {
    f: toggleFullScreen,
    s: function () { element('stats').hidden = !element('stats').hidden; },
    h: function () { showHelp(true); },
    '?': function () { showHelp(true); },
    ' ': function () { setPaused(!paused); },
  };

  function onKey(event) {
    if (event.ctrlKey || event.altKey || event.metaKey || event.repeat) return;
    if (!element('help').hidden) {  // any key hides the panel, and does nothing else
      showHelp(false);
      event.preventDefault();
      return;
    }
    var action = KEYS[event.key.length === 1 ? event.key.toLowerCase() : event.key];
    if (!action) return;
    event.preventDefault();  // Space would scroll, ? would search
    action();
  }

  // showStats: the statistics lines from the start; parameterHelp: the address parameters, one a line; picture: a
  // run of a fixed number of frames (no hint over it).
  lumiflarePage.started = function (showStats, parameterHelp, picture) {
    element('stats').hidden = !showStats;
    element('help-parameters').textContent = parameterHelp;
    document.addEventListener('keydown', onKey);
    element('canvas').addEventListener('dblclick', function () {
      if (!document.fullscreenElement) toggleFullScreen();
    });
    document.addEventListener('click', function () {
      if (!element('help').hidden) showHelp(false);
      else if (paused) setPaused(false);
    });
    document.addEventListener('mousemove', pointerMoved);
    document.addEventListener('fullscreenchange', function () {
      if (document.fullscreenElement) keepScreenOn(); else letScreenSleep();
    });
    document.addEventListener('visibilitychange', keepScreenOn);
    pointerMoved();
    // The show's first frame is drawn, then it stands until asked to move.
    if (window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches) {
      setPaused(true, 'Paused, as this system asks for reduced motion: Space or a click starts the show');
    }
    if (!picture) hintOnFirstVisit();
  };
  lumiflarePage.paused = function () { return paused; };
})();
