// The browser build in headless chromium, as a player meets it: the page is
// served on 127.0.0.1 and every other address is blocked. Under a clock held
// by the test, the page's frames must equal the desktop build's byte for
// byte; under the real clock the game must play at the display's rate, with
// its keys only while it has the focus, and pause when it loses it.
//
//   node page.test.cjs WEB_DIR SNAPSHOT DATA_DIR SOLUTION OUT_DIR CHROMIUM
//
// SNAPSHOT is tools/snapshot of a desktop build, SOLUTION the input script
// that finishes level 0. ROLLAWAY_SCREENSHOT=FILE also saves a picture of the
// page. Needs playwright-core (NODE_PATH).
'use strict';

const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');

const [webDir, snapshot, dataDir, solution, outDir, chromiumPath] = process.argv.slice(2);
if (!chromiumPath) {
    console.error('usage: node page.test.cjs WEB_DIR SNAPSHOT DATA_DIR SOLUTION OUT_DIR CHROMIUM');
    process.exit(2);
}

const PHASE = { GET_READY: 1, GO: 2, PLAYING: 3, FINISHED: 5 };
const FRAME_EVERY = 500;

let passed = 0;
let failed = 0;
function check(name, ok, detail) {
    if (ok) {
        ++passed;
        console.log(`ok: ${name}`);
    } else {
        ++failed;
        console.log(`FAILED: ${name}${detail ? ': ' + detail : ''}`);
    }
}

// A 320x240 BMP as written by SDL (24 or 32 bits, bottom-up) as bytes R,G,B.
function readBmp(file) {
    const b = fs.readFileSync(file);
    const offset = b.readUInt32LE(10);
    const width = b.readInt32LE(18);
    const height = b.readInt32LE(22);
    const bytesPerPixel = b.readUInt16LE(28) / 8;
    const stride = Math.ceil((width * bytesPerPixel) / 4) * 4;
    const rows = Math.abs(height);
    const rgb = Buffer.alloc(width * rows * 3);
    for (let y = 0; y < rows; ++y) {
        const row = offset + (height > 0 ? rows - 1 - y : y) * stride;
        for (let x = 0; x < width; ++x) {
            const p = row + x * bytesPerPixel;
            const q = (y * width + x) * 3;
            rgb[q] = b[p + 2];
            rgb[q + 1] = b[p + 1];
            rgb[q + 2] = b[p];
        }
    }
    return { width, height: rows, rgb };
}

function writeBmp(file, rgba) {
    const header = Buffer.alloc(54);
    header.write('BM', 0);
    header.writeUInt32LE(54 + 320 * 240 * 3, 2);
    header.writeUInt32LE(54, 10);
    header.writeUInt32LE(40, 14);
    header.writeInt32LE(320, 18);
    header.writeInt32LE(240, 22);
    header.writeUInt16LE(1, 26);
    header.writeUInt16LE(24, 28);
    const pixels = Buffer.alloc(320 * 240 * 3);
    for (let y = 0; y < 240; ++y)
        for (let x = 0; x < 320; ++x) {
            const p = ((239 - y) * 320 + x) * 3;
            const q = (y * 320 + x) * 4;
            pixels[p] = rgba[q + 2];
            pixels[p + 1] = rgba[q + 1];
            pixels[p + 2] = rgba[q];
        }
    fs.writeFileSync(file, Buffer.concat([header, pixels]));
}

// Pixels that differ between the page's frame (R,G,B,A) and the desktop's,
// leaving out the rows in skipRows.
function countDifferences(rgba, desktop, skipRows = []) {
    let differing = 0;
    for (let y = 0; y < 240; ++y) {
        if (skipRows.includes(y))
            continue;
        for (let x = 0; x < 320; ++x) {
            const q = (y * 320 + x) * 4;
            const p = (y * 320 + x) * 3;
            if (rgba[q] !== desktop.rgb[p] || rgba[q + 1] !== desktop.rgb[p + 1] ||
                rgba[q + 2] !== desktop.rgb[p + 2] || rgba[q + 3] !== 255)
                ++differing;
        }
    }
    return differing;
}

async function canvasPixels(page) {
    const encoded = await page.evaluate(() => {
        const data = Module.canvas.getContext('2d').getImageData(0, 0, 320, 240).data;
        let text = '';
        for (let i = 0; i < data.length; i += 8192)
            text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
        return btoa(text);
    });
    return Buffer.from(encoded, 'base64');
}

function serve(folder) {
    const root = path.resolve(folder);
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                    '.css': 'text/css', '.data': 'application/octet-stream' };
    const server = http.createServer((request, response) => {
        let name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        if (name === '/')
            name = '/index.html';
        const file = path.join(root, path.normalize(name));
        if (!file.startsWith(root + path.sep)) {
            response.writeHead(403);
            response.end();
            return;
        }
        fs.readFile(file, (error, body) => {
            if (error) {
                response.writeHead(404);
                response.end();
                return;
            }
            response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
            response.end(body);
        });
    });
    return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Watches a page for console errors and uncaught exceptions.
function watchErrors(page, errors) {
    page.on('console', message => {
        if (message.type() === 'error')
            errors.push(message.text());
    });
    page.on('pageerror', error => errors.push(error.message));
}

async function openGame(context, origin, heldClock) {
    const page = await context.newPage();
    if (heldClock)
        await page.addInitScript(() => { window.Module = { heldClock: true }; });
    await page.addInitScript(() => {
        // Whether the page let each key through to the browser.
        window.keysSeen = [];
        window.addEventListener('keydown', event => {
            setTimeout(() => window.keysSeen.push({ key: event.key, prevented: event.defaultPrevented }));
        }, true);
    });
    await page.goto(origin + '/');
    await page.waitForFunction(() => window.Module && Module.calledRun && document.activeElement === Module.canvas,
                               null, { timeout: 20000 });
    return page;
}

// Under the held clock: the frames of level 0 played by its script against
// the desktop's, then level 1 after Return.
async function compareFrames(context, origin) {
    const count = Number(/(\d+) frames/.exec(execFileSync(snapshot,
        ['--data', dataDir, 'replay', '0', solution, String(FRAME_EVERY), path.join(outDir, 'desktop-')],
        { encoding: 'utf8' }))[1]);
    execFileSync(snapshot, ['--data', dataDir, 'frame', '1', 'get-ready', '0', path.join(outDir, 'desktop-level1.bmp')]);

    const errors = [];
    const page = await openGame(context, origin, true);
    watchErrors(page, errors);
    const runPasses = (from, to) => page.evaluate(([from, to]) => {
        for (let t = from; t <= to; t += 10)
            Module._rollawayRunPassAt(t);
    }, [from, to]);

    let identical = 0;
    const phasesSeen = new Set();
    for (let k = 0; k < count; ++k) {
        await runPasses(k === 0 ? 0 : (k - 1) * FRAME_EVERY + 10, k * FRAME_EVERY);
        // The script holds Right from the start of play; held earlier it does
        // nothing, as the ball does not move before play begins.
        if (k === 0)
            await page.keyboard.down('ArrowRight');
        phasesSeen.add(await page.evaluate(() => Module._rollawayPhase()));
        const pixels = await canvasPixels(page);
        const name = `desktop-${String(k).padStart(4, '0')}.bmp`;
        const differing = countDifferences(pixels, readBmp(path.join(outDir, name)));
        if (differing === 0) {
            ++identical;
        } else {
            writeBmp(path.join(outDir, `page-${String(k).padStart(4, '0')}.bmp`), pixels);
            console.log(`frame ${k} (${k * FRAME_EVERY} ms): ${differing} pixels differ from ${name}`);
        }
    }
    check(`the page draws the desktop's ${count} frames of level 0 byte for byte`, identical === count,
          `${count - identical} differ (page-*.bmp in ${outDir})`);
    check('those frames show Get ready, Go, play and the finished level',
          [PHASE.GET_READY, PHASE.GO, PHASE.PLAYING, PHASE.FINISHED].every(p => phasesSeen.has(p)),
          [...phasesSeen].join(','));

    await page.keyboard.up('ArrowRight');
    await page.keyboard.press('Enter');
    const last = (count - 1) * FRAME_EVERY;
    await runPasses(last + 10, last + 10);
    // Level 1 begins at time 0, the moment the desktop's frame shows; only
    // the score, carried over from level 0, differs.
    await page.evaluate(() => Module._rollawayRunPassAt(0));
    const level = await page.evaluate(() => [Module._rollawayLevelNumber(), Module._rollawayPhase()]);
    const scoreRows = Array.from({ length: 17 }, (_, i) => 22 + i);
    const pixels = await canvasPixels(page);
    const differing = countDifferences(pixels, readBmp(path.join(outDir, 'desktop-level1.bmp')), scoreRows);
    if (differing)
        writeBmp(path.join(outDir, 'page-level1.bmp'), pixels);
    check('Return after the finished level starts level 1, drawn as on the desktop but for the score',
          level[0] === 1 && level[1] === PHASE.GET_READY && differing === 0,
          `level ${level[0]}, phase ${level[1]}, ${differing} pixels differ`);
    check('no error in the console (held clock)', errors.length === 0, errors.join(' | '));
    await page.close();
}

// Dimmed to half with "Paused — press P" written at the foot.
async function showsPaused(page) {
    const pixels = await canvasPixels(page);
    let bright = 0;
    let brightInMiddle = 0;
    for (let y = 0; y < 240; ++y)
        for (let x = 0; x < 320; ++x) {
            const q = (y * 320 + x) * 4;
            if (pixels[q] > 127 || pixels[q + 1] > 127 || pixels[q + 2] > 127) {
                ++bright;
                if (y >= 212 && y < 240 && x >= 60 && x < 260)
                    ++brightInMiddle;
            }
        }
    return brightInMiddle > 20 && bright === brightInMiddle;
}

async function playInRealTime(context, origin) {
    const errors = [];
    const page = await openGame(context, origin, false);
    watchErrors(page, errors);
    const game = () => page.evaluate(() => ({
        phase: Module._rollawayPhase(), level: Module._rollawayLevelNumber(),
        passes: Module._rollawayPassesRun(), busy: Module._rollawayPassMilliseconds() }));

    const layout = await page.evaluate(() => {
        const box = Module.canvas.getBoundingClientRect();
        return { width: box.width * devicePixelRatio, height: box.height * devicePixelRatio,
                 rendering: getComputedStyle(Module.canvas).imageRendering,
                 below: document.getElementById('controls').getBoundingClientRect().top >= box.bottom };
    });
    check('the canvas is scaled by whole pixels, unsmoothed, the controls under it',
          layout.width % 320 === 0 && layout.width / 320 === layout.height / 240 && layout.width >= 640 &&
          ['pixelated', 'crisp-edges'].includes(layout.rendering) && layout.below, JSON.stringify(layout));

    await page.waitForFunction(() => Module._rollawayPhase() === 2, null, { timeout: 5000 });
    if (process.env.ROLLAWAY_SCREENSHOT)
        await page.screenshot({ path: process.env.ROLLAWAY_SCREENSHOT });
    await page.waitForFunction(() => Module._rollawayPhase() === 3, null, { timeout: 5000 });
    const start = await game();
    await page.waitForTimeout(3000);
    const end = await game();
    const rate = (end.passes - start.passes) / 3;
    const passTime = (end.busy - start.busy) / (end.passes - start.passes);
    console.log(`frame rate ${rate.toFixed(1)} per second, ${passTime.toFixed(2)} ms per frame`);
    check('Get ready gives way to Go and play, at least 55 frames a second', rate >= 55, `${rate.toFixed(1)}`);

    await page.keyboard.down('ArrowRight');
    const finished = await page.waitForFunction(() => Module._rollawayPhase() === 5, null, { timeout: 15000 })
        .then(() => true, () => false);
    await page.keyboard.up('ArrowRight');
    check('holding Right finishes level 0', finished);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Enter');
    const next = await page.waitForFunction(() => Module._rollawayLevelNumber() === 1, null, { timeout: 5000 })
        .then(() => true, () => false);
    check('Esc leaves the page playing, and Return starts level 1', next);

    // Keys: the game's own are kept from the browser only while it has the focus.
    await page.evaluate(() => { window.keysSeen = []; });
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Escape');
    await page.keyboard.press('F5');
    await page.keyboard.press('Control+KeyL');
    await page.click('#controls');
    await page.keyboard.press('ArrowDown');
    await page.waitForTimeout(100);
    const keys = await page.evaluate(() => window.keysSeen.map(k => `${k.key}:${k.prevented ? 'kept' : 'passed'}`));
    check('with the focus the game keeps its keys but lets Esc, F5 and Ctrl+L through; without it, it keeps none',
          keys.join(' ') === 'ArrowUp:kept Escape:passed F5:passed Control:passed l:passed ArrowDown:passed', keys.join(' '));

    // Focus lost: the game stands still and shows that it is paused.
    await page.waitForTimeout(200);
    const paused = await game();
    await page.waitForTimeout(500);
    const later = await game();
    check('a canvas without the focus pauses the game and says so',
          later.passes === paused.passes && (await showsPaused(page)), `${paused.passes} -> ${later.passes}`);
    await page.click('#canvas');
    await page.waitForTimeout(300);
    check('a click on the game goes on with it', (await game()).passes > later.passes);

    await page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForTimeout(100);
    const hidden = await game();
    await page.waitForTimeout(400);
    const hiddenLater = await game();
    await page.evaluate(() => {
        delete document.visibilityState;
        document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForTimeout(300);
    check('a hidden tab pauses the game, and showing it again goes on',
          hiddenLater.passes === hidden.passes && (await game()).passes > hidden.passes,
          `${hidden.passes} -> ${hiddenLater.passes}`);
    check('no error in the console (real clock)', errors.length === 0, errors.join(' | '));
    await page.close();
}

(async () => {
    fs.mkdirSync(outDir, { recursive: true });
    const server = await serve(webDir);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
    const blocked = [];
    await context.route('**/*', route => {
        const url = new URL(route.request().url());
        if (url.protocol === 'data:' || (url.hostname === '127.0.0.1' && url.port === String(server.address().port)))
            return route.continue();
        blocked.push(url.href);
        return route.abort('blockedbyclient');
    });
    try {
        await compareFrames(context, origin);
        await playInRealTime(context, origin);
        check('the page asks for nothing but its own files', blocked.length === 0, blocked.join(' '));
    } catch (error) {
        check('the browser test ran to its end', false, error.stack);
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`browser: ${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
})();
