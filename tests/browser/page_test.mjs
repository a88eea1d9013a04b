// The web page in headless Chromium: loaded from a local server, driven by keys, the mouse, the
// wheel and touch through the DevTools protocol, its canvas read back and held pixel for pixel to
// the native render tool's PNG for the view its title shows; formulas, data files, errors, the
// address's state, resizing and the copied command.
// Usage: node page_test.mjs SITE RENDER VIEW SCRATCH (the site folder, the surfaces-render and
// surfaces-view programs, an empty folder). Exit 77 when Chromium or the site is missing.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const [site, render, viewer, scratch] = process.argv.slice(2).map((p) => path.resolve(p));
const kSkip = 77;
function skip(reason) {
  console.log(`SKIP browser test: ${reason}`);
  process.exit(kSkip);
}
if (!fs.existsSync(path.join(site, "index.html"))) skip(`${site}/index.html is missing (bash build.sh web builds it)`);
let cdp;
try {
  cdp = await import("./chromium.mjs");
} catch (e) {
  skip(`the npm packages are missing (bash scripts/setup.sh web installs them): ${e.message}`);
}
const chromium = cdp.findChromium();
if (!chromium) skip("Chromium is not installed (bash scripts/setup.sh web installs it)");
fs.rmSync(scratch, { recursive: true, force: true });
fs.mkdirSync(scratch, { recursive: true });

const { server, origin } = await cdp.serve({ "/native/": scratch, "/": site });
let session;
try {
  session = await cdp.launch(chromium, 800, 600);
} catch (e) {
  server.close();
  skip(`Chromium did not start: ${e.message}`);
}
const { page } = session;
const evaluate = (e) => cdp.evaluate(page, e);
const until = (e, ms) => cdp.until(page, e, ms);

let passed = 0, failed = 0;
function check(name, ok, detail = "") {
  if (ok) { passed++; console.log(`ok - ${name}`); }
  else { failed++; console.log(`not ok - ${name}${detail ? ": " + detail : ""}`); }
}

async function metrics(width, height, scale = 1) {
  await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: scale, mobile: false });
}
async function open(query) {
  await page.send("Page.navigate", { url: `${origin}/${query}` });
  await until("window.surfaces && window.surfaces.ready && window.surfaces.frames > 0");
  await settle();
}
const settle = () => cdp.settle(page);
// The view and size of the title: [[E, R, A, D], W, H].
async function shown() {
  const title = await evaluate("document.title");
  const m = /^surfaces-view --view=(\S+?)(?: --zoom=(\S+))?((?: --hidden)?(?: --fill)?(?: --no-mesh)?) (\d+)x(\d+)$/.exec(title);
  if (!m) throw new Error(`title ${JSON.stringify(title)}`);
  const zoom = m[2] === undefined ? 1 : Number(m[2]);
  const opaque = m[3].split(" ").filter(Boolean);
  const viewArgs = [`--view=${m[1]}`, ...(m[2] === undefined ? [] : [`--zoom=${m[2]}`]), ...opaque];
  return { title, view: m[1].split(",").map(Number), viewText: m[1], zoom, opaque, viewArgs, width: +m[4], height: +m[5] };
}
let pictures = 0;
function nativePng(args, viewArgs, width, height, cwd = scratch) {
  const name = `native-${++pictures}.png`;
  const run = spawnSync(render, [...args, ...viewArgs, "--size", `${width}x${height}`, "--png", path.join(scratch, name)], { cwd, encoding: "utf8" });
  if (run.status !== 0) throw new Error(`surfaces-render ${args.join(" ")}: ${run.stderr}`);
  return name;
}
// Pixels of the canvas that differ from the PNG, as Chromium decodes it.
async function differing(pngName) {
  return evaluate(`(async () => {
    const canvas = document.getElementById("picture");
    const mine = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const blob = await (await fetch("/native/${pngName}")).blob();
    const bitmap = await createImageBitmap(blob, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    if (bitmap.width !== canvas.width || bitmap.height !== canvas.height) return -1;
    const off = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    off.drawImage(bitmap, 0, 0);
    const theirs = off.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let n = 0;
    for (let i = 0; i < mine.length; i += 4) {
      if (mine[i] !== theirs[i] || mine[i + 1] !== theirs[i + 1] || mine[i + 2] !== theirs[i + 2] || mine[i + 3] !== theirs[i + 3]) n++;
    }
    return n;
  })()`);
}
// The canvas against surfaces-render ARGS at the title's view and size.
async function matchesNative(name, args) {
  const s = await shown();
  const d = await differing(nativePng(args, s.viewArgs, s.width, s.height));
  check(`${name}: the canvas is surfaces-render's PNG (${s.viewArgs.join(" ")}, ${s.width}x${s.height})`, d === 0,
    d < 0 ? "the sizes differ" : `${d} pixels differ`);
  return s;
}
const kKeys = {
  ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Enter: 13,
};
async function press(key, shift = false) {
  const code = kKeys[key] || key.toUpperCase().charCodeAt(0);
  const text = key.length === 1 ? key : key === "Enter" ? "\r" : undefined;
  const base = { key, windowsVirtualKeyCode: code, modifiers: shift ? 8 : 0 };
  await page.send("Input.dispatchKeyEvent", { type: text ? "keyDown" : "rawKeyDown", ...base, ...(text ? { text } : {}) });
  await page.send("Input.dispatchKeyEvent", { type: "keyUp", ...base });
}
// Whether the address comes to satisfy the test within 3 s (it follows the view once it rests).
async function addressSettles(test) {
  try { await until(`(${test})(location.search)`, 3000); return true; } catch (_) { return false; }
}
const near = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
const message = () => evaluate("document.getElementById('message').textContent");
const canvasHash = () => evaluate(`(() => { const c = document.getElementById("picture");
  const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data; let h = 0;
  for (let i = 0; i < d.length; i++) h = (h * 31 + d[i]) | 0; return c.width + "x" + c.height + ":" + h; })()`);
function nativeMessage(args) {
  const run = spawnSync(viewer, args, { cwd: scratch, encoding: "utf8", env: { ...process.env, DISPLAY: "", WAYLAND_DISPLAY: "" }, input: "" });
  return run.stderr.trim().split("\n")[0];
}

try {
  await page.send("Page.enable");
  await page.send("Runtime.enable");
  await metrics(800, 600);

  // Scene c as it opens, then keys, a drag, the wheel.
  await open("?scene=c");
  let s = await matchesNative("scene c as the page opens", ["c"]);
  const start = s.view;
  check("the title is the desktop viewer's", /^surfaces-view --view=\S+ \d+x\d+$/.test(s.title), s.title);
  check("the status line shows the view", (await evaluate("document.getElementById('status').textContent")).includes(`--view=${s.viewText}`));

  const sixDigits = (d) => Number(d.toPrecision(6));
  await press("ArrowLeft");
  await press("ArrowUp", true);
  await press("]");
  await press(">");
  await press("+");
  await settle();
  s = await shown();
  check("Left, Shift+Up, ], > and + turn, move and zoom the view as the viewer's keys do",
    near(s.view, [start[0] + 1, start[1] + 5, start[2] - 5, sixDigits(start[3] * 1.1)]) && s.zoom === 1.25, s.title);
  await matchesNative("after keys", ["c"]);

  const box = await evaluate(`(() => { const r = document.getElementById("picture").getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
  const before = (await shown()).view;
  await page.send("Input.dispatchMouseEvent", { type: "mousePressed", x: box[0], y: box[1], button: "left", buttons: 1, clickCount: 1 });
  await page.send("Input.dispatchMouseEvent", { type: "mouseMoved", x: box[0] + 10, y: box[1] + 6, button: "left", buttons: 1 });
  await page.send("Input.dispatchMouseEvent", { type: "mouseReleased", x: box[0] + 10, y: box[1] + 6, button: "left", buttons: 0, clickCount: 1 });
  await settle();
  s = await shown();
  check("a drag of 10 x 6 pixels turns by 5 and 3 degrees", near(s.view, [before[0] + 3, before[1], before[2] + 5, before[3]]), s.viewText);
  await page.send("Input.dispatchMouseEvent", { type: "mouseWheel", x: box[0], y: box[1], deltaX: 0, deltaY: -100 });
  await settle();
  const wheeled = await shown();
  check("a wheel notch away zooms in a step", near(wheeled.view, s.view) && wheeled.zoom === 1.6, wheeled.title);
  await matchesNative("after a drag and the wheel", ["c"]);

  // Touch: one finger turns, two pinch.
  await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 2 });
  const t0 = (await shown()).view;
  const z0 = (await shown()).zoom;
  const [cx, cy] = box;
  await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: cx, y: cy, id: 1 }] });
  await page.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: cx + 20, y: cy, id: 1 }] });
  await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await settle();
  const t1 = (await shown()).view;
  check("one finger moved 20 pixels turns the azimuth by 10 degrees", near(t1, [t0[0], t0[1], t0[2] + 10, t0[3]]), t1.join(","));
  await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: cx - 50, y: cy, id: 1 }, { x: cx + 50, y: cy, id: 2 }] });
  await page.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: cx - 80, y: cy, id: 1 }, { x: cx + 80, y: cy, id: 2 }] });
  await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await settle();
  const t2 = await shown();
  check("two fingers spread 1.6 times zoom in two steps", near(t2.view, t1) && t2.zoom === (z0 === 1.6 ? 2.5 : NaN), t2.title);
  await page.send("Emulation.setTouchEmulationEnabled", { enabled: false });
  await matchesNative("after touch", ["c"]);

  // r goes back to the start; the address carries the view.
  await press("r");
  await settle();
  check("r goes back to the first view", near((await shown()).view, start));
  await press("ArrowRight");
  await settle();
  s = await shown();
  check("the address carries the scene and the view",
    await addressSettles(`(a) => a === "?scene=c&view=${s.viewText}"`), await evaluate("location.search"));
  await press("+");
  await settle();
  s = await shown();
  check("and the zoom", await addressSettles(`(a) => a === "?scene=c&view=${s.viewText}&zoom=1.25"`), await evaluate("location.search"));
  // The page hands the canvas only the box where the picture changed: a picture that shrinks
  // leaves none of the larger one behind.
  await press("-");
  await settle();
  await matchesNative("zoomed in and out again", ["c"]);
  // Each picture rewrites only the stretch of every row that this picture or the last one drew
  // on: a run of turns, zooms and moves grows and shrinks those stretches in every direction.
  let runDiffering = 0;
  const run = [["ArrowLeft", true], ["-", false], ["-", false], ["ArrowDown", true], ["<", false],
    ["ArrowRight", true], ["+", false], ["+", false], ["+", false], [">", false], ["ArrowUp", true]];
  for (const [key, shift] of run) {
    await press(key, shift);
    await settle();
    s = await shown();
    const d = await differing(nativePng(["c"], s.viewArgs, s.width, s.height));
    if (d !== 0) { runDiffering++; console.log(`#   after ${shift ? "Shift+" : ""}${key} (${s.viewArgs.join(" ")}): ${d} pixels differ`); }
  }
  check(`each of ${run.length} pictures of a run of turns, zooms and moves equals surfaces-render's PNG`, runDiffering === 0, `${runDiffering} differ`);

  // h and f: hidden lines removed, then the cells filled, as the render tool draws them.
  await press("h");
  await settle();
  s = await matchesNative("after h", ["c"]);
  check("h removes the hidden lines: the title says --hidden", s.opaque.join(" ") === "--hidden", s.title);
  await press("f");
  await settle();
  s = await matchesNative("after h and f", ["c"]);
  check("f fills the cells: the title says --hidden --fill", s.opaque.join(" ") === "--hidden --fill", s.title);
  check("the address carries them", await addressSettles(`(a) => a.endsWith("&hidden=1&fill=1")`), await evaluate("location.search"));
  await press("h");
  await press("f");
  await settle();
  await matchesNative("h and f again: no filled cell stays", ["c"]);

  // Resizing, and a device of twice the pixel density.
  await metrics(520, 420);
  await settle();
  s = await shown();
  const css = await evaluate("[document.getElementById('picture').clientWidth, document.getElementById('picture').clientHeight]");
  check("after a resize the picture is the canvas's new size", s.width === css[0] && s.height === css[1], `${s.width}x${s.height} for ${css}`);
  await matchesNative("after a resize", ["c"]);
  await metrics(400, 300, 2);
  await settle();
  s = await shown();
  const css2 = await evaluate("[document.getElementById('picture').clientWidth, document.getElementById('picture').clientHeight]");
  check("at devicePixelRatio 2 the picture has twice the canvas's CSS size", s.width === 2 * css2[0] && s.height === 2 * css2[1], `${s.width}x${s.height} for ${css2}`);
  await matchesNative("at devicePixelRatio 2", ["c"]);
  await metrics(640, 520);

  // The built-in scenes at a table of views, opened from the address.
  const table = [];
  for (const scene of ["a", "b", "c"]) {
    await open(`?scene=${scene}`);
    const v = (await shown()).view;
    table.push([scene, v, 1]);
    for (const [de, dr, da, f, z] of [[10, 0, 0, 1, 1], [-25, 5, 40, 1, 2], [0, -15, 135, 1.1, 1], [45, 180, -90, 1 / 1.21, 0.8], [5, 355, 275, 2, 1]]) {
      table.push([scene, [v[0] + de, v[1] + dr, v[2] + da, v[3] * f], z]);
    }
  }
  let tableDiffering = 0;
  for (const [scene, v, z] of table) {
    await open(`?scene=${scene}&view=${v.join(",")}${z === 1 ? "" : "&zoom=" + z}`);
    s = await shown();
    const d = await differing(nativePng([scene], s.viewArgs, s.width, s.height));
    if (d !== 0) { tableDiffering++; console.log(`#   scene ${scene} ${s.viewArgs.join(" ")}: ${d} pixels differ`); }
  }
  check(`scenes a, b and c at ${table.length} views from the address equal surfaces-render's PNGs`, tableDiffering === 0, `${tableDiffering} differ`);

  // The page's C library rounds sin and cos differently from the native one in the last bit for
  // a few percent of arguments. Over 400 random whole-degree views each (bench/web_exactness.mjs)
  // one view of scene a drew one pixel differently, none of scenes b and c. That view, here at
  // the page's size, differs by at most a few pixels and is shown, not hidden.
  await open("?scene=a&view=-19,-76,60,66.3263201713562");
  s = await shown();
  const known = await differing(nativePng(["a"], s.viewArgs, s.width, s.height));
  console.log(`# scene a --view=-19,-76,60,66.3263201713562 at ${s.width}x${s.height}: ${known} pixels differ (1 at 640x465 when measured)`);
  check("the known view where the libraries' sin and cos differ stays within a few pixels", known >= 0 && known <= 8, `${known}`);

  // A formula typed into the box, then a bad one: its message, and the picture stays.
  await open("?scene=c");
  await evaluate("(() => { const f = document.getElementById('formula'); f.focus(); f.select(); })()");
  await page.send("Input.insertText", { text: "x^2 - y^2 / 2" });
  await press("Enter");
  await settle();
  s = await matchesNative("the formula x^2 - y^2 / 2", ["--surface", "x^2 - y^2 / 2", "--no-axes", "--aspect=data"]);
  check("the address carries the formula", await addressSettles(`(a) => a.startsWith("?f=x%5E2+-+y%5E2+%2F+2&view=")`), await evaluate("location.search"));
  const goodPicture = await canvasHash();
  await evaluate("(() => { const f = document.getElementById('formula'); f.focus(); f.select(); })()");
  await page.send("Input.insertText", { text: "sin(x" });
  await press("Enter");
  await settle();
  const expected = nativeMessage(["--surface", "sin(x", "--no-axes", "--aspect=data"]);
  check("a bad formula shows the viewer's message", (await message()) === expected, `${await message()} | ${expected}`);
  check("the last good picture stays", (await canvasHash()) === goodPicture);
  // Nested deeper than a browser's call stack holds: refused in one line, where the native reader
  // would take it; the page goes on.
  await evaluate("(() => { const f = document.getElementById('formula'); f.focus(); f.select(); })()");
  await page.send("Input.insertText", { text: "(".repeat(1001) + "x" + ")".repeat(1001) });
  await press("Enter");
  await settle();
  check("a formula nested 1001 deep is refused in one line and the picture stays",
    (await message()).includes("nested too deeply") && (await canvasHash()) === goodPicture, (await message()).slice(-80));
  await open(`?f=${encodeURIComponent("sin(x) * cos(y)")}&view=${s.viewText}`);
  s = await shown();
  const trig = await differing(nativePng(["--surface", "sin(x) * cos(y)", "--no-axes", "--aspect=data"], s.viewArgs, s.width, s.height));
  console.log(`# the formula sin(x) * cos(y) from the address: ${trig} pixels differ from surfaces-render's (the libraries' sin and cos may differ in the last bit)`);
  check("a formula from the address plots", (await evaluate("document.getElementById('formula').value")) === "sin(x) * cos(y)" && trig >= 0);

  // A data file through the file input, one dropped on the page, and a bad one.
  const matrix = "# heights\n0 1 2 3\n1 2 3 4\n2 3 5 8\n1, 1, 2, 3\n";
  fs.writeFileSync(path.join(scratch, "heights.txt"), matrix);
  const { root } = await page.send("DOM.getDocument", {});
  const { nodeId } = await page.send("DOM.querySelector", { nodeId: root.nodeId, selector: "#file" });
  await page.send("DOM.setFileInputFiles", { nodeId, files: [path.join(scratch, "heights.txt")] });
  await until("document.title.length > 0 && surfaces.source && surfaces.source.name === 'heights.txt'");
  await settle();
  await matchesNative("the data file from the file input", ["--data", "heights.txt", "--no-axes", "--aspect=data"]);
  const dropped = "5 4 3\n4 3 2\n3 2 0\n";
  fs.writeFileSync(path.join(scratch, "dropped.txt"), dropped);
  await evaluate(`(() => { const t = new DataTransfer(); t.items.add(new File([${JSON.stringify(dropped)}], "dropped.txt"));
    document.getElementById("area").dispatchEvent(new DragEvent("drop", { dataTransfer: t, bubbles: true, cancelable: true })); })()`);
  await until("surfaces.source && surfaces.source.name === 'dropped.txt'");
  await settle();
  await matchesNative("a data file dropped on the page", ["--data", "dropped.txt", "--no-axes", "--aspect=data"]);
  // A file long enough that the reader would share its lines out among threads: the page has one.
  const rows = [];
  for (let k = 0; k < 600; k++) rows.push(Array.from({ length: 24 }, (_, j) => Math.round(100 * Math.sin(k / 40) * Math.cos(j / 5))).join(" "));
  fs.writeFileSync(path.join(scratch, "long.txt"), rows.join("\n") + "\n");
  await page.send("DOM.setFileInputFiles", { nodeId, files: [path.join(scratch, "long.txt")] });
  await until("surfaces.source && surfaces.source.name === 'long.txt'");
  await settle();
  await matchesNative("a data file of 600 rows", ["--data", "long.txt", "--no-axes", "--aspect=data"]);
  const kept = await canvasHash();
  fs.writeFileSync(path.join(scratch, "ragged.txt"), "1 2 3\n4 5\n");
  await page.send("DOM.setFileInputFiles", { nodeId, files: [path.join(scratch, "ragged.txt")] });
  await until("document.getElementById('message').textContent.length > 0");
  const dataExpected = nativeMessage(["--data", "ragged.txt", "--no-axes", "--aspect=data"]);
  check("a bad data file shows the viewer's message", (await message()) === dataExpected, `${await message()} | ${dataExpected}`);
  check("the picture before the bad file stays", (await canvasHash()) === kept);

  // s and S download the picture as PNG and SVG: the same pixels, and the render tool's SVG.
  const downloads = path.join(scratch, "downloads");
  fs.mkdirSync(downloads, { recursive: true });
  await session.browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await open("?scene=a");
  await press("ArrowLeft");
  await settle();
  s = await shown();
  await press("s");
  await press("S");
  const waitFor = async (name) => {
    const end = Date.now() + 10000;
    while (!fs.existsSync(path.join(downloads, name)) && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
    return fs.existsSync(path.join(downloads, name));
  };
  if (await waitFor("surfaces-view.png")) {
    fs.copyFileSync(path.join(downloads, "surfaces-view.png"), path.join(scratch, "downloaded.png"));
    check("s downloads a PNG of the picture on show", (await differing("downloaded.png")) === 0);
  } else check("s downloads a PNG of the picture on show", false, "no file came");
  if (await waitFor("surfaces-view.svg")) {
    const svgRun = spawnSync(render, ["a", ...s.viewArgs, "--size", `${s.width}x${s.height}`, "--svg", path.join(scratch, "native.svg")]);
    const same = svgRun.status === 0 && fs.readFileSync(path.join(downloads, "surfaces-view.svg")).equals(fs.readFileSync(path.join(scratch, "native.svg")));
    check("S downloads the render tool's SVG byte for byte", same);
  } else check("S downloads the render tool's SVG byte for byte", false, "no file came");

  // The copied command, run, draws the picture on show.
  await open("?scene=b");
  await press("ArrowDown");
  await settle();
  await evaluate("document.getElementById('copy').click()");
  await until("typeof surfaces.copied === 'string'");
  const command = await evaluate("surfaces.copied");
  s = await shown();
  check("copy command gives the render command", command === `surfaces-render b --view=${s.viewText} --size ${s.width}x${s.height} --png surfaces-view.png`, command);
  const ran = spawnSync("sh", ["-c", command.replace(/^surfaces-render/, `'${render}'`)], { cwd: scratch, encoding: "utf8" });
  const d = ran.status === 0 ? await differing("surfaces-view.png") : -2;
  check("the copied command, run, draws the picture on show", d === 0, ran.stderr || `${d} pixels differ`);
} catch (e) {
  check("the test ran to its end", false, e.stack);
} finally {
  await session.close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
