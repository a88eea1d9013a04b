// Headless Chromium driven through the DevTools protocol, and a static server for the page: what
// the browser test and the browser benchmark share.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import WebSocket from "ws";

export const kSkip = 77;

// The first of Debian's names for Chromium on the PATH, or null.
export function findChromium() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (found.status === 0) return found.stdout.trim();
  }
  return null;
}

const kTypes = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".png": "image/png", ".txt": "text/plain",
};

// Serves each folder under its prefix ("/" for the site) on 127.0.0.1 at a free port.
export async function serve(folders) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    for (const [prefix, folder] of Object.entries(folders)) {
      if (!url.pathname.startsWith(prefix)) continue;
      let name = decodeURIComponent(url.pathname.slice(prefix.length)) || "index.html";
      const file = path.join(folder, path.normalize("/" + name));
      if (!fs.existsSync(file) || !fs.statSync(file).isFile()) break;
      response.writeHead(200, {
        "Content-Type": kTypes[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-store",
      });
      response.end(fs.readFileSync(file));
      return;
    }
    response.writeHead(404);
    response.end();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

// Starts Chromium with a fresh profile; resolves to { browser, page } connections, or throws
// with the reason it could not start.
export async function launch(chromium, width, height) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "surfaces-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-extensions", "--mute-audio", `--user-data-dir=${profile}`,
    "--remote-debugging-port=0", `--window-size=${width},${height}`, "about:blank",
  ];
  // Chromium's sandbox refuses to run as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
  const child = spawn(chromium, args, { stdio: ["ignore", "ignore", "pipe"] });
  const endpoint = await new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error("no DevTools endpoint within 30 s: " + seen.slice(-400))), 30000);
    child.stderr.on("data", (data) => {
      seen += data;
      const match = /DevTools listening on (ws:\/\/\S+)/.exec(seen);
      if (match) { clearTimeout(timer); resolve(match[1]); }
    });
    child.on("exit", (code) => { clearTimeout(timer); reject(new Error(`exited with ${code}: ${seen.slice(-400)}`)); });
    child.on("error", (e) => { clearTimeout(timer); reject(e); });
  });
  const browser = await connect(endpoint);
  const { targetId } = await browser.send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await browser.send("Target.attachToTarget", { targetId, flatten: true });
  const page = browser.session(sessionId);
  // Asks Chromium to close, so that its helper processes end with it, then removes its profile.
  const close = async () => {
    const exited = new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) resolve();
      else child.once("exit", resolve);
    });
    browser.send("Browser.close").catch(() => {});
    const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
    await exited;
    clearTimeout(timer);
    try { browser.socket.close(); } catch (_) {}
    try {
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (e) {
      console.log(`# could not remove ${profile}: ${e.message}`);
    }
  };
  return { browser, page, close };
}

async function connect(url) {
  const socket = new WebSocket(url, { perMessageDeflate: false, maxPayload: 1 << 30 });
  await new Promise((resolve, reject) => { socket.once("open", resolve); socket.once("error", reject); });
  let next = 1;
  const waiting = new Map();
  const listeners = [];
  socket.on("message", (data) => {
    const message = JSON.parse(data);
    if (message.id && waiting.has(message.id)) {
      const { resolve, reject } = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error)));
      else resolve(message.result);
    } else if (message.method) {
      for (const l of listeners) l(message);
    }
  });
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    const id = next++;
    waiting.set(id, { resolve, reject });
    socket.send(JSON.stringify(sessionId ? { id, method, params, sessionId } : { id, method, params }));
  });
  return {
    socket, send,
    session: (sessionId) => ({
      send: (method, params) => send(method, params, sessionId),
      on: (f) => listeners.push((m) => { if (m.sessionId === sessionId) f(m); }),
    }),
  };
}

// The value of a page expression (awaited when it is a promise).
export async function evaluate(page, expression) {
  const { result, exceptionDetails } = await page.send("Runtime.evaluate", {
    expression, awaitPromise: true, returnByValue: true,
  });
  if (exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(exceptionDetails).slice(0, 400)}`);
  return result.value;
}

// Waits until the page expression is true; throws after `ms`.
export async function until(page, expression, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    if (await evaluate(page, expression)) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${expression}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Waits until the page has drawn no frame for a few animation frames.
export async function settle(page) {
  await evaluate(page, `new Promise((resolve) => {
    let last = surfaces.frames, quiet = 0;
    const step = () => {
      if (surfaces.frames === last) { if (++quiet >= 4) return resolve(true); }
      else { last = surfaces.frames; quiet = 0; }
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  })`);
}
