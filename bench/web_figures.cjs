// The browser version's figures, min/median/max over RUNS runs: the page's download (raw and
// gzipped), the time from navigation to the first frame in headless Chromium (a fresh profile
// each run, so a first visit), and the driving scene's frame time at quality 0 and 1 in headless
// Chromium (software WebGL 2) beside the desktop build's bench_render, interleaved in one run.
//
//   node bench/web_figures.cjs SITE_DIR NODE_MODULES RUNS [BENCH_RENDER]
//
// In the browser a frame's cost shows as the time between the page's animation frames (capped
// at 60 fps, 16.7 ms) and as the game's own step (wasm time up to handing the frame to WebGL);
// the desktop figure is bench_render's frame plus glFinish under Xvfb.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { spawnSync } = require("child_process");
const { serve, launch, sleep, waitFor, runScript, load, toLevel1 } = require("../web/test/page.cjs");

const [site, modules, runsArg, benchRender] = process.argv.slice(2, 6);
const runs = Math.max(1, Number(runsArg) || 3);
const puppeteer = require(path.join(path.resolve(modules), "puppeteer-core"));

const percentile = (v, p) => {
  const s = [...v].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.round(p * (s.length - 1)))];
};
const spread = (v) => `min ${Math.min(...v).toFixed(1)}  median ${percentile(v, 0.5).toFixed(1)}  max ${Math.max(...v).toFixed(1)}`;

// The page's animation frame intervals over a few seconds.
function frameIntervals(seconds) {
  return new Promise((resolve) => {
    const times = [];
    const until = performance.now() + seconds * 1000;
    function tick(t) {
      times.push(t);
      if (t < until) requestAnimationFrame(tick);
      else resolve(times.slice(1).map((x, i) => x - times[i]));
    }
    requestAnimationFrame(tick);
  });
}

async function browserRun(url) {
  const { browser, profile } = await launch(puppeteer);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
    const first = await load(page, url);
    const toLevel = "wait 0.5\npress LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)\n" + toLevel1 + "autopilot on\n";
    const status = await runScript(page, toLevel, 120);
    if (status !== "passed") throw new Error("the way to level 1: " + status);
    const q = {};
    for (const level of [0, 1]) {
      await page.evaluate((l) => window.skybus.setQuality(l), level);
      await sleep(2000);
      await page.evaluate(() => window.skybus.frameStats());
      const gaps = await page.evaluate(frameIntervals, 6);
      const step = Number((await page.evaluate(() => window.skybus.frameStats())).match(/step-ms ([\d.]+)/)[1]);
      q[level] = { median: percentile(gaps, 0.5), p99: percentile(gaps, 0.99), step };
    }
    return { first, q };
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// bench_render's median and p99 for level 1 at one quality level.
function desktopRun(level) {
  // Its exit status says whether every case held 60 fps; here only its figures are wanted.
  const text = spawnSync("xvfb-run", ["-a", "-s", "-screen 0 1920x1080x24", benchRender, "300", String(level), "level1"],
                         { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).stdout || "";
  const row = text.split("\n").find((l) => /^level1\s/.test(l));
  if (!row) throw new Error("bench_render printed no level1 row:\n" + text);
  const cols = row.trim().split(/\s+/);
  return { median: Number(cols[2]), p99: Number(cols[3]) };
}

async function main() {
  console.log("download (the page's files as served):");
  let raw = 0, gz = 0;
  for (const f of ["skybus.wasm", "skybus.js", "skybus.data", "index.html"]) {
    const data = fs.readFileSync(path.join(site, f));
    const packed = zlib.gzipSync(data, { level: 9 }).length;
    raw += data.length;
    gz += packed;
    console.log(`  ${f.padEnd(12)} ${(data.length / 1048576).toFixed(2).padStart(7)} MB raw ${(packed / 1048576).toFixed(2).padStart(7)} MB gzip`);
  }
  console.log(`  ${"all".padEnd(12)} ${(raw / 1048576).toFixed(2).padStart(7)} MB raw ${(gz / 1048576).toFixed(2).padStart(7)} MB gzip`);

  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const first = [], web = { 0: [], 1: [] }, desk = { 0: [], 1: [] };
  try {
    for (let r = 0; r < runs; ++r) {
      const b = await browserRun(url);
      first.push(b.first);
      for (const l of [0, 1]) web[l].push(b.q[l]);
      if (benchRender) for (const l of [0, 1]) desk[l].push(desktopRun(l));
      console.log(`run ${r + 1}/${runs}: first frame ${b.first.toFixed(0)} ms; browser q0 ${b.q[0].median.toFixed(1)} ms, q1 ${b.q[1].median.toFixed(1)} ms` +
                  (benchRender ? `; desktop q0 ${desk[0][r].median.toFixed(1)} ms, q1 ${desk[1][r].median.toFixed(1)} ms` : ""));
    }
  } finally {
    server.close();
  }
  console.log(`navigation to first frame (ms):      ${spread(first)}`);
  for (const l of [0, 1]) {
    console.log(`quality ${l}, level 1 driving, browser frame interval median (ms): ${spread(web[l].map((x) => x.median))}`);
    console.log(`quality ${l}, level 1 driving, browser frame interval p99 (ms):    ${spread(web[l].map((x) => x.p99))}`);
    console.log(`quality ${l}, level 1 driving, browser game step mean (ms):        ${spread(web[l].map((x) => x.step))}`);
    if (benchRender) {
      console.log(`quality ${l}, level 1 driving, desktop frame median (ms):          ${spread(desk[l].map((x) => x.median))}`);
      console.log(`quality ${l}, level 1 driving, desktop frame p99 (ms):             ${spread(desk[l].map((x) => x.p99))}`);
    }
  }
}

main().catch((e) => {
  console.error("web figures: " + (e && e.message || e));
  process.exit(1);
});
