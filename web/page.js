// The page around the game: the canvas filling the largest 4 : 3 area,
// the keyboard events queued for the game's poll, focus, paste and the
// address fragment. Runs inside the game's module script, before it starts.
(function () {
  'use strict';
  if (typeof document === 'undefined') return; // a worker of the module with threads
  const canvas = document.getElementById('screen');
  const queue = [];        // [down, code, key, ctrl]; down 2 = release every key
  let pasted = '';         // text of the last paste event, until the game takes it
  let travel = null;       // fragment of the last hashchange, until the game takes it

  // The picture fills the largest 4 : 3 area of the stage in device pixels:
  // at a whole multiple of the 1024 x 768 page where one covers at least
  // 90 % of it, so every game pixel covers the same number of screen pixels;
  // else on a canvas of the area's own size, which the game fills sharp
  // (each pixel blown up to the next whole scale, then averaged down) or
  // shrinks smoothly: a browser's own scaling would drop rows of glyphs.
  // --whole-pixels among the module's arguments keeps whole multiples.
  const wholePixels = (Module.arguments || []).includes('--whole-pixels');
  let size = [1024, 768];  // the canvas the game draws, in device pixels
  function fit() {
    const stage = canvas.parentElement;
    const ratio = window.devicePixelRatio || 1;
    const areaWidth = Math.floor(stage.clientWidth * ratio), areaHeight = Math.floor(stage.clientHeight * ratio);
    const room = Math.min(areaWidth / 1024, areaHeight / 768);
    const scale = room >= 1 ? Math.floor(room) : 1;
    const k = Math.max(1, Math.min(Math.floor(areaWidth / 4), Math.floor(areaHeight / 3)));
    const filled = room >= 1 && !wholePixels && scale < 8 && scale * scale * 1024 * 768 * 10 < 4 * k * 3 * k * 9;
    size = filled ? [4 * k, 3 * k]
                  : room >= 1 ? [1024, 768]
                              : [Math.max(1, Math.floor(1024 * room)), Math.max(1, Math.floor(768 * room))];
    const blocks = room >= 1 && !filled ? scale : 1;
    const width = size[0] * blocks / ratio, height = size[1] * blocks / ratio;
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
