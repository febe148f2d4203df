// The phone's controls case by case, read back as the directions the game
// holds: a drag's threshold and its eight sectors, tilt's dead zone, its
// hysteresis, its level pose and the screen's four turns, its switch where
// the browser asks the player first and where it does not, the gamepad's stick
// and buttons. Then what leaving the page does: directions held by a key or a
// finger let go, and the player's own pause stays; and what the paused frame
// says of going on, as the page was last played (a tap, or P).
//
//   node controls.test.cjs SITE_DIR CHROMIUM
//
// SITE_DIR is the published folder of a browser build. Needs playwright-core
// (NODE_PATH).
'use strict';

const { chromium } = require('playwright-core');
const { results, check, serve, waitFor, mustWaitFor, animationFrames, Finger } = require('./common.cjs');

const [site, chromiumPath] = process.argv.slice(2);
if (!chromiumPath) {
    console.error('usage: node controls.test.cjs SITE_DIR CHROMIUM');
    process.exit(2);
}

const PHASE = { GET_READY: 1, GO: 2, PLAYING: 3 };
const NAMES = ['left', 'right', 'up', 'down'];

// A stand-in standard gamepad, none until the test sets window.pad.
function padStub() {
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

async function openGame(context, origin, heldClock, padAtLoad = false) {
    const page = await context.newPage();
    page.errors = [];
    page.on('console', message => { if (message.type() === 'error') page.errors.push(message.text()); });
    page.on('pageerror', error => page.errors.push(error.message));
    if (heldClock)
        await page.addInitScript(() => { window.Module = { heldClock: true }; });
    await page.addInitScript(padStub);
    // A pad there before the page: the browser's SDL opens it as the joystick.
    if (padAtLoad)
        await page.addInitScript(() => { window.pad = { pressed: [] }; });
    await page.goto(origin + '/');
    await mustWaitFor(page, 'the game to load and take the focus',
                      () => window.Module && Module.calledRun && document.activeElement === Module.canvas, null, 20000);
    return page;
}

const named = bits => NAMES.filter((_, i) => bits & (1 << i)).join('+');
const directions = async page => named(await page.evaluate(() => Module._rollawayDirections()));

// Under the held clock: three passes of the game at time `at` (each reads the
// page's controls, and the game takes the keys they sent), then the
// directions the game holds; 'right/nothing/right' when they change from
// pass to pass with nothing moved.
async function afterPass(page, at = 0) {
    const seen = await page.evaluate(at => [0, 1, 2].map(() => {
        Module._rollawayRunPassAt(at);
        return Module._rollawayDirections();
    }), at);
    return seen.every(d => d === seen[0]) ? named(seen[0]) : seen.map(d => named(d) || 'nothing').join('/');
}

const pose = (page, beta, gamma) => page.evaluate(([beta, gamma]) =>
    window.dispatchEvent(new DeviceOrientationEvent('deviceorientation', { alpha: 0, beta, gamma })), [beta, gamma]);

async function centreOf(page, selector) {
    return page.evaluate(selector => {
        const box = document.querySelector(selector).getBoundingClientRect();
        return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
    }, selector);
}

// Lines of the cases that went wrong, or none.
function tally(cases, got, describe) {
    return cases.map((c, i) => (got[i] === c.want ? null : `${describe(c)}: ${got[i] || 'nothing'}, not ${c.want || 'nothing'}`))
        .filter(Boolean);
}

async function touchRules(page, finger) {
    const [x, y] = await centreOf(page, '#canvas');
    // Screen right and down are the game's; sectors are 45 degrees wide,
    // centred on the four directions and the four diagonals.
    const cases = [
        { dx: 12, dy: 0, want: '' }, { dx: 0, dy: -12, want: '' }, { dx: 8, dy: 8, want: '' },
        { dx: 13, dy: 0, want: 'right' }, { dx: -13, dy: 0, want: 'left' },
        { dx: 0, dy: -13, want: 'up' }, { dx: 0, dy: 13, want: 'down' },
        { dx: 40, dy: 40, want: 'right+down' }, { dx: -40, dy: 40, want: 'left+down' },
        { dx: -40, dy: -40, want: 'left+up' }, { dx: 40, dy: -40, want: 'right+up' },
        { dx: 40, dy: 15, want: 'right' }, { dx: 40, dy: 18, want: 'right+down' },
        { dx: 15, dy: -40, want: 'up' }, { dx: -18, dy: -40, want: 'left+up' },
        { dx: -40, dy: 15, want: 'left' }, { dx: 15, dy: 40, want: 'down' },
    ];
    const got = [];
    const lifted = [];
    for (const c of cases) {
        await finger.down(x, y);
        await finger.moveBy(c.dx, c.dy, 1);
        got.push(await afterPass(page));
        await finger.up();
        lifted.push(await afterPass(page));
    }
    const wrong = tally(cases, got, c => `drag ${c.dx},${c.dy}`);
    check('a drag steers only past 12 pixels, toward the sector it points into (eight)', wrong.length === 0,
          wrong.join('; '));
    check('lifting the finger lets go', lifted.every(d => d === ''), lifted.join(','));

    // Out, back near where it went down (the finger still on the glass), out again.
    await finger.down(x, y);
    const steps = [];
    for (const [dx, dy] of [[30, 0], [-24, 3], [24, -3], [-26, -10], [0, 40]]) {
        await finger.moveBy(dx, dy, 2);
        steps.push(await afterPass(page));
    }
    await finger.up();
    steps.push(await afterPass(page));
    check('a drag back near where it went down lets go; out again it steers again',
          steps.join(',') === 'right,,right,,down,', steps.join(','));
}

async function tiltRules(page, cdp) {
    await pose(page, 40, 0);
    await page.click('#tilt');
    await mustWaitFor(page, 'the tilt switch on',
                      () => document.getElementById('tilt').getAttribute('aria-checked') === 'true', null, 5000);
    // Level at beta 40, gamma 0. More than 8 degrees holds a direction, which
    // lets go only at 6 or less.
    const cases = [
        { beta: 40, gamma: 7, want: '' }, { beta: 40, gamma: 8, want: '' }, { beta: 40, gamma: 8.5, want: 'right' },
        { beta: 40, gamma: 7, want: 'right' }, { beta: 40, gamma: 6.5, want: 'right' }, { beta: 40, gamma: 6, want: '' },
        { beta: 40, gamma: 7.5, want: '' }, { beta: 40, gamma: -8.5, want: 'left' }, { beta: 40, gamma: -6.5, want: 'left' },
        { beta: 40, gamma: -6, want: '' }, { beta: 48.5, gamma: 0, want: 'down' }, { beta: 46.5, gamma: 0, want: 'down' },
        { beta: 46, gamma: 0, want: '' }, { beta: 33, gamma: 0, want: '' }, { beta: 31.5, gamma: 0, want: 'up' },
        { beta: 33.5, gamma: 0, want: 'up' }, { beta: 34, gamma: 0, want: '' },
        { beta: 50, gamma: 10, want: 'right+down' }, { beta: 40, gamma: 0, want: '' },
    ];
    const got = [];
    for (const c of cases) {
        await pose(page, c.beta, c.gamma);
        got.push(await afterPass(page));
    }
    const wrong = tally(cases, got, c => `beta ${c.beta} gamma ${c.gamma}`);
    check('tilt holds a direction beyond 8 degrees from level and lets go at 6 or less', wrong.length === 0,
          wrong.join('; '));

    // The screen turned: gamma is the phone's right edge going down, beta its
    // top edge going up; the game's right and down turn with the screen.
    const turns = [
        { angle: 0, type: 'portraitPrimary', gamma: 'right', beta: 'down' },
        { angle: 90, type: 'landscapePrimary', gamma: 'up', beta: 'right' },
        { angle: 180, type: 'portraitSecondary', gamma: 'left', beta: 'up' },
        { angle: 270, type: 'landscapeSecondary', gamma: 'down', beta: 'left' },
    ];
    const wrongTurns = [];
    for (const t of turns) {
        const [width, height] = t.angle % 180 ? [844, 390] : [390, 844];
        await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 3, mobile: true,
                                                               screenOrientation: { type: t.type, angle: t.angle } });
        await mustWaitFor(page, `the screen turned to ${t.angle}`, angle => screen.orientation.angle === angle, t.angle, 5000);
        const seen = {};
        for (const [name, beta, gamma] of [['gamma', 40, 10], ['beta', 50, 0], ['level', 40, 0]]) {
            await pose(page, beta, gamma);
            seen[name] = await afterPass(page);
        }
        if (seen.gamma !== t.gamma || seen.beta !== t.beta || seen.level !== '')
            wrongTurns.push(`${t.angle}: gamma ${seen.gamma || 'nothing'}, beta ${seen.beta || 'nothing'}, ` +
                            `level ${seen.level || 'nothing'}; not ${t.gamma}, ${t.beta}, nothing`);
    }
    await cdp.send('Emulation.clearDeviceMetricsOverride');
    check('tilt follows the screen in each of its four turns', wrongTurns.length === 0, wrongTurns.join('; '));

    // "Get ready!" takes the pose of that moment as level: held 20 degrees
    // right through a restart, the phone then steers nothing until it tilts
    // further.
    let at = 10;
    const passUntil = async phase => {
        const reached = await page.evaluate(([from, phase]) => {
            let t = from;
            for (; t < from + 5000 && Module._rollawayPhase() !== phase; t += 10)
                Module._rollawayRunPassAt(t);
            return [t, Module._rollawayPhase()];
        }, [at, phase]);
        at = reached[0];
        return reached[1] === phase;
    };
    const playing = await passUntil(PHASE.PLAYING);
    await pose(page, 40, 20);
    const tilted = await afterPass(page, at);
    await page.keyboard.press('r');
    const restarted = await passUntil(PHASE.GET_READY);
    const atGetReady = await afterPass(page, at);
    await pose(page, 40, 30);
    const further = await afterPass(page, at);
    await pose(page, 40, 24.5);
    const back = await afterPass(page, at);
    check('at "Get ready!" the pose held is level again', playing && restarted && tilted === 'right' &&
          atGetReady === '' && further === 'right' && back === '',
          `tilted ${tilted}, at Get ready ${atGetReady || 'nothing'}, 10 further ${further}, back ${back || 'nothing'}`);

    // Switched off and on again, the pose of that moment is level; beta
    // across 180 degrees is a small tilt, not a whole turn. The switch may go
    // on only once the browser has answered the page's ask for the sensors:
    // the player tilts once it shows on.
    await page.click('#tilt');
    await pose(page, 178, 0);
    await page.click('#tilt');
    await mustWaitFor(page, 'the tilt switch on again',
                      () => document.getElementById('tilt').getAttribute('aria-checked') === 'true', null, 5000);
    const wrap = [];
    for (const beta of [178, -172, 170, 168.5])
        wrap.push(await pose(page, beta, 0).then(() => afterPass(page, at)));
    check('switched on again, the pose is level, also with the phone upside down',
          wrap.join(',') === ',down,,up', wrap.join(','));
    await page.click('#tilt');
    await afterPass(page, at);
    return at;
}

// The tilt switch as each kind of browser answers it: one that asks the
// player first (granted, refused, or failing to ask) and one that does not
// ask at all. On, a tilt steers; off, the page says why.
async function tiltPermission(page, at) {
    const NEEDS = 'Tilt needs the permission to read the motion sensors.';
    const cases = [
        { ask: 'none', on: true, says: '' }, { ask: 'browser', on: true, says: '' },
        { ask: 'granted', on: true, says: '' }, { ask: 'denied', on: false, says: NEEDS },
        { ask: 'fails', on: false, says: 'Tilt is not available here.' },
    ];
    const got = [];
    for (const c of cases) {
        await page.evaluate(ask => {
            const Orientation = window.DeviceOrientationEvent;
            if (!('browserAsk' in window))
                window.browserAsk = Orientation.requestPermission;
            document.getElementById('status').textContent = '';
            const answers = {
                none: undefined, browser: window.browserAsk, granted: () => Promise.resolve('granted'),
                denied: () => Promise.resolve('denied'), fails: () => Promise.reject(new Error('not from a tap'))
            };
            if (answers[ask])
                Orientation.requestPermission = answers[ask];
            else
                delete Orientation.requestPermission;
        }, c.ask);
        await pose(page, 40, 0);
        await page.click('#tilt');
        const settled = await waitFor(page, `the switch to settle (${c.ask})`, () =>
            document.getElementById('tilt').getAttribute('aria-checked') === 'true' ||
            document.getElementById('status').textContent !== '', null, 5000);
        const shown = await page.evaluate(() => [document.getElementById('tilt').getAttribute('aria-checked') === 'true',
                                                 document.getElementById('status').textContent]);
        await pose(page, 40, 20);
        const steers = await afterPass(page, at);
        got.push(settled && shown[0] === c.on && shown[1] === c.says && steers === (c.on ? 'right' : '') ? null :
                 `${c.ask}: switch ${shown[0] ? 'on' : 'off'}, "${shown[1]}", steers ${steers || 'nothing'}`);
        await pose(page, 40, 0);
        if (shown[0])
            await page.click('#tilt');
        await afterPass(page, at);
    }
    await page.evaluate(() => { DeviceOrientationEvent.requestPermission = window.browserAsk; });
    const wrong = got.filter(Boolean);
    check('the tilt switch goes on where the browser asks and is granted, or does not ask; refused, it says why',
          wrong.length === 0, wrong.join('; '));
}

async function padRules(page) {
    // The left stick past 0.35 steers; the d-pad is buttons 12 to 15.
    const cases = [
        { axes: [0.3, 0], want: '' }, { axes: [0.34, -0.34], want: '' }, { axes: [0.36, 0], want: 'right' },
        { axes: [-0.36, 0], want: 'left' }, { axes: [0, -0.36], want: 'up' }, { axes: [0, 0.36], want: 'down' },
        { axes: [0.5, -0.5], want: 'right+up' }, { axes: [-0.9, 0.9], want: 'left+down' },
        { axes: [0, 0, 0.9, 0.9], want: '' },
        { pressed: [12], want: 'up' }, { pressed: [13], want: 'down' }, { pressed: [14], want: 'left' },
        { pressed: [15], want: 'right' }, { pressed: [13, 15], want: 'right+down' },
    ];
    const got = [];
    const letGo = [];
    for (const c of cases) {
        await page.evaluate(pad => { window.pad = pad; }, c);
        got.push(await afterPass(page));
        await page.evaluate(() => { window.pad = null; });
        letGo.push(await afterPass(page));
    }
    const wrong = tally(cases, got, c => (c.axes ? `axes ${c.axes}` : `buttons ${c.pressed}`));
    check('the gamepad\'s stick steers past 0.35 (y down is down), its d-pad by its buttons, and lets go',
          wrong.length === 0 && letGo.every(d => d === ''), `${wrong.join('; ')} | let go: ${letGo.join(',')}`);

    // Select held down pauses once; pressed again, it goes on.
    const pausedWhileHeld = [];
    await page.evaluate(() => { window.pad = { pressed: [8] }; });
    for (let i = 0; i < 10; ++i)
        pausedWhileHeld.push(await page.evaluate(() => { Module._rollawayRunPassAt(0); return Module._rollawayPaused(); }));
    const states = [];
    for (const pad of [null, { pressed: [8] }, { pressed: [8] }, null]) {
        await page.evaluate(pad => { window.pad = pad; }, pad);
        states.push(await page.evaluate(() => { Module._rollawayRunPassAt(0); return Module._rollawayPaused(); }));
    }
    check('Select held down pauses once, and pressed again goes on',
          pausedWhileHeld.every(p => p === 1) && states.join(',') === '1,0,0,0',
          `held: ${pausedWhileHeld.join(',')}; released, pressed, held, released: ${states.join(',')}`);
}

// Under the held clock, from time `at`: passes until the game is in `phase`
// (at most `bound` ms of them); the time reached, or -1.
async function passUntil(page, at, phase, bound = 20000) {
    return page.evaluate(([from, phase, bound]) => {
        for (let t = from; t < from + bound; t += 10) {
            Module._rollawayRunPassAt(t);
            if (Module._rollawayPhase() === Module.phases[phase])
                return t;
        }
        return -1;
    }, [at, phase, bound]);
}

const state = page => page.evaluate(() => ({
    directions: Module._rollawayDirections(), paused: Module._rollawayPaused(), phase: Module._rollawayPhase(),
    level: Module._rollawayLevelNumber(), ghost: Module._rollawayGhostShown()
}));

// Every key the page passes on, as the player presses it on a game in play:
// what it did. The manual's keys, not the game's table: a wrong row shows.
async function keyRules(browser, origin) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const page = await openGame(context, origin, true);
    const phases = await page.evaluate(() => Module.phases);
    let at = await passUntil(page, 0, 'playing');
    const cases = [
        { key: 'ArrowLeft', want: 'steers left' }, { key: 'ArrowRight', want: 'steers right' },
        { key: 'ArrowUp', want: 'steers up' }, { key: 'ArrowDown', want: 'steers down' },
        { key: 'p', want: 'pause' }, { key: 'P', want: 'pause' }, { key: 'Pause', want: 'pause' },
        { key: 'r', want: 'restart' }, { key: 'R', want: 'restart' }, { key: 'Backspace', want: 'restart' },
        { key: 'g', want: 'ghost' }, { key: 'G', want: 'ghost' },
        { key: 'Enter', want: '' }, { key: ' ', want: '' }, { key: 'Escape', want: '' }, { key: 'a', want: '' },
    ];
    const got = [];
    for (const c of cases) {
        const before = await state(page);
        await page.keyboard.down(c.key);
        at = await page.evaluate(t => { Module._rollawayRunPassAt(t); return t + 10; }, at);
        const held = await state(page);
        await page.keyboard.up(c.key);
        at = await page.evaluate(t => { Module._rollawayRunPassAt(t); return t + 10; }, at);
        const after = await state(page);
        const did = [];
        if (held.directions)
            did.push(`steers ${named(held.directions)}`);
        if (after.directions)
            did.push(`still steers ${named(after.directions)}`);
        if (after.paused !== before.paused)
            did.push('pause');
        if (after.phase === phases.getReady && before.phase !== phases.getReady)
            did.push('restart');
        if (after.ghost !== before.ghost)
            did.push('ghost');
        got.push(did.join(' '));
        // Back to play, as it was.
        if (after.paused)
            await page.keyboard.press('p');
        if (after.ghost !== before.ghost)
            await page.keyboard.press('g');
        at = await passUntil(page, at, 'playing');
    }
    const wrong = tally(cases, got, c => `key ${JSON.stringify(c.key)}`);
    check('each key the game hears in the page does what the manual says', at >= 0 && wrong.length === 0,
          wrong.join('; '));
    // On the results, Space goes on to the next level, as Enter does.
    await page.keyboard.press('r');
    await page.keyboard.down('ArrowRight');
    at = await passUntil(page, at, 'finished');
    await page.keyboard.up('ArrowRight');
    const finished = await state(page);
    await page.keyboard.press(' ');
    const next = at < 0 ? -1 : await passUntil(page, at, 'getReady', 1000);
    const after = await state(page);
    check('Space pressed on the results starts the next level', finished.phase === phases.finished && next >= 0 &&
          after.level === finished.level + 1, JSON.stringify({ finished, after }));
    check('no error in the console (the keys)', page.errors.length === 0, page.errors.join(' | '));
    await context.close();
}

// The joystick the browser's SDL opened (a pad there as the page loaded):
// Start (its button 8 in the game's numbering) on the results goes on to
// the next level, but not while the game is paused, as on the desktop.
async function joystickWaitsWhilePaused(browser, origin) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
    const page = await openGame(context, origin, true, true);
    await page.keyboard.down('ArrowRight');
    let at = await passUntil(page, 0, 'finished');
    await page.keyboard.up('ArrowRight');
    const pass = async () => { at = await page.evaluate(t => { Module._rollawayRunPassAt(t); return t + 10; }, at); };
    const button8 = async () => {
        for (const pad of [{ pressed: [8] }, { pressed: [] }]) {
            await page.evaluate(pad => { window.pad = pad; }, pad);
            await pass();
        }
    };
    await page.keyboard.press('p');
    await pass();
    const paused = (await state(page)).paused;
    await button8();
    await page.keyboard.press('p');
    await pass();
    const resumed = await passUntil(page, at, 'getReady', 3000);
    const whilePaused = await state(page);
    at += 3000;
    await button8();
    const next = await passUntil(page, at, 'getReady', 3000);
    const after = await state(page);
    check('the joystick\'s Start released while paused leaves the results; once going on it takes the next level',
          paused === 1 && resumed < 0 && whilePaused.level === 0 && next >= 0 && after.level === 1,
          `paused ${paused}, after going on: level ${whilePaused.level}${resumed >= 0 ? ' at Get ready' : ''}; ` +
          `Start then: level ${after.level}${next >= 0 ? ' at Get ready' : ''}`);
    check('no error in the console (the joystick)', page.errors.length === 0, page.errors.join(' | '));
    await context.close();
}

// The line of the paused frame the game drew last.
const pausedLine = page => page.evaluate(() => {
    const at = Module._rollawayPausedLine();
    let end = at;
    while (Module.HEAPU8[end])
        ++end;
    return new TextDecoder().decode(Module.HEAPU8.subarray(at, end));
});

// Under the held clock: what the paused frame says after each way of
// pausing, in turn on one page, as a phone and as a desktop. Each pauses,
// reads the line, and goes on with the gamepad's Start, which changes
// nothing of how the page is played.
async function pausedWords(browser, origin) {
    const TAP = 'Paused \u2014 tap to go on', KEYS = 'Paused \u2014 press P';
    const devices = [
        { name: 'a phone', options: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
                                      hasTouch: true },
          steps: [{ pause: 'pad', want: TAP }, { pause: 'key', want: KEYS }, { pause: 'tap', want: TAP },
                  { pause: 'pad', want: TAP }, { pause: 'click', want: KEYS }, { pause: 'pad', want: KEYS },
                  { pause: 'drag, then pad', want: TAP }, { pause: 'key', want: KEYS }] },
        { name: 'a desktop', options: { viewport: { width: 1024, height: 768 } },
          steps: [{ pause: 'pad', want: KEYS }, { pause: 'click', want: KEYS }, { pause: 'key', want: KEYS }] },
    ];
    for (const device of devices) {
        const context = await browser.newContext(device.options);
        const page = await openGame(context, origin, true);
        const finger = device.options.hasTouch ? new Finger(await context.newCDPSession(page)) : null;
        let at = await passUntil(page, 0, 'playing');
        const pass = async () => { at = await page.evaluate(t => { Module._rollawayRunPassAt(t); return t + 10; }, at); };
        const pad = async button => {
            for (const pressed of [[button], []]) {
                await page.evaluate(pressed => { window.pad = { pressed }; }, pressed);
                await pass();
            }
        };
        const [px, py] = await centreOf(page, '#pause');
        const [cx, cy] = await centreOf(page, '#canvas');
        const ways = {
            pad: () => pad(8),
            key: () => page.keyboard.press('p'),
            tap: () => finger.tap(px, py),
            click: () => page.mouse.click(px, py),
            'drag, then pad': async () => {
                await finger.down(cx, cy);
                await finger.moveBy(30, 0);
                await pass();
                await finger.up();
                await pass();
                await pad(8);
            },
        };
        const got = [];
        for (const step of device.steps) {
            await ways[step.pause]();
            // One pass takes the pause, the next draws the paused frame.
            await pass();
            await pass();
            const paused = (await state(page)).paused;
            const line = await pausedLine(page);
            await pad(9);
            const goneOn = (await state(page)).paused === 0;
            got.push(paused === 1 && goneOn && line === step.want ? null :
                     `${step.pause}: paused ${paused}, "${line}", went on ${goneOn}; not "${step.want}"`);
        }
        const wrong = got.filter(Boolean);
        check(`${device.name}: the paused frame says what goes on, as the page was last played ` +
              `(${device.steps.map(s => s.pause).join(', ')})`, wrong.length === 0, wrong.join('; '));
        check(`no error in the console (paused on ${device.name})`, page.errors.length === 0, page.errors.join(' | '));
        await context.close();
    }
}

// Under the held clock: the rules, case by case.
async function rules(browser, origin) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               isMobile: true, hasTouch: true });
    const page = await openGame(context, origin, true);
    const cdp = await context.newCDPSession(page);
    await afterPass(page);
    await touchRules(page, new Finger(cdp));
    await padRules(page);
    await tiltPermission(page, await tiltRules(page, cdp));
    check('no error in the console (the rules)', page.errors.length === 0, page.errors.join(' | '));
    await context.close();
}

const blur = page => page.evaluate(() => {
    document.hasFocus = () => false;
    window.dispatchEvent(new Event('blur'));
});
const focus = page => page.evaluate(() => {
    delete document.hasFocus;
    window.dispatchEvent(new Event('focus'));
});
const hide = page => page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
});
const show = page => page.evaluate(() => {
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
});

const passes = page => page.evaluate(() => Module._rollawayPassesRun());
const goesOn = async page => {
    const before = await passes(page);
    return waitFor(page, 'the game to run again', before => Module._rollawayPassesRun() > before + 5, before, 5000);
};

// In real time: leaving the page and coming back.
async function leaving(browser, origin) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               isMobile: true, hasTouch: true });
    const page = await openGame(context, origin, false);
    const finger = new Finger(await context.newCDPSession(page));
    const [x, y] = await centreOf(page, '#canvas');

    // A key held as another window takes the focus: its release goes there.
    await page.keyboard.down('ArrowLeft');
    const keyHeld = await waitFor(page, 'the key held', () => Module._rollawayDirections() === 1, null, 5000);
    await blur(page);
    const keyPaused = await waitFor(page, 'the pause', () => Module._rollawayPaused() === 1, null, 5000);
    await focus(page);
    const keyBack = await goesOn(page);
    const keyAfter = await directions(page);
    await page.keyboard.up('ArrowLeft');
    check('a key held when the page loses the focus is let go: back, the ball is not steered',
          keyHeld && keyPaused && keyBack && keyAfter === '', `${keyHeld} ${keyPaused} ${keyBack}, held: ${keyAfter}`);

    // A finger held on the game as the page loses the focus. The browser's
    // SDL lets go of the keyboard's keys itself, but knows nothing of the
    // keys the page's controls queue: the game lets go of those.
    await finger.down(x, y);
    await finger.moveBy(40, 0);
    const dragHeld = await waitFor(page, 'the drag held', () => Module._rollawayDirections() === 2, null, 5000);
    await blur(page);
    const dragPaused = await waitFor(page, 'the pause', () => Module._rollawayPaused() === 1, null, 5000);
    await animationFrames(page, 5);
    await focus(page);
    const dragBack = await goesOn(page);
    const dragAfter = await directions(page);
    await finger.up();
    check('a drag held when the page loses the focus is let go: back, the ball is not steered',
          dragHeld && dragPaused && dragBack && dragAfter === '', `${dragHeld} ${dragPaused} ${dragBack}, held: ${dragAfter}`);

    // The player's own pause is kept through the page going away and back.
    for (const [how, away, back] of [['another window takes the focus', blur, focus], ['the tab is hidden', hide, show]]) {
        await page.keyboard.press('p');
        const paused = await waitFor(page, 'the pause', () => Module._rollawayPaused() === 1, null, 5000);
        await away(page);
        await animationFrames(page, 5);
        await back(page);
        const before = await passes(page);
        await animationFrames(page, 20);
        const still = await page.evaluate(() => [Module._rollawayPaused(), Module._rollawayPassesRun()]);
        await page.keyboard.press('p');
        const resumed = await goesOn(page);
        check(`paused with P, then ${how} and back: still paused, and P goes on`,
              paused && still[0] === 1 && still[1] === before && resumed,
              `paused ${still[0]}, ${before} -> ${still[1]} passes, P went on: ${resumed}`);
    }
    check('no error in the console (leaving the page)', page.errors.length === 0, page.errors.join(' | '));
    await context.close();
}

(async () => {
    const server = await serve(site);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    try {
        await rules(browser, origin);
        await keyRules(browser, origin);
        await joystickWaitsWhilePaused(browser, origin);
        await pausedWords(browser, origin);
        await leaving(browser, origin);
    } catch (error) {
        check('the controls test ran to its end', false, error.stack);
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`browser controls: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed === 0 ? 0 : 1);
})();
