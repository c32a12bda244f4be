// What the browser test and the browser figures share: the page served from a local address,
// headless Chromium with software WebGL 2, and the scripted-session commands the page exposes.
"use strict";
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };
function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    if (name === "blank.html") {  // a page of the game's origin that does not start the game
      res.writeHead(200, { "Content-Type": "text/html" });
      res.end("<!doctype html><title>blank</title>");
      return;
    }
    const file = path.join(path.resolve(dir), path.normalize(name));
    if (!file.startsWith(path.resolve(dir)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// A fresh profile each time, so every launch is a first visit; the caller removes it.
async function launch(puppeteer) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "skybus-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-sandbox", "--disable-gpu-sandbox",
           "--autoplay-policy=no-user-gesture-required", "--window-size=1280,720"],
  });
  return { browser, profile };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, fn, seconds, what, arg) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const v = await page.evaluate(fn, arg).catch(() => undefined);
    if (v) return v;
    if (Date.now() > until) throw new Error("timed out waiting for " + what);
    await sleep(100);
  }
}

// Runs a script to its end; returns its status line.
async function runScript(page, text, seconds) {
  const started = await page.evaluate((t) => window.skybus.runScript(t), text);
  if (!started) return await page.evaluate(() => window.skybus.scriptStatus());
  return await waitFor(page, () => { const s = window.skybus.scriptStatus(); return s !== "running" && s; }, seconds, "the script");
}

async function load(page, url) {
  await page.goto(url, { waitUntil: "load" });
  await waitFor(page, () => window.skybusFirstFrameMs, 120, "the first frame");
  return await page.evaluate(() => window.skybusFirstFrameMs);
}

// From the home page to level 1's start line, as a player goes there.
const toLevel1 = `waitfor scene MainMenu 30
wait 1
press MainMenu.OnMainMenuPlayButtonClicked
wait 1.5
press MainMenu.OnBusSelectionPlayButtonClicked
wait 1.5
press MainMenu.OnLevelButtonClick(1)
press MainMenu.OnLevelSelectionPlayButtonClicked
waitfor scene GamePlay 30
wait 0.5
ad close
wait 1
`;

module.exports = { serve, launch, sleep, waitFor, runScript, load, toLevel1 };
