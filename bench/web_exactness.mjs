// How often the web page's picture differs from surfaces-render's: random whole-degree views of
// the built-in scenes, each opened from the address, read back and held to the native PNG. The
// two builds' libraries may round sin and cos differently in the last bit.
// Usage: node bench/web_exactness.mjs SITE SURFACES_RENDER SCRATCH [VIEWS_PER_SCENE]
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import * as cdp from "../tests/browser/chromium.mjs";

const [site, render, scratch, countText] = process.argv.slice(2);
const count = Number(countText || 100);
const chromium = cdp.findChromium();
if (!chromium) { console.log("SKIP: Chromium is not installed"); process.exit(0); }
fs.mkdirSync(scratch, { recursive: true });
const { server, origin } = await cdp.serve({ "/native/": path.resolve(scratch), "/": path.resolve(site) });
const { page, close } = await cdp.launch(chromium, 800, 600);
await page.send("Page.enable");
await page.send("Emulation.setDeviceMetricsOverride", { width: 640, height: 560, deviceScaleFactor: 1, mobile: false });

// A fixed sequence, so that runs compare.
let seed = 12345;
const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
const degrees = () => Math.floor(random() * 360) - 180;

for (const scene of ["a", "b", "c"]) {
  await page.send("Page.navigate", { url: `${origin}/?scene=${scene}` });
  await cdp.until(page, "window.surfaces && surfaces.ready && surfaces.frames > 0");
  await cdp.settle(page);
  const start = /--view=(\S+?)[ ]/.exec(await cdp.evaluate(page, "document.title"))[1].split(",").map(Number);
  let differing = 0, pixels = 0;
  for (let i = 0; i < count; i++) {
    const view = [degrees(), degrees(), degrees(), start[3] * (0.5 + 1.5 * random())];
    await page.send("Page.navigate", { url: `${origin}/?scene=${scene}&view=${view.join(",")}` });
    await cdp.until(page, "window.surfaces && surfaces.ready && surfaces.frames > 0");
    await cdp.settle(page);
    const title = await cdp.evaluate(page, "document.title");
    const m = /--view=(\S+) (\d+)x(\d+)$/.exec(title);
    const png = path.join(scratch, "survey.png");
    const run = spawnSync(render, [scene, `--view=${m[1]}`, "--size", `${m[2]}x${m[3]}`, "--png", png]);
    if (run.status !== 0) throw new Error(`surfaces-render failed: ${run.stderr}`);
    const d = await cdp.evaluate(page, `(async () => {
      const c = document.getElementById("picture");
      const mine = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      const b = await createImageBitmap(await (await fetch("/native/survey.png?" + ${i})).blob(), { colorSpaceConversion: "none" });
      if (b.width !== c.width || b.height !== c.height) return -1;
      const o = new OffscreenCanvas(b.width, b.height).getContext("2d");
      o.drawImage(b, 0, 0);
      const theirs = o.getImageData(0, 0, b.width, b.height).data;
      let n = 0;
      for (let k = 0; k < mine.length; k += 4) if (mine[k] !== theirs[k] || mine[k + 1] !== theirs[k + 1] || mine[k + 2] !== theirs[k + 2]) n++;
      return n;
    })()`);
    if (d !== 0) { differing++; pixels += d; console.log(`#   scene ${scene} --view=${m[1]}: ${d} pixels differ`); }
  }
  console.log(`scene ${scene}: ${differing} of ${count} random views differ (${pixels} pixels in all)`);
}
await close();
server.close();
