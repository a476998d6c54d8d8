// The page before and around the module: the loading bar, the panel that
// says why the game cannot run, fullscreen, and the overlay after the game
// ends. It starts the module itself, so a module that never arrives is
// reported instead of leaving the page black.
'use strict';
var Module = (function () {
  const byId = id => document.getElementById(id);
  // Threads need shared memory, which only a cross-origin isolated page has
  // (the server's headers or the service worker's); elsewhere the module
  // without threads runs, and builds planet maps in its frames.
  const threads = window.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
  const moduleName = threads ? 'quorvane-threads' : 'quorvane';
  const moduleBytes = Number(threads ? document.body.dataset.threadsBytes : document.body.dataset.moduleBytes) || 0;
  let started = false;     // the game opened its window
  let failed = false;
  let playAgain = false;   // asked for on the ended overlay, until the game takes it

  function fail(title, text) {
    if (failed) return;
    failed = true;
    byId('loading').hidden = true;
    byId('ended').hidden = true;
    byId('panel-title').textContent = title;
    byId('panel-text').textContent = text;
    byId('panel').hidden = false;
  }
  const downloadFailed = what =>
    fail('The game could not be downloaded',
         what + '. Check the connection, then reload the page.');

  function showProgress(loaded) {
    const mb = n => (n / 1048576).toFixed(1);
    const total = Math.max(moduleBytes, loaded);
    byId('fill').style.width = (total ? 100 * loaded / total : 0) + '%';
    byId('loading-text').textContent = 'Loading the game: ' + mb(loaded) + ' of ' + mb(total) + ' MB';
  }

  // The module's bytes read as they arrive, to move the bar; the size comes
  // from the build, since a gzipped answer's length is not the module's.
  async function fetchModule(url) {
    let response;
    try {
      response = await fetch(url, {credentials: 'same-origin'});
    } catch (e) {
      throw new Error(url + ': ' + e.message);
    }
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    const reader = response.body.getReader(), chunks = [];
    let loaded = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      chunks.push(value);
      loaded += value.length;
      showProgress(loaded);
    }
    const bytes = new Uint8Array(loaded);
    let at = 0;
    for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
    byId('fill').style.width = '100%';
    byId('loading-text').textContent = 'Starting…';
    return bytes;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (byId('stage').requestFullscreen) byId('stage').requestFullscreen().catch(() => {});
    byId('screen').focus();
  }
  byId('fullscreen').addEventListener('click', toggleFullscreen);

  function again() {
    if (byId('ended').hidden) return;
    byId('ended').hidden = true;
    playAgain = true;
    byId('screen').focus();
  }
  byId('again').addEventListener('click', again);
  // Seen before the game's own handlers: Alt+Enter and the overlay's key
  // never reach the game.
  window.addEventListener('keydown', e => {
    if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter') && !e.repeat) {
      toggleFullscreen();
    } else if (!byId('ended').hidden) {
      if (['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) return;
      again();
    } else {
      return;
    }
    e.preventDefault();
    e.stopImmediatePropagation();
  }, true);

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run the game',
         'The game is WebAssembly, which this browser does not run or has turned off. ' +
         'Open the page in a current browser with WebAssembly allowed.');
    return {};
  }
  window.addEventListener('error', e => {
    if (!started) fail('The game could not start', e.message || 'a script failed');
  });

  // Keeps the site for playing offline (sw.js); a page opened from a file
  // or an insecure address has none, and plays as before.
  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('sw.js').catch(() => {});

  if (!threads) {
    byId('quiet').textContent = 'One thread here: planets pause as they are drawn.';
    byId('quiet').title = 'The page is not cross-origin isolated, so the game runs on one thread.';
  }

  const script = document.createElement('script');
  script.src = moduleName + '.js';
  script.onerror = () => downloadFailed(moduleName + '.js did not arrive');
  document.body.appendChild(script);

  return {
    instantiateWasm(imports, receive) {
      fetchModule(moduleName + '.wasm')
        .then(bytes => WebAssembly.instantiate(bytes, imports))
        .then(result => receive(result.instance, result.module),
              error => (error instanceof WebAssembly.CompileError || error instanceof WebAssembly.LinkError
                        ? fail('The game could not start', String(error))
                        : downloadFailed(error.message)));
      return {};
    },
    onAbort(what) {
      fail(started ? 'The game stopped' : 'The game could not start',
           String(what || 'it stopped unexpectedly') + '. Reload the page to try again.');
    },
    shell: {
      opened() { started = true; byId('loading').hidden = true; },
      ended() { byId('ended').hidden = false; byId('again').focus(); },
      failed(text) { fail('The game could not start', text); },
      takePlayAgain() { const asked = playAgain; playAgain = false; return asked; },
    },
  };
})();
