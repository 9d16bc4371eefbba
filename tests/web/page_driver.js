// Drives pages in headless Chromium through the DevTools protocol (over a
// pipe, so no port and no package): opens each case's URL, clicks and
// presses keys as real input events, waits (bounded) for the page to say
// the run has ended, and reads what it left on <body>.
//
//   node page_driver.js CASES.json RESULTS_DIR
//
// CASES.json: {"chromium": PATH, "parallel": N, "cases": [{"url": URL,
//   "timeoutMs": MS, "actions": [ACTION, ...], "until": JS expression}]}
//   (until: what ends the case; default: the page says the run has ended)
// ACTION: {"waitFor": JS expression} | {"click": true} | {"key": {key,
//   code, keyCode, modifiers, text}} (modifiers: Alt 1, Ctrl 2, Shift 8) |
//   {"files": [PATH, ...]} (picked in the page's file input) |
//   {"busyMs": MS} (how long the page's renderer was busy in the next MS) |
//   {"pause": MS} | {"screenshot": PATH} (the page as a PNG picture) |
//   {"clickOn": CSS selector, "clicks": 1 or 2} (a real click, or a double
//   click, at the middle of that element) |
//   {"record": JS expression} (its value, as JSON, one more line of records).
// A case's "touch": true makes the page a touch screen's (a coarse pointer)
// from before it loads; "beforeLoad": JS runs in the page before its own.
// RESULTS_DIR/N.FIELD for case N (from 0): exit, screen, trace,
//   first-frame-ms, message (the page's message line), requests (every URL
//   the page asked for, one a line), console (its messages, one a line),
//   busy-ms, records, error (when the case did not finish).
//
// Required as a module (the benchmarks), it gives runCases(spec).
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

let spec = null;
let browser = null;
let profile = null;
let browserErrors = "";

function openBrowser() {
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "lessonloom-chromium-"));
  const flags = [
    "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
    "--remote-debugging-pipe", "--autoplay-policy=no-user-gesture-required",
    // Pages that are not in front keep their timers: real-time cases time them.
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows", "--allow-file-access-from-files",
  ];
  // Chromium's sandbox cannot start as root; only then is it turned off.
  if (process.geteuid && process.geteuid() === 0) flags.push("--no-sandbox");
  flags.push("about:blank");
  browser = spawn(spec.chromium, flags, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
  browser.stderr.on("data", (chunk) => { browserErrors = (browserErrors + chunk).slice(-4000); });

  browser.stdio[4].on("data", (chunk) => {
    inbox += chunk.toString("utf8");
    let end;
    while ((end = inbox.indexOf("\0")) >= 0) {
      const message = JSON.parse(inbox.slice(0, end));
      inbox = inbox.slice(end + 1);
      if (message.id && pending.has(message.id)) {
        const { resolve, reject } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(JSON.stringify(message.error)));
        else resolve(message.result);
      } else if (message.method && listeners.has(message.sessionId)) {
        listeners.get(message.sessionId)(message.method, message.params);
      }
    }
  });
}

let nextId = 1;
const pending = new Map();
const listeners = new Map();  // sessionId -> function(method, params)
let inbox = "";
function send(method, params, sessionId) {
  const id = nextId++;
  const message = { id, method, params: params || {} };
  if (sessionId) message.sessionId = sessionId;
  browser.stdio[3].write(JSON.stringify(message) + "\0");
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function evaluate(session, expression) {
  const result = await send("Runtime.evaluate", { expression, returnByValue: true }, session);
  return result.result ? result.result.value : undefined;
}

async function waitFor(session, expression, untilMs) {
  while (Date.now() < untilMs) {
    if (await evaluate(session, expression)) return true;
    await pause(20);
  }
  return false;
}

async function runCase(item) {
  const result = { requests: [], console: [], records: [] };
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  listeners.set(sessionId, (method, params) => {
    if (method === "Network.requestWillBeSent") result.requests.push(params.request.url);
    if (method === "Runtime.consoleAPICalled")
      result.console.push(params.type + ": " + params.args.map((a) => (a.value !== undefined ? a.value : a.description)).join(" "));
    if (method === "Runtime.exceptionThrown") result.console.push("exception: " + JSON.stringify(params.exceptionDetails));
  });
  try {
    await send("Network.enable", {}, sessionId);
    await send("Runtime.enable", {}, sessionId);
    await send("Page.enable", {}, sessionId);
    if (item.touch) await send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 1 }, sessionId);
    if (item.beforeLoad) await send("Page.addScriptToEvaluateOnNewDocument", { source: item.beforeLoad }, sessionId);
    const untilMs = Date.now() + (item.timeoutMs || 60000);
    await send("Page.navigate", { url: item.url }, sessionId);
    for (const action of item.actions || []) {
      if (action.waitFor !== undefined) {
        if (!(await waitFor(sessionId, action.waitFor, untilMs))) throw new Error("never came: " + action.waitFor);
      } else if (action.click) {
        for (const type of ["mousePressed", "mouseReleased"])
          await send("Input.dispatchMouseEvent", { type, x: 20, y: 20, button: "left", clickCount: 1 }, sessionId);
      } else if (action.clickOn) {
        const at = await evaluate(sessionId, `(() => { const e = document.querySelector(${JSON.stringify(action.clickOn)});
          if (!e) return null; const r = e.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
        if (!at) throw new Error("no element " + action.clickOn);
        for (let clickCount = 1; clickCount <= (action.clicks || 1); ++clickCount)
          for (const type of ["mousePressed", "mouseReleased"])
            await send("Input.dispatchMouseEvent", { type, x: at.x, y: at.y, button: "left", clickCount }, sessionId);
      } else if (action.record !== undefined) {
        result.records.push(JSON.stringify(await evaluate(sessionId, action.record)));
      } else if (action.pause) {
        await pause(action.pause);
      } else if (action.screenshot) {
        const shot = await send("Page.captureScreenshot", { format: "png" }, sessionId);
        fs.writeFileSync(action.screenshot, Buffer.from(shot.data, "base64"));
      } else if (action.busyMs) {
        await send("Performance.enable", {}, sessionId);
        const busy = async () => (await send("Performance.getMetrics", {}, sessionId)).metrics
          .filter((m) => m.name === "TaskDuration")[0].value;
        const before = await busy();
        await pause(action.busyMs);
        result.busyMs = Math.round((await busy() - before) * 1000);
      } else if (action.files) {
        await send("DOM.enable", {}, sessionId);
        const input = await send("Runtime.evaluate", { expression: "document.getElementById('files')" }, sessionId);
        await send("DOM.setFileInputFiles", { files: action.files, objectId: input.result.objectId }, sessionId);
      } else if (action.key) {
        const k = action.key;
        const base = { key: k.key, code: k.code, windowsVirtualKeyCode: k.keyCode || 0, modifiers: k.modifiers || 0 };
        await send("Input.dispatchKeyEvent", Object.assign({ type: k.text ? "keyDown" : "rawKeyDown", text: k.text || "" }, base), sessionId);
        await send("Input.dispatchKeyEvent", Object.assign({ type: "keyUp" }, base), sessionId);
      }
    }
    const until = item.until || "document.body.hasAttribute('data-exit')";
    if (!(await waitFor(sessionId, until, untilMs)))
      throw new Error("never came in " + (item.timeoutMs || 60000) + " ms: " + until);
    const body = await evaluate(sessionId, `(() => { const b = document.body; return {
      exit: Number(b.getAttribute("data-exit")), screen: b.getAttribute("data-screen"),
      trace: b.getAttribute("data-trace"), firstFrameMs: Number(b.getAttribute("data-first-frame-ms")),
      title: document.title, message: document.getElementById("message").textContent }; })()`);
    Object.assign(result, body);
  } catch (error) {
    result.error = String(error.message || error);
    try {
      result.message = await evaluate(sessionId, "document.getElementById('message') && document.getElementById('message').textContent");
    } catch (ignored) { /* the page is gone */ }
  }
  listeners.delete(sessionId);
  await send("Target.closeTarget", { targetId }).catch(() => {});
  return result;
}

// Plays the cases in one browser; their results in order.
async function runCases(cases) {
  spec = cases;
  openBrowser();
  const watchdog = setTimeout(() => {
    console.error("page_driver: gave up; the browser said:\n" + browserErrors);
    process.exit(3);
  }, spec.totalTimeoutMs || 600000);
  let closing = false;
  browser.on("exit", (code) => {
    if (closing) {
      fs.rmSync(profile, { recursive: true, force: true });
      return;
    }
    console.error("page_driver: the browser ended (" + code + "):\n" + browserErrors);
    process.exit(3);
  });
  const results = new Array(spec.cases.length);
  let next = 0;
  async function worker() {
    while (next < spec.cases.length) {
      const index = next++;
      results[index] = await runCase(spec.cases[index]);
    }
  }
  const workers = [];
  for (let i = 0; i < Math.max(1, spec.parallel || 1); ++i) workers.push(worker());
  await Promise.all(workers);
  clearTimeout(watchdog);
  closing = true;
  await send("Browser.close").catch(() => browser.kill());
  return results;
}

function writeResults(results, resultsDir) {
  fs.mkdirSync(resultsDir, { recursive: true });
  results.forEach((r, i) => {
    const put = (field, value) => fs.writeFileSync(path.join(resultsDir, i + "." + field), value === undefined || value === null ? "" : String(value));
    put("exit", r.exit);
    put("screen", r.screen);
    put("trace", r.trace);
    put("first-frame-ms", r.firstFrameMs);
    put("message", r.message);
    put("requests", r.requests.join("\n"));
    put("console", r.console.join("\n"));
    put("busy-ms", r.busyMs);
    put("records", r.records.join("\n"));
    put("error", r.error);
  });
}

module.exports = { runCases };

if (require.main === module) {
  const [casesPath, resultsDir] = process.argv.slice(2);
  runCases(JSON.parse(fs.readFileSync(casesPath, "utf8")))
    .then((results) => writeResults(results, resultsDir))
    .catch((error) => {
      console.error("page_driver: " + (error.stack || error) + "\n" + browserErrors);
      if (browser) browser.kill();
      process.exit(3);
    });
}
