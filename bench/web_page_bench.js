// The web page's benchmarks in headless Chromium (tools/run-bench runs
// them): how soon the first frame is on the canvas, how busy the page is
// while the presentation waits for a key, and how close a real-time run's
// transitions and tune come to their nominal length.
//
//   node web_page_bench.js FIRST.html TOUR.html TIMED.html
//
// FIRST: a presentation that waits for a key at once; TOUR: the tour;
// TIMED: transitions and a tune that end by themselves.
"use strict";
const path = require("path");
const { runCases } = require(path.join(__dirname, "..", "tests", "web", "page_driver.js"));

const [firstPage, tourPage, timedPage] = process.argv.slice(2).map((p) => "file://" + path.resolve(p));
const firstFrame = "document.body.hasAttribute('data-first-frame-ms')";
const runs = 9;

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const cases = [];
  for (let i = 0; i < runs; ++i) cases.push({ url: tourPage, until: firstFrame, timeoutMs: 30000 });
  // Held at its key wait, after a click has started it.
  cases.push({ url: firstPage, until: "true", timeoutMs: 30000,
               actions: [{ waitFor: firstFrame }, { click: true }, { waitFor: "document.getElementById('notice').style.display === 'none'" },
                         { busyMs: 5000 }] });
  cases.push({ url: timedPage + "?keys=", timeoutMs: 60000 });
  cases.push({ url: timedPage + "?keys=&virtual=1", timeoutMs: 60000 });
  const results = await runCases({ chromium: "/usr/bin/chromium", parallel: 1, cases });
  const failed = results.filter((r) => r.error);
  if (failed.length) throw new Error(failed.map((r) => r.error).join("\n"));

  const firsts = results.slice(0, runs).map((r) => r.firstFrameMs);
  console.log(`first frame on the canvas, tour page from disk: median ${median(firsts)} ms of ${runs} loads (min ${Math.min(...firsts)}, max ${Math.max(...firsts)})`);
  const idle = results[runs];
  console.log(`renderer busy while waiting for a key: ${idle.busyMs} ms in 5000 ms (${(idle.busyMs / 50).toFixed(2)} % of one core)`);

  const parse = (text) => text.trim().split("\n").map((line) => JSON.parse(line));
  const real = parse(results[runs + 1].trace);
  const nominal = parse(results[runs + 2].trace);
  if (real.length !== nominal.length) throw new Error("the real-time run's trace differs from the virtual one");
  let from = 0, worst = 0;
  for (let i = 1; i < real.length; ++i) {
    if (real[i].ev !== "frame" && i + 1 !== real.length) continue;
    const want = nominal[i].t - nominal[from].t, took = real[i].t - real[from].t;
    const off = want > 0 ? (100 * (took - want)) / want : 0;
    worst = Math.max(worst, Math.abs(off));
    console.log(`  ${nominal[from].ev} ${from} .. ${nominal[i].ev} ${i}: nominal ${want} ms, took ${took} ms (${off >= 0 ? "+" : ""}${off.toFixed(2)} %)`);
    from = i;
  }
  const want = nominal[nominal.length - 1].t - nominal[0].t, took = real[real.length - 1].t - real[0].t;
  console.log(`transitions and tune in real time: ${took} ms for nominal ${want} ms (${((100 * (took - want)) / want).toFixed(2)} %), worst stretch ${worst.toFixed(2)} %`);
}

main().catch((error) => {
  console.error("web_page_bench: " + (error.stack || error));
  process.exit(1);
});
