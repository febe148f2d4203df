// The browser build in headless chromium, as a player meets it: the page is
// served on 127.0.0.1 and every other address is blocked. Under a clock held
// by the test, the page's frames must equal the desktop build's byte for
// byte, steered by the keyboard and by touch; under the real clock the game
// must play at the display's rate, hear its keys wherever the focus is in the
// page, and pause only when the page goes away. Then as a phone (390x844,
// touch): drag, tap, the buttons, tilt and a gamepad play it, the layout fits
// both ways up, and after one visit it plays with the network gone.
//
//   node page.test.cjs SITE_DIR SNAPSHOT DATA_DIR SOLUTION OUT_DIR CHROMIUM
//
// SITE_DIR is the published folder of a browser build, SNAPSHOT tools/snapshot
// of a desktop build, SOLUTION the input script that finishes level 0.
// ROLLAWAY_SCREENSHOT=FILE also saves a picture of the page,
// ROLLAWAY_PHONE_SCREENSHOTS=DIR the phone's, standing and lying. Needs
// playwright-core (NODE_PATH).
'use strict';

const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { results, check, readBmp, countDifferences, canvasPixels, serve, waitFor, mustWaitFor, animationFrames,
        Finger } = require('./common.cjs');

const [webDir, snapshot, dataDir, solution, outDir, chromiumPath] = process.argv.slice(2);
if (!chromiumPath && require.main === module) {
    console.error('usage: node page.test.cjs WEB_DIR SNAPSHOT DATA_DIR SOLUTION OUT_DIR CHROMIUM');
    process.exit(2);
}

const PHASE = { GET_READY: 1, GO: 2, PLAYING: 3, FINISHED: 5 };
const SOURCE = path.resolve(__dirname, '..', '..');
const FRAME_EVERY = 500;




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





// Watches a page for console errors and uncaught exceptions.
function watchErrors(page, errors) {
    page.on('console', message => {
        if (message.type() === 'error')
            errors.push(message.text());
    });
    page.on('pageerror', error => errors.push(error.message));
}

async function openGame(context, origin, heldClock, initScript) {
    const page = await context.newPage();
    if (heldClock)
        await page.addInitScript(() => { window.Module = { heldClock: true }; });
    if (initScript)
        await page.addInitScript(initScript);
    // Today's page, level 0 first at every load: the records (which start
    // where the player left off) have a test of their own, records.test.cjs.
    await page.addInitScript(() => { window.Module = Object.assign(window.Module || {}, { keepRecords: false }); });
    await page.addInitScript(() => {
        // Whether the page let each key through to the browser.
        window.keysSeen = [];
        window.addEventListener('keydown', event => {
            setTimeout(() => window.keysSeen.push({ key: event.key, prevented: event.defaultPrevented }));
        }, true);
    });
    await page.goto(origin + '/');
    await gameLoaded(page);
    return page;
}

function gameLoaded(page) {
    return mustWaitFor(page, 'the game to load and take the focus',
                       () => window.Module && Module.calledRun && document.activeElement === Module.canvas,
                       null, 20000);
}

async function centreOf(page, selector) {
    return page.evaluate(selector => {
        const box = document.querySelector(selector).getBoundingClientRect();
        return [box.left + box.width / 2, box.top + box.height / 2];
    }, selector);
}

// Under the held clock: the frames of level 0 played by its script against
// the desktop's, then level 1 after Return; steered by the keyboard, or by a
// drag held on the game and a tap.
async function compareFrames(context, origin, byTouch) {
    const how = byTouch ? 'touch' : 'keys';
    const count = Number(/(\d+) frames/.exec(execFileSync(snapshot,
        ['--data', dataDir, 'replay', '0', solution, String(FRAME_EVERY), path.join(outDir, 'desktop-')],
        { encoding: 'utf8' }))[1]);
    execFileSync(snapshot, ['--data', dataDir, 'frame', '1', 'get-ready', '0', path.join(outDir, 'desktop-level1.bmp')]);

    const errors = [];
    const page = await openGame(context, origin, true);
    watchErrors(page, errors);
    const finger = new Finger(await context.newCDPSession(page));
    const [x, y] = await centreOf(page, '#canvas');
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
        if (k === 0 && byTouch) {
            await finger.down(x, y);
            await finger.moveBy(60, 3);
        } else if (k === 0) {
            await page.keyboard.down('ArrowRight');
        }
        phasesSeen.add(await page.evaluate(() => Module._rollawayPhase()));
        const pixels = await canvasPixels(page);
        const name = `desktop-${String(k).padStart(4, '0')}.bmp`;
        const differing = countDifferences(pixels, readBmp(path.join(outDir, name)));
        if (differing === 0) {
            ++identical;
        } else {
            writeBmp(path.join(outDir, `page-${how}-${String(k).padStart(4, '0')}.bmp`), pixels);
            console.log(`frame ${k} (${k * FRAME_EVERY} ms, ${how}): ${differing} pixels differ from ${name}`);
        }
    }
    check(`the page draws the desktop's ${count} frames of level 0 byte for byte (${how})`, identical === count,
          `${count - identical} differ (page-${how}-*.bmp in ${outDir})`);
    check(`those frames show Get ready, Go, play and the finished level (${how})`,
          [PHASE.GET_READY, PHASE.GO, PHASE.PLAYING, PHASE.FINISHED].every(p => phasesSeen.has(p)),
          [...phasesSeen].join(','));

    if (byTouch) {
        await finger.up();
        await finger.tap(x, y);
    } else {
        await page.keyboard.up('ArrowRight');
        await page.keyboard.press('Enter');
    }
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
        writeBmp(path.join(outDir, `page-${how}-level1.bmp`), pixels);
    check(`${byTouch ? 'a tap' : 'Return'} after the finished level starts level 1, drawn as on the desktop but for the score`,
          level[0] === 1 && level[1] === PHASE.GET_READY && differing === 0,
          `level ${level[0]}, phase ${level[1]}, ${differing} pixels differ`);

    // Paused there, by P or by a tap on the pause button: one pass draws a
    // frame and takes the pause, the next dims that frame and writes on it.
    if (byTouch)
        await finger.tap(...await centreOf(page, '#pause'));
    else
        await page.keyboard.press('p');
    await page.evaluate(() => Module._rollawayRunPassAt(0));
    const before = await canvasPixels(page);
    await page.evaluate(() => Module._rollawayRunPassAt(0));
    const paused = pausedFoot(await canvasPixels(page), before);
    paused.line = await pausedLine(page);
    const words = byTouch ? PAUSED_TAP : PAUSED_KEYS;
    check(`paused by ${byTouch ? 'a tap on the pause button' : 'P'}, the last frame is dimmed, with "${words}" ` +
          'written at its foot, centred, within the margins of the status lines',
          paused.line === words && paused.elsewhere === 0 && paused.left >= 5 && paused.right < 315 &&
          Math.abs(paused.left + paused.right + 1 - 320) <= 2, JSON.stringify(paused));
    pausedFeet[how] = paused;
    if (byTouch && pausedFeet.keys)
        check('played by touch, the paused frame\'s foot line is wider than the one played by keys',
              paused.right - paused.left > pausedFeet.keys.right - pausedFeet.keys.left + 20,
              `${JSON.stringify(paused)}, by keys ${JSON.stringify(pausedFeet.keys)}`);
    check(`no error in the console (held clock, ${how})`, errors.length === 0, errors.join(' | '));
    await page.close();
}

// What the paused frame says at its foot, by keys and by touch, and the
// foot lines of the held clock's paused frames.
const PAUSED_KEYS = 'Paused \u2014 press P';
const PAUSED_TAP = 'Paused \u2014 tap to go on';
const pausedFeet = {};

// The line of the paused frame the game drew last, read back.
const pausedLine = page => page.evaluate(() => {
    const at = Module._rollawayPausedLine();
    let end = at;
    while (Module.HEAPU8[end])
        ++end;
    return new TextDecoder().decode(Module.HEAPU8.subarray(at, end));
});

// A paused frame against the frame it dims (both R,G,B,A): the pixels that
// are not the frame's halved above the foot line's rows, and the columns
// the foot line's pixels span.
function pausedFoot(rgba, frame) {
    const FOOT = 212;
    let elsewhere = 0;
    let left = 320;
    let right = -1;
    for (let y = 0; y < 240; ++y) {
        for (let x = 0; x < 320; ++x) {
            const q = (y * 320 + x) * 4;
            const dimmed = [0, 1, 2].every(c => rgba[q + c] === frame[q + c] >> 1);
            if (dimmed)
                continue;
            if (y < FOOT) {
                ++elsewhere;
            } else {
                left = Math.min(left, x);
                right = Math.max(right, x);
            }
        }
    }
    return { elsewhere, left, right };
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

const gameState = page => page.evaluate(() => ({
    phase: Module._rollawayPhase(), level: Module._rollawayLevelNumber(), paused: Module._rollawayPaused(),
    passes: Module._rollawayPassesRun(), busy: Module._rollawayPassMilliseconds(), ballX: Module._rollawayBallX() }));

// The game stands still for a stretch of animation frames.
async function standsStill(page) {
    const before = await gameState(page);
    await animationFrames(page, 20);
    const after = await gameState(page);
    return { still: after.passes === before.passes, detail: `${before.passes} -> ${after.passes} passes` };
}

async function moves(page) {
    const before = await gameState(page);
    return waitFor(page, 'the game to run again', passes => Module._rollawayPassesRun() > passes + 5, before.passes);
}

const inPhase = (page, phase, what, timeout) =>
    waitFor(page, what, phase => Module._rollawayPhase() === phase, phase, timeout);

async function playInRealTime(context, origin) {
    const errors = [];
    const page = await openGame(context, origin, false);
    watchErrors(page, errors);

    const layout = await page.evaluate(() => {
        const box = Module.canvas.getBoundingClientRect();
        const panel = document.getElementById('panel').getBoundingClientRect();
        return { width: box.width * devicePixelRatio, height: box.height * devicePixelRatio,
                 rendering: getComputedStyle(Module.canvas).imageRendering,
                 beside: panel.left >= box.right || panel.top >= box.bottom,
                 keysHint: getComputedStyle(document.getElementById('keys-hint')).display !== 'none',
                 touchHint: getComputedStyle(document.getElementById('touch-hint')).display !== 'none' };
    });
    check('the canvas is scaled by whole pixels, unsmoothed, the buttons clear of it, the keys named',
          layout.width % 320 === 0 && layout.width / 320 === layout.height / 240 && layout.width >= 640 &&
          ['pixelated', 'crisp-edges'].includes(layout.rendering) && layout.beside &&
          layout.keysHint && !layout.touchHint, JSON.stringify(layout));

    await inPhase(page, PHASE.GO, 'Go', 5000);
    if (process.env.ROLLAWAY_SCREENSHOT)
        await page.screenshot({ path: process.env.ROLLAWAY_SCREENSHOT });
    await inPhase(page, PHASE.PLAYING, 'play to begin', 5000);
    const start = await gameState(page);
    const measuredFrom = Date.now();
    await animationFrames(page, 180);
    const end = await gameState(page);
    const seconds = (Date.now() - measuredFrom) / 1000;
    const rate = (end.passes - start.passes) / seconds;
    const passTime = (end.busy - start.busy) / (end.passes - start.passes);
    console.log(`frame rate ${rate.toFixed(1)} per second, ${passTime.toFixed(2)} ms per frame`);
    // The rate itself depends on the machine's load; what the page owes is
    // one pass of the game for each frame the browser draws.
    const passes = end.passes - start.passes;
    check('Get ready gives way to Go and play, one pass a drawn frame', passes >= 162 && passes <= 198,
          `${passes} passes in 180 animation frames, ${rate.toFixed(1)} a second`);

    await page.keyboard.down('ArrowRight');
    const finished = await inPhase(page, PHASE.FINISHED, 'level 0 to be finished', 15000);
    await page.keyboard.up('ArrowRight');
    check('holding Right finishes level 0', finished);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Enter');
    const next = await waitFor(page, 'level 1', () => Module._rollawayLevelNumber() === 1, null, 5000);
    check('Esc leaves the page playing, and Return starts level 1', next);

    // Keys: the game's own are kept from the browser wherever the focus is
    // in the page; the browser's pass.
    await page.evaluate(() => { window.keysSeen = []; });
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Escape');
    await page.keyboard.press('F5');
    await page.keyboard.press('Control+KeyL');
    await page.click('#keys-hint');
    await page.keyboard.press('ArrowDown');
    await waitFor(page, 'six keys seen', () => window.keysSeen.length >= 6, null, 5000);
    const keys = await page.evaluate(() => window.keysSeen.map(k => `${k.key}:${k.prevented ? 'kept' : 'passed'}`));
    check('the game keeps its keys, also after a click beside it, but lets Esc, F5 and Ctrl+L through',
          keys.join(' ') === 'ArrowUp:kept Escape:passed F5:passed Control:passed l:passed ArrowDown:kept', keys.join(' '));
    const clicked = await standsStill(page);
    check('a click on the page beside the game does not pause it', !clicked.still && (await gameState(page)).paused === 0,
          clicked.detail);

    // P and R as on the desktop; the pause button, then the keys still heard.
    await inPhase(page, PHASE.PLAYING, 'play in level 1', 5000);
    await page.keyboard.press('p');
    const pausedByKey = await waitFor(page, 'the pause', () => Module._rollawayPaused() === 1, null, 5000);
    const stillByKey = await standsStill(page);
    check('P pauses the game: it stands still and says so', pausedByKey && stillByKey.still && (await showsPaused(page)),
          stillByKey.detail);
    // R is taken while paused (the P after it goes on); had it asked for the
    // level again, going on would show Get ready.
    await page.keyboard.press('r');
    await page.keyboard.press('p');
    const goneOn = await moves(page);
    const afterR = await gameState(page);
    check('P again goes on', goneOn);
    check('R does nothing to a paused game: going on, it plays on', afterR.phase === PHASE.PLAYING &&
          afterR.level === 1, JSON.stringify(afterR));
    for (const key of ['r', 'Backspace']) {
        await inPhase(page, PHASE.PLAYING, 'play', 5000);
        const rolling = await gameState(page);
        await page.keyboard.down('ArrowLeft');
        await waitFor(page, 'the ball to roll', x => Module._rollawayBallX() !== x, rolling.ballX, 5000);
        await page.keyboard.up('ArrowLeft');
        await page.keyboard.press(key);
        const restarted = await inPhase(page, PHASE.GET_READY, `Get ready after ${key}`, 5000);
        check(`${key} starts the level again`, restarted && (await gameState(page)).level === 1);
    }
    await page.click('#pause');
    check('the pause button pauses and reads "Resume"', await waitFor(page, 'the pause, shown on the button',
          () => Module._rollawayPaused() === 1 && document.getElementById('pause').textContent === 'Resume', null, 5000));
    await page.keyboard.press('Pause');
    check('after a button, the keys still reach the game (Pause goes on)', await moves(page));
    await page.keyboard.press('p');
    await waitFor(page, 'the pause', () => Module._rollawayPaused() === 1, null, 5000);
    await page.click('#canvas');
    check('a click on a paused game goes on with it', await moves(page));

    // Another window takes the focus: the game stands still and shows that
    // it is paused; coming back goes on.
    await page.evaluate(() => {
        document.hasFocus = () => false;
        window.dispatchEvent(new Event('blur'));
    });
    await waitFor(page, 'the pause', () => Module._rollawayPaused() === 1, null, 5000);
    const blurred = await standsStill(page);
    check('another window taking the focus pauses the game and says so', blurred.still && (await showsPaused(page)),
          blurred.detail);
    await page.evaluate(() => {
        delete document.hasFocus;
        window.dispatchEvent(new Event('focus'));
    });
    check('the focus coming back goes on with it', await moves(page));

    await page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
    });
    const hiddenPaused = await waitFor(page, 'the pause', () => Module._rollawayPaused() === 1, null, 5000);
    const hidden = await standsStill(page);
    await page.evaluate(() => {
        delete document.visibilityState;
        document.dispatchEvent(new Event('visibilitychange'));
    });
    check('a hidden tab pauses the game, and showing it again goes on',
          hiddenPaused && hidden.still && await moves(page), hidden.detail);
    check('no error in the console (real clock)', errors.length === 0, errors.join(' | '));
    await page.close();
}

// What the first screen of a phone says: the goal, and how to steer.
const TOUCH_HINT = 'Roll the ball to the exit: drag anywhere to steer, tap to go on';

// The view made width x height, as a phone turned or a window resized: true
// once the page has laid itself out again. It does so on the resize event,
// which the browser sends with the next frame it draws, after innerWidth and
// innerHeight have changed: the wait is for that event at this size, and for
// the canvas at the scale the page then set.
async function resizeTo(page, width, height) {
    await page.evaluate(([width, height]) => {
        window.resizedTo = innerWidth === width && innerHeight === height ? [width, height] : null;
        if (!window.watchingResize)
            window.addEventListener('resize', () => { window.resizedTo = [innerWidth, innerHeight]; });
        window.watchingResize = true;
    }, [width, height]);
    await page.setViewportSize({ width, height });
    return waitFor(page, `the game to fit ${width}x${height} at the scale the page set`, ([width, height]) => {
        const box = Module.canvas.getBoundingClientRect();
        const set = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--game-width'));
        return window.resizedTo && window.resizedTo[0] === width && window.resizedTo[1] === height &&
               innerWidth === width && innerHeight === height &&
               Math.round(box.width * devicePixelRatio) === Math.round(set * devicePixelRatio) &&
               box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight &&
               document.getElementById('panel').getBoundingClientRect().bottom <= innerHeight;
    }, [width, height], 5000);
}

// The canvas whole in the view, scaled by whole pixels, no button on it or
// smaller than a thumb, the panel under it standing and beside it lying,
// and nothing to scroll. `what` names the level shown. Returns where the
// canvas is.
async function checkPhoneLayout(page, width, height, what = '') {
    const fits = await resizeTo(page, width, height);
    const layout = await page.evaluate(hint => {
        const box = Module.canvas.getBoundingClientRect();
        const panel = document.getElementById('panel').getBoundingClientRect();
        // Buttons, and labels that work as buttons (a file picker's).
        const buttons = [...document.querySelectorAll('button, label')].filter(b => b.offsetParent !== null)
            .map(b => b.getBoundingClientRect());
        const inView = r => r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
        const scale = box.width * devicePixelRatio / 320;
        const root = document.scrollingElement;
        return {
            canvas: [box.left, box.top, box.width, box.height].map(v => Math.round(v)),
            scale, inView: inView(box) && buttons.every(inView),
            overlapping: buttons.filter(b => b.left < box.right && b.right > box.left &&
                                             b.top < box.bottom && b.bottom > box.top).length,
            small: buttons.filter(b => b.width < 44 || b.height < 44).length, buttons: buttons.length,
            under: panel.top >= box.bottom, beside: panel.left >= box.right,
            scrolls: root.scrollHeight > innerHeight || root.scrollWidth > innerWidth,
            touchHint: getComputedStyle(document.getElementById('touch-hint')).display !== 'none' &&
                       document.getElementById('touch-hint').textContent === hint,
            keysHint: getComputedStyle(document.getElementById('keys-hint')).display !== 'none',
            // No mouse to drop a file with.
            dropHint: getComputedStyle(document.querySelector('.levelHint')).display !== 'none' };
    }, TOUCH_HINT);
    const standing = height > width;
    check(`${width}x${height}${what}: the game whole in the view at a whole scale, the buttons ${standing ? 'under' : 'beside'} it, ` +
          'none on it, each at least 44x44, nothing scrolls, the touch hint shown with the goal, no word of dropping files',
          fits && layout.inView && Math.abs(layout.scale - Math.round(layout.scale)) < 0.01 && layout.scale >= 1 &&
          layout.overlapping === 0 && layout.small === 0 && layout.buttons >= 4 &&
          (standing ? layout.under : layout.beside) && !layout.scrolls && layout.touchHint && !layout.keysHint &&
          !layout.dropHint, JSON.stringify(layout));
    if (process.env.ROLLAWAY_PHONE_SCREENSHOTS && !what && (width === 390 || height === 390))
        await page.screenshot({ path: path.join(process.env.ROLLAWAY_PHONE_SCREENSHOTS,
                                                `phone-${standing ? 'portrait' : 'landscape'}.png`) });
    return layout.canvas.join(',');
}

// The last pose the page was told of (window.pose), and a stand-in gamepad:
// none until the test connects it (window.pad).
function phoneStubs() {
    window.addEventListener('deviceorientation', event => { window.pose = { beta: event.beta, gamma: event.gamma }; });
    // As a browser does, the page hears of a pad when one comes.
    let shown = null;
    Object.defineProperty(window, 'pad', { configurable: true, get: () => shown, set: pad => {
        const coming = pad && !shown;
        shown = pad;
        if (coming)
            window.dispatchEvent(new Event('gamepadconnected'));
    } });
    navigator.getGamepads = () => [window.pad ? {
        id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
        axes: window.pad.axes || [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: (window.pad.pressed || []).includes(i),
                                                          touched: false, value: 0 }))
    } : null];
}

// The phone: touch, the buttons, tilt and a gamepad, the layout, and the
// page kept for play without the network.
async function playAsPhone(browser, site, server, blocked) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               isMobile: true, hasTouch: true,
                                               permissions: ['accelerometer', 'gyroscope', 'magnetometer'] });
    await block(context, server, blocked);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const errors = [];
    const page = await openGame(context, origin, false, phoneStubs);
    watchErrors(page, errors);
    const cdp = await context.newCDPSession(page);
    const finger = new Finger(cdp);
    await mustWaitFor(page, 'the service worker', () => navigator.serviceWorker.ready.then(() => true), null, 20000);

    await inPhase(page, PHASE.GO, 'Go', 5000);
    // Lying and standing, the smallest and largest sizes the page is made
    // for; the phone's own size last.
    for (const [width, height] of [[844, 390], [640, 360], [2560, 1440], [360, 640], [390, 844]])
        await checkPhoneLayout(page, width, height);

    // Drag right, held; then a tap goes on.
    const [x, y] = await centreOf(page, '#canvas');
    await finger.down(x, y);
    await finger.moveBy(50, -6);
    const dragged = await inPhase(page, PHASE.FINISHED, 'level 0 finished by the drag', 15000);
    await finger.up();
    check('a drag to the right held on the game finishes level 0', dragged);
    await finger.tap(x, y);
    check('a tap then shows level 1\'s "Get ready!"', await waitFor(page, 'level 1, Get ready',
          () => Module._rollawayLevelNumber() === 1 && Module._rollawayPhase() === 1, null, 5000));
    // A second finger, while the first rests on the game, steers nothing.
    await inPhase(page, PHASE.PLAYING, 'play in level 1', 5000);
    const touchPoints = dx => [{ x, y, id: 1 }, { x: x + dx, y: y + 20, id: 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: touchPoints(0) });
    const twoDown = await gameState(page);
    for (const dx of [20, 40, 60])
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: touchPoints(dx) });
    await animationFrames(page, 20);
    const twoMoved = await gameState(page);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    check('a second finger is ignored while the first is down', twoMoved.ballX === twoDown.ballX &&
          twoMoved.passes > twoDown.passes, `${twoDown.ballX} -> ${twoMoved.ballX}`);

    // The pause button by touch, then a tap on the paused game.
    const [px, py] = await centreOf(page, '#pause');
    await finger.tap(px, py);
    const paused = await waitFor(page, 'the pause', () => Module._rollawayPaused() === 1, null, 5000);
    const still = await standsStill(page);
    check('the pause button pauses the game', paused && still.still, still.detail);
    const line = await pausedLine(page);
    check(`paused on a phone, the frame says "${PAUSED_TAP}"`, line === PAUSED_TAP && await showsPaused(page), line);
    await finger.tap(x, y);
    check('a tap on a paused game resumes it', await moves(page));
    check('no error in the console (phone)', errors.length === 0, errors.join(' | '));

    // Offline: the kept copy loads and plays; the gamepad, connected after
    // the page loaded, finishes level 0.
    await context.setOffline(true);
    await page.reload();
    await gameLoaded(page);
    check('with the network gone, a reload loads the game', (await gameState(page)).level === 0);
    await inPhase(page, PHASE.GO, 'Go', 5000);
    await page.evaluate(() => { window.pad = { pressed: [15] }; });
    const byPad = await inPhase(page, PHASE.FINISHED, 'level 0 finished by the d-pad', 15000);
    check('offline, a gamepad\'s d-pad held right finishes level 0', byPad);
    await page.evaluate(() => { window.pad = { pressed: [0] }; });
    await waitFor(page, 'level 1', () => Module._rollawayLevelNumber() === 1, null, 5000);
    await page.evaluate(() => { window.pad = { pressed: [8] }; });
    const padPaused = await waitFor(page, 'the pause', () => Module._rollawayPaused() === 1, null, 5000);
    await page.evaluate(() => { window.pad = { axes: [0.2, -0.3, 0, 0] }; });
    await page.evaluate(() => { window.pad = { pressed: [9], axes: [0.2, -0.3, 0, 0] }; });
    check('A goes on to level 1, Select pauses and Start goes on', padPaused && await moves(page));
    await page.evaluate(() => { window.pad = null; });

    // Tilt, still offline: the pose when the switch goes on is level.
    await page.reload();
    await gameLoaded(page);
    await cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: 40, gamma: 0 });
    await mustWaitFor(page, 'the first pose', () => window.pose && window.pose.beta === 40, null, 5000);
    const [tx, ty] = await centreOf(page, '#tilt');
    await finger.tap(tx, ty);
    const switchedOn = await waitFor(page, 'the tilt switch on',
        () => document.getElementById('tilt').getAttribute('aria-checked') === 'true', null, 5000);
    await inPhase(page, PHASE.PLAYING, 'play', 5000);
    await cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: 45, gamma: 6 });
    const level = await gameState(page);
    await animationFrames(page, 30);
    const inside = await gameState(page);
    check('a tilt inside the dead zone moves nothing', switchedOn && inside.ballX === level.ballX &&
          inside.passes > level.passes, `${level.ballX} -> ${inside.ballX}`);
    await cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: 40, gamma: 20 });
    check('tilting right, once the switch is on, finishes level 0',
          await inPhase(page, PHASE.FINISHED, 'level 0 finished by tilt', 15000));

    // Lying on its side (the screen turned a quarter counter-clockwise), the
    // phone's top edge rising is the game's right.
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 844, height: 390, deviceScaleFactor: 3, mobile: true,
                                                           screenOrientation: { type: 'landscapePrimary', angle: 90 } });
    await page.reload();
    await gameLoaded(page);
    await cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: 10, gamma: 0 });
    await mustWaitFor(page, 'the level pose, lying', () => window.pose && window.pose.beta === 10, null, 5000);
    await mustWaitFor(page, 'the screen turned', () => screen.orientation.angle === 90, null, 5000);
    const [lx, ly] = await centreOf(page, '#tilt');
    await finger.tap(lx, ly);
    await inPhase(page, PHASE.PLAYING, 'play', 5000);
    await cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: 30, gamma: 0 });
    check('tilt follows the screen turned on its side',
          await inPhase(page, PHASE.FINISHED, 'level 0 finished by tilt, lying', 15000));
    await cdp.send('Emulation.clearDeviceMetricsOverride');

    // A new build, with the network back: served after a reload.
    await context.setOffline(false);
    const index = path.join(site, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', '<meta name="rollaway-build" content="2"><title>'));
    execFileSync('cmake', [`-DSITE=${site}`, `-DTEMPLATE=${path.join(SOURCE, 'web', 'service-worker.js.in')}`,
                           '-DLAZY=editor.js;editor.css',
                           '-P', path.join(SOURCE, 'cmake', 'BrowserSite.cmake')]);
    await page.reload();
    let rebuilt = false;
    for (const end = Date.now() + 30000; !rebuilt && Date.now() < end;) {
        rebuilt = await page.evaluate(() => !!document.querySelector('meta[name="rollaway-build"]') &&
                                            window.Module && Module.calledRun)
            .catch(() => false);
        if (!rebuilt) {
            await page.waitForLoadState('load').catch(() => {});
            await animationFrames(page, 5).catch(() => {});
        }
    }
    const kept = await page.evaluate(async () => {
        const found = await navigator.serviceWorker.getRegistration();
        return { caches: await caches.keys(), active: !!(found && found.active), waiting: !!(found && found.waiting),
                 installing: !!(found && found.installing), controlled: !!navigator.serviceWorker.controller };
    }).catch(error => ({ error: error.message }));
    check('a rebuilt page is served after a reload with the network back, from one cache', rebuilt &&
          kept.caches && kept.caches.length === 1, `${rebuilt} ${JSON.stringify(kept)}`);
    await context.close();
}

// A phone without motion sensors: the first screen, the layout with a level
// of 60 problems open (the game where it was, the list scrolling in its own
// box, by touch too), a drag and a tap beside the game, and the tilt switch,
// which says there is no tilt and stays off.
async function phoneBesideTheGame(browser, origin, server, blocked) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               isMobile: true, hasTouch: true });
    await block(context, server, blocked);
    const errors = [];
    // Where the game was before anything but the page itself had run.
    const page = await openGame(context, origin, false, () => {
        document.addEventListener('DOMContentLoaded', () => {
            const box = document.getElementById('canvas').getBoundingClientRect();
            window.firstBox = [box.left, box.top, box.width, box.height].join(',');
        });
    });
    watchErrors(page, errors);
    const cdp = await context.newCDPSession(page);
    const finger = new Finger(cdp);
    await mustWaitFor(page, 'the levels\' row to be ready', () => document.getElementById('levels').hasAttribute('data-ready'));
    const loaded = await page.evaluate(() => {
        const box = Module.canvas.getBoundingClientRect();
        return { before: window.firstBox, after: [box.left, box.top, box.width, box.height].join(',') };
    });
    check('the game does not move when the page has loaded it', loaded.before === loaded.after, JSON.stringify(loaded));

    const sizes = [[390, 844], [844, 390], [360, 640], [640, 360], [1366, 700]];
    const shipped = {};
    for (const [width, height] of sizes)
        shipped[`${width}x${height}`] = await checkPhoneLayout(page, width, height);

    // Beside the game, on the free part of the page: a drag steers, a tap goes on.
    const fitted = await resizeTo(page, 390, 844);
    await inPhase(page, PHASE.PLAYING, 'play', 10000);
    const free = await page.evaluate(() => {
        const box = Module.canvas.getBoundingClientRect();
        const x = 12, y = innerHeight - 12;
        const at = document.elementFromPoint(x, y);
        return { x, y, at: at ? at.tagName + '#' + at.id : null, offGame: y > box.bottom + 20 };
    });
    await finger.down(free.x, free.y);
    await finger.moveBy(50, -6);
    const dragged = await inPhase(page, PHASE.FINISHED, 'level 0 finished by a drag beside the game', 15000);
    await finger.up();
    check('a drag to the right on the free part of the page, off the game, finishes level 0',
          fitted && free.offGame && dragged, JSON.stringify(free));
    await finger.tap(free.x, free.y);
    check('a tap there then shows level 1\'s "Get ready!"', await waitFor(page, 'level 1, Get ready',
          () => Module._rollawayLevelNumber() === 1 && Module._rollawayPhase() === 1, null, 5000));

    // No sensor: the switch says so and stays off.
    const [tx, ty] = await centreOf(page, '#tilt');
    await finger.tap(tx, ty);
    const told = await waitFor(page, 'the page to say there is no tilt',
        () => document.getElementById('status').textContent === 'This device gives no tilt.', null, 5000);
    const tilt = await page.evaluate(() => document.getElementById('tilt').getAttribute('aria-checked'));
    check('without a motion sensor the tilt switch says this device gives no tilt, and stays off', told && tilt === 'false',
          `switch ${tilt}`);

    // A level with 60 problems: nothing moves, the list scrolls on its own.
    const rows = ['####', '#S_#', ...Array(60).fill('#x_#'), '#E_#', '####'];
    await page.setInputFiles('#levelFile', { name: 'sixty.txt', mimeType: 'text/plain',
                                             buffer: Buffer.from(rows.join('\n') + '\n@30@Sixty problems@\n') });
    await mustWaitFor(page, 'the level of 60 problems', () => document.title.startsWith('Sixty problems'));
    const listed = await page.evaluate(() => document.getElementById('levelProblems').textContent.split('\n').length);
    for (const [width, height] of sizes) {
        const size = `${width}x${height}`;
        const box = await checkPhoneLayout(page, width, height, ', 60 problems listed');
        const list = await page.evaluate(() => {
            const report = document.getElementById('levelReport');
            const r = report.getBoundingClientRect();
            return { scrolls: report.scrollHeight > report.clientHeight + 100 &&
                              ['auto', 'scroll'].includes(getComputedStyle(report).overflowY),
                     inView: r.top >= 0 && r.bottom <= innerHeight && r.height >= 40 };
        });
        check(`${size}, 60 problems listed: the game where it was with the shipped level, the list in a box of its own that scrolls`,
              listed === 60 && box === shipped[size] && list.scrolls && list.inView,
              `${listed} lines, ${shipped[size]} -> ${box}, ${JSON.stringify(list)}`);
    }
    // At the phone's own size, once the page shows it: a finger on the list
    // (the middle of its box as shown) scrolls it.
    const shown = await resizeTo(page, 390, 844);
    const [rx, ry] = await centreOf(page, '#levelReport');
    const onList = await page.evaluate(([x, y]) => {
        const at = document.elementFromPoint(x, y);
        return !!at && document.getElementById('levelReport').contains(at);
    }, [rx, ry]);
    await finger.down(rx, ry);
    await finger.moveBy(0, -120, 8);
    await finger.up();
    const scrolled = await waitFor(page, 'the list to scroll', () => document.getElementById('levelReport').scrollTop > 0,
                                   null, 5000);
    check('a finger dragged up on the list scrolls it', shown && onList && scrolled,
          `fitted ${shown}, the finger on the list ${onList}, scrolled ${scrolled}`);
    check('no error in the console (phone without sensors)', errors.length === 0, errors.join(' | '));
    await context.close();
}

// The published folder: the page's files from web/ (its deferred scripts as
// one, page.js), the game and the service worker, which lists every one of
// them.
function checkSite(site) {
    const present = fs.readdirSync(site).sort();
    const index = fs.readFileSync(path.join(SOURCE, 'web', 'index.html'), 'utf8');
    const bundled = [...index.matchAll(/<script src="([^"]+)" defer><\/script>/g)].map(match => match[1]);
    const page = fs.readdirSync(path.join(SOURCE, 'web')).filter(name => !name.endsWith('.in') && !bundled.includes(name));
    const expected = [...page, 'page.js', 'rollaway.js', 'rollaway.wasm', 'rollaway.data', 'service-worker.js'].sort();
    const worker = fs.readFileSync(path.join(site, 'service-worker.js'), 'utf8');
    const listed = JSON.parse(/\bFILES ?= ?(\[[^\]]*\])/.exec(worker)[1].replace(/'/g, '"'));
    // The level editor's files, fetched only when it is first opened, and the
    // sound's worklet, at the first tap or key.
    const lazy = JSON.parse(/\bLAZY ?= ?(\[[^\]]*\])/.exec(worker)[1].replace(/'/g, '"'));
    // As a web server sends them: gzip at its usual level.
    let raw = 0;
    let packed = 0;
    let first = 0;
    for (const name of present) {
        const bytes = fs.readFileSync(path.join(site, name));
        raw += bytes.length;
        packed += zlib.gzipSync(bytes).length;
        if (!lazy.includes(name))
            first += zlib.gzipSync(bytes).length;
    }
    console.log(`the page: ${present.length} files, ${raw} bytes, ${packed} gzipped, ${first} of them on the first load`);
    // 248 KB: with the game reading its own images (src/render/bmp.h) the
    // page carries no image decoder of its SDL's (stb_image, 24 KB of it
    // gzipped), and the first load came to 240,430 bytes; the game's sound
    // (its mixer in the module, the page's sound script; the worklet comes
    // later) added 5.9 KB. What is beyond is room for small changes, not
    // for a new part of the page.
    check('the files of the first load are at most 248 KB gzipped', first <= 248000, `${first} bytes`);
    check('with the editor\'s, the whole folder is at most 300 KB gzipped', packed <= 300000, `${packed} bytes`);
    check('the published folder holds the page\'s files and nothing else, and the service worker keeps them all',
          JSON.stringify(present) === JSON.stringify(expected) &&
          JSON.stringify(lazy.sort()) === JSON.stringify(['editor.css', 'editor.js', 'sound-worklet.js']) &&
          JSON.stringify([...listed, ...lazy].sort()) ===
              JSON.stringify(['./', ...expected.filter(n => n !== 'service-worker.js')].sort()),
          `${present.join(' ')} | ${listed.join(' ')} | ${lazy.join(' ')}`);
}

function block(context, server, blocked) {
    return context.route('**/*', route => {
        const url = new URL(route.request().url());
        if (url.protocol === 'data:' || (url.hostname === '127.0.0.1' && url.port === String(server.address().port)))
            return route.continue();
        blocked.push(url.href);
        return route.abort('blockedbyclient');
    });
}

async function main() {
    fs.mkdirSync(outDir, { recursive: true });
    checkSite(webDir);
    // The phone plays a copy, which the test builds anew.
    const phoneSite = path.join(outDir, 'site');
    fs.cpSync(webDir, phoneSite, { recursive: true });
    const server = await serve(webDir);
    const phoneServer = await serve(phoneSite);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
    const touchContext = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                                    isMobile: true, hasTouch: true });
    const blocked = [];
    await block(context, server, blocked);
    await block(touchContext, server, blocked);
    try {
        await compareFrames(context, origin, false);
        await compareFrames(touchContext, origin, true);
        await playInRealTime(context, origin);
        await playAsPhone(browser, phoneSite, phoneServer, blocked);
        await phoneBesideTheGame(browser, origin, server, blocked);
        check('the page asks for nothing but its own files', blocked.length === 0, blocked.join(' '));
    } catch (error) {
        check('the browser test ran to its end', false, error.stack);
    } finally {
        await browser.close();
        server.close();
        phoneServer.close();
    }
    console.log(`browser: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed === 0 ? 0 : 1);
}

// The phone's layout step is also run alone, over and over (layout-loop.cjs).
module.exports = { checkPhoneLayout, openGame, phoneStubs, PHASE };
if (require.main === module)
    main();
