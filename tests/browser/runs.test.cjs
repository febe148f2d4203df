// Runs in the browser page, on a phone: level 0 finished by a drag, "Share
// this run", and the link opened in a new browser context, where the run
// plays back with no input given and shows "Level finished!" with the same
// time, labelled "Replay", then offers "Try it yourself". Every damaged run
// link shows its message and the shipped levels play. A second finish in
// the time kept is no new best. A kept run of another level, or one that
// does not decode, is set aside, never offered.
//
// A run written here (node's zlib packs its level, as the browser's
// CompressionStream does) of level 0 held to the right plays back under a
// clock held by the test with the desktop's frames of that play, byte for
// byte (tools/snapshot).
//
//   node runs.test.cjs WEB_DIR CHROMIUM SNAPSHOT DATA_DIR OUT_DIR
//
// Needs playwright-core (NODE_PATH).
'use strict';

const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { results, check, readBmp, countDifferences, canvasPixels, serve, runHoldingRight } = require('./common.cjs');

const [webDir, chromiumPath, snapshot, dataDir, outDir] = process.argv.slice(2);
if (!outDir) {
    console.error('usage: node runs.test.cjs WEB_DIR CHROMIUM SNAPSHOT DATA_DIR OUT_DIR');
    process.exit(2);
}
const FRAME_EVERY = 250;

// Under the held clock, the run's frames against the desktop's frames of
// the same play.
async function framesOfARun(browser, origin) {
    const script = path.join(outDir, 'hold-right.txt');
    fs.mkdirSync(outDir, { recursive: true });
    fs.writeFileSync(script, '0 R\n');
    const count = Number(/(\d+) frames/.exec(execFileSync(snapshot,
        ['--data', dataDir, 'replay', '0', script, String(FRAME_EVERY), path.join(outDir, 'run-')],
        { encoding: 'utf8' }))[1]);
    // Level 0 held to the right reaches the exit in the step 2540 ms into play.
    const run = runHoldingRight(fs.readFileSync(path.join(dataDir, 'level0.txt')), 'First roll', 255, 425);
    const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
    const errors = [];
    const page = await context.newPage();
    page.on('pageerror', error => errors.push(error.message));
    await page.addInitScript(() => { window.Module = { heldClock: true }; });
    await page.goto(origin + '/#run=' + zlib.deflateRawSync(run).toString('base64url'));
    await waitFor(page, 'the page', () => window.Module && Module.calledRun &&
                  document.getElementById('runs').hasAttribute('data-ready'), null, 20000);
    let identical = 0;
    const phases = new Set();
    for (let k = 0; k < count; ++k) {
        await page.evaluate(([from, to]) => { for (let t = from; t <= to; t += 10) Module._rollawayRunPassAt(t); },
                            [k === 0 ? 0 : (k - 1) * FRAME_EVERY + 10, k * FRAME_EVERY]);
        phases.add(await page.evaluate(() => Module._rollawayPhase()));
        const name = path.join(outDir, `run-${String(k).padStart(4, '0')}.bmp`);
        const differing = countDifferences(await canvasPixels(page), readBmp(name));
        if (differing === 0)
            ++identical;
        else
            console.log(`frame ${k} (${k * FRAME_EVERY} ms): ${differing} pixels differ from ${name}`);
    }
    const s = await state(page);
    check(`a run written by another deflater plays back with the desktop's ${count} frames, byte for byte`,
          identical === count && phases.has(PHASE.PLAYING) && phases.has(PHASE.FINISHED) && s.time === 2550 &&
          s.score === 425, `${count - identical} differ, phases ${[...phases]}, ${JSON.stringify(s)}`);
    check('no error in the console (frames of a run)', errors.length === 0, errors.join(' | '));
    await context.close();
}

const PHASE = { GET_READY: 1, GO: 2, PLAYING: 3, FINISHED: 5 };
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

async function waitFor(page, what, test, arg, timeout) {
    return page.waitForFunction(test, arg, { timeout }).then(() => true, () => {
        console.log(`  (waited ${timeout} ms for ${what})`);
        return false;
    });
}

async function openPage(context, url, errors) {
    const page = await context.newPage();
    page.on('console', message => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(url);
    await waitFor(page, 'the page to be ready',
                  () => window.Module && Module.calledRun && document.getElementById('runs').hasAttribute('data-ready'),
                  null, 20000);
    return page;
}

const state = page => page.evaluate(() => ({
    phase: Module._rollawayPhase(),
    level: Module._rollawayLevelNumber(),
    time: Module._rollawayPlayTime(),
    score: Module._rollawayScore(),
    replay: Module._rollawayReplayState(),
    label: !document.getElementById('replayLabel').hidden,
    tryIt: !document.getElementById('tryIt').hidden,
    message: document.getElementById('runMessage').textContent,
}));

// A finger held to the right on the game from Go on, until the finish.
async function holdRight(page, cdp) {
    await waitFor(page, 'play', () => Module._rollawayPhase() === 3, null, 10000);
    const [x, y] = await page.evaluate(() => {
        const box = document.getElementById('canvas').getBoundingClientRect();
        return [box.left + box.width / 2, box.top + box.height / 2];
    });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    for (let k = 1; k <= 4; ++k)
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x + 12 * k, y, id: 1 }] });
    const finished = await waitFor(page, 'the finish', () => Module._rollawayPhase() === 5, null, 15000);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    return finished;
}

// The Levels list drawn, with the records read.
const recordsReady = page => waitFor(page, 'the Levels list',
    () => document.getElementById('records').hasAttribute('data-ready'), null, 20000);

// Level 0 finished by a finger held to the right, then its run shared.
async function finishAndShare(browser, origin) {
    const context = await browser.newContext(PHONE);
    const errors = [];
    const page = await openPage(context, origin + '/', errors);
    const cdp = await context.newCDPSession(page);
    const finished = await holdRight(page, cdp);
    const done = await state(page);
    check('a drag held to the right finishes level 0', finished, JSON.stringify(done));
    const shown = await waitFor(page, '"Share this run"', () => !document.getElementById('shareRun').hidden, null, 5000);
    check('"Share this run" shows after the finish', shown);
    const kept = await page.evaluate(() => Object.keys(localStorage).filter(k => /^rollaway-run-[0-9a-f]{64}$/.test(k)));
    check('the finish is kept as the level\'s best run in the browser\'s storage', kept.length === 1, kept.join(' '));
    await page.click('#shareRun');
    await waitFor(page, 'the link', () => !document.getElementById('runLink').hidden, null, 5000);
    const link = await page.inputValue('#runLink');
    const code = /#run=([A-Za-z0-9_-]+)$/.exec(link);
    const run = code ? zlib.inflateRawSync(Buffer.from(code[1], 'base64url')) : Buffer.alloc(0);
    check('the link holds the run file, raw deflate in base64url',
          link.startsWith(origin + '/#run=') && run.subarray(0, 8).toString() === 'ROLLAWAY' &&
          run.readUInt32LE(16) === done.time, link);
    // Level 0 again from the list, finished again: its share is of the new finish.
    await page.evaluate(() => document.getElementById('firstLevel').click());
    const again = await waitFor(page, 'level 0 again, in play', () => Module._rollawayPhase() === 3, null, 10000);
    const hiddenInPlay = await page.evaluate(() => document.getElementById('shareRun').hidden);
    const second = await holdRight(page, cdp);
    const secondTime = (await state(page)).time;
    const sharedAgain = await waitFor(page, '"Share this run" again', () => !document.getElementById('shareRun').hidden, null, 5000);
    check('"Share this run" hides in the next attempt and shows again after its finish',
          again && hiddenInPlay && second && sharedAgain, JSON.stringify({ again, hiddenInPlay, second, sharedAgain }));
    // "Watch best" of the level just finished plays the run kept for it.
    const hash = kept.length ? kept[0].slice('rollaway-run-'.length) : '';
    const watched = await page.evaluate(h => rollawayWatchBest(h), hash);
    const replaying = await waitFor(page, 'the kept run to play', () => Module._rollawayReplayState() === 1, null, 5000);
    check('"Watch best" plays the level\'s kept best run', watched && replaying, hash);
    // Watched after the level was played, the replay counts from nothing, as
    // the attempt did; the kept run is the faster of the two finishes.
    const bestTime = Math.min(done.time, secondTime);
    const replayed = await waitFor(page, 'the kept run\'s finish', () => Module._rollawayPhase() === 5, null, 20000);
    const end = await state(page);
    check('the kept run, watched after play, ends with the same time and score', replayed &&
          end.time === bestTime && end.score === done.score, `${JSON.stringify(end)}, run ${bestTime} ms, ${done.score} points`);
    // The Levels list offers the kept run of level 0, and none for level 1.
    const watch = await recordsReady(page) && await waitFor(page, '"Watch best" for level 0', () => {
        const row = n => document.querySelector(`#shippedRecords button[data-level="${n}"]`).parentElement;
        return row(0).querySelector('.recordWatch') !== null && row(1).querySelector('.recordWatch') === null;
    }, null, 5000);
    check('"Watch best" shows in the Levels list for level 0, whose run is kept, and not for level 1', watch);
    await page.evaluate(() => document.querySelector('#shippedRecords .recordWatch').scrollIntoView({ block: 'center' }));
    await page.tap('#shippedRecords .recordWatch');
    const watching = await waitFor(page, 'the kept run\'s replay',
                                   () => Module._rollawayReplayState() === 1 && Module._rollawayLevelNumber() === 0 &&
                                         !document.getElementById('replayLabel').hidden, null, 5000);
    const replayedFromList = watching && await waitFor(page, 'the replay\'s finish', () => Module._rollawayPhase() === 5, null, 20000);
    const after = await state(page);
    check('"Watch best" plays the kept run back, labelled "Replay", to the same time', replayedFromList && after.time === bestTime,
          JSON.stringify(after));
    // A best whose run is gone (storage cleared of runs): no "Watch best".
    await page.evaluate(() => Object.keys(localStorage).filter(k => k.startsWith('rollaway-run-'))
        .forEach(k => localStorage.removeItem(k)));
    await page.reload();
    const noRun = await recordsReady(page) && await page.evaluate(() => {
        const row = document.querySelector('#shippedRecords button[data-level="0"]');
        return /s \u00b7 \d+/.test(row.textContent) && row.parentElement.querySelector('.recordWatch') === null;
    });
    check('a level with a best but no kept run has no "Watch best"', noRun);
    check('no error in the console (finish and share)', errors.length === 0, errors.join(' | '));
    await context.close();
    return { link, time: done.time, score: done.score, run };
}

// Under the held clock, level 0 finished twice with the right arrow held
// from its Get ready: both in the same time. The first is the level's best
// and is kept; the second, no faster, is no new best and keeps nothing.
async function equalTimeIsNoBest(browser, origin) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    await page.addInitScript(() => { window.Module = { heldClock: true }; });
    await page.goto(origin + '/');
    await waitFor(page, 'the page', () => window.Module && Module.calledRun && document.activeElement === Module.canvas &&
                  document.getElementById('runs').hasAttribute('data-ready'), null, 20000);
    await page.evaluate(() => {
        window.keptRuns = 0;
        window.addEventListener('rollawayrunkept', () => ++window.keptRuns);
    });
    let at = 0;
    const passUntil = async phase => {
        at = await page.evaluate(([from, phase]) => {
            for (let t = from; t < from + 20000; t += 10) {
                Module._rollawayRunPassAt(t);
                if (Module._rollawayPhase() === phase)
                    return t + 10;
            }
            return -1;
        }, [at, phase]);
        return at > 0;
    };
    // The page looks at the phase on a timer of its own: each finish is
    // seen once "Share this run" shows, and play once it hides.
    const shareShown = shown => waitFor(page, shown ? '"Share this run"' : 'play without it',
                                        s => document.getElementById('shareRun').hidden === !s, shown, 5000);
    const finish = async () => {
        const done = await passUntil(PHASE.FINISHED) && await shareShown(true);
        return page.evaluate(done => ({ done, time: Module._rollawayPlayTime(), best: Module._rollawayFinishedIsBest(),
                                        kept: window.keptRuns }), done);
    };
    await page.keyboard.down('ArrowRight');
    const first = await finish();
    // R, the key still held: the level again from its Get ready.
    await page.keyboard.press('r');
    const again = await passUntil(PHASE.PLAYING) && await shareShown(false);
    const second = await finish();
    await page.keyboard.up('ArrowRight');
    check('a second finish in the kept time is no new best: the first is kept, and only it',
          first.done && first.best === 1 && first.kept === 1 && again && second.done &&
          second.time === first.time && second.best === 0 && second.kept === 1, JSON.stringify({ first, again, second }));
    check('no error in the console (a finish in the kept time)', errors.length === 0, errors.join(' | '));
    await context.close();
}

// Kept runs the page must not offer: level 0's run stored under level 1's
// key, and under level 0's a text that is no run. Neither row shows "Watch
// best"; each is set aside under its name + ".bad", as the desktop does.
async function keptRunsRefused(browser, origin, run) {
    const keyOf = name => crypto.createHash('sha256').update(fs.readFileSync(path.join(dataDir, name))).digest('hex');
    const [key0, key1] = [keyOf('level0.txt'), keyOf('level1.txt')];
    const context = await browser.newContext(PHONE);
    const errors = [];
    const page = await openPage(context, origin + '/', errors);
    const wrong = run.toString('base64url');
    const entries = {
        'rollaway-records': 'rollaway-records 1\nfurthest 1\n' + [key0, key1].sort()
            .map(key => `level ${key} 2000 100 1 1700000000 ${key === key0 ? 'First roll' : 'Coin trail'}\n`).join(''),
        ['rollaway-run-' + key1]: wrong,
        ['rollaway-run-' + key0]: 'AAAA',
    };
    await page.evaluate(entries => {
        localStorage.clear();
        for (const name of Object.keys(entries))
            localStorage.setItem(name, entries[name]);
    }, entries);
    await page.reload();
    await recordsReady(page);
    const seen = await page.evaluate(([key0, key1]) => {
        const row = n => document.querySelector(`#shippedRecords button[data-level="${n}"]`).parentElement;
        return { bests: [0, 1].map(n => /s \u00b7 \d+/.test(row(n).textContent)),
                 watch: [0, 1].map(n => row(n).querySelector('.recordWatch') !== null),
                 plays: [key0, key1].map(key => rollawayWatchBest(key)), replay: Module._rollawayReplayState(),
                 aside: [key0, key1].map(key => localStorage.getItem('rollaway-run-' + key + '.bad')),
                 left: [key0, key1].map(key => localStorage.getItem('rollaway-run-' + key)) };
    }, [key0, key1]);
    check('a kept run of another level, or one that does not decode, shows no "Watch best" and plays nothing',
          seen.bests.every(Boolean) && !seen.watch.some(Boolean) && !seen.plays.some(Boolean) && seen.replay === 0,
          JSON.stringify(seen));
    check('such kept runs are set aside under their name + ".bad", as they were',
          seen.aside[0] === 'AAAA' && seen.aside[1] === wrong && seen.left.every(v => v === null),
          JSON.stringify({ aside: seen.aside.map(v => v && v.length), left: seen.left.map(v => v && v.length) }));
    check('no error in the console (kept runs refused)', errors.length === 0, errors.join(' | '));
    await context.close();
}

// The link in a new context: the replay finishes with the same time.
async function watchLink(browser, shared) {
    const context = await browser.newContext(PHONE);
    const errors = [];
    const page = await openPage(context, shared.link, errors);
    const label = await state(page);
    check('the link plays the run back, labelled "Replay" outside the frame', label.replay === 1 && label.label,
          JSON.stringify(label));
    const finished = await waitFor(page, 'the replay\'s finish', () => Module._rollawayPhase() === 5, null, 20000);
    const s = await state(page);
    check('with no input given, the replay shows "Level finished!" with the same time and score',
          finished && s.time === shared.time && s.score === shared.score,
          `${JSON.stringify(s)}, shared ${shared.time} ms, ${shared.score} points`);
    const watchedOnly = await recordsReady(page) && await page.evaluate(() =>
        document.querySelector('#shippedRecords button[data-level="0"] .recordBest').textContent === '\u2013' &&
        !localStorage.getItem('rollaway-furthest'));
    check('a replay watched to its finish is no record of the player\'s', watchedOnly);
    const offered = await waitFor(page, '"Try it yourself"', () => !document.getElementById('tryIt').hidden, null, 10000);
    check('then "Try it yourself" is offered', offered);
    await page.click('#tryIt');
    const playing = await waitFor(page, 'the level from its Get ready',
                                  () => Module._rollawayReplayState() === 0 && Module._rollawayPhase() <= 3 &&
                                        document.getElementById('levels').getAttribute('data-state') === 'own',
                                  null, 5000);
    const after = await state(page);
    const says = await page.evaluate(() => document.getElementById('levelMessage').textContent);
    check('"Try it yourself" plays the run\'s level, the replay over', playing && !after.label, JSON.stringify(after));
    // The attempt is the player's own: it names the level as every level
    // played is named, and starts from no points, to earn what the run did.
    check('"Try it yourself" says it plays the run\'s level by its title, from a score of 0',
          says.startsWith('Playing the run\u2019s level, \u201cFirst roll\u201d; levelcheck') && after.score === 0,
          `"${says}", score ${after.score}`);
    const tried = await holdRight(page, await context.newCDPSession(page));
    const own = await state(page);
    check('the attempt held to the right ends with the run\'s own score', finished && own.score === shared.score,
          `${JSON.stringify(own)}, the run ${shared.score} points`);
    check('no error in the console (watching the link)', errors.length === 0, errors.join(' | '));
    await context.close();
}

// A level of one's own, from its link, finished and its run shared; the run
// watched in a new context, then "Try it yourself" finished: the level is
// kept under "Your levels" with its best, and offers its own "Watch best".
async function ownLevelRun(browser, origin) {
    const level = '#level=' + zlib.deflateRawSync(Buffer.from('SE\n@10@Run of mine@')).toString('base64url');
    let context = await browser.newContext(PHONE);
    const errors = [];
    let page = await openPage(context, origin + '/' + level, errors);
    let cdp = await context.newCDPSession(page);
    const finished = await holdRight(page, cdp);
    const shown = await waitFor(page, '"Share this run"', () => !document.getElementById('shareRun').hidden, null, 5000);
    await page.click('#shareRun');
    await waitFor(page, 'the link', () => !document.getElementById('runLink').hidden, null, 5000);
    const link = await page.inputValue('#runLink');
    check('a level of one\'s own from its link, finished, gives a run link', finished && shown && /#run=/.test(link), link);
    await context.close();

    context = await browser.newContext(PHONE);
    page = await openPage(context, link, errors);
    cdp = await context.newCDPSession(page);
    await waitFor(page, 'the replay\'s finish', () => Module._rollawayPhase() === 5, null, 20000);
    await waitFor(page, '"Try it yourself"', () => !document.getElementById('tryIt').hidden, null, 10000);
    await recordsReady(page);
    const none = await page.evaluate(() => document.querySelectorAll('#ownRecords li').length);
    await page.click('#tryIt');
    const mine = await holdRight(page, cdp) && await waitFor(page, 'the level under "Your levels"', () =>
        !document.getElementById('ownRecordsHeading').hidden &&
        [...document.querySelectorAll('#ownRecords li')].some(li => /Run of mine.*s \u00b7 \d+/.test(li.textContent) &&
                                                                    li.querySelector('.recordWatch') !== null),
        null, 5000);
    check('the run\'s level played by "Try it yourself" is kept under "Your levels" with its best and "Watch best" ' +
          '(the replay alone kept nothing)', none === 0 && mine,
          await page.evaluate(() => document.getElementById('ownRecords').textContent));
    check('no error in the console (a run of one\'s own level)', errors.length === 0, errors.join(' | '));
    await context.close();
}

// Damaged links of each kind: their message, and the shipped levels play.
async function damagedLinks(browser, origin, run) {
    const pack = bytes => '#run=' + zlib.deflateRawSync(bytes).toString('base64url');
    const changed = (offset, value) => {
        const bytes = Buffer.from(run);
        bytes[offset] = value;
        return bytes;
    };
    const long = Buffer.from(run);
    long.writeUInt32LE(90001, 12);
    long.writeUInt32LE(900010, 16);
    const cases = [
        { name: 'not base64url', hash: '#run=not*base64', says: 'is not base64url' },
        { name: 'not raw deflate', hash: '#run=' + Buffer.from('\xff\xff\xff\xff', 'latin1').toString('base64url'),
          says: 'not raw deflate, or is cut short' },
        { name: 'cut short', hash: '#run=' + zlib.deflateRawSync(run).subarray(0, 40).toString('base64url'),
          says: 'cut short' },
        { name: 'not a run', hash: pack(Buffer.from('#####\n#S_E#\n#####\n')), says: 'not a run file' },
        { name: 'a hash that does not match', hash: pack(changed(40, run[40] ^ 1)), says: 'do not match their hash' },
        { name: 'an unknown version', hash: pack(changed(8, 7)), says: 'version 7' },
        { name: 'more than 15 minutes of steps', hash: pack(long), says: 'more than 15 minutes of steps' },
        { name: 'HTML in the link', hash: '#run=<img src=x onerror=alert(1)>', says: 'is not base64url' },
    ];
    const context = await browser.newContext(PHONE);
    for (const c of cases) {
        const errors = [];
        const page = await openPage(context, origin + '/' + c.hash, errors);
        const s = await state(page);
        const plays = await waitFor(page, 'the shipped levels', () => Module._rollawayPhase() >= 1 &&
                                    Module._rollawayLevelNumber() === 0 && Module._rollawayReplayState() === 0,
                                    null, 5000);
        const html = await page.evaluate(() => document.querySelectorAll('#runMessage *').length);
        check(`a run link with ${c.name} says so, and the shipped levels play`,
              s.message.includes(c.says) && s.message.includes('The shipped levels play') && plays && html === 0 &&
              !s.label, JSON.stringify(s));
        check(`no error in the console (${c.name})`, errors.length === 0, errors.join(' | '));
        await page.close();
    }
    await context.close();
}

(async () => {
    const server = await serve(webDir);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    try {
        await framesOfARun(browser, origin);
        await equalTimeIsNoBest(browser, origin);
        const shared = await finishAndShare(browser, origin);
        await watchLink(browser, shared);
        await keptRunsRefused(browser, origin, shared.run);
        await ownLevelRun(browser, origin);
        await damagedLinks(browser, origin, shared.run);
    } catch (error) {
        check('the runs test ran to its end', false, error.stack);
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`browser runs: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed === 0 ? 0 : 1);
})();
