// Drives the web page in Debian's Chromium, headless, with software WebGL 2 (SwiftShader), or in Debian's Firefox
// ESR on the display in DISPLAY (over WebDriver BiDi; Firefox offers WebGL on Mesa only with a display), through
// puppeteer-core. It serves the page's folder on 127.0.0.1 itself. Modes:
//   node driver.mjs session DIR         JSON commands on stdin, one a line; one JSON reply a line on stdout (below)
//   node driver.mjs serve DIR [PORT]    serves DIR and prints its address until killed (scripts/run --web)
//   node driver.mjs shot DIR QUERY OUT.png WIDTH HEIGHT   opens the page with QUERY (frames=N: waits for its last
//                                       frame), writes the canvas to OUT.png (scripts/run --web without a display)
//   node driver.mjs bench DIR SECONDS WIDTH HEIGHT [GL]   the page's frame rate, navigation-to-first-frame time and
//                                       transfer size as JSON (scripts/bench); GL "llvmpipe": WebGL through ANGLE on
//                                       Mesa's EGL (llvmpipe, the hack's rasteriser) in place of SwiftShader
// Session commands ({"op": ..., ...}; the reply is {"ok": true, "value": ...} or {"ok": false, "error": ...}):
//   open {query, width, height, dpr, webgl, browser, file, folder, reducedMotion, before}
//                                             a new browser (webgl false: WebGL switched off; browser "firefox")
//                                             and the page: served, or from the file system (file true); from
//                                             another folder than the session's; with prefers-reduced-motion:
//                                             reduce; with the script `before` run ahead of the page's own
//   reload, stop_server                       the page loaded again; the server stopped (the session's last open
//                                             serves again only through a new open)
//   installability                            Chromium's installability errors for the page (DevTools protocol)
//   mouse_move {x, y}, click {x, y}
//   wait_title {text, timeout}                until document.title is text (seconds)
//   eval {js}                                 the value of an expression in the page
//   shot {path}                               the canvas's pixels as PNG (the visible page, clipped to the canvas)
//   key {key}, dblclick, resize {width, height}, hide, show, console, close
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

const CHROMIUM = process.env.LUMIFLARE_CHROMIUM || '/usr/bin/chromium';
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json' };

// The page's folder on 127.0.0.1: only its own files, with the types a browser needs to compile the wasm as it
// streams. Counts the bytes sent (the page's transfer size).
export function serve(folder, port = 0) {
  const served = { bytes: 0 };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : path.normalize(name));
    if (!file.startsWith(path.resolve(folder)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const data = fs.readFileSync(file);
    served.bytes += data.length;
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-store' });
    response.end(data);
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => {
    served.server = server;
    served.url = `http://127.0.0.1:${server.address().port}/`;
    resolve(served);
  }));
}

const FIREFOX = process.env.LUMIFLARE_FIREFOX || '/usr/bin/firefox-esr';

// Firefox ESR, on the display in DISPLAY (headless, it offers no WebGL 2 on Mesa), with a profile of its own that
// never reaches the network (the machine has none).
function launchFirefox() {
  return puppeteer.launch({
    browser: 'firefox', executablePath: FIREFOX, headless: false, defaultViewport: null, protocolTimeout: 120000,
    extraPrefsFirefox: {
      'browser.shell.checkDefaultBrowser': false, 'app.update.enabled': false,
      'network.captive-portal-service.enabled': false, 'network.connectivity-service.enabled': false,
      'browser.startup.homepage_override.mstone': 'ignore', 'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.reportingpolicy.firstRun': false, 'webgl.force-enabled': true,
    },
  });
}

// Chromium's WebGL: SwiftShader (its own software GPU), or ANGLE over Mesa's EGL, which is llvmpipe here.
const GL_ARGS = {
  swiftshader: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  llvmpipe: ['--use-gl=angle', '--use-angle=gl-egl', '--ignore-gpu-blocklist'],
};

export async function launch({ webgl = true, extraArgs = [], browser = 'chrome', gl = 'swiftshader' } = {}) {
  if (browser === 'firefox') return launchFirefox();
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
                '--disable-quic', '--disable-features=Translate,MediaRouter', '--hide-scrollbars'];
  if (webgl) {
    args.push(...GL_ARGS[gl]);
  } else {
    args.push('--disable-webgl', '--disable-webgl2', '--disable-3d-apis');
  }
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  return puppeteer.launch({ executablePath: CHROMIUM, headless: true, args: args.concat(extraArgs),
                            defaultViewport: null, protocolTimeout: 120000 });
}

class Session {
  constructor(folder) {
    this.folder = folder;
    this.messages = [];
  }

  async open({ query = '', width = 1024, height = 768, dpr = 1, webgl = true, browser = 'chrome', file = false,
               folder = null, reducedMotion = false, before = null }) {
    await this.close();
    const root = path.resolve(folder || this.folder);
    if (!file && (!this.served || this.served.folder !== root)) {
      if (this.served) this.served.server.close();
      this.served = await serve(root);
      this.served.folder = root;
    }
    this.browser = await launch({ webgl, browser });
    this.page = (await this.browser.pages())[0] || await this.browser.newPage();
    this.messages = [];
    this.page.on('console', (message) => this.messages.push({ type: message.type(), text: message.text() }));
    this.page.on('pageerror', (error) => this.messages.push({ type: 'error', text: String(error) }));
    await this.page.setViewport({ width, height, deviceScaleFactor: dpr });
    if (reducedMotion) await this.page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    if (before) await this.page.evaluateOnNewDocument(before);
    const address = file ? `file://${path.join(root, 'index.html')}` : this.served.url;
    await this.page.goto(address + (query ? `?${query}` : ''), { waitUntil: 'load' });
    return true;
  }

  async reload() {
    await this.page.reload({ waitUntil: 'load' });
    return true;
  }

  async stop_server() {
    if (!this.served) return false;
    this.served.server.closeAllConnections();
    await new Promise((resolve) => this.served.server.close(resolve));
    this.served = null;
    return true;
  }

  async installability() {
    const cdp = await this.page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    await cdp.detach();
    return installabilityErrors;
  }

  async mouse_move({ x, y }) {
    await this.page.mouse.move(x, y);
    return true;
  }

  async click({ x, y }) {
    await this.page.mouse.click(x, y);
    return true;
  }

  async wait_title({ text, timeout = 60 }) {
    await this.page.waitForFunction((title) => document.title === title, { timeout: timeout * 1000, polling: 100 },
                                    text);
    return true;
  }

  async eval({ js }) { return this.page.evaluate(js); }

  async shot({ path: out }) {
    const box = await this.page.evaluate(() => {
      const rect = document.getElementById('canvas').getBoundingClientRect();
      return { x: rect.left, y: rect.top, width: rect.width, height: rect.height };
    });
    const visible = box.width > 0 && box.height > 0;
    await this.page.screenshot({ path: out, ...(visible ? { clip: box } : {}), captureBeyondViewport: false });
    return true;
  }

  async key({ key }) {
    await this.page.keyboard.press(key);
    return true;
  }

  async dblclick() {
    await this.page.mouse.click(10, 10, { count: 2 });
    return true;
  }

  async resize({ width, height }) {
    const dpr = await this.page.evaluate(() => window.devicePixelRatio);
    await this.page.setViewport({ width, height, deviceScaleFactor: dpr });
    return true;
  }

  // Hidden as a minimised window is: the page's visibilityState becomes "hidden" and animation frames stop.
  async windowState(state) {
    const cdp = await this.page.createCDPSession();
    const { windowId } = await cdp.send('Browser.getWindowForTarget');
    await cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: state } });
    await cdp.detach();
    return true;
  }

  async hide() { return this.windowState('minimized'); }
  async show() { return this.windowState('normal'); }
  async console() { return this.messages; }

  async close() {
    if (this.browser) await this.browser.close();
    this.browser = null;
    return true;
  }
}

async function runSession(folder) {
  const session = new Session(folder);
  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    if (!line.trim()) continue;
    let reply;
    try {
      const command = JSON.parse(line);
      if (typeof session[command.op] !== 'function' || command.op === 'constructor') {
        throw new Error(`unknown command ${command.op}`);
      }
      reply = { ok: true, value: await session[command.op](command) };
    } catch (error) {
      reply = { ok: false, error: String(error && error.message || error) };
    }
    process.stdout.write(JSON.stringify(reply) + '\n');
  }
  await session.close();
  if (session.served) session.served.server.close();
}

async function shot(folder, query, out, width, height) {
  const session = new Session(folder);
  try {
    await session.open({ query, width, height });
    process.stdout.write(`page served at ${session.served.url}${query ? `?${query}` : ''}\n`);
    const frames = /(?:^|&)frames=(\d+)/.exec(query);
    if (frames) {
      await session.wait_title({ text: `Lumiflare: ${frames[1]} frames drawn`, timeout: 120 });
    } else {
      await new Promise((resolve) => setTimeout(resolve, 5000));
    }
    await session.shot({ path: out });
  } finally {
    await session.close();
    if (session.served) session.served.server.close();
  }
}

// The page as it runs: frames drawn over `seconds` (the page's own counter), the time from navigation to the first
// drawn frame, and the bytes the page's files took.
async function bench(folder, seconds, width, height, gl) {
  const served = await serve(folder);
  const browser = await launch({ gl });
  try {
    const page = (await browser.pages())[0] || await browser.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    await page.goto(served.url, { waitUntil: 'load' });
    await page.waitForFunction(() => lumiflarePage.framesDrawn() > 0, { polling: 'raf', timeout: 60000 });
    const firstFrameMs = await page.evaluate(() => performance.now());
    // Where the time to the first frame goes: the page's files fetched (resource timing), the rest is the program's
    // start (compiling the wasm, the context, the renderer's set-up) and the browser's first composited frame.
    const filesLoadedMs = await page.evaluate(() => Math.max(0, ...performance.getEntriesByType('resource')
      .concat(performance.getEntriesByType('navigation')).map((entry) => entry.responseEnd)));
    const bytes = served.bytes;
    await new Promise((resolve) => setTimeout(resolve, 1000));  // past the start
    const count = () => page.evaluate(() => [lumiflarePage.framesDrawn(), performance.now()]);
    const [startFrames, startTime] = await count();
    const browserPid = browser.process().pid;
    const startCpu = cpuSeconds(browserPid);
    const startByType = cpuSecondsByType(browserPid);
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const [endFrames, endTime] = await count();
    const cpu = cpuSeconds(browserPid) - startCpu;
    const byType = cpuSecondsByType(browserPid);
    const msPerFrameByType = {};
    for (const [type, total] of Object.entries(byType)) {
      msPerFrameByType[type] = (total - (startByType[type] || 0)) * 1000 / Math.max(endFrames - startFrames, 1);
    }
    const frames = endFrames - startFrames;
    const wallSeconds = (endTime - startTime) / 1000;
    process.stdout.write(JSON.stringify({
      fps: frames / wallSeconds, frames, seconds: wallSeconds, cpu_seconds: cpu,
      cpu_ms_per_frame: frames > 0 ? cpu * 1000 / frames : null, first_frame_ms: firstFrameMs,
      files_loaded_ms: filesLoadedMs,
      transfer_bytes: bytes, peak_rss_kib: peakRssKib(browserPid), cpu_ms_per_frame_by_process: msPerFrameByType,
    }) + '\n');
  } finally {
    await browser.close();
    served.server.close();
  }
}

// The browser's processes: the one started and every descendant (renderer, GPU, utility processes).
function processTree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  const tree = [];
  const pending = [root];
  while (pending.length) {
    const pid = pending.pop();
    tree.push(pid);
    pending.push(...(children.get(pid) || []));
  }
  return tree;
}

function processCpuSeconds(pid) {
  const ticks = 100;  // USER_HZ
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / ticks;  // utime, stime
  } catch {
    return 0;  // gone meanwhile
  }
}

function cpuSeconds(root) {
  return processTree(root).reduce((total, pid) => total + processCpuSeconds(pid), 0);
}

// The CPU seconds of the browser's processes by their kind (--type=renderer, gpu-process, utility...; "browser" for
// the first): where a frame's cost goes.
function cpuSecondsByType(root) {
  const byType = {};
  for (const pid of processTree(root)) {
    let type = 'browser';
    try {
      const match = /--type=([\w-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
      if (match) type = match[1];
    } catch { /* gone meanwhile */ }
    byType[type] = (byType[type] || 0) + processCpuSeconds(pid);
  }
  return byType;
}

// The sum of the processes' peak resident sets (VmHWM), KiB.
function peakRssKib(root) {
  let total = 0;
  for (const pid of processTree(root)) {
    try {
      const match = /VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (match) total += Number(match[1]);
    } catch { /* gone meanwhile */ }
  }
  return total;
}

const [mode, folder, ...rest] = process.argv.slice(2);
if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
  process.stderr.write(`driver.mjs: no page (index.html) in ${folder}\n`);
  process.exit(2);
}
if (mode === 'session') {
  await runSession(path.resolve(folder));
} else if (mode === 'serve') {
  const served = await serve(path.resolve(folder), Number(rest[0] || 0));
  process.stdout.write(`${served.url}\n`);
} else if (mode === 'shot') {
  await shot(path.resolve(folder), rest[0] || '', rest[1], Number(rest[2] || 1024), Number(rest[3] || 768));
} else if (mode === 'bench') {
  await bench(path.resolve(folder), Number(rest[0] || 10), Number(rest[1] || 1024), Number(rest[2] || 768),
              rest[3] || 'swiftshader');
} else {
  process.stderr.write('usage: driver.mjs session|serve|shot|bench DIR ...\n');
  process.exit(2);
}
