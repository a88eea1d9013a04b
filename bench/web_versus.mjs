// Builds of the web page against each other: one tab of Chromium loads each site in turn and draws
// 20 frames of scene c at 1920 x 1080 with it, round after round, so that the machine's swings
// fall on every build alike (tabs side by side would share a process and its caches). Medians of
// the frame's work and of key to pixels, each build's against the first's. With a native frame
// benchmark, its frame is timed after every round.
// Usage: node bench/web_versus.mjs ROUNDS SITE... [--native NATIVE_FRAME_BENCH]
import { spawnSync } from "node:child_process";
import path from "node:path";
import * as cdp from "../tests/browser/chromium.mjs";

const args = process.argv.slice(2);
const nativeAt = args.indexOf("--native");
const nativeBench = nativeAt >= 0 ? args.splice(nativeAt, 2)[1] : null;
const [roundsText, ...sites] = args;
const rounds = Number(roundsText);
const kFrames = 20;  // a round's frames of each site
// The page's clock counts in steps of 0.1 ms: the mean of the middle half tells finer.
const middleMean = (v) => { const s = [...v].sort((a, b) => a - b), q = Math.floor(s.length / 4); const m = s.slice(q, s.length - q); return m.reduce((a, b) => a + b, 0) / m.length; };
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };

const chromium = cdp.findChromium();
if (!chromium) { console.log("SKIP: Chromium is not installed"); process.exit(0); }
const folders = Object.fromEntries(sites.map((s, i) => [`/${i}/`, path.resolve(s)]));
const { server, origin } = await cdp.serve(folders);
const { page, close } = await cdp.launch(chromium, 1920, 1200);
await page.send("Page.enable");
let bars = null;
async function load(i) {
  await page.send("Page.navigate", { url: `${origin}/${i}/?scene=c` });
  await cdp.until(page, "window.surfaces && window.surfaces.ready && window.surfaces.frames > 0");
  if (bars === null) {
    bars = await cdp.evaluate(page, "window.innerHeight - document.getElementById('picture').clientHeight");
    await page.send("Emulation.setDeviceMetricsOverride", { width: 1920, height: 1080 + bars, deviceScaleFactor: 1, mobile: false });
  }
  await cdp.until(page, "/ 1920x1080$/.test(document.title)");
}

const work = sites.map(() => []), keyToPixels = sites.map(() => []), native = [];
function nativeFrame() {
  const run = spawnSync(nativeBench, ["--benchmark_filter=^frame/width:1920/height:1080/threads:1/real_time$", "--benchmark_format=json", "--benchmark_min_time=0.2"], { encoding: "utf8" });
  const result = JSON.parse(run.stdout).benchmarks.find((b) => b.run_type === "iteration");
  if (result) native.push(result.real_time * { ns: 1e-6, us: 1e-3, ms: 1 }[result.time_unit]);
}
for (let r = 0; r < rounds; r++) {
  // Each round starts with another site, so that none always comes first.
  for (let j = 0; j < sites.length; j++) {
    const p = (r + j) % sites.length;
    await load(p);
    for (let i = 0; i < kFrames + 5; i++) {
      const key = i % 2 ? "ArrowLeft" : "ArrowRight", code = key === "ArrowLeft" ? 37 : 39;
      const before = await cdp.evaluate(page, "surfaces.frames");
      await page.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key, windowsVirtualKeyCode: code });
      await page.send("Input.dispatchKeyEvent", { type: "keyUp", key, windowsVirtualKeyCode: code });
      await cdp.until(page, `surfaces.frames > ${before}`);
      // The first frames run before the page's WebAssembly is fully compiled.
      if (i >= 5) {
        work[p].push(await cdp.evaluate(page, "surfaces.lastFrameMs"));
        keyToPixels[p].push(await cdp.evaluate(page, "surfaces.keyToPixelsMs"));
      }
    }
  }
  if (nativeBench) nativeFrame();
}
await close();
server.close();
const base = middleMean(work[0]);
for (const [p, site] of sites.entries()) {
  const w = middleMean(work[p]);
  console.log(`${site}: work median ${median(work[p]).toFixed(2)} ms, middle mean ${w.toFixed(3)} ms (${(w / base).toFixed(3)} of the first); key to pixels median ${median(keyToPixels[p]).toFixed(2)} ms, middle mean ${middleMean(keyToPixels[p]).toFixed(3)} ms; ${work[p].length} frames`);
}
if (native.length) {
  const n = median(native);
  console.log(`native frame median ${n.toFixed(2)} ms over ${native.length} runs; work / native: ${sites.map((_, p) => (median(work[p]) / n).toFixed(2)).join(", ")}`);
}
