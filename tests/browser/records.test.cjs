// The page's records, as a phone player meets them (390x844, touch): level
// 0 finished by a drag, then a reload shows its best in the Levels list and
// starts at level 1; "Start from the first level", "Continue" and the list
// start levels at once, and only those up to one past the furthest finished
// can be chosen; offline the same; a level of one's own is kept under "Your
// levels"; damaged storage is set aside and its good records kept; storage
// that throws shows the message and play goes on; a full storage with a
// damaged older entry still shows every good record. Under a clock held by the
// test, a finish's results frame, with its "New best!" or "Best:" line, is
// the desktop's byte for byte (tools/snapshot --records) with the same
// records: none, the game's own text, or the entries an older page kept,
// which are counted in once. Two tabs finishing one after the other keep
// both finishes; replays and Module.keepRecords = false keep none.
//
//   node records.test.cjs SITE_DIR OUT_DIR CHROMIUM SNAPSHOT DATA_DIR SOLUTION
//
// SNAPSHOT is tools/snapshot of a desktop build, SOLUTION the input script
// that finishes level 0. ROLLAWAY_RECORDS_SCREENSHOT=FILE saves a picture of
// the Levels list.
'use strict';

const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const common = require('./common.cjs');
const { readScript, runScripted } = require('./replay.cjs');
const { results, check, serve, readBmp, countDifferences, canvasPixels } = common;

const [webDir, outDir, chromiumPath, snapshot, dataDir, solution] = process.argv.slice(2);
if (!solution) {
    console.error('usage: node records.test.cjs SITE_DIR OUT_DIR CHROMIUM SNAPSHOT DATA_DIR SOLUTION');
    process.exit(2);
}
const PHASE = { GET_READY: 1, GO: 2, PLAYING: 3, FINISHED: 5 };
const TEXT = 'rollaway-records';
const HEADER = 'rollaway-records 1\n';
const keyOf = bytes => crypto.createHash('sha256').update(bytes).digest('hex');
const KEY0 = keyOf(fs.readFileSync(path.join(dataDir, 'level0.txt')));
const KEY1 = keyOf(fs.readFileSync(path.join(dataDir, 'level1.txt')));
const OWN_KEY = 'b'.repeat(64);

// The shared waits, with this test's longer bound.
const waitFor = (page, what, fn, arg, timeout = 15000) => common.waitFor(page, what, fn, arg, timeout);
const mustWaitFor = (page, what, fn, arg, timeout = 15000) => common.mustWaitFor(page, what, fn, arg, timeout);

// The page loaded and its Levels list filled in.
const listReady = page => mustWaitFor(page, 'the Levels list',
    () => window.Module && Module.calledRun && document.getElementById('records').hasAttribute('data-ready'),
    null, 30000);

const inPhase = (page, phase, what, timeout = 15000) =>
    waitFor(page, what, phase => Module._rollawayPhase() === phase, phase, timeout);

// The records text the page stored, and its level lines read back:
// { furthest, levels: { key: { ms, score, finishes, when, title } } }.
const storedText = page => page.evaluate(name => localStorage.getItem(name), TEXT);
function readText(text) {
    const records = { furthest: -1, levels: {} };
    for (const line of (text || '').split('\n')) {
        let m = /^furthest (\d+)$/.exec(line);
        if (m)
            records.furthest = Number(m[1]);
        m = /^level ([0-9a-f]{64}) (\d+) (\d+) (\d+) (\d+) (.*)$/.exec(line);
        if (m)
            records.levels[m[1]] = { ms: Number(m[2]), score: Number(m[3]), finishes: Number(m[4]),
                                     when: Number(m[5]), title: m[6] };
    }
    return records;
}
const storedRecords = async page => readText(await storedText(page));
const levelLine = (key, ms, score, finishes, when, title) => `level ${key} ${ms} ${score} ${finishes} ${when} ${title}\n`;

async function centreOf(page, selector) {
    return page.evaluate(selector => {
        const box = document.querySelector(selector).getBoundingClientRect();
        return [box.left + box.width / 2, box.top + box.height / 2];
    }, selector);
}

async function tap(cdp, page, selector) {
    await page.evaluate(s => document.querySelector(s).scrollIntoView({ block: 'center' }), selector);
    const [x, y] = await centreOf(page, selector);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Drags right on the game from Go on, held until the level is finished.
async function finishByDrag(cdp, page, what) {
    await inPhase(page, PHASE.PLAYING, `${what}: play`);
    await page.evaluate(() => document.getElementById('canvas').scrollIntoView({ block: 'center' }));
    const [x, y] = await centreOf(page, '#canvas');
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    for (let k = 1; k <= 4; ++k)
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x + 12 * k, y, id: 1 }] });
    const finished = await inPhase(page, PHASE.FINISHED, `${what}: finished`, 20000);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    return finished;
}

// The list as the player sees it: each row's text and whether it can be chosen.
const listed = page => page.evaluate(() => [...document.querySelectorAll('#shippedRecords button[data-level]')].map(b => ({
    text: b.textContent, enabled: !b.disabled, w: b.getBoundingClientRect().width, h: b.getBoundingClientRect().height })));
const ownListed = page => page.evaluate(() => [...document.querySelectorAll('#ownRecords li')].map(b => b.textContent));
const level = page => page.evaluate(() => Module._rollawayLevelNumber());
const message = page => page.evaluate(() => {
    const m = document.getElementById('recordsMessage');
    return m.hidden ? '' : m.textContent;
});
const BEST = /\d+\.\d\ds \u00b7 \d+$/;

function blockOthers(context, server) {
    return context.route('**/*', route => {
        const url = new URL(route.request().url());
        return url.hostname === '127.0.0.1' && url.port === String(server.address().port)
            ? route.continue() : route.abort('blockedbyclient');
    });
}

async function phone(browser, server, extra = {}) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               isMobile: true, hasTouch: true, ...extra });
    await blockOthers(context, server);
    return context;
}

// Fills this origin's storage with entries (name: text) and loads the page again.
async function refill(page, entries) {
    await page.evaluate(entries => {
        localStorage.clear();
        for (const name of Object.keys(entries))
            localStorage.setItem(name, entries[name]);
    }, entries);
    await page.reload();
}

async function playAndRemember(browser, server, origin) {
    const context = await phone(browser, server);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    const cdp = await context.newCDPSession(page);
    await page.goto(origin + '/');
    await listReady(page);
    await mustWaitFor(page, 'the service worker', () => navigator.serviceWorker.ready.then(() => true), null, 20000);
    let rows = await listed(page);
    check('a new player\'s list shows every shipped level, none with a best, only level 0 to choose',
          rows.length >= 2 && rows.every(r => !BEST.test(r.text)) && rows[0].enabled && !rows[1].enabled &&
          (await level(page)) === 0, JSON.stringify(rows.slice(0, 3)));
    check('each row of the list is a target of at least 44x44', rows.every(r => r.w >= 44 && r.h >= 44));
    check('a new player\'s page stores nothing before a finish', (await storedText(page)) === null);

    check('level 0 finished by a drag', await finishByDrag(cdp, page, 'level 0'));
    check('the list shows level 0\'s best once it is finished', await waitFor(page, 'level 0\'s best in the list',
          best => new RegExp(best).test(document.querySelector('#shippedRecords button').textContent), BEST.source));
    const first = await storedRecords(page);
    const zero = first.levels[KEY0];
    check('the finish is stored as the records text: level 0 by its key, once, with its title, and the furthest',
          zero && zero.finishes === 1 && zero.title === 'First roll' && first.furthest === 0 &&
          Object.keys(first.levels).length === 1, JSON.stringify(first));

    await page.reload();
    await listReady(page);
    rows = await listed(page);
    check('after a reload the list shows level 0\'s best, and levels 0 and 1 can be chosen, 2 not',
          BEST.test(rows[0].text) && rows[0].enabled && rows[1].enabled && !rows[2].enabled, JSON.stringify(rows.slice(0, 3)));
    check('after a reload the page starts at level 1, the first not yet finished',
          await waitFor(page, 'level 1', () => Module._rollawayLevelNumber() === 1 && Module._rollawayPhase() >= 1));

    await tap(cdp, page, '#firstLevel');
    check('"Start from the first level" starts level 0 at once', await waitFor(page, 'level 0 Get ready',
          () => Module._rollawayLevelNumber() === 0 && Module._rollawayPhase() === 1, null, 5000));
    await tap(cdp, page, '#continueLevels');
    check('"Continue" starts level 1 at once', await waitFor(page, 'level 1 Get ready',
          () => Module._rollawayLevelNumber() === 1 && Module._rollawayPhase() === 1, null, 5000));
    await tap(cdp, page, '#shippedRecords button[data-level="0"]');
    check('choosing level 0 in the list starts it', await waitFor(page, 'level 0',
          () => Module._rollawayLevelNumber() === 0, null, 5000));
    await page.focus('#continueLevels');
    await page.keyboard.press('Enter');
    check('"Continue" by the keyboard (Enter) starts level 1', await waitFor(page, 'level 1 by Enter',
          () => Module._rollawayLevelNumber() === 1 && Module._rollawayPhase() === 1, null, 5000));
    await page.focus('#shippedRecords button[data-level="0"]');
    await page.keyboard.press('Enter');
    check('a level in the list chosen by the keyboard starts it', await waitFor(page, 'level 0 by Enter',
          () => Module._rollawayLevelNumber() === 0 && Module._rollawayPhase() === 1, null, 5000));
    await tap(cdp, page, '#shippedRecords button[data-level="2"]');
    check('a level two past the furthest cannot be chosen', (await level(page)) === 0);
    if (process.env.ROLLAWAY_RECORDS_SCREENSHOT)
    {
        // The list at the top of the messages' box.
        await page.evaluate(() => {
            const box = document.getElementById('levelReport');
            box.scrollTop = document.getElementById('records').offsetTop - box.offsetTop;
        });
        await page.screenshot({ path: process.env.ROLLAWAY_RECORDS_SCREENSHOT, scale: 'css' });
    }

    // A level of one's own, opened as a file.
    await page.setInputFiles('#levelFile', { name: 'mine.txt', mimeType: 'text/plain',
                                             buffer: Buffer.from('SE\n@10@Mine@') });
    check('an opened level finished by a drag', await finishByDrag(cdp, page, 'my level'));
    check('the opened level\'s best shows under "Your levels"', await waitFor(page, 'Your levels',
          () => [...document.querySelectorAll('#ownRecords li')].some(li => /Mine.*s \u00b7/.test(li.textContent)) &&
                !document.getElementById('ownRecordsHeading').hidden));
    const mine = (await storedRecords(page)).levels[keyOf('SE\n@10@Mine@')];
    check('the opened level is stored by its key, and no further level counts', mine && mine.title === 'Mine' &&
          (await storedRecords(page)).furthest === 0, JSON.stringify(await storedRecords(page)));

    await context.setOffline(true);
    await page.reload();
    await listReady(page);
    rows = await listed(page);
    check('offline, a reload shows level 0\'s best and starts at level 1', BEST.test(rows[0].text) &&
          await waitFor(page, 'level 1 offline', () => Module._rollawayLevelNumber() === 1));
    check('offline, "Your levels" is kept', (await ownListed(page)).some(t => /Mine/.test(t)));
    await context.setOffline(false);

    // Damaged storage: the good records stay, the damaged text and entries
    // are set aside under names of their own, each as it was.
    const good = await storedText(page);
    const damagedText = good + 'level nonsense\n\u00e9';
    const badEntry = 'rollaway-level-' + 'a'.repeat(64);
    await refill(page, { [TEXT]: damagedText, [badEntry]: '[1,2,"nonsense', 'rollaway-furthest': 'far' });
    await listReady(page);
    rows = await listed(page);
    const stored = await page.evaluate(([text, bad]) => {
        const names = Object.keys(localStorage);
        return { aside: names.filter(k => /^rollaway-records\.bad-\d{4}-\d\d-\d\d-\d{6}$/.test(k)).map(k => localStorage.getItem(k)),
                 text: localStorage.getItem(text), bad: localStorage.getItem(bad), badAside: localStorage.getItem(bad + '.bad'),
                 furthestAside: localStorage.getItem('rollaway-furthest.bad'), furthest: localStorage.getItem('rollaway-furthest') };
    }, [TEXT, badEntry]);
    check('a damaged records text is set aside as it was, and its good lines are stored again',
          stored.aside.length === 1 && stored.aside[0] === damagedText && stored.text === good,
          JSON.stringify(stored));
    check('damaged entries of the older page are set aside under their name + ".bad"',
          stored.bad === null && stored.badAside === '[1,2,"nonsense' && stored.furthest === null &&
          stored.furthestAside === 'far', JSON.stringify(stored));
    check('with damaged storage the list keeps its good records and says some were set aside',
          BEST.test(rows[0].text) && (await ownListed(page)).some(t => /Mine/.test(t)) &&
          /damaged/.test(await message(page)), await message(page));
    check('no error on the page', errors.length === 0, errors.join(' | '));
    await context.close();
}

// Levels 0 and 1 in one game: the score carries on, and each level's best
// score is what its own attempt earned.
async function eachLevelItsOwnScore(browser, server, origin) {
    const context = await phone(browser, server);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await page.goto(origin + '/');
    await listReady(page);
    const first = await finishByDrag(cdp, page, 'level 0 of two');
    const [x, y] = await centreOf(page, '#canvas');
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitFor(page, 'level 1 of two', () => Module._rollawayLevelNumber() === 1, null, 5000);
    const second = await finishByDrag(cdp, page, 'level 1 of two');
    await waitFor(page, 'both finishes counted in', text => (localStorage.getItem(text) || '').split('\nlevel ').length === 3,
                  TEXT, 5000);
    const records = await storedRecords(page);
    const seen = { bests: [KEY0, KEY1].map(k => records.levels[k] && records.levels[k].score),
                   total: await page.evaluate(() => Module._rollawayScore()), furthest: records.furthest };
    check('two levels in one game: each level\'s best score is its own attempt\'s, together the game\'s score',
          first && second && seen.bests[0] + seen.bests[1] === seen.total && seen.bests.every(s => s > 0) &&
          seen.furthest === 1, JSON.stringify(seen));
    await context.close();
}

// A finish counted into a best kept before: the best time is the lower, the
// best score the higher, each on its own, and one finish more.
async function finishOverKeptBest(browser, server, origin) {
    const cases = [
        { name: 'an old best slower and lower', kept: [999000, 1, 3, 1000],
          good: (r, k) => r.ms < k[0] && r.score > k[1] && r.finishes === 4 && r.when > k[3] },
        { name: 'an old best faster and higher', kept: [1, 999000, 3, 1000],
          good: (r, k) => r.ms === k[0] && r.score === k[1] && r.finishes === 4 && r.when === k[3] },
        { name: 'an old best faster but lower', kept: [1, 1, 3, 1000],
          good: (r, k) => r.ms === k[0] && r.score > k[1] && r.finishes === 4 && r.when === k[3] },
    ];
    for (const c of cases) {
        const context = await phone(browser, server);
        const page = await context.newPage();
        const cdp = await context.newCDPSession(page);
        await page.goto(origin + '/');
        await listReady(page);
        await refill(page, { [TEXT]: HEADER + levelLine(KEY0, ...c.kept, 'First roll') });
        await listReady(page);
        await page.evaluate(() => document.getElementById('firstLevel').click());
        const finished = await finishByDrag(cdp, page, `level 0 over ${c.name}`);
        await waitFor(page, 'the finish counted in', ([text, key]) =>
            (localStorage.getItem(text) || '').includes(`level ${key} `) &&
            / 4 \d+ First roll\n/.test(localStorage.getItem(text)), [TEXT, KEY0], 5000);
        const stored = (await storedRecords(page)).levels[KEY0];
        check(`a finish over ${c.name} keeps the lower time and the higher score`,
              finished && stored && c.good(stored, c.kept), JSON.stringify({ kept: c.kept, stored }));
        await context.close();
    }
}

// Storage that throws on every use, as a full quota or a blocked one does.
async function storageThrows(browser, server, origin) {
    const context = await phone(browser, server);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    await page.addInitScript(() => {
        const fail = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
        Storage.prototype.getItem = fail;
        Storage.prototype.setItem = fail;
    });
    const cdp = await context.newCDPSession(page);
    await page.goto(origin + '/');
    await listReady(page);
    check('storage that throws shows one message', /does not let the page keep your records/.test(await message(page)),
          await message(page));
    check('with storage throwing, level 0 is still finished by a drag', await finishByDrag(cdp, page, 'level 0'));
    check('and its best shows for this visit', await waitFor(page, 'level 0\'s best',
          best => new RegExp(best).test(document.querySelector('#shippedRecords button').textContent), BEST.source));
    const [x, y] = await centreOf(page, '#canvas');
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    check('and play goes on to level 1', await waitFor(page, 'level 1',
          () => Module._rollawayLevelNumber() === 1, null, 5000));
    check('no error on the page with storage throwing', errors.length === 0, errors.join(' | '));
    await context.close();
}

// Storage full (every write throws) with one damaged entry of the older page
// among good ones: the damaged one cannot be set aside, yet every good
// record and the furthest level show, and the message says both what is
// damaged and that nothing is kept.
async function fullWithDamagedEntry(browser, server, origin) {
    const context = await phone(browser, server);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(origin + '/');
    await listReady(page);
    const own = ['c', 'd', 'e', 'f'].map(c => c.repeat(64));
    const entries = { 'rollaway-furthest': '1', ['rollaway-level-' + 'a'.repeat(64)]: '[1,2,"nonsense',
                      ['rollaway-level-' + KEY0]: JSON.stringify([1000, 5, 2, 1700000000, 'First roll']),
                      ['rollaway-level-' + KEY1]: JSON.stringify([1500, 7, 1, 1700000001, 'Second']) };
    own.forEach((key, n) => { entries['rollaway-level-' + key] = JSON.stringify([2000, 3, 1, 1700000002, 'Own ' + n]); });
    await page.evaluate(entries => {
        localStorage.clear();
        for (const name of Object.keys(entries))
            localStorage.setItem(name, entries[name]);
    }, entries);
    await page.addInitScript(() => {
        Storage.prototype.setItem = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
    });
    await page.reload();
    await listReady(page);
    const rows = await listed(page);
    const ownRows = await ownListed(page);
    const said = await message(page);
    const seen = { rows: rows.slice(0, 3), ownRows, said };
    check('storage full with a damaged entry: every good record shows', BEST.test(rows[0].text) && BEST.test(rows[1].text) &&
          own.every((key, n) => ownRows.some(t => t.includes('Own ' + n))), JSON.stringify(seen));
    check('storage full with a damaged entry: the furthest level shows (level 2 can be chosen)',
          rows[2] && rows[2].enabled && (!rows[3] || !rows[3].enabled), JSON.stringify(seen));
    check('storage full with a damaged entry: the message says damaged and not kept',
          /damaged/.test(said) && /does not let the page keep/.test(said), said);
    check('no error on the page with storage full', errors.length === 0, errors.join(' | '));
    await context.close();
}

// ------------------------------------------------------------ under the held clock

// A page under the held clock (no pass run yet), with storage filled with
// entries when given (after a first load, which stores nothing).
async function heldPage(context, origin, { entries, keepRecords = true } = {}) {
    const page = await context.newPage();
    page.errors = [];
    page.on('console', m => { if (m.type() === 'error') page.errors.push(m.text()); });
    page.on('pageerror', error => page.errors.push(error.message));
    await page.addInitScript(keep => { window.Module = keep ? { heldClock: true } : { heldClock: true, keepRecords: false }; },
                             keepRecords);
    const ready = () => mustWaitFor(page, 'the page under the held clock', keep => window.Module && Module.calledRun &&
        document.getElementById('levels').hasAttribute('data-ready') &&
        (!keep || document.getElementById('records').hasAttribute('data-ready')), keepRecords, 30000);
    await page.goto(origin + '/');
    await ready();
    if (entries) {
        await refill(page, entries);
        await ready();
    }
    return page;
}

// Level 0 played by its script from time 0, as tools/snapshot plays it; the
// page's frames 1000 and 1010 ms into its results (the first with the line
// under them).
async function finishByScript(page) {
    const moves = readScript(solution);
    await page.evaluate(() => Module._rollawayStartShippedLevel(0));
    let state = { playStart: null, held: 0 };
    let t = 0;
    for (; t < 60000 && (await page.evaluate(() => Module._rollawayPhase())) !== PHASE.FINISHED; t += 500)
        state = await runScripted(page, t, t + 490, moves, state);
    const start = await page.evaluate(() => Module._rollawayPhaseStart());
    state = await runScripted(page, t, start + 1000, moves, state);
    const before = await canvasPixels(page);
    await runScripted(page, start + 1010, start + 1010, moves, state);
    return { before, after: await canvasPixels(page) };
}

// The desktop's frames of the same finish, with the records text given
// (null: without records), as BMP files.
function desktopFrames(name, text) {
    const frames = {};
    let records = [];
    if (text !== null) {
        const file = path.join(outDir, `${name}.records`);
        fs.writeFileSync(file, text, 'latin1');
        records = ['--records', file];
    }
    for (const ms of [1000, 1010]) {
        const file = path.join(outDir, `desktop-${name}-${ms}.bmp`);
        execFileSync(snapshot, ['--data', dataDir, 'frame', '0', 'finished', String(ms), file, '--script', solution,
                                ...records]);
        frames[ms] = readBmp(file);
    }
    return frames;
}

// The page's results frames against the desktop's drawn with the records
// text the page held before the finish; the line must show in the second.
function sameResults(what, page, desktop, plain) {
    const differ = [countDifferences(page.before, desktop[1000]), countDifferences(page.after, desktop[1010])];
    const lineDrawn = countDifferences(page.after, plain[1010]) > 0 && countDifferences(page.before, plain[1000]) === 0;
    check(`${what}: the results frames 1000 and 1010 ms in are the desktop's byte for byte, the line first in the second`,
          differ[0] === 0 && differ[1] === 0 && lineDrawn, `${differ.join(' and ')} pixels differ, line drawn: ${lineDrawn}`);
}

// What an older page stored: one entry per level, [best ms, best score,
// finishes, when the best was set, title] with the title a character a
// byte, and the furthest shipped level.
const olderEntries = zeroBest => ({
    ['rollaway-level-' + KEY0]: JSON.stringify([...zeroBest, 'First roll']),
    ['rollaway-level-' + KEY1]: JSON.stringify([1500, 7, 1, 1700000001, 'Second']),
    ['rollaway-level-' + OWN_KEY]: JSON.stringify([2000, 3, 1, 1700000002, 'Mine\u00e9\u0001\\']),
    'rollaway-furthest': '1',
});
// The same as the game's records text, lines by key.
const olderAsText = zeroBest => HEADER + 'furthest 1\n' + [
    levelLine(KEY0, ...zeroBest, 'First roll'), levelLine(KEY1, 1500, 7, 1, 1700000001, 'Second'),
    levelLine(OWN_KEY, 2000, 3, 1, 1700000002, 'Mine\\xe9\\x01\\x5c')].sort().join('');

async function resultsLineAsOnDesktop(browser, server, origin) {
    const plain = desktopFrames('plain', null);
    const cases = [
        { name: 'a first finish', text: HEADER, line: 'New best!' },
        { name: 'a finish slower than the best kept', entries: { [TEXT]: HEADER + levelLine(KEY0, 1000, 5, 2, 1000, 'First roll') },
          text: HEADER + levelLine(KEY0, 1000, 5, 2, 1000, 'First roll'), line: 'Best:1.00s' },
        { name: 'a finish over the slower best an older page kept', older: [999000, 5, 2, 1700000000], line: 'New best!' },
        { name: 'a finish over the faster best an older page kept', older: [1, 1, 3, 1000], line: 'Best:0.00s' },
    ];
    for (const c of cases) {
        const context = await browser.newContext();
        await blockOthers(context, server);
        const page = await heldPage(context, origin, { entries: c.older ? olderEntries(c.older) : c.entries });
        const text = c.older ? olderAsText(c.older) : c.text;
        if (c.older) {
            // Read once: stored as the game's text, the older entries gone.
            const kept = await page.evaluate(() => Object.keys(localStorage).sort());
            check(`${c.name}: the older page's entries are stored as the game's records text, then removed`,
                  (await storedText(page)) === text && kept.join() === TEXT, JSON.stringify({ kept, text: await storedText(page) }));
            const rows = await listed(page);
            const own = await ownListed(page);
            check(`${c.name}: the list shows what the older page kept, levels to 2 to choose, and starts at level 2`,
                  rows[0].text === `0. First roll${(c.older[0] / 1000).toFixed(2)}s \u00b7 ${c.older[1]}` &&
                  rows[1].text.endsWith('1.50s \u00b7 7') &&
                  rows[2].enabled && !rows[3].enabled && own.length === 1 &&
                  own[0] === 'Mine\u00e9\u0001\\2.00s \u00b7 3' && (await level(page)) === 2,
                  JSON.stringify({ rows: rows.slice(0, 4).map(r => [r.text, r.enabled]), own, level: await level(page) }));
        }
        const frames = await finishByScript(page);
        sameResults(`${c.name} ("${c.line}")`, frames, desktopFrames(c.name.replace(/\W+/g, '-'), text), plain);
        const after = await storedRecords(page);
        const before = readText(text).levels[KEY0];
        check(`${c.name}: the finish is stored, one more`, after.levels[KEY0] &&
              after.levels[KEY0].finishes === (before ? before.finishes + 1 : 1), JSON.stringify(after.levels[KEY0]));
        check(`${c.name}: no error on the page`, page.errors.length === 0, page.errors.join(' | '));
        if (c.older) {
            // A tab of the older page still open writes an entry afresh: it
            // is counted in at the next load, once.
            await page.evaluate(name => localStorage.setItem(name, JSON.stringify([1200, 9, 1, 1700000003, 'Second'])),
                                'rollaway-level-' + KEY1);
            await page.reload();
            await listReady(page);
            await page.reload();
            await listReady(page);
            const one = (await storedRecords(page)).levels[KEY1];
            check(`${c.name}: an entry the older page writes later is counted in once`,
                  one && one.finishes === 2 && one.ms === 1200 && one.score === 9 &&
                  (await page.evaluate(() => Object.keys(localStorage).filter(k => /^rollaway-(level-|furthest)/.test(k))))
                      .length === 0, JSON.stringify(one));
        }
        await context.close();
    }
}

// Two tabs of the page, both open before either finishes: the second's
// finish is counted over the first's, and its line knows the first's time.
async function twoTabsKeepBoth(browser, server, origin) {
    const context = await browser.newContext();
    await blockOthers(context, server);
    const first = await heldPage(context, origin);
    const second = await heldPage(context, origin);
    await finishByScript(first);
    const between = await storedText(first);
    const frames = await finishByScript(second);
    const after = (await storedRecords(second)).levels[KEY0];
    const kept = readText(between).levels[KEY0];
    check('two tabs: the second tab\'s finish is counted over the first\'s, and both are kept',
          kept && kept.finishes === 1 && after && after.finishes === 2, JSON.stringify({ between, after }));
    sameResults(`two tabs: the second tab's results line ("Best:" the first's time)`, frames,
                desktopFrames('second-tab', between), desktopFrames('plain', null));
    check('two tabs: no error on either page', first.errors.length + second.errors.length === 0,
          [...first.errors, ...second.errors].join(' | '));
    await context.close();
}

// Level 0 played by its script again on a page under the held clock, its
// time carried on from the page's last finish; true once finished.
async function finishAgain(page) {
    const moves = readScript(solution);
    await page.evaluate(() => Module._rollawayStartShippedLevel(0));
    let state = { playStart: null, held: 0 };
    let t = page.heldAt || 0;
    const end = t + 60000;
    let finished = false;
    for (; t < end && !finished; t += 500) {
        state = await runScripted(page, t, t + 490, moves, state);
        finished = (await page.evaluate(() => Module._rollawayPhase())) === PHASE.FINISHED;
    }
    page.heldAt = t;
    return finished;
}

// Two tabs of one context both playing level 0, six finishes each taken in
// turn: each save reads what the other tab stored, so all twelve are
// counted. (Finishes at the same moment in both tabs can still lose one:
// each tab's storage is read from its own copy.)
async function twoTabsTogether(browser, server, origin) {
    const context = await browser.newContext();
    await blockOthers(context, server);
    const tabs = [await heldPage(context, origin), await heldPage(context, origin)];
    let finished = 0;
    const unseen = [];
    // Each turn starts once the other tab sees the finishes stored so far.
    const seesStored = (tab, n) => waitFor(tab, `${n} finishes stored`, ([text, key, n]) =>
        (localStorage.getItem(text) || '').split('\n')
            .some(line => line.startsWith(`level ${key} `) && line.split(' ')[4] === String(n)), [TEXT, KEY0, n], 5000);
    for (let round = 0; round < 6; ++round)
        for (let t = 0; t < 2; ++t) {
            finished += (await finishAgain(tabs[t])) ? 1 : 0;
            if (!await seesStored(tabs[1 - t], finished))
                unseen.push(finished);
        }
    const stored = (await storedRecords(tabs[1])).levels[KEY0];
    check('two tabs finishing in turn, six each: all twelve finishes are counted',
          finished === 12 && unseen.length === 0 && stored && stored.finishes === 12,
          JSON.stringify({ finished, unseen, stored }));
    check('two tabs together: no error on either page', tabs[0].errors.length + tabs[1].errors.length === 0,
          [...tabs[0].errors, ...tabs[1].errors].join(' | '));
    await context.close();
}

// Module.keepRecords = false: no line, nothing stored, no list.
async function keepNone(browser, server, origin) {
    const context = await browser.newContext();
    await blockOthers(context, server);
    const page = await heldPage(context, origin, { keepRecords: false });
    const frames = await finishByScript(page);
    const plain = desktopFrames('plain', null);
    const differ = countDifferences(frames.after, plain[1010]);
    const seen = await page.evaluate(() => ({
        names: Object.keys(localStorage).filter(k => /^rollaway-(records|level-|furthest)/.test(k)),
        hidden: document.getElementById('records').hidden }));
    check('with Module.keepRecords = false the results show no line, no record is stored and no list shows',
          differ === 0 && seen.names.length === 0 && seen.hidden, JSON.stringify({ differ, ...seen }));
    await context.close();
}

// Replays are watched, not played: the level's kept best ("Watch best")
// and a "#run=" link, each to its results, leave the records as they were.
async function replaysKeepNone(browser, server, origin) {
    const context = await phone(browser, server);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await page.goto(origin + '/');
    await listReady(page);
    await finishByDrag(cdp, page, 'level 0 to watch');
    await mustWaitFor(page, '"Share this run"', () => !document.getElementById('shareRun').hidden);
    await page.click('#shareRun');
    await mustWaitFor(page, 'the run\'s link', () => !document.getElementById('runLink').hidden);
    const link = await page.inputValue('#runLink');
    const before = await storedText(page);
    await page.evaluate(key => window.rollawayWatchBest(key), KEY0);
    const watched = await waitFor(page, 'the best run to show how it ended', () => Module._rollawayReplayState() === 2,
                                  null, 20000);
    check('"Watch best" played to its results leaves the records as they were', watched && (await storedText(page)) === before &&
          readText(before).levels[KEY0].finishes === 1, await storedText(page));
    await context.close();

    const fresh = await phone(browser, server);
    const linked = await fresh.newPage();
    await linked.goto(link);
    await listReady(linked);
    const ended = await waitFor(linked, 'the linked run to show how it ended', () => Module._rollawayReplayState() === 2,
                                null, 20000);
    check('a "#run=" link watched to its results stores no record', ended && (await storedText(linked)) === null &&
          (await listed(linked))[0].text.endsWith('\u2013'), String(await storedText(linked)));
    await fresh.close();
}

(async () => {
    fs.mkdirSync(outDir, { recursive: true });
    const site = path.join(outDir, 'site');
    fs.cpSync(webDir, site, { recursive: true });
    const server = await serve(site);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    try {
        await playAndRemember(browser, server, origin);
        await storageThrows(browser, server, origin);
        await fullWithDamagedEntry(browser, server, origin);
        await finishOverKeptBest(browser, server, origin);
        await eachLevelItsOwnScore(browser, server, origin);
        await resultsLineAsOnDesktop(browser, server, origin);
        await twoTabsKeepBoth(browser, server, origin);
        await twoTabsTogether(browser, server, origin);
        await keepNone(browser, server, origin);
        await replaysKeepNone(browser, server, origin);
    } catch (error) {
        check('the records test ran to its end', false, error.stack);
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`records: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed === 0 ? 0 : 1);
})();
