// The page around the game: the canvas at the largest whole scale that fits,
// the keyboard events queued for the game's poll, focus, paste and the
// address fragment. Runs inside the game's module script, before it starts.
(function () {
  'use strict';
  if (typeof document === 'undefined') return; // a worker of the module with threads
  const canvas = document.getElementById('screen');
  const queue = [];        // [down, code, key, ctrl]; down 2 = release every key
  let pasted = '';         // text of the last paste event, until the game takes it
  let travel = null;       // fragment of the last hashchange, until the game takes it

  // Whole multiples of the 1024 x 768 page in device pixels, so every game
  // pixel covers the same number of screen pixels. A stage too small for one
  // gets a canvas of its own size in device pixels, which the game fills
  // with the picture shrunk smoothly: a browser's own scaling would drop
  // rows of glyphs.
  let size = [1024, 768];  // the canvas the game draws, in device pixels
  function fit() {
    const stage = canvas.parentElement;
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min(stage.clientWidth * ratio / 1024, stage.clientHeight * ratio / 768);
    const scale = room >= 1 ? Math.floor(room) : 1;
    size = room >= 1 ? [1024, 768]
                     : [Math.max(1, Math.floor(1024 * room)), Math.max(1, Math.floor(768 * room))];
    const width = size[0] * scale / ratio, height = size[1] * scale / ratio;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.style.left = Math.floor((stage.clientWidth - width) / 2) + 'px';
    canvas.style.top = Math.floor((stage.clientHeight - height) / 2) + 'px';
    canvas.style.visibility = 'visible';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  // Keys the game uses are kept from the browser: scrolling, focus moves,
  // help, find, tab switching. Alt and Meta shortcuts, F5, F11 and F12 stay
  // with the browser, and Ctrl+V goes on to become the paste event.
  function keptFromBrowser(e) {
    if (e.altKey || e.metaKey) return false;
    if (e.code === 'F5' || e.code === 'F11' || e.code === 'F12') return false;
    if (e.ctrlKey && e.code === 'KeyV') return false;
    return true;
  }
  function onKey(e, down) {
    queue.push([down ? 1 : 0, e.code, e.key, e.ctrlKey ? 1 : 0]);
    if (keptFromBrowser(e)) e.preventDefault();
  }
  window.addEventListener('keydown', e => onKey(e, true));
  window.addEventListener('keyup', e => onKey(e, false));
  // A key released while another window has focus sends no keyup here.
  window.addEventListener('blur', () => queue.push([2, '', '', 0]));
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) queue.push([2, '', '', 0]);
  });
  window.addEventListener('paste', e => {
    pasted = (e.clipboardData && e.clipboardData.getData('text/plain')) || '';
    e.preventDefault();
  });
  window.addEventListener('hashchange', () => { travel = location.hash; });
  window.addEventListener('load', () => canvas.focus());

  Module.canvas = canvas;
  Module.page = {
    takeEvents: () => queue.splice(0),
    takePaste: () => { const text = pasted; pasted = ''; return text; },
    takeTravel: () => { const hash = travel; travel = null; return hash; },
    shownSize: () => size,
  };
})();
