// The page's records, as a phone player meets them (390x844, touch): level
// 0 finished by a drag, then a reload shows its best in the Levels list and
// starts at level 1; "Start from the first level", "Continue" and the list
// start levels at once, and only those up to one past the furthest finished
// can be chosen; offline the same; a level of one's own is kept under "Your
// levels"; damaged storage keeps its good records; storage that throws
// shows the message and play goes on.
//
//   node records.test.cjs SITE_DIR OUT_DIR CHROMIUM
//
// ROLLAWAY_RECORDS_SCREENSHOT=FILE saves a picture of the Levels list.
'use strict';

const { chromium } = require('playwright-core');
const fs = require('fs');
const path = require('path');
const common = require('./common.cjs');
const { results, check, serve } = common;

const [webDir, outDir, chromiumPath] = process.argv.slice(2);
if (!chromiumPath) {
    console.error('usage: node records.test.cjs SITE_DIR OUT_DIR CHROMIUM');
    process.exit(2);
}
const PHASE = { GET_READY: 1, GO: 2, PLAYING: 3, FINISHED: 5 };

// The shared waits, with this test's longer bound.
const waitFor = (page, what, fn, arg, timeout = 15000) => common.waitFor(page, what, fn, arg, timeout);
const mustWaitFor = (page, what, fn, arg, timeout = 15000) => common.mustWaitFor(page, what, fn, arg, timeout);

// The page loaded and its Levels list filled in.
const listReady = page => mustWaitFor(page, 'the Levels list',
    () => window.Module && Module.calledRun && document.getElementById('records').hasAttribute('data-ready'),
    null, 30000);

const inPhase = (page, phase, what, timeout = 15000) =>
    waitFor(page, what, phase => Module._rollawayPhase() === phase, phase, timeout);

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
const BEST = /\d+\.\d\ds \u00b7 \d+$/;

async function phone(browser, server, extra = {}) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               isMobile: true, hasTouch: true, ...extra });
    await context.route('**/*', route => {
        const url = new URL(route.request().url());
        return url.hostname === '127.0.0.1' && url.port === String(server.address().port)
            ? route.continue() : route.abort('blockedbyclient');
    });
    return context;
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

    check('level 0 finished by a drag', await finishByDrag(cdp, page, 'level 0'));
    check('the list shows level 0\'s best once it is finished', await waitFor(page, 'level 0\'s best in the list',
          best => new RegExp(best).test(document.querySelector('#shippedRecords button').textContent), BEST.source));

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

    await context.setOffline(true);
    await page.reload();
    await listReady(page);
    rows = await listed(page);
    check('offline, a reload shows level 0\'s best and starts at level 1', BEST.test(rows[0].text) &&
          await waitFor(page, 'level 1 offline', () => Module._rollawayLevelNumber() === 1));
    check('offline, "Your levels" is kept', (await ownListed(page)).some(t => /Mine/.test(t)));
    await context.setOffline(false);

    // Damaged storage: the good records stay, the damaged one is set aside.
    const badName = 'rollaway-level-' + 'a'.repeat(64);
    await page.evaluate(name => localStorage.setItem(name, '[1,2,"nonsense'), badName);
    await page.reload();
    await listReady(page);
    rows = await listed(page);
    const stored = await page.evaluate(name => ({ bad: localStorage.getItem(name),
        aside: localStorage.getItem(name + '.bad'), levels: Object.keys(localStorage).filter(k => /^rollaway-level-[0-9a-f]{64}$/.test(k)).length,
        message: document.getElementById('recordsMessage').textContent }), badName);
    check('damaged storage keeps its good records, sets the damaged one aside and says so',
          BEST.test(rows[0].text) && stored.bad === null && stored.aside === '[1,2,"nonsense' && stored.levels === 2 &&
          /damaged/.test(stored.message), JSON.stringify(stored));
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
    const bests = () => Object.keys(localStorage).filter(k => /^rollaway-level-[0-9a-f]{64}$/.test(k))
        .map(k => JSON.parse(localStorage.getItem(k))[1]);
    await waitFor(page, 'both finishes counted in', `(${bests})().length === 2`, null, 5000);
    const seen = await page.evaluate(`({ bests: (${bests})(), total: Module._rollawayScore() })`);
    check('two levels in one game: each level\'s best score is its own attempt\'s, together the game\'s score',
          first && second && seen.bests.length === 2 && seen.bests[0] + seen.bests[1] === seen.total &&
          seen.bests.every(s => s > 0), JSON.stringify(seen));
    await context.close();
}

// A finish counted into a best kept before: the best time is the lower, the
// best score the higher, each on its own, and one finish more.
async function finishOverKeptBest(browser, server, origin) {
    const cases = [
        { name: 'an old best slower and lower', kept: [999000, 1, 3, 1000, 'First roll'],
          good: (r, k) => r[0] < k[0] && r[1] > k[1] && r[2] === 4 && r[3] > k[3] },
        { name: 'an old best faster and higher', kept: [1, 999000, 3, 1000, 'First roll'],
          good: (r, k) => r[0] === k[0] && r[1] === k[1] && r[2] === 4 && r[3] === k[3] },
        { name: 'an old best faster but lower', kept: [1, 1, 3, 1000, 'First roll'],
          good: (r, k) => r[0] === k[0] && r[1] > k[1] && r[2] === 4 && r[3] === k[3] },
    ];
    for (const c of cases) {
        const context = await phone(browser, server);
        const page = await context.newPage();
        const cdp = await context.newCDPSession(page);
        await page.goto(origin + '/');
        await listReady(page);
        // Level 0's key: the SHA-256 of its file's bytes.
        const name = await page.evaluate(async () => {
            const size = Module._rollawayReadShippedLevel(0), at = Module._rollawayLevelBytes();
            const hash = await crypto.subtle.digest('SHA-256', Module.HEAPU8.slice(at, at + size));
            return 'rollaway-level-' + [...new Uint8Array(hash)].map(b => b.toString(16).padStart(2, '0')).join('');
        });
        await page.evaluate(([n, v]) => localStorage.setItem(n, JSON.stringify(v)), [name, c.kept]);
        await page.reload();
        await listReady(page);
        await page.evaluate(() => document.getElementById('firstLevel').click());
        const finished = await finishByDrag(cdp, page, `level 0 over ${c.name}`);
        await waitFor(page, 'the finish counted in', n => JSON.parse(localStorage.getItem(n))[2] === 4, name, 5000);
        const stored = await page.evaluate(n => JSON.parse(localStorage.getItem(n)), name);
        check(`a finish over ${c.name} keeps the lower time and the higher score`,
              finished && c.good(stored, c.kept), JSON.stringify({ kept: c.kept, stored }));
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
    const message = () => page.evaluate(() => {
        const m = document.getElementById('recordsMessage');
        return m.hidden ? '' : m.textContent;
    });
    check('storage that throws shows one message', /does not let the page keep your records/.test(await message()),
          await message());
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
        await finishOverKeptBest(browser, server, origin);
        await eachLevelItsOwnScore(browser, server, origin);
    } catch (error) {
        check('the records test ran to its end', false, error.stack);
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`records: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed === 0 ? 0 : 1);
})();
