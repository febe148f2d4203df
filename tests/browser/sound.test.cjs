// The page's sound: nothing before the player's first tap or key; after it
// the worklet runs and the game's samples flow; Mute gives silence, kept
// over a reload; a hidden page and a pause suspend it; a browser that gives
// no sound says so once and plays on; and under the held
// clock the samples of a run's "#run=" link are those runsound writes for
// the same run, sample for sample.
//
//   node sound.test.cjs SITE_DIR CHROMIUM RUNSOUND DATA_DIR OUT_DIR
//
// Needs playwright-core (NODE_PATH).
'use strict';

const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');
const { results, check, serve, waitFor, mustWaitFor, animationFrames, runHoldingRight } = require('./common.cjs');

const [site, chromiumPath, runsound, dataDir, outDir] = process.argv.slice(2);
if (!outDir) {
    console.error('usage: node sound.test.cjs SITE_DIR CHROMIUM RUNSOUND DATA_DIR OUT_DIR');
    process.exit(2);
}

const PHASE_PLAYING = 3;
// A tenth of a second of the game's sound.
const TENTH = 4410;

async function openGame(context, origin, settings) {
    const page = await context.newPage();
    page.errors = [];
    page.on('console', message => { if (message.type() === 'error') page.errors.push(message.text()); });
    page.on('pageerror', error => page.errors.push(error.message));
    if (settings)
        await page.addInitScript(s => { window.Module = s; }, settings);
    return page;
}

async function loaded(page) {
    await mustWaitFor(page, 'the game to load', () => window.Module && Module.calledRun && Module.controls, null, 20000);
}

// Waits until the page has rendered `samples` more.
function flowed(page, samples, what) {
    return page.evaluate(() => rollawaySound.sent()).then(from =>
        waitFor(page, what, ([from, n]) => rollawaySound.sent() >= from + n, [from, samples], 10000));
}

async function live(browser, origin) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
    const page = await openGame(context, origin, null);
    await page.goto(origin + '/');
    await loaded(page);
    await animationFrames(page, 30);
    check('no audio before the first tap or key', await page.evaluate(() => rollawaySound.state()) === 'none');

    await page.mouse.click(500, 660);
    const running = await waitFor(page, 'the sound to run and be heard',
                                  () => rollawaySound.state() === 'running' && rollawaySound.loud() > 0, null, 10000);
    check('after a tap the worklet runs and the game\'s samples flow', running,
          await page.evaluate(() => `${rollawaySound.state()}, ${rollawaySound.sent()} sent`));

    // In play the music sounds without a pause: Mute has something to silence.
    await mustWaitFor(page, 'play', play => rollawayBridge.phase() === play, PHASE_PLAYING, 10000);
    const loudInPlay = await page.evaluate(() => rollawaySound.loud());
    await flowed(page, 2 * TENTH, 'two tenths of play');
    check('play is heard', await page.evaluate(n => rollawaySound.loud() > n, loudInPlay));
    await page.click('#mute');
    await flowed(page, TENTH, 'the mute to glide down');
    const loudAtMute = await page.evaluate(() => rollawaySound.loud());
    await flowed(page, 3 * TENTH, 'three tenths of muted sound');
    const loudAfter = await page.evaluate(() => rollawaySound.loud());
    check('Mute gives silence and is pressed', loudAfter === loudAtMute &&
          await page.getAttribute('#mute', 'aria-pressed') === 'true', `${loudAfter - loudAtMute} loud samples`);

    await page.keyboard.press('m');
    await flowed(page, 3 * TENTH, 'sound again after M');
    check('M unmutes', await page.getAttribute('#mute', 'aria-pressed') === 'false' &&
          await page.evaluate(n => rollawaySound.loud() > n, loudAfter));

    await page.click('#music');
    check('Music switched off is not pressed', await page.getAttribute('#music', 'aria-pressed') === 'false');

    // Hidden, as a browser hides a tab: no animation frames from then on
    // (so no pass of the game's either), and the event.
    await page.evaluate(() => {
        window.heldFrames = [];
        window.shownFrame = window.requestAnimationFrame;
        window.requestAnimationFrame = call => window.heldFrames.push(call);
    });
    await mustWaitFor(page, 'the game\'s passes to stop', () => window.heldFrames.length > 0, null, 5000);
    await page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
    });
    const hidden = await waitFor(page, 'the hidden page to suspend the sound',
                                 () => rollawaySound.state() === 'suspended', null, 5000);
    check('a hidden page suspends the sound', hidden);
    await page.evaluate(() => {
        delete document.visibilityState;
        window.requestAnimationFrame = window.shownFrame;
        document.dispatchEvent(new Event('visibilitychange'));
        for (const call of window.heldFrames)
            requestAnimationFrame(call);
    });
    await page.evaluate(() => window.focus());
    const back = await waitFor(page, 'the sound back with the page', () => rollawaySound.state() === 'running', null, 5000);
    await page.click('#pause');
    const paused = await waitFor(page, 'a pause to suspend the sound', () => rollawaySound.state() === 'suspended', null, 5000);
    check('the page shown again plays on; a pause suspends the sound', back && paused);

    // Kept in the page's storage: muted, and the music off, after a reload.
    await page.click('#mute');
    await page.reload();
    await loaded(page);
    check('the switches are kept over a reload', await page.getAttribute('#mute', 'aria-pressed') === 'true' &&
          await page.getAttribute('#music', 'aria-pressed') === 'false');
    await page.keyboard.press('Shift');
    await waitFor(page, 'the sound to run', () => rollawaySound.state() === 'running', null, 10000);
    await mustWaitFor(page, 'play', play => rollawayBridge.phase() === play, PHASE_PLAYING, 10000);
    await flowed(page, 5 * TENTH, 'half a second of muted play');
    check('muted from the start, nothing is heard', await page.evaluate(() => rollawaySound.loud()) === 0);
    check('no error in the console (live sound)', page.errors.length === 0, page.errors.join(' | '));
    await context.close();
}

// Browsers that give no sound: the status says so in one line, and play goes on.
async function noSound(browser, origin) {
    const cases = [
        { name: 'a browser without Web Audio',
          stub: () => { delete window.AudioContext; delete window.webkitAudioContext; } },
        { name: 'a context that stays suspended',
          stub: () => {
              const Real = window.AudioContext;
              window.AudioContext = class extends Real {
                  constructor(options) { super(options); super.suspend(); }
                  resume() { return new Promise(() => {}); }
              };
          } },
    ];
    for (const { name, stub } of cases) {
        const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
        const page = await openGame(context, origin, null);
        await page.addInitScript(stub);
        await page.goto(origin + '/');
        await loaded(page);
        // The start's own status lines gone first ("Loading...", its runtime's).
        await mustWaitFor(page, 'the start\'s status lines to go',
                          () => document.getElementById('status').textContent === '' && Module._rollawayPassesRun() > 0,
                          null, 10000);
        await page.mouse.click(500, 660);
        const said = await waitFor(page, 'the status to say there is no sound',
                                   () => rollawaySound.state() === 'silent', null, 10000);
        const line = await page.textContent('#status');
        const plays = await waitFor(page, 'play', play => rollawayBridge.phase() === play, PHASE_PLAYING, 10000);
        check(`${name}: one line in the status, and play goes on silent`,
              said && plays && line === 'The sound could not start: the game plays on silent.', `"${line}"`);
        check(`no error in the console (${name})`, page.errors.length === 0, page.errors.join(' | '));
        await context.close();
    }
}

// The samples of a WAV file (16-bit, mono) after its header.
function wavSamples(file) {
    const bytes = fs.readFileSync(file);
    const at = bytes.indexOf('data', 12, 'latin1') + 8;
    return new Int16Array(bytes.buffer.slice(bytes.byteOffset + at, bytes.byteOffset + bytes.length));
}

const hash = samples => crypto.createHash('sha256').update(Buffer.from(samples.buffer, samples.byteOffset,
                                                                         samples.byteLength)).digest('hex');

async function sameAsDesktop(browser, origin) {
    fs.mkdirSync(outDir, { recursive: true });
    // Level 0 held to the right reaches the exit in the step 2540 ms into play.
    const run = runHoldingRight(fs.readFileSync(path.join(dataDir, 'level0.txt')), 'First roll', 255, 425);
    const runFile = path.join(outDir, 'hold-right.run');
    const wav = path.join(outDir, 'hold-right.wav');
    fs.writeFileSync(runFile, run);
    execFileSync(runsound, ['--data', dataDir, runFile, wav]);
    const desktop = wavSamples(wav);

    const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
    const page = await openGame(context, origin, { heldClock: true, keepSound: true });
    await page.goto(origin + '/#run=' + zlib.deflateRawSync(run).toString('base64url'));
    await mustWaitFor(page, 'the run to load', () => window.Module && Module.calledRun &&
                      document.getElementById('runs').hasAttribute('data-ready'), null, 20000);
    // As long as runsound's, and a little more.
    const passes = Math.ceil(desktop.length / 441) + 20;
    const kept = new Int16Array(await page.evaluate(passes => {
        for (let k = 0; k < passes; ++k)
            Module._rollawayRunPassAt(k * 10);
        return Array.from(rollawayBridge.keptSound());
    }, passes));
    const first = desktop.findIndex(v => v !== 0);
    const pageFirst = kept.findIndex(v => v !== 0);
    const n = desktop.length;
    const same = first >= 0 && first === pageFirst && kept.length >= n && hash(kept.subarray(0, n)) === hash(desktop);
    let differ = -1;
    for (let i = 0; i < Math.min(n, kept.length) && differ < 0; ++i)
        if (kept[i] !== desktop[i])
            differ = i;
    check(`a run's samples in the page are runsound's, all ${n}`, same,
          `page ${kept.length} samples, first heard ${pageFirst}; desktop first heard ${first}; first difference at ${differ}`);
    check('no error in the console (held clock)', page.errors.length === 0, page.errors.join(' | '));
    await context.close();
}

(async () => {
    const server = await serve(site);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true,
                                            args: ['--autoplay-policy=user-gesture-required'] });
    try {
        await live(browser, origin);
        await noSound(browser, origin);
        await sameAsDesktop(browser, origin);
    } catch (error) {
        check('the sound test ran to its end', false, error.stack);
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`browser sound: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed ? 1 : 0);
})();
