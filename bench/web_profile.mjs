// Where a frame of the web page goes: Chromium's sampling profiler over frames of scene c at
// 1920 x 1080, self time by function. Function names need a build that keeps them
// (PROFILE=1 bash scripts/build_web.sh).
// Usage: node bench/web_profile.mjs SITE [FRAMES] [TOP]
import path from "node:path";
import * as cdp from "../tests/browser/chromium.mjs";

const [site, framesText, topText] = process.argv.slice(2);
const frames = Number(framesText || 100), top = Number(topText || 25);
const chromium = cdp.findChromium();
if (!chromium) { console.log("SKIP: Chromium is not installed"); process.exit(0); }
const { server, origin } = await cdp.serve({ "/": path.resolve(site) });
const { page, close } = await cdp.launch(chromium, 1920, 1200);
const evaluate = (e) => cdp.evaluate(page, e);
await page.send("Page.enable");
await page.send("Page.navigate", { url: `${origin}/?scene=c` });
await cdp.until(page, "window.surfaces && window.surfaces.ready && window.surfaces.frames > 0");
const bars = await evaluate("window.innerHeight - document.getElementById('picture').clientHeight");
await page.send("Emulation.setDeviceMetricsOverride", { width: 1920, height: 1080 + bars, deviceScaleFactor: 1, mobile: false });
await cdp.until(page, "/ 1920x1080$/.test(document.title)");
await page.send("Profiler.enable");
await page.send("Profiler.setSamplingInterval", { interval: 100 });
await page.send("Profiler.start");
for (let i = 0; i < frames; i++) {
  const key = i % 2 ? "ArrowLeft" : "ArrowRight", code = key === "ArrowLeft" ? 37 : 39;
  const before = await evaluate("surfaces.frames");
  await page.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key, windowsVirtualKeyCode: code });
  await page.send("Input.dispatchKeyEvent", { type: "keyUp", key, windowsVirtualKeyCode: code });
  await cdp.until(page, `surfaces.frames > ${before}`);
}
const { profile } = await page.send("Profiler.stop");
await close();
server.close();

// Self time of each node, from the samples' time deltas.
const self = new Map(), byId = new Map(profile.nodes.map((n) => [n.id, n]));
for (let i = 0; i < profile.samples.length; i++) {
  const node = byId.get(profile.samples[i]);
  const name = node.callFrame.functionName || `(${node.callFrame.url.split("/").pop() || "anonymous"})`;
  self.set(name, (self.get(name) || 0) + (profile.timeDeltas[i] || 0));
}
const idle = new Set(["(idle)", "(program)", "(garbage collector)"]);
const busy = [...self].filter(([n]) => !idle.has(n)).reduce((s, [, t]) => s + t, 0);
console.log(`${frames} frames, busy ${(busy / 1000).toFixed(1)} ms, ${(busy / 1000 / frames).toFixed(2)} ms a frame`);
for (const [name, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, top)) {
  const share = idle.has(name) ? "" : ` ${((100 * us) / busy).toFixed(1)}%`;
  console.log(`${(us / 1000 / frames).toFixed(3).padStart(8)} ms/frame${share.padStart(7)}  ${name}`);
}
