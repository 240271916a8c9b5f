'use strict';
// The page around the wasm program: it starts the program on the canvas, keeps the page's
// files for the offline game (sw.js), tells Qt when the canvas's pixel ratio changes, and
// passes the text that input methods and on-screen keyboards insert without key events to
// the program's focused field.
(function () {
  const canvas = document.getElementById('qtcanvas');
  const loading = document.getElementById('loading');
  const status = document.getElementById('status');
  const sink = document.getElementById('textsink');

  // The loader's states, in the player's words.
  const loaderTexts = {
    Downloading: 'İndiriliyor…',
    Compiling: 'Hazırlanıyor…',
    'Downloading/Compiling': 'İndiriliyor…',
  };

  const qtLoader = QtLoader({
    canvasElements: [canvas],
    showLoader(state) {
      loading.style.display = 'flex';
      canvas.style.display = 'none';
      status.textContent = loaderTexts[state] || 'Yükleniyor…';
    },
    showError(text) {
      loading.style.display = 'flex';
      canvas.style.display = 'none';
      status.textContent = 'Hata: ' + text;
    },
    showExit() {
      loading.style.display = 'flex';
      canvas.style.display = 'none';
      status.textContent = 'Oyun kapandı. Yeniden başlatmak için sayfayı yenileyin.';
    },
    showCanvas() {
      loading.style.display = 'none';
      canvas.style.display = 'block';
    },
  });
  window.qtLoader = qtLoader;
  qtLoader.loadEmscriptenModule('vorta');

  // A change of the device pixel ratio (a zoom, the window moved to another screen) does not
  // resize the canvas in CSS pixels, so Qt's own observer of its size misses it.
  function watchPixelRatio() {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
    query.addEventListener('change', () => {
      if (qtLoader.status === 'Running') qtLoader.resizeCanvasElement(canvas);
      watchPixelRatio();
    }, { once: true });
  }
  watchPixelRatio();

  // --- text without key events -------------------------------------------------------------
  // While one of the program's text fields has the focus, the page's focus is on the hidden
  // field beside the canvas: an on-screen keyboard opens for it, and what an input method
  // inserts arrives here as input events, which go to the program as committed text (and the
  // word being composed as pre-edit text). Its key events are passed on to Qt's handlers on
  // the canvas; a key Qt takes is cancelled there, and so never becomes an input event too.
  function passKey(e) {
    const copy = new KeyboardEvent(e.type, {
      key: e.key, code: e.code, location: e.location, repeat: e.repeat,
      isComposing: e.isComposing, ctrlKey: e.ctrlKey, shiftKey: e.shiftKey, altKey: e.altKey,
      metaKey: e.metaKey, keyCode: e.keyCode, charCode: e.charCode, which: e.which,
      bubbles: true, cancelable: true,
    });
    if (!canvas.dispatchEvent(copy)) e.preventDefault();
  }
  sink.addEventListener('keydown', passKey);
  sink.addEventListener('keyup', passKey);
  let composing = false;
  function toProgram(commit, preedit) {
    const module = qtLoader.module && qtLoader.module();
    if (module && module.vortaInputText) module.vortaInputText(commit, preedit);
  }
  sink.addEventListener('compositionstart', () => { composing = true; });
  sink.addEventListener('compositionend', (e) => {
    composing = false;
    toProgram(e.data || '', '');
    sink.value = '';
  });
  sink.addEventListener('input', (e) => {
    if (composing || e.isComposing) {
      toProgram('', sink.value);
      return;
    }
    // Only inserts: the field stays empty, so there is nothing here for anything else to
    // change, and pastes reach Qt through its own clipboard handler.
    if (e.inputType === 'insertText' && e.data) toProgram(e.data, '');
    sink.value = '';
  });
  // Called by the program when its focus moves into a text field or out of it.
  let editing = false;
  function placeFocus() {
    if (editing) {
      if (document.activeElement !== sink) sink.focus({ preventScroll: true });
    } else if (document.activeElement === sink) {
      canvas.focus({ preventScroll: true });
    }
  }
  window.vortaTextFocus = function (inField) {
    editing = inField;
    placeFocus();
  };
  // A press on the canvas gives the page's focus to the canvas even when the program's focus
  // stays in its field (a second tap into the same field): it goes back to the hidden field.
  canvas.addEventListener('pointerup', placeFocus);
  canvas.addEventListener('touchend', placeFocus);

  // --- sound ------------------------------------------------------------------------------
  // The game's clips (client/offline/web_sfx_backend.cpp), decoded once by the browser's
  // audio API and played from memory; a clip played again cuts off its last play. Browsers
  // start audio only once the person has touched the page, so the first touch or key
  // resumes it.
  window.vortaSound = (() => {
    const Context = window.AudioContext || window.webkitAudioContext;
    let context = null, out = null, muted = false;
    const clips = new Map(), playing = new Map();
    function audio() {
      if (!context && Context) {
        context = new Context();
        out = context.createGain();
        out.connect(context.destination);
        out.gain.value = muted ? 0 : 1;
      }
      return context;
    }
    const resume = () => {
      if (context && context.state === 'suspended') context.resume().catch(() => {});
    };
    for (const type of ['pointerdown', 'touchend', 'keydown'])
      window.addEventListener(type, resume, { capture: true });
    function stop(clip) {
      const source = playing.get(clip);
      if (!source) return;
      playing.delete(clip);
      try { source.stop(); } catch { /* it had ended */ }
    }
    return {
      load(clip, bytes) {
        if (!audio()) return;
        // A copy: the view lies in the program's memory, which may move.
        const decoded = context.decodeAudioData(bytes.slice().buffer).catch(() => null);
        clips.set(clip, decoded);
      },
      play(clip) {
        const decoded = clips.get(clip);
        if (!decoded || muted) return;
        decoded.then((buffer) => {
          if (!buffer || muted) return;
          stop(clip);
          const source = context.createBufferSource();
          source.buffer = buffer;
          source.connect(out);
          source.onended = () => { if (playing.get(clip) === source) playing.delete(clip); };
          playing.set(clip, source);
          source.start();
        });
      },
      stop,
      mute(on) {
        muted = on;
        if (out) out.gain.value = on ? 0 : 1;
        if (on) for (const clip of [...playing.keys()]) stop(clip);
      },
    };
  })();

  // --- the offline page ----------------------------------------------------------------------
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('sw: ' + e));
    });
  }
})();
