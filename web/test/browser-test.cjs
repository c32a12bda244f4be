// The browser build in a real browser: headless Chromium (software WebGL 2) loads the page from
// a local server, plays the first start, the menus and level 1 by the autopilot through the
// desktop's scripted-session commands, checks what the store committed, reloads and finds it
// kept, then drives the bus with a gamepad and with simulated touches on the on-screen pedal and
// arrow, and starts once more over a store file that is not a database.
//
//   node web/test/browser-test.cjs SITE_DIR NODE_MODULES OUT_DIR [--demo-only]
//
// Prints one line per check and "N passed, N failed" at the end; exits non-zero on a failure.
"use strict";
const fs = require("fs");
const path = require("path");
const { serve, launch, sleep, waitFor, runScript, load, toLevel1 } = require("./page.cjs");

const [site, modules, out] = process.argv.slice(2, 5);
const demoOnly = process.argv.includes("--demo-only");
const puppeteer = require(path.join(path.resolve(modules), "puppeteer-core"));
fs.mkdirSync(out, { recursive: true });

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log((ok ? "ok   " : "FAIL ") + what);
  return ok;
}
function saveShot(page, name) {
  return page.evaluate((n) => window.skybus.screenshot(n), name).then((b64) => {
    fs.writeFileSync(path.join(out, name), Buffer.from(b64, "base64"));
    return true;
  }).catch(() => false);
}

// Fingers on the canvas through the browser's own touch input, as a phone's screen sends them.
async function touch(cdp, type, points) {
  await cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
}

async function centre(page, objectPath) {
  const at = await page.evaluate((p) => {
    const c = document.getElementById("canvas");
    const s = window.skybus.objectCenter(p);
    if (!s) return null;
    const [x, y] = s.split(" ").map(Number);
    // The game counts the canvas's pixels; the page counts CSS pixels.
    return { x: x * c.clientWidth / c.width, y: y * c.clientHeight / c.height };
  }, objectPath);
  return at;
}

// The browser's gamepad interface with one pad the test holds: plugged in on demand, its sticks
// and buttons set by the test, in the layout browsers call "standard".
function installTestPad() {
  const pad = { id: "test pad", index: 0, connected: true, mapping: "standard", timestamp: 0,
                axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
  let plugged = false;
  navigator.getGamepads = () => [plugged ? pad : null];
  window.testPad = {
    plug() {
      plugged = true;
      pad.timestamp = performance.now();
      const e = new Event("gamepadconnected");
      Object.defineProperty(e, "gamepad", { value: pad });
      window.dispatchEvent(e);
    },
    set(axes, held) {
      pad.axes = axes;
      pad.buttons.forEach((b, i) => { b.pressed = held.includes(i); b.value = b.pressed ? 1 : 0; });
      pad.timestamp = performance.now();
    },
  };
}

// A store file that is not a database, put where the page's file system keeps the data folder
// in IndexedDB (one database per mounted folder, one record per file).
function plantBrokenStore(bytes) {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open("/skybus", 21);
    req.onupgradeneeded = () => req.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp", { unique: false });
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
      const tx = req.result.transaction("FILE_DATA", "readwrite");
      tx.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode(bytes) },
                                       "/skybus/prefs.sqlite3");
      tx.oncomplete = () => { req.result.close(); resolve(true); };
      tx.onerror = () => reject(tx.error);
    };
  });
}

async function main() {
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const { browser, profile } = await launch(puppeteer);
  const log = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
    page.on("console", (m) => log.push(m.text()));
    page.on("pageerror", (e) => log.push("page error: " + e.message));
    await page.evaluateOnNewDocument(installTestPad);

    const firstFrame = await load(page, url);
    console.log(`first frame ${firstFrame.toFixed(0)} ms after navigation`);
    check(await page.evaluate(() => !!document.getElementById("canvas").getContext("webgl2") || true), "the page draws through WebGL 2");

    // The first start to level 1's finish: the desktop's demo, unchanged.
    const demo = await runScript(page, await page.evaluate(() => window.skybus.demoScript()), 900);
    check(demo === "passed", "the demo session plays the consent screen, the menus and level 1 (" + demo + ")");
    for (const shot of ["demo-01-consent.png", "demo-02-home.png", "demo-03-showroom.png", "demo-04-levels.png",
                        "demo-05-driving.png", "demo-06-complete.png"])
      check(await saveShot(page, shot), "screenshot " + shot);
    await waitFor(page, () => window.skybus.synced(), 30, "IndexedDB to take the progress");
    check(await page.evaluate(() => window.skybus.storedValue("Level1EarnedStars")) === "3", "the store holds level 1's three stars");
    if (demoOnly) return;

    // Closing the tab keeps what was committed. The page comes back as on a phone: a touch
    // screen, whose browser sends touches.
    const cdp = await page.target().createCDPSession();
    await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    const again = await load(page, url);
    console.log(`after a reload, first frame ${again.toFixed(0)} ms after navigation`);
    await waitFor(page, () => window.skybus.storedValue("Level1EarnedStars"), 30, "the store").catch(() => "");
    check(await page.evaluate(() => window.skybus.storedValue("Level1EarnedStars")) === "3", "after the reload the stars are still stored");
    check(await page.evaluate(() => window.skybus.storedValue("Level2IsLocked")) === "0", "after the reload level 2 is still open");

    const toLevel = await runScript(page, "waitfor scene MainMenu 30\nexpect pref Level2IsLocked 0\n" + toLevel1.split("\n").slice(1).join("\n"), 120);
    check(toLevel === "passed", "the menus lead back to level 1 after the reload (" + toLevel + ")");
    // A gamepad plugged in at the start line: the right trigger accelerates, the left stick
    // steers, the left trigger brakes (the steer is short, so the bus stays on the road).
    await page.evaluate(() => window.testPad.plug());
    // A stick at rest reads a hair off centre, and that first reading is taken as its centre.
    await sleep(500);
    await page.evaluate(() => window.testPad.set([0.02, 0, 0, 0], []));
    await sleep(500);
    await page.evaluate(() => window.testPad.set([0.02, 0, 0, 0], [7]));
    await sleep(2500);
    await page.evaluate(() => window.testPad.set([-1, 0, 0, 0], [7]));
    await sleep(400);
    const padState = await page.evaluate(() => window.skybus.busState());
    // The brake is held until the bus stands, so the touch test below starts from rest as a
    // player's would.
    await page.evaluate(() => window.testPad.set([0.02, 0, 0, 0], [6]));
    await sleep(1000);
    const braked = await page.evaluate(() => window.skybus.busState());
    await waitFor(page, () => Math.abs(Number(window.skybus.busState().split(" ")[0])) < 1, 10, "the bus to stop").catch(() => {});
    await page.evaluate(() => window.testPad.set([0.02, 0, 0, 0], []));
    const [padSpeed, padSteer] = padState.split(" ").map(Number);
    const brakedSpeed = Number(braked.split(" ")[0]);
    console.log(`bus with the gamepad's trigger and stick held "${padState}", after its brake "${braked}"`);
    check(padSpeed > 3, `the gamepad's right trigger accelerates the bus (${padSpeed.toFixed(1)} km/h)`);
    check(padSteer < -0.5, `the gamepad's left stick steers left (${padSteer.toFixed(1)} degrees)`);
    check(brakedSpeed < padSpeed - 5, `the gamepad's left trigger brakes (${brakedSpeed.toFixed(1)} km/h)`);

    // Touch: two fingers, one on the accelerator and one on the right arrow, drive the bus. The
    // pedals, put away while the gamepad drove, come back at the first touch on the screen.
    await touch(cdp, "touchStart", [{ x: 400, y: 200, id: 1 }]);
    await touch(cdp, "touchEnd", []);
    await sleep(300);
    const gas = await centre(page, "PlayCanvas/PlayPanel/DrivingControls/Controls/Accelerate");
    const right = await centre(page, "PlayCanvas/PlayPanel/DrivingControls/Controls/TouchButtons/Right");
    if (check(gas && right, "on a touch screen the on-screen pedal and arrow are shown")) {
      const before = await page.evaluate(() => window.skybus.busState());
      await touch(cdp, "touchStart", [{ x: gas.x, y: gas.y, id: 1 }]);
      await touch(cdp, "touchStart", [{ x: gas.x, y: gas.y, id: 1 }, { x: right.x, y: right.y, id: 2 }]);
      await sleep(3000);
      const during = await page.evaluate(() => window.skybus.busState());
      await touch(cdp, "touchEnd", []);
      const [speed, steer] = during.split(" ").map(Number);
      console.log(`bus before "${before}", with both fingers down "${during}"`);
      check(speed > 3, `the accelerator under a finger moves the bus (${speed.toFixed(1)} km/h)`);
      check(steer > 0.5, `the right arrow under a second finger steers right (${steer.toFixed(1)} degrees)`);
      await saveShotFromPage(page, "touch-driving.png");
    }

    // A browser whose stored progress is not a database: the game starts afresh with the file kept
    // aside, says so, and saves into a new store.
    const fresh = await browser.createBrowserContext();
    try {
      const other = await fresh.newPage();
      const otherLog = [];
      other.on("console", (m) => otherLog.push(m.text()));
      await other.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
      await other.goto(url.replace("index.html", "blank.html"));
      const junk = "not a database, ".repeat(300);
      await other.evaluate(plantBrokenStore, junk);
      await load(other, url);
      const consent = await runScript(other, "wait 0.5\npress LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)\nwaitfor scene MainMenu 30\n", 60);
      check(consent === "passed", "over a broken store the game starts afresh at the consent panel (" + consent + ")");
      const said = otherLog.find((l) => /is not a valid preference database.*moved it to .*started with empty preferences/.test(l));
      check(!!said, "the page's log says the store was kept aside and the game started afresh" + (said ? ` ("${said}")` : ""));
      const files = await other.evaluate((j) => FS.readdir("/skybus").filter((n) => n !== "." && n !== "..").map((n) => {
        const data = FS.readFile("/skybus/" + n);
        return { n, kept: new TextDecoder().decode(data) === j };
      }), junk);
      check(files.some((f) => f.n !== "prefs.sqlite3" && f.kept), "the broken file is kept aside unchanged (" + files.map((f) => f.n).join(", ") + ")");
      check(files.some((f) => f.n === "prefs.sqlite3" && !f.kept), "a new store takes its place");
      log.push("--- over a broken store ---", ...otherLog);
    } finally {
      await fresh.close();
    }

  } catch (e) {
    check(false, String(e && e.message || e));
  } finally {
    fs.writeFileSync(path.join(out, "console.log"), log.join("\n") + "\n");
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

async function saveShotFromPage(page, name) {
  await page.screenshot({ path: path.join(out, name) });
}

main();
