// The page before and around the module: the loading bar, the panel that
// says why the game cannot run, fullscreen, and the overlay after the game
// ends. It starts the module itself, so a module that never arrives is
// reported instead of leaving the page black.
'use strict';
var Module = (function () {
  const byId = id => document.getElementById(id);
  // The page's head decided whether threads can run (see index.html).
  const threads = !document.documentElement.classList.contains('one-thread');
  const build = document.body.dataset.build;
  // Each module: its files, the size of its .wasm for the bar.
  const MODULES = {
    'quorvane-threads': {files: ['quorvane-threads.js', 'quorvane-threads.wasm', 'quorvane-threads.worker.js'],
                         bytes: Number(document.body.dataset.threadsBytes) || 0},
    'quorvane': {files: ['quorvane.js', 'quorvane.wasm'], bytes: Number(document.body.dataset.moduleBytes) || 0},
  };
  // The one-thread module runs anywhere, so it stands in for the threaded
  // one when the network fails and only it was kept.
  const choices = threads ? ['quorvane-threads', 'quorvane'] : ['quorvane'];
  let moduleName = choices[0];
  let moduleBytes = MODULES[moduleName].bytes;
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

  // The page's options, kept in the browser, become the game's arguments;
  // a change reloads the page, which starts the game with it.
  const OPTIONS = [['whole-pixels', '--whole-pixels'], ['readable', '--readable']];
  function storedOption(id) {
    try {
      return localStorage.getItem('quorvane-' + id) === '1';
    } catch (e) {
      return false;
    }
  }
  const gameArguments = [];
  for (const [id, argument] of OPTIONS) {
    const box = byId(id);
    box.checked = storedOption(id);
    if (box.checked) gameArguments.push(argument);
    box.addEventListener('change', () => {
      try {
        localStorage.setItem('quorvane-' + id, box.checked ? '1' : '0');
      } catch (e) {
      }
      location.reload();
    });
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

  // Whether this build's copy of a module was kept for playing offline.
  async function kept(name) {
    try {
      return !!(await (await caches.open('quorvane-' + build)).match(name + '.wasm'));
    } catch (e) {
      return false;
    }
  }

  async function fetchBlob(url) {
    let response;
    try {
      response = await fetch(url, {credentials: 'same-origin'});
    } catch (e) {
      e.message = url + ': ' + e.message;
      throw e;
    }
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    return response.blob();
  }

  // Each script is fetched once: the module's workers are made from the
  // same copies, not fetched again by each worker. The .wasm is fetched
  // beside them, with the bar.
  let wasm = null;
  async function start() {
    let scripts;
    for (let i = 0; ; ++i) {
      moduleName = choices[i];
      moduleBytes = MODULES[moduleName].bytes;
      wasm = fetchModule(moduleName + '.wasm');
      wasm.catch(() => {});
      try {
        scripts = await Promise.all(MODULES[moduleName].files.filter(f => f.endsWith('.js')).map(fetchBlob));
        break;
      } catch (e) {
        const offline = e instanceof TypeError;
        if (!offline || i + 1 >= choices.length || !(await kept(choices[i + 1]))) throw e;
      }
    }
    const urls = scripts.map(blob => URL.createObjectURL(blob));
    Module.mainScriptUrlOrBlob = scripts[0];
    Module.locateFile = path =>
      (path.endsWith('.worker.js') && urls[1]) || new URL(path, location.href).href;
    const script = document.createElement('script');
    script.src = urls[0];
    script.onerror = () => downloadFailed(moduleName + '.js did not run');
    document.body.appendChild(script);
  }
  start().catch(error => downloadFailed(error.message));

  // Once the game runs, the service worker keeps the files it ran from.
  function keepModule() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.ready
      .then(registration => registration.active &&
            registration.active.postMessage({keep: MODULES[moduleName].files}))
      .catch(() => {});
  }

  return {
    arguments: gameArguments,
    instantiateWasm(imports, receive) {
      wasm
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
      opened() { started = true; byId('loading').hidden = true; keepModule(); },
      ended() { byId('ended').hidden = false; byId('again').focus(); },
      failed(text) { fail('The game could not start', text); },
      takePlayAgain() { const asked = playAgain; playAgain = false; return asked; },
    },
  };
})();
