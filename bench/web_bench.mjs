// The web page's speed in headless Chromium, side by side with the native frame: a frame of scene
// c at 1920 x 1080 from key to pixels, the time until the page is interactive, and the bytes the
// page loads gzipped. Rounds alternate the page and the native benchmark; medians and ranges.
// Usage: node bench/web_bench.mjs SITE NATIVE_FRAME_BENCH [ROUNDS]
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import * as cdp from "../tests/browser/chromium.mjs";

const [site, nativeBench, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 5);
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
// The machine's speed swings between runs (a shared host): the quartiles show both states.
const quantile = (v, q) => [...v].sort((a, b) => a - b)[Math.round(q * (v.length - 1))];
const range = (v) => `${Math.min(...v).toFixed(2)}..${Math.max(...v).toFixed(2)}, quartiles ${quantile(v, 0.25).toFixed(2)}..${quantile(v, 0.75).toFixed(2)}`;

let total = 0;
for (const name of ["index.html", "surfaces.js", "surfaces.wasm"]) {
  const bytes = fs.readFileSync(path.join(site, name));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`size ${name}: ${bytes.length} bytes, ${gz} gzipped`);
}
console.log(`size all: ${total} bytes gzipped (goal: under 300 KB = 307200)`);

const chromium = cdp.findChromium();
if (!chromium) { console.log("SKIP: Chromium is not installed"); process.exit(0); }
const { server, origin } = await cdp.serve({ "/": path.resolve(site) });
const { page, close } = await cdp.launch(chromium, 1920, 1200);
const evaluate = (e) => cdp.evaluate(page, e);
await page.send("Page.enable");

const ready = [], keyToPixels = [], work = [], draw = [], rgba = [], put = [], native = [];
async function load(query) {
  await page.send("Page.navigate", { url: `${origin}/${query}` });
  await cdp.until(page, "window.surfaces && window.surfaces.ready && window.surfaces.frames > 0");
}
async function pageRound() {
  await page.send("Network.enable");
  await page.send("Network.setCacheDisabled", { cacheDisabled: true });
  await load("?scene=c");
  ready.push(await evaluate("surfaces.readyMs"));
  // Make the canvas 1920 x 1080: the viewport less the bars.
  const bars = await evaluate("window.innerHeight - document.getElementById('picture').clientHeight");
  await page.send("Emulation.setDeviceMetricsOverride", { width: 1920, height: 1080 + bars, deviceScaleFactor: 1, mobile: false });
  await cdp.until(page, "/ 1920x1080$/.test(document.title)");
  const size = await evaluate("document.title");
  for (let i = 0; i < 30; i++) {
    const key = i % 2 ? "ArrowLeft" : "ArrowRight";
    const frames = await evaluate("surfaces.frames");
    await page.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key, windowsVirtualKeyCode: key === "ArrowLeft" ? 37 : 39 });
    await page.send("Input.dispatchKeyEvent", { type: "keyUp", key, windowsVirtualKeyCode: key === "ArrowLeft" ? 37 : 39 });
    await cdp.until(page, `surfaces.frames > ${frames}`);
    if (i >= 5) {
      keyToPixels.push(await evaluate("surfaces.keyToPixelsMs"));
      work.push(await evaluate("surfaces.lastFrameMs"));
      draw.push(await evaluate("surfaces.lastDrawMs"));
      rgba.push(await evaluate("surfaces.lastRgbaMs"));
      put.push(await evaluate("surfaces.lastPutMs"));
    }
  }
  return size;
}
function nativeRound() {
  if (!nativeBench || !fs.existsSync(nativeBench)) return;
  const run = spawnSync(nativeBench, ["--benchmark_filter=^frame/width:1920/height:1080/threads:1/real_time$", "--benchmark_format=json", "--benchmark_min_time=0.5"], { encoding: "utf8" });
  const result = JSON.parse(run.stdout).benchmarks.find((b) => b.run_type === "iteration");
  if (result) native.push(result.real_time * { ns: 1e-6, us: 1e-3, ms: 1 }[result.time_unit]);
}
let size = "";
for (let r = 0; r < rounds; r++) {
  size = await pageRound();
  await page.send("Emulation.clearDeviceMetricsOverride");
  nativeRound();
}
await close();
server.close();
console.log(`page ${size}`);
console.log(`interactive after load: median ${median(ready).toFixed(1)} ms, range ${range(ready)} over ${ready.length} loads (goal: 300 ms)`);
console.log(`scene c 1920x1080, key to pixels (the key's event to putImageData done, in the key's handler): median ${median(keyToPixels).toFixed(2)} ms, range ${range(keyToPixels)}, ${keyToPixels.length} frames`);
console.log(`scene c 1920x1080, the frame's work (plan, draw, RGBA, putImageData): median ${median(work).toFixed(2)} ms, range ${range(work)} (goal: 8 ms)`);
console.log(`scene c 1920x1080, the drawing alone (plan and draw in wasm, and where the picture changed): median ${median(draw).toFixed(2)} ms, range ${range(draw)}`);
// A page from before the breakdown has none.
if (rgba.every(Number.isFinite)) console.log(`  the RGBA words (where the picture changed, in the drawing; the words, a band at a time before its putImageData): median ${median(rgba).toFixed(2)} ms, range ${range(rgba)}; putImageData of the bands: median ${median(put).toFixed(2)} ms, range ${range(put)} (the page's clock counts in steps of 0.1 ms)`);
if (native.length) {
  console.log(`native frame (viewer_frame_bench 1920x1080, 1 thread): median ${median(native).toFixed(2)} ms, range ${range(native)}`);
  console.log(`ratio page work / native: ${(median(work) / median(native)).toFixed(2)} (goal: within 2); drawing alone / native: ${(median(draw) / median(native)).toFixed(2)}`);
}
