// The page around the player: canvas, keys, sound, the clock, the start
// notice, picking files, and what a finished run leaves on <body>.
"use strict";
var Module = (function () {
  var SCREEN_W = 640, SCREEN_H = 400;
  var canvas = document.getElementById("screen");
  var context = canvas.getContext("2d");
  var notice = document.getElementById("notice");
  var picker = document.getElementById("picker");
  var message = document.getElementById("message");
  var keyRow = document.getElementById("keys");
  var endNotice = document.getElementById("ended");
  // performance.now() counts from the moment the page began to load.
  var loadStartMs = 0;
  var firstPaintDone = false;

  // ---- the run's clock: held still from the first wait that is long
  // enough to look at (or a key wait) until the viewer's first click or key,
  // so that nothing is missed behind the start notice; the start-up's short
  // waits before it run on.
  var clockStartMs = performance.now();
  var heldSinceMs = null;
  var heldTotalMs = 0;
  var awaitingViewer = false;
  var whenReleased = [];  // waits that began while the clock was held

  function holdIfAwaitingViewer() {
    if (awaitingViewer && heldSinceMs === null) heldSinceMs = performance.now();
  }

  function clockMs() {
    var now = heldSinceMs !== null ? heldSinceMs : performance.now();
    return now - clockStartMs - heldTotalMs;
  }

  function release() {
    if (!awaitingViewer) return;
    awaitingViewer = false;
    notice.style.display = "none";
    if (heldSinceMs === null) return;
    heldTotalMs += performance.now() - heldSinceMs;
    heldSinceMs = null;
    var waiting = whenReleased;
    whenReleased = [];
    waiting.forEach(function (go) { go(); });
  }

  function sleepUntil(untilUs, wakeUp) {
    function step() {
      if (heldSinceMs !== null) { whenReleased.push(step); return; }
      var leftMs = untilUs / 1000 - clockMs();
      // Under a millisecond a timer would only overshoot: the host's loop
      // reads the clock again until the deadline.
      if (leftMs < 1) wakeUp(); else setTimeout(step, Math.floor(leftMs));
    }
    step();
  }

  var keyWaiter = null;
  function awaitKey(untilUs, wakeUp) {
    var timer = null;
    function arm() {
      holdIfAwaitingViewer();
      if (heldSinceMs !== null) { whenReleased.push(arm); return; }
      var leftMs = untilUs / 1000 - clockMs();
      timer = setTimeout(function () { keyWaiter = null; wakeUp(0); }, Math.max(0, Math.ceil(leftMs)));
    }
    keyWaiter = function () { if (timer !== null) clearTimeout(timer); keyWaiter = null; wakeUp(1); };
    arm();
  }
  function keyArrived() { if (keyWaiter) keyWaiter(); }

  // ---- the picture: painted at the next animation frame after a change,
  // and when the blinking changes it
  var paintPending = false, blinkTimer = null, screenDirty = false;
  function schedulePaint() {
    if (paintPending) return;
    paintPending = true;
    requestAnimationFrame(paint);
  }
  function screenChanged() {
    screenDirty = true;
    schedulePaint();
  }
  function paint() {
    paintPending = false;
    var pageMs = performance.now();
    // When only the cursor blinks, only its cell has changed.
    var cell = screenDirty ? -1 : Module._ll_web_cursor_only_blink_cell();
    screenDirty = false;
    var at = Module._ll_web_paint(pageMs, cell);
    if (!at) return;
    var bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, at, SCREEN_W * SCREEN_H * 4);
    var picture = new ImageData(bytes, SCREEN_W, SCREEN_H);
    if (cell >= 0) context.putImageData(picture, 0, 0, (cell % 80) * 8, Math.floor(cell / 80) * 16, 8, 16);
    else context.putImageData(picture, 0, 0);
    if (!firstPaintDone) {
      firstPaintDone = true;
      document.body.setAttribute("data-first-frame-ms", String(Math.round(performance.now() - loadStartMs)));
    }
    if (blinkTimer !== null) clearTimeout(blinkTimer);
    blinkTimer = null;
    var next = Module._ll_web_next_blink(pageMs);
    if (next >= 0) blinkTimer = setTimeout(function () { blinkTimer = null; schedulePaint(); }, Math.max(1, next - pageMs));
  }

  // Whole-number scaling that fits the stage, so every PC pixel is crisp.
  function fit() {
    var stage = canvas.parentElement;
    var scale = Math.max(1, Math.floor(Math.min(stage.clientWidth / SCREEN_W, stage.clientHeight / SCREEN_H)));
    canvas.style.width = SCREEN_W * scale + "px";
    canvas.style.height = SCREEN_H * scale + "px";
  }
  window.addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", fit);

  // The whole page goes full screen, so that its buttons (the way back) and
  // the key row stay in sight.
  function fullScreen() {
    var page = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (page.requestFullscreen) page.requestFullscreen();
  }
  document.getElementById("fullscreen").addEventListener("click", fullScreen);
  canvas.addEventListener("dblclick", fullScreen);

  // ---- sound: a square wave at the speaker's frequency
  var audio = null, master = null, speaker = null, muted = false;
  var LEVEL = 0.08;
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!audio) {
      audio = new Context();
      master = audio.createGain();
      master.gain.value = muted ? 0 : LEVEL;
      master.connect(audio.destination);
    }
    if (audio.state === "suspended") audio.resume();
  }
  function tone(freqHz) {
    if (!audio) return;
    var t = audio.currentTime;
    if (freqHz === 0) {
      if (speaker) {
        // A few milliseconds' fade, so that the end does not click.
        speaker.gain.gain.setTargetAtTime(0, t, 0.002);
        speaker.osc.stop(t + 0.02);
        speaker = null;
      }
      return;
    }
    if (!speaker) {
      var osc = audio.createOscillator(), gain = audio.createGain();
      osc.type = "square";
      gain.gain.setValueAtTime(0, t);
      gain.gain.setTargetAtTime(1, t, 0.002);
      osc.connect(gain);
      gain.connect(master);
      osc.start(t);
      speaker = { osc: osc, gain: gain };
    }
    speaker.osc.frequency.setValueAtTime(freqHz, t);
  }
  function bell(freqHz, durationMs) {
    if (!audio) return;
    var t = audio.currentTime, osc = audio.createOscillator(), gain = audio.createGain();
    osc.type = "square";
    osc.frequency.value = freqHz;
    gain.gain.setValueAtTime(1, t);
    gain.gain.setTargetAtTime(0, t + durationMs / 1000, 0.002);
    osc.connect(gain);
    gain.connect(master);
    osc.start(t);
    osc.stop(t + durationMs / 1000 + 0.02);
  }
  var muteButton = document.getElementById("mute");
  muteButton.addEventListener("click", function () {
    muted = !muted;
    muteButton.textContent = muted ? "Sound: off" : "Sound: on";
    if (master) master.gain.value = muted ? 0 : LEVEL;
  });

  // ---- keys
  var running = false;
  function writeKeyText(which, text) {
    Module.stringToUTF8(text, Module._ll_web_key_text(which), 64);
  }
  function gesture() {
    startAudio();
    if (awaitingViewer) { release(); return true; }
    return false;
  }
  window.addEventListener("keydown", function (event) {
    if (event.target && (event.target.tagName === "INPUT" || event.target.tagName === "BUTTON")) return;
    // The key that starts the show is not one of the show's keys.
    if (gesture()) { event.preventDefault(); return; }
    if (!running) return;
    var altGraph = event.getModifierState && event.getModifierState("AltGraph");
    writeKeyText(0, event.code || "");
    writeKeyText(1, event.key || "");
    var numLock = event.getModifierState ? event.getModifierState("NumLock") : false;
    var taken = Module._ll_web_keydown(event.ctrlKey && !altGraph ? 1 : 0, event.altKey && !altGraph ? 1 : 0,
                                        event.shiftKey ? 1 : 0, numLock ? 1 : 0);
    if (taken) {
      event.preventDefault();
      event.stopPropagation();
      keyArrived();
    }
  }, true);
  // A clicked button keeps no focus: the keyboard's keys go on to the
  // presentation (on a button they would be lost, Enter pressing it again).
  [document.getElementById("bar"), keyRow].forEach(function (buttons) {
    buttons.addEventListener("click", function () { canvas.focus(); });
  });
  document.addEventListener("pointerdown", function (event) {
    if (event.target && event.target.tagName === "INPUT") return;
    // The row's keys start the show themselves, on their click: the tap that
    // starts it is not one of the show's keys.
    if (keyRow.contains(event.target)) return;
    gesture();
  });

  // The on-screen row for touch screens: the keys presentations need most.
  ["Esc", "Enter", "Left", "Up", "Down", "Right", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"]
    .forEach(function (name) {
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = { Left: "\u2190", Up: "\u2191", Down: "\u2193", Right: "\u2192" }[name] || name;
      button.addEventListener("click", function () {
        if (gesture() || !running) return;
        writeKeyText(0, name);
        if (Module._ll_web_press()) keyArrived();
      });
      keyRow.appendChild(button);
    });
  var touch = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
  if (touch) keyRow.classList.add("shown");
  document.getElementById("togglekeys").addEventListener("click", function () { keyRow.classList.toggle("shown"); fit(); });

  // ---- the presentation's files and the run
  var show = null;
  try {
    var embedded = document.getElementById("lessonloom-show").textContent.trim();
    if (embedded) show = JSON.parse(embedded);
  } catch (error) {
    console.error("lessonloom: the presentation in this page is damaged: " + error);
  }
  var runtimeReady = false;

  function decodeBase64(text) {
    var binary = atob(text), bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function putFiles(files) {
    var FS = Module.FS;
    try { FS.mkdir("/show"); } catch (e) { /* already there */ }
    FS.readdir("/show").forEach(function (name) { if (name !== "." && name !== "..") FS.unlink("/show/" + name); });
    files.forEach(function (file) { FS.writeFile("/show/" + file[0], file[1]); });
  }

  // The page's title is the presentation's name ("DEMO \u2014 Lessonloom").
  var showTitle = "Lessonloom";
  function titleFor(name) {
    var base = String(name).replace(/^.*[\/\\]/, "").replace(/\..*$/, "");
    return base ? base + " \u2014 Lessonloom" : "Lessonloom";
  }

  var again = null;  // plays the presentation of the last run again
  function run(name, params, mono) {
    running = true;
    picker.classList.remove("shown");
    endNotice.classList.remove("shown");
    document.body.removeAttribute("data-exit");
    showTitle = titleFor(name);
    document.title = showTitle;
    again = function () { run(name, params, mono); };
    Module.ccall("ll_web_run", "number", ["string", "string", "number"],
                 [location.search, [name].concat(params).join("\n"), mono ? 1 : 0], { async: true });
  }

  function startEmbedded() {
    var files = show.files.map(function (f) { return [f[0], decodeBase64(f[1])]; });
    putFiles(files);
    run(show.name, show.params || [], !!show.mono);
  }

  function takeFiles(fileList) {
    var list = Array.prototype.slice.call(fileList);
    var check = Module.ccall("ll_web_check_files", "string", ["string"],
                             [list.map(function (f) { return f.name; }).join("\n")]);
    if (check.indexOf("OK ") !== 0) { message.textContent = check; return; }
    message.textContent = "";
    Promise.all(list.map(function (f) {
      return f.arrayBuffer().then(function (buffer) { return [f.name, new Uint8Array(buffer)]; });
    })).then(function (files) {
      putFiles(files);
      run(check.substring(3), [], false);
    });
  }
  document.getElementById("again").addEventListener("click", function () {
    if (!running && again) {
      canvas.focus();
      again();
    }
  });
  document.getElementById("files").addEventListener("change", function (event) {
    if (!running && runtimeReady) takeFiles(event.target.files);
  });
  document.addEventListener("dragover", function (event) {
    event.preventDefault();
    if (!running) document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", function () { document.body.classList.remove("dragging"); });
  document.addEventListener("drop", function (event) {
    event.preventDefault();
    document.body.classList.remove("dragging");
    if (!running && runtimeReady && event.dataTransfer) takeFiles(event.dataTransfer.files);
  });

  fit();
  context.fillStyle = "#000";
  context.fillRect(0, 0, SCREEN_W, SCREEN_H);

  // The player's code: WebAssembly, deflated, in base64 in the page itself.
  function instantiateWasm(imports, receiveInstance) {
    var packed = decodeBase64(document.getElementById("lessonloom-code").textContent.trim());
    var stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    new Response(stream).arrayBuffer()
      .then(function (code) { return WebAssembly.instantiate(code, imports); })
      .then(function (result) { receiveInstance(result.instance); })
      .catch(function (error) {
        console.error("lessonloom: the player cannot start in this browser: " + error);
        message.textContent = "The player cannot start in this browser: " + error;
        picker.classList.add("shown");
      });
    return {};
  }

  return {
    noInitialRun: true,
    instantiateWasm: instantiateWasm,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      runtimeReady = true;
      if (show) startEmbedded();
      else picker.classList.add("shown");
    },
    page: {
      nowUs: function () { return clockMs() * 1000; },
      sleepUntil: sleepUntil,
      awaitKey: awaitKey,
      screenChanged: screenChanged,
      longWait: holdIfAwaitingViewer,
      tone: tone,
      bell: bell,
      begin: function (waitsForViewer) {
        clockStartMs = performance.now();
        heldTotalMs = 0;
        heldSinceMs = null;
        awaitingViewer = waitsForViewer && !audio;
        if (awaitingViewer) notice.style.display = "flex";
      },
      ended: function (exitCode, screenHex, trace) {
        running = false;
        tone(0);
        document.body.setAttribute("data-screen", screenHex);
        document.body.setAttribute("data-trace", trace);
        document.body.setAttribute("data-exit", String(exitCode));
        document.title = showTitle + " (ended)";
        // The last screen stays, and the page says that the run is over and
        // offers it again.
        endNotice.classList.add("shown");
        screenChanged();
      },
    },
  };
})();
