// The level editor in the browser page, as a phone player meets it: real
// touches through the DevTools protocol paint a level, it plays and is
// finished by a drag, its link plays the same file in a new page; undo and
// redo give back each board exactly; levelcheck's messages follow the board;
// the draft outlives a reload, offline too; and the editor fits every view.
//
//   node editor.test.cjs WEB_DIR LEVELCHECK DATA_DIR OUT_DIR CHROMIUM
//
// LEVELCHECK is a desktop build's levelcheck. ROLLAWAY_EDITOR_SCREENSHOT=FILE
// also saves a picture of the editor on a 390x844 phone. Needs
// playwright-core (NODE_PATH).
'use strict';

const { chromium } = require('playwright-core');
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { results, check, readBmp, serve, waitFor, mustWaitFor, animationFrames } = require('./common.cjs');

const [webDir, levelcheck, dataDir, outDir, chromiumPath] = process.argv.slice(2).map((a, i) => (i < 4 && a ? path.resolve(a) : a));
if (!chromiumPath) {
    console.error('usage: node editor.test.cjs WEB_DIR LEVELCHECK DATA_DIR OUT_DIR CHROMIUM');
    process.exit(2);
}

const SOURCE = path.resolve(__dirname, '..', '..');
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// What the test paints: walls round a row of start, floor, coin and exit.
const PAINTED = '######\n#S_oE#\n######\n@30@My level@\n';

// levelcheck's lines for a level, without the file's name.
function levelcheckSays(text) {
    const dir = path.join(outDir, 'check');
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'level0.txt'), text);
    const run = spawnSync(levelcheck, ['--quiet', '--font', path.join(dataDir, 'font.bmp'), 'level0.txt'],
                          { cwd: dir, encoding: 'utf8' });
    return run.stdout.split('\n').filter(line => line !== '');
}

// A data folder of the game's images and one level file, as the desktop
// build reads it.
function desktopFolder(name, bytes, file = 'level0.txt') {
    const dir = path.join(outDir, 'desktop', name);
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    for (const image of ['texture17.bmp', 'tiles2.bmp', 'font.bmp'])
        fs.copyFileSync(path.join(dataDir, image), path.join(dir, image));
    fs.writeFileSync(path.join(dir, file), bytes);
    return dir;
}

// The desktop's frame of a level at the start of play (the ball at rest on
// its start cell, the board round it), as R,G,B rows.
function desktopFrame(name, bytes) {
    const dir = desktopFolder(name, bytes);
    const file = path.join(dir, 'frame.bmp');
    execFileSync(path.join(path.dirname(levelcheck), 'snapshot'), ['--data', dir, 'frame', '0', 'playing', '0', file]);
    return readBmp(file);
}

// The desktop levelcheck on a file under its own name: its summary line, its
// other lines, its exit status.
function desktopCheck(name, bytes) {
    const dir = desktopFolder(name, bytes, name);
    const run = spawnSync(levelcheck, ['--font', path.join(dataDir, 'font.bmp'), '--', name], { cwd: dir, encoding: 'latin1' });
    const lines = run.stdout.split('\n').filter(line => line !== '');
    return { summary: lines[0] || '', lines, status: run.status };
}

function watchErrors(page, errors) {
    page.on('console', message => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', error => errors.push(error.message));
}

class Finger {
    constructor(cdp) { this.cdp = cdp; }
    send(type, points) { return this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points }); }
    async tap(x, y) {
        await this.send('touchStart', [{ x, y, id: 1 }]);
        await this.send('touchEnd', []);
    }
    async drag(x0, y0, x1, y1, steps = 8) {
        await this.send('touchStart', [{ x: x0, y: y0, id: 1 }]);
        for (let k = 1; k <= steps; ++k)
            await this.send('touchMove', [{ x: x0 + (x1 - x0) * k / steps, y: y0 + (y1 - y0) * k / steps, id: 1 }]);
        await this.send('touchEnd', []);
    }
}

async function tapOn(page, finger, selector) {
    const box = await page.evaluate(s => {
        const b = document.querySelector(s).getBoundingClientRect();
        return [b.left + b.width / 2, b.top + b.height / 2];
    }, selector);
    await finger.tap(box[0], box[1]);
}

// The centre of a board cell on the page, from the editor's view.
const cellCentre = (page, c, r) => page.evaluate(([c, r]) => {
    const v = rollawayEditor.view();
    const box = document.getElementById('edCanvas').getBoundingClientRect();
    return [box.left + v.x + (c + 0.5) * v.size, box.top + v.y + (r + 0.5) * v.size];
}, [c, r]);

const fileText = page => page.evaluate(() => String.fromCharCode.apply(null, rollawayEditor.bytes()));
const steps = page => page.evaluate(() => rollawayEditor.steps()[0]);
const shown = page => page.evaluate(() => {
    const e = document.getElementById('editor');
    return !!e && !e.hidden;
});

// levelcheck's lines as the editor lists them, once the check of the board
// as it stands has run.
async function listed(page) {
    await mustWaitFor(page, 'the check of the board as it stands',
                      () => rollawayEditor.checkedFile() === String.fromCharCode.apply(null, rollawayEditor.bytes()));
    return page.evaluate(() => rollawayEditor.problems());
}

async function openPage(context, url, errors) {
    const page = await context.newPage();
    watchErrors(page, errors);
    await page.goto(url);
    await mustWaitFor(page, 'the game and its levels', () => window.Module && Module.calledRun &&
                      document.getElementById('levels').hasAttribute('data-ready'), null, 20000);
    return page;
}

async function openEditor(page, finger) {
    await tapOn(page, finger, '#makeLevel');
    await mustWaitFor(page, 'the editor to open', () => window.rollawayEditor &&
                      !document.getElementById('editor').hidden);
}

async function pickCell(page, finger, name) {
    if (await page.evaluate(() => document.getElementById('edTab-cells').getAttribute('aria-selected') !== 'true'))
        await tapOn(page, finger, '#edTab-cells');
    await tapOn(page, finger, `#edCell-${name}`);
}

async function tapCell(page, finger, c, r) {
    const [x, y] = await cellCentre(page, c, r);
    await finger.tap(x, y);
}

// The rows of the game's cell table (src/game/cells.h), read from its source:
// what the palette must show, row by row, without a copy of its own.
function cellTable() {
    const source = fs.readFileSync(path.join(SOURCE, 'src', 'game', 'cells.h'), 'utf8');
    const block = source.slice(source.indexOf('CELL_KINDS[] = {'));
    const lines = block.slice(block.indexOf('\n') + 1, block.indexOf('\n};')).split('\n')
        .filter(line => !/^\s*(\/\/.*)?$/.test(line));
    const text = '("(?:[^"\\\\]|\\\\.)*")';
    const row = new RegExp("^\\s*\\{'(.)', *\\w+, *(-?\\d+), *\\w+, *[-\\d.f]+, *\\w+, *(?:true|false), *(true|false), *" +
                           `(?:true|false), *${text}, *${text}\\},?\\s*$`);
    const rows = lines.map(line => row.exec(line)).filter(Boolean).map(m => ({
        ch: m[1], tile: Number(m[2]), coin: m[3] === 'true', name: JSON.parse(m[4]), label: JSON.parse(m[5]) }));
    check('every row of the cell table is read from its source', rows.length === lines.length && rows.length > 0,
          `${rows.length} of ${lines.length}`);
    return rows;
}

// One button per row of the cell table, in its order, with the row's
// character, name and label, and its picture: the row's tile from the
// game's own tile sheet (with a coin on it), the dark for a hole.
async function paletteIsTheTable(page) {
    const table = cellTable();
    const shown = await page.evaluate(table => {
        const sheet = Module._rollawayTileSheet(), pitch = Module._rollawayTileSheetPitch();
        const heap = Module.HEAPU8;
        return [...document.querySelectorAll('.ed-palette button')].map((b, i) => {
            const pixels = b.querySelector('canvas').getContext('2d').getImageData(0, 0, 32, 32).data;
            const at = (x, y) => String([...pixels.subarray((y * 32 + x) * 4, (y * 32 + x) * 4 + 3)]);
            // The pixels unlike the row's tile (words 0x00RRGGBB), away from
            // where a coin lies and on it.
            const tile = table[i] ? table[i].tile : -1;
            let around = 0, under = 0;
            for (let y = 0; y < 32 && tile >= 0; ++y)
                for (let x = 0; x < 32; ++x) {
                    const from = sheet + (tile * 32 + y) * pitch + x * 4;
                    if (at(x, y) !== String([heap[from + 2], heap[from + 1], heap[from]]))
                        x >= 7 && x < 27 && y >= 7 && y < 27 ? ++under : ++around;
                }
            return { id: b.id, ch: Number(b.getAttribute('data-ch')), aria: b.getAttribute('aria-label'),
                     label: b.querySelector('span').textContent, centre: at(16, 16), around, under };
        });
    }, table);
    check('the palette has one button per row of the cell table', shown.length === table.length,
          `${shown.length} buttons, ${table.length} rows`);
    table.forEach((row, i) => {
        const b = shown[i] || {};
        const picture = row.tile < 0 ? b.centre === '6,6,10'
            : b.around === 0 && (row.coin ? b.centre === '255,255,0' : b.under === 0);
        check(`palette button ${i + 1} is the table's ${row.name}: its character, name, label and picture`,
              b.id === `edCell-${row.name.replace(/ /g, '-')}` && b.ch === row.ch.charCodeAt(0) &&
              b.aria === `${row.name} (${row.ch})` && b.label === row.label && picture, JSON.stringify([b, row]));
    });
}

// From the new board to the 6x3 level by touch: sizes, one drag, taps.
async function paintLevel(page, finger) {
    const fresh = await fileText(page);
    check('a new draft is a board of holes', /^(\.{8}\n){5}@30@My level@\n$/.test(fresh), JSON.stringify(fresh));
    await tapOn(page, finger, '#edTab-size');
    for (const id of ['#edShrink-right', '#edShrink-right', '#edShrink-bottom', '#edShrink-bottom'])
        await tapOn(page, finger, id);
    check('the size buttons make it 6x3', await fileText(page) === '......\n'.repeat(3) + '@30@My level@\n',
          JSON.stringify(await fileText(page)));
    await pickCell(page, finger, 'wall');
    const [x0, y0] = await cellCentre(page, 0, 0);
    const [x1, y1] = await cellCentre(page, 5, 0);
    // A quick drag: the finger is seen in only three places on the way.
    await finger.drag(x0, y0, x1, y1, 2);
    check('one drag paints a line of walls, one step to undo',
          (await fileText(page)).startsWith('######\n......\n') && await steps(page) === 5, JSON.stringify(await fileText(page)));
    for (let c = 0; c < 6; ++c)
        await tapCell(page, finger, c, 2);
    await tapCell(page, finger, 0, 1);
    await tapCell(page, finger, 5, 1);
    for (const [name, c] of [['start', 1], ['floor', 2], ['coin', 3]]) {
        await pickCell(page, finger, name);
        await tapCell(page, finger, c, 1);
    }
    const noExit = await fileText(page);
    const says = levelcheckSays(noExit);
    const before = await listed(page);
    check('without an exit levelcheck\'s message for it is listed', says.some(l => /no exit 'E'/.test(l)) &&
          JSON.stringify(before) === JSON.stringify(says), `${JSON.stringify(before)} vs ${JSON.stringify(says)}`);
    await pickCell(page, finger, 'exit');
    await tapCell(page, finger, 4, 1);
    const text = await fileText(page);
    const after = await listed(page);
    check('taps paint the 6x3 level: walls, start, floor, coin, exit', text === PAINTED, JSON.stringify(text));
    check('the exit clears the message: levelcheck finds nothing wrong', after.length === 0 &&
          levelcheckSays(text).length === 0 && await page.evaluate(() =>
              document.querySelector('.ed-verdict').textContent === 'levelcheck finds nothing wrong.'), JSON.stringify(after));
    const still = await page.evaluate(() => ({ scale: visualViewport.scale, x: scrollX, y: scrollY,
                                                top: document.scrollingElement.scrollTop }));
    check('painting neither zooms nor scrolls the page', still.scale === 1 && still.x === 0 && still.y === 0 &&
          still.top === 0, JSON.stringify(still));
}

// A message that names a cell shows that cell when tapped.
async function messageShowsCell(page, finger) {
    await pickCell(page, finger, 'floor');
    await tapCell(page, finger, 0, 1);
    await pickCell(page, finger, 'hole');
    await tapCell(page, finger, 2, 1);
    const lines = await listed(page);
    const named = await page.evaluate(() => [...document.querySelectorAll('.ed-problems button:not(:disabled)')]
        .map(b => b.textContent));
    // Tapped somewhere else first, so that showing the cell moves the cursor.
    await page.evaluate(() => rollawayEditor.moveTo(5, 2));
    await tapOn(page, finger, '.ed-problems button:not(:disabled)');
    const v = await page.evaluate(() => rollawayEditor.view());
    const area = await page.evaluate(() => { const b = document.getElementById('edCanvas').getBoundingClientRect(); return [b.width, b.height]; });
    const centred = Math.abs(v.x + (v.c + 0.5) * v.size - area[0] / 2) < 1 && Math.abs(v.y + (v.r + 0.5) * v.size - area[1] / 2) < 1;
    check('a message names its cell, and tapping it puts the cursor on that cell, in the middle of the board',
          named.length === 1 && /^Row 2, column 2: error: no exit can be reached/.test(named[0]) &&
          v.c === 1 && v.r === 1 && centred, `${JSON.stringify(lines)} ${JSON.stringify(named)} ${JSON.stringify(v)}`);
    for (let k = 0; k < 2; ++k)
        await tapOn(page, finger, '#edUndo');
    check('two undos give the painted level back', await fileText(page) === PAINTED, JSON.stringify(await fileText(page)));
}

// Play, finish it by a drag on the game, then Edit returns where it was.
async function playAndEdit(page, finger) {
    const view = await page.evaluate(() => rollawayEditor.view());
    check('the game stands paused while the editor is open', await page.evaluate(() => Module._rollawayPaused()) === 1);
    await tapOn(page, finger, '#edPlay');
    const playing = await waitFor(page, 'the made level to play', () => document.title.startsWith('My level') &&
                                  document.getElementById('editor').hidden && Module._rollawayPaused() === 0 &&
                                  Module._rollawayPhase() === 3, null, 10000);
    check('Play plays the level at once, titled, from its Get ready, the game no longer paused', playing);
    const box = await page.evaluate(() => { const b = Module.canvas.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; });
    await finger.send('touchStart', [{ x: box[0], y: box[1], id: 1 }]);
    for (let k = 1; k <= 4; ++k)
        await finger.send('touchMove', [{ x: box[0] + 15 * k, y: box[1], id: 1 }]);
    const finished = await waitFor(page, 'the made level finished', () => Module._rollawayPhase() === 5, null, 15000);
    await finger.send('touchEnd', []);
    check('a drag to the right on the game finishes the made level', finished);
    const size = await page.evaluate(() => Module._rollawayReadLevelFile());
    const played = await page.evaluate(n => String.fromCharCode.apply(null,
        Module.HEAPU8.subarray(Module._rollawayLevelBytes(), Module._rollawayLevelBytes() + n)), size);
    check('the game played the editor\'s file, byte for byte', played === PAINTED, JSON.stringify(played));
    check('"Make a level" reads "Edit" while the made level plays',
          await page.evaluate(() => document.getElementById('makeLevel').textContent) === 'Edit');
    await tapOn(page, finger, '#makeLevel');
    await mustWaitFor(page, 'the editor again', () => !document.getElementById('editor').hidden);
    const back = await page.evaluate(() => rollawayEditor.view());
    check('Edit comes back to the editor where it was: the board, the view, the game paused',
          await fileText(page) === PAINTED && JSON.stringify(back) === JSON.stringify(view) &&
          await waitFor(page, 'the pause', () => Module._rollawayPaused() === 1, null, 5000),
          `${JSON.stringify(view)} ${JSON.stringify(back)}`);
    // The game's own keys stay in the editor: P would go on with the game,
    // R start it again.
    await page.focus('#edCanvas');
    const passes = await page.evaluate(() => Module._rollawayPassesRun());
    for (const k of ['p', 'r', 'Enter', 'ArrowLeft'])
        await page.keyboard.press(k);
    await page.evaluate(() => new Promise(resolve => { let n = 20; const next = () => (--n ? requestAnimationFrame(next) : resolve()); requestAnimationFrame(next); }));
    const state = await page.evaluate(() => ({ paused: Module._rollawayPaused(), phase: Module._rollawayPhase(),
                                                passes: Module._rollawayPassesRun() }));
    check('the game\'s keys pressed in the editor do not reach the game', state.paused === 1 && state.phase === 5 &&
          state.passes === passes, `${passes} -> ${JSON.stringify(state)}`);
}

// Share's link, Download's file, and the link in a new page.
async function shareAndDownload(browser, page, finger, origin) {
    await tapOn(page, finger, '#edShare');
    await mustWaitFor(page, 'the link', () => !document.getElementById('edLink').hidden);
    const link = await page.inputValue('#edLink');
    const clipboard = await page.evaluate(() => navigator.clipboard.readText());
    await tapOn(page, finger, '#edTab-level');
    const [download] = await Promise.all([page.waitForEvent('download'), tapOn(page, finger, '#edDownload')]);
    const saved = fs.readFileSync(await download.path());
    const code = /#level=([A-Za-z0-9_-]+)$/.exec(link);
    check('Share gives the #level= link, copied; Download saves the level file, my-level.txt',
          clipboard === link && link.startsWith(origin + '/#level=') && code && download.suggestedFilename() === 'my-level.txt' &&
          saved.toString('latin1') === PAINTED && zlib.inflateRawSync(Buffer.from(code[1], 'base64url')).equals(saved),
          `${link} ${download.suggestedFilename()} ${JSON.stringify(saved.toString('latin1'))}`);

    // The file as level makers use it: levelcheck finds nothing, levelsolve
    // finds a way taking every coin.
    const file = path.join(outDir, 'my-level.txt');
    fs.writeFileSync(file, saved);
    const solve = spawnSync(path.join(path.dirname(levelcheck), 'levelsolve'), ['--coins', '--seconds', '30', file],
                            { encoding: 'utf8' });
    check('the downloaded file opens in levelcheck and levelsolve as it is',
          levelcheckSays(saved.toString('latin1')).length === 0 && solve.status === 0, `levelsolve ${solve.status} ${solve.stderr}`);

    const other = await browser.newContext(PHONE);
    const errors = [];
    const linked = await openPage(other, link, errors);
    const state = await linked.evaluate(() => {
        const n = Module._rollawayReadLevelFile();
        return { title: document.title, state: document.getElementById('levels').getAttribute('data-state'),
                 file: Array.from(Module.HEAPU8.subarray(Module._rollawayLevelBytes(), Module._rollawayLevelBytes() + n)) };
    });
    check('the link opened in a new context plays that level, its file byte-equal to Download\'s',
          state.state === 'own' && state.title.startsWith('My level') && Buffer.from(state.file).equals(saved),
          JSON.stringify({ ...state, file: Buffer.from(state.file).toString('latin1') }));
    check('no error in the console (the linked level)', errors.length === 0, errors.join(' | '));
    await other.close();
}

// Each row: what to do, then undo as many steps as it made and redo them;
// the board must come back exactly each way.
async function undoTable(page, finger) {
    await page.focus('#edCanvas');
    const keys = async list => { for (const k of list) await page.keyboard.press(k); };
    const cases = [
        { name: 'cells typed at the keyboard cursor', run: () => keys(['ArrowRight', 'ArrowDown', '#', 'ArrowRight', '=', 'ArrowDown', '~']) },
        { name: 'a second start moves the start', run: async () => {
            await page.evaluate(() => rollawayEditor.moveTo(3, 1));
            await keys(['S']);
            check('a second start moves the start: one S, the old one floor',
                  (await fileText(page)).split('S').length === 2 && (await fileText(page)).startsWith('######\n#__S'),
                  JSON.stringify(await fileText(page)));
        } },
        { name: 'rows and columns added and removed at each edge', run: async () => {
            await tapOn(page, finger, '#edTab-size');
            for (const id of ['#edGrow-top', '#edGrow-left', '#edShrink-right', '#edShrink-bottom', '#edGrow-bottom', '#edShrink-top'])
                await tapOn(page, finger, id);
        } },
        { name: 'the title and the time limit typed', run: async () => {
            await tapOn(page, finger, '#edTab-level');
            await page.fill('#edTitle', 'Undone');
            await page.fill('#edTime', '45');
            await page.focus('#edCanvas');
        } },
        { name: 'a cell typed after an undo, which ends what can be redone', run: async () => {
            await keys(['#', 'Control+z', '=']);
            const typed = await fileText(page);
            await keys(['Control+y']);
            check('after an undo, a new change leaves nothing to redo',
                  await fileText(page) === typed && await page.evaluate(() => document.getElementById('edRedo').disabled),
                  JSON.stringify({ typed, now: await fileText(page) }));
        } },
        { name: 'the title typed twice, the field left between', run: async () => {
            await tapOn(page, finger, '#edTab-level');
            await page.fill('#edTitle', 'First');
            await page.focus('#edCanvas');
            await tapOn(page, finger, '#edTab-level');
            await page.fill('#edTitle', 'Second');
            await page.focus('#edCanvas');
            await keys(['Control+z']);
            const once = await fileText(page);
            await keys(['Control+y']);
            check('leaving the title field ends one undo step: one undo gives back the first title',
                  /@First@\n$/.test(once), JSON.stringify(once));
        } },
        { name: 'a shipped level opened', run: async () => {
            await tapOn(page, finger, '#edTab-level');
            await page.selectOption('#edShipped', '3');
            await page.focus('#edCanvas');
        } },
        { name: 'a drag and a pinch (which paints nothing)', run: async () => {
            await pickCell(page, finger, 'ice');
            const [x0, y0] = await cellCentre(page, 1, 1);
            const [x1, y1] = await cellCentre(page, 3, 1);
            await finger.drag(x0, y0, x1, y1);
            // The first finger of the pinch lands on an ice cell with walls
            // chosen: what it painted is taken back.
            await pickCell(page, finger, 'wall');
            const [px, py] = await cellCentre(page, 2, 1);
            const before = await page.evaluate(() => rollawayEditor.view().size);
            const text = await fileText(page);
            await finger.send('touchStart', [{ x: px, y: py, id: 1 }]);
            await finger.send('touchStart', [{ x: px, y: py, id: 1 }, { x: px + 40, y: py, id: 2 }]);
            for (let k = 1; k <= 4; ++k)
                await finger.send('touchMove', [{ x: px - 10 * k, y: py, id: 1 }, { x: px + 40 + 10 * k, y: py, id: 2 }]);
            await finger.send('touchEnd', []);
            const after = await page.evaluate(() => rollawayEditor.view().size);
            check('two fingers zoom the board and paint nothing', after > before * 1.5 && await fileText(page) === text,
                  `${before} -> ${after}`);
            await page.focus('#edCanvas');
        } },
        { name: 'a start, a wall over it, then a start elsewhere', run: async () => {
            const rows = () => fileText(page).then(text => text.split('\n'));
            const { c: c0, r: r0 } = await page.evaluate(() => rollawayEditor.view());
            // Two floor cells, away from the cursor's row, which the steps
            // after the table type on.
            const floor = (await rows()).flatMap((row, r) => (r === r0 ? [] : [...row].map((ch, c) => (ch === '_' ? [c, r] : null))))
                .filter(Boolean);
            const [[c, r], [c1, r1]] = [floor[0], floor[floor.length - 1]];
            const at = ([c, r]) => page.evaluate(([c, r]) => rollawayEditor.moveTo(c, r), [c, r]);
            await at([c, r]);
            await keys(['S', '#']);
            await at([c1, r1]);
            await keys(['S']);
            await at([c0, r0]);
            const now = await rows();
            check('a wall painted over the start stays a wall when the start is put elsewhere',
                  now[r][c] === '#' && now[r1][c1] === 'S' && now.join('').split('S').length === 2, now.join('|'));
        } },
    ];
    const first = await fileText(page);
    const firstSteps = await steps(page);
    for (const c of cases) {
        const before = await fileText(page);
        const stepsBefore = await steps(page);
        await c.run();
        const after = await fileText(page);
        const made = await steps(page) - stepsBefore;
        for (let k = 0; k < made; ++k)
            await page.keyboard.press('Control+z');
        const undone = await fileText(page);
        for (let k = 0; k < made; ++k)
            await page.keyboard.press('Control+y');
        const redone = await fileText(page);
        check(`undo and redo: ${c.name} (${made} steps)`, made > 0 && after !== before && undone === before &&
              redone === after, JSON.stringify({ made, before, after, undone, redone }).slice(0, 600));
    }
    const all = await steps(page) - firstSteps;
    for (let k = 0; k < all; ++k)
        await tapOn(page, finger, '#edUndo');
    check(`undoing all ${all} steps gives back the board they began with`, await fileText(page) === first &&
          await page.evaluate(() => document.getElementById('edUndo').disabled === false || rollawayEditor.steps()[0] === 0));
    for (let k = 0; k < all; ++k)
        await tapOn(page, finger, '#edRedo');
    return fileText(page);
}

// The fields hold only what the game reads as it is shown; a file opened is
// read as the game reads it.
async function fieldsAndFiles(page, finger) {
    await tapOn(page, finger, '#edTab-level');
    const before = await fileText(page);
    const cases = [
        { field: '#edTitle', value: 'Up @ the top', says: /@/ },
        { field: '#edTitle', value: 'Caf\u00e9', says: /title/ },
        { field: '#edTime', value: '12.5', says: /whole number/ },
        { field: '#edTime', value: '123456', says: /99999/ },
    ];
    for (const c of cases) {
        await page.fill(c.field, c.value);
        const s = await page.evaluate(f => ({ value: document.querySelector(f).value,
                                              note: document.querySelector('.ed-note').textContent }), c.field);
        check(`${c.field === '#edTitle' ? 'the title' : 'the time limit'} refuses ${JSON.stringify(c.value)}, and says why`,
              await fileText(page) === before && s.value !== c.value && c.says.test(s.note), JSON.stringify(s));
    }
    // Two-byte line ends, a byte that is no cell character, two starts, a
    // title of 79 bytes and more.
    const odd = '#####\r\n#SxS#\r\n#####\r\n@ 7@' + 'T'.repeat(90) + '@';
    await page.setInputFiles('#edFile', { name: 'odd.txt', mimeType: 'text/plain', buffer: Buffer.from(odd) });
    const expected = '#####\n#_xS#\n#####\n@7@'.replace('x', '_') + 'T'.repeat(79) + '@\n';
    await waitFor(page, 'the odd file', e => String.fromCharCode.apply(null, rollawayEditor.bytes()) === e, expected, 5000);
    check('a file opens as the game reads it: its line ends, other bytes as floor, the last start, 79-byte fields',
          await fileText(page) === expected, JSON.stringify(await fileText(page)));
    await page.focus('#edCanvas');
    await page.keyboard.press('Control+z');
    check('opening a file is one step to undo', await fileText(page) === before);
    // Dropped on the open editor, a file opens in it; the game is left as it was.
    const game = await page.evaluate(() => document.title);
    await page.evaluate(text => {
        const carried = new DataTransfer();
        carried.items.add(new File([text], 'dropped.txt', { type: 'text/plain' }));
        document.getElementById('edCanvas').dispatchEvent(new DragEvent('drop', { dataTransfer: carried, bubbles: true, cancelable: true }));
    }, odd);
    const dropped = await waitFor(page, 'the dropped file', e => String.fromCharCode.apply(null, rollawayEditor.bytes()) === e, expected, 5000);
    check('a file dropped on the editor opens in it, and the game plays on what it played',
          dropped && await page.evaluate(() => document.title) === game);
    await page.focus('#edCanvas');
    await page.keyboard.press('Control+z');
}

// Level files where the game's reader has a rule of its own, each with what
// the editor makes of it: the board, time limit and title the game plays,
// less what the editor keeps out (a second start, what its fields cannot
// show), or null when the game reads no board; and what the editor says.
const T79 = 'T'.repeat(79);
const READ_CASES = [
    { name: 'one-line.txt', file: 'S_E', want: 'S_E\n@10@one-line.txt@\n' },
    // The first line's end ends every row: another kind of line end is no
    // row's end, and the cells run on in file order.
    { name: 'crlf-mix.txt', file: '#S_E#\r\n#___#\n#o__#\r\n@20@Mixed@', want: '#S_E#\n#___#\n@20@Mixed@\n' },
    { name: 'lf-then-cr.txt', file: '#S_E#\n#___#\r#o__#\r@20@CR@', want: '#S_E#\n@20@CR@\n' },
    { name: 'cr-only.txt', file: '#S_E#\r#o__#\r@20@CR only@', want: '#S_E#\n#o__#\n@20@CR only@\n' },
    { name: 'long-row.txt', file: '#####\n#S_____E#\n#####\n@30@Long@', want: '#####\n#S___\n__E##\n@30@Long@\n' },
    { name: 'short.txt', file: '#####\n#S\n', want: '#####\n#S___\n@10@short.txt@\n' },
    // Blanks and control bytes are no cells; other bytes are floor.
    { name: 'other-bytes.txt', file: '#Sx\xe9E#\n#\t____#\n@15@Odd@\n', want: '#S__E#\n#____#\n@15@Odd@\n',
      says: /: 2 cells of other characters, which play as floor, are floor now\.$/ },
    { name: 'nul-in-row.txt', file: '#S_E#\n#_\0__#\n@8@Nul@', want: '#S_E#\n#___#\n@8@Nul@\n' },
    // A tab in the first line widens the board, and its last cell is the
    // "@" that was to open the time limit.
    { name: 'tab-first-line.txt', file: '#S\tE#\n#___#\n@9@Tab@\n', want: '#SE##\n___#_\n@0@@\n',
      says: /: 1 cell of other characters, .*; the time limit or title held what the fields here cannot, and reads "0", ""\.$/ },
    { name: 'at-in-board.txt', file: '#S@E#\n@15@At@', want: '#S_E#\n@15@At@\n', says: /: 1 cell of other/ },
    { name: 'two-starts.txt', file: '#S_S#\n@5@Two@', want: '#__S#\n@5@Two@\n', frames: false,
      says: /: the ball starts on the last of its 2 start cells; the others are floor now\.$/ },
    // The "@" part: the time limit as strtol reads it, within 99999 s; the
    // title up to the next "@", at most 79 bytes, up to a NUL.
    { name: 'empty-title.txt', file: 'S_E\n@30@@', want: 'S_E\n@30@@\n' },
    { name: 'at-in-title.txt', file: 'S_E\n@30@Ti@tle@', want: 'S_E\n@30@Ti@\n' },
    { name: 'ends-after-time.txt', file: 'S_E\n@30@', want: 'S_E\n@30@@\n' },
    { name: 'ends-in-time.txt', file: 'S_E\n@30', want: 'S_E\n@30@@\n' },
    { name: 'nul-in-title.txt', file: 'S_E\n@30@A\0B@', want: 'S_E\n@30@A@\n' },
    { name: 'no-time.txt', file: 'S_E\n@@Untimed@', want: 'S_E\n@0@Untimed@\n', says: /reads "0", "Untimed"\.$/ },
    { name: 'letters-first.txt', file: 'S_E\n@abc12@T@', want: 'S_E\n@0@T@\n', says: /reads "0", "T"\.$/ },
    { name: 'sign-and-blank.txt', file: 'S_E\n@ -12x@T@', want: 'S_E\n@-12@T@\n', says: /reads "-12", "T"\.$/ },
    { name: 'plus.txt', file: 'S_E\n@+7@T@', want: 'S_E\n@7@T@\n', says: /reads "7", "T"\.$/ },
    { name: 'past-limit.txt', file: 'S_E\n@999999@T@', want: 'S_E\n@99999@T@\n', says: /reads "99999", "T"\.$/ },
    { name: 'line-end-title.txt', file: 'S_E\n@30@Hi\r\n', want: 'S_E\n@30@Hi@\n', says: /reads "30", "Hi"\.$/ },
    { name: 'long-title.txt', file: `S_E\n@30@${T79}TTTTTTTTTTT@`, want: `S_E\n@30@${T79}@\n`, says: /reads "30", "T{79}"\.$/ },
    // The time limit's 79th byte is its last: "25" across it reads as 2.
    { name: 'long-time.txt', file: `S_E\n@${'0'.repeat(78)}25@T@`, want: 'S_E\n@2@T@\n', says: /reads "2", "T"\.$/ },
    { name: 'utf8-title.txt', file: 'S_E\n@30@Caf\xc3\xa9@', want: 'S_E\n@30@Caf@\n', says: /reads "30", "Caf"\.$/ },
    // No board: the game's reason.
    { name: 'empty.txt', file: '', want: null, says: /^empty\.txt has no board the game can read: the first line is empty, so the board has no cells\.$/ },
    { name: 'blank-first.txt', file: '\n#S_E#\n', want: null, says: /: the first line is empty, so the board has no cells\.$/ },
    { name: 'first-line-too-long.txt', file: '#'.repeat(4194305), want: null, says: /: the first line is longer than 4194304 cells\.$/ },
    { name: 'too-big.txt', file: '#S_E#\n@10@Big@' + ' '.repeat(4200448), want: null,
      says: /: 4200462 bytes, more than the 4200448 a level file may hold\.$/ },
];

// Each file opened in the editor gives what the table says, and the
// desktop's reader agrees: levelcheck gives the file and the editor's the
// same size, time limit, exits and coins, and as many cells of other
// characters as the editor says; the desktop's frame of play from the
// editor's file is the one from the file opened, below the status lines;
// and a file the editor cannot open is one levelcheck cannot read.
async function readsAsTheGame(page) {
    await page.click('#edTab-level');
    const board = await fileText(page);
    for (const c of READ_CASES) {
        const bytes = Buffer.from(c.file, 'latin1');
        const stepsBefore = await steps(page);
        await page.setInputFiles('#edFile', { name: c.name, mimeType: 'text/plain', buffer: bytes });
        await mustWaitFor(page, `${c.name} to open`, n => {
            const said = document.querySelector('.ed-note').textContent;
            return said.startsWith('Opened ' + n) || said.startsWith(n + ' has no board');
        }, c.name, 20000);
        const note = await page.evaluate(() => document.querySelector('.ed-note').textContent);
        const made = await fileText(page);
        const says = c.says || new RegExp(`^Opened ${c.name.replace(/\./g, '\\.')}\\.$`);
        check(`${c.name} opens as the game reads it`, made === (c.want === null ? board : c.want) && says.test(note),
              JSON.stringify({ made: made.slice(0, 200), note }));
        if (await steps(page) > stepsBefore)
            await page.evaluate(() => rollawayEditor.undo());
        const desktop = desktopCheck(c.name, bytes);
        if (c.want === null) {
            check(`${c.name}: levelcheck cannot read it either`, desktop.lines.some(line =>
                /: error: (cannot read the file|the game cannot read this board): /.test(line)), desktop.lines.join(' | '));
            continue;
        }
        const summary = line => (/: board (\d+x\d+), time limit (-?\d+s), .*, (\d+ exits?, \d+ coins?)$/.exec(line) || []).slice(1);
        const ours = desktopCheck(c.name, Buffer.from(made, 'latin1'));
        const other = /(\d+) cells? of other characters/.exec(note);
        // levelcheck tells a board that runs into the "@" part in words of its own.
        const warned = desktop.lines.some(line => /the board runs into the "@" part/.test(line)) ? null
            : desktop.lines.filter(line => /is not a cell character: its cell plays as floor$/.test(line)).length;
        check(`${c.name}: levelcheck reads the same size, time limit, exits and coins${warned === null ? '' :
              `, and ${warned} cells of other characters`}`, summary(desktop.summary).length === 3 &&
              JSON.stringify(summary(desktop.summary)) === JSON.stringify(summary(ours.summary)) &&
              (warned === null || warned === (other ? Number(other[1]) : 0)), `${desktop.summary} | ${ours.summary} | ${note}`);
        if (c.frames !== false) {
            const want = desktopFrame('opened', bytes), got = desktopFrame('made', Buffer.from(made, 'latin1'));
            const first = 56 * 320 * 3;
            check(`${c.name}: the desktop draws the editor's file as the file opened`,
                  want.rgb.subarray(first).equals(got.rgb.subarray(first)));
        }
    }
    check('each file opened was one step, undone after', await fileText(page) === board);
}

// Each cell as the game draws it on the board: the palette's pictures are,
// pixel for pixel, the cells of a frame the desktop drew of a board of every
// kind, coins and all (where a hole shows the tunnel, the editor shows its
// own dark). The kinds lie in rows of five above the start the ball rests on.
async function cellsAsTheGameDraws(page) {
    const kinds = cellTable().filter(row => row.tile >= 0);
    const rows = Math.ceil(kinds.length / 5);
    const level = kinds.map(k => k.ch).join('').padEnd(rows * 5, '_').replace(/.{5}/g, '$&\n') + 'S____\n@30@k@\n';
    const frame = desktopFrame('kinds', level);
    const pictures = await page.evaluate(chs => chs.map(ch => {
        const canvas = document.querySelector(`.ed-palette button[data-ch="${ch.charCodeAt(0)}"] canvas`);
        return Array.from(canvas.getContext('2d').getImageData(0, 0, 32, 32).data);
    }), kinds.map(k => k.ch));
    // The camera centres the start cell's middle at (160, 120).
    const top = 120 - (rows * 32 + 16);
    kinds.forEach((kind, i) => {
        let differing = 0;
        for (let y = 0; y < 32; ++y)
            for (let x = 0; x < 32; ++x) {
                const p = ((top + (i / 5 | 0) * 32 + y) * 320 + 144 + i % 5 * 32 + x) * 3, q = (y * 32 + x) * 4;
                if (frame.rgb[p] !== pictures[i][q] || frame.rgb[p + 1] !== pictures[i][q + 1] ||
                    frame.rgb[p + 2] !== pictures[i][q + 2] || pictures[i][q + 3] !== 255)
                    ++differing;
            }
        check(`the palette's ${kind.name} is the cell the desktop draws${kind.coin ? ', its coin too' : ''}`,
              top >= 0 && differing === 0, `${differing} of 1024 pixels differ`);
    });
}

// The board as drawn, on the page: the edges of what is painted over the
// background in the canvas's bitmap, carried onto its on-screen rectangle
// as the browser stretches it. Nothing of the editor's own mapping.
const drawnBoard = page => page.evaluate(() => {
    const canvas = document.getElementById('edCanvas');
    const box = canvas.getBoundingClientRect();
    const { width, height } = canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    let x0 = width, x1 = 0, y0 = height, y1 = 0;
    for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x) {
            const q = (y * width + x) * 4;
            // The background is #101014.
            if (data[q] !== 0x10 || data[q + 1] !== 0x10 || data[q + 2] !== 0x14) {
                x0 = Math.min(x0, x);
                x1 = Math.max(x1, x + 1);
                y0 = Math.min(y0, y);
                y1 = Math.max(y1, y + 1);
            }
        }
    const sx = box.width / width, sy = box.height / height;
    return { left: box.left + x0 * sx, right: box.left + x1 * sx, top: box.top + y0 * sy, bottom: box.top + y1 * sy,
             box: [box.left + box.width / 2, box.top + box.height / 2, box.height] };
});

// A fresh 8x5 board of holes, opened on an upright phone, painted by taps on
// the cells' drawn centres. The problem lines come and go as it is painted,
// moving the board's edge; the downloaded file must hold what was tapped.
async function tapsAsDrawn(browser, origin) {
    const phones = [[390, 844, 3], [360, 640, 2], [375, 667, 2.625], [412, 915, 2.625], [768, 1024, 1], [390, 844, 1]];
    // Start, exit, the floor between them and a floor corner: each changes
    // what levelcheck says.
    const taps = [['start', 2, 2], ['exit', 4, 2], ['floor', 3, 2], ['floor', 7, 4]];
    const KEYS = { start: 'S', exit: 'E', floor: '_' };
    const expected = [...'........'.repeat(5)];
    for (const [name, c, r] of taps)
        expected[r * 8 + c] = KEYS[name];
    const want = expected.join('').replace(/.{8}/g, '$&\n') + '@30@My level@\n';
    for (const [width, height, scale] of phones) {
        const context = await browser.newContext({ ...PHONE, viewport: { width, height }, deviceScaleFactor: scale });
        const errors = [];
        const page = await openPage(context, origin + '/', errors);
        const finger = new Finger(await context.newCDPSession(page));
        await openEditor(page, finger);
        const seen = [];
        const heights = new Set();
        for (const [name, c, r] of taps) {
            await listed(page);
            // The frame after the check, drawn with what it listed.
            await animationFrames(page, 2);
            const b = await drawnBoard(page);
            heights.add(b.box[2]);
            const w = (b.right - b.left) / 8, h = (b.bottom - b.top) / 5;
            seen.push(`${name} ${c},${r}: cells drawn ${w.toFixed(2)}x${h.toFixed(2)}, board ${b.box[2].toFixed(1)} high`);
            // Square cells, the whole board in the middle of its box.
            if (Math.abs(w - h) > 0.5 || Math.abs((b.left + b.right) / 2 - b.box[0]) > 1 ||
                Math.abs((b.top + b.bottom) / 2 - b.box[1]) > 1)
                seen.push('not square or not in the middle');
            await pickCell(page, finger, name);
            await finger.tap(b.left + (c + 0.5) * w, b.top + (r + 0.5) * h);
        }
        await listed(page);
        await tapOn(page, finger, '#edTab-level');
        const [download] = await Promise.all([page.waitForEvent('download'), tapOn(page, finger, '#edDownload')]);
        const saved = fs.readFileSync(await download.path()).toString('latin1');
        check(`${width}x${height} at ${scale}: taps on the drawn cells, as the problem lines come and go, download as tapped`,
              saved === want && heights.size >= 2 && !seen.includes('not square or not in the middle') && errors.length === 0,
              `${JSON.stringify(saved)} ${seen.join('; ')} ${errors.join(' | ')}`);
        await context.close();
    }
}

// With a mouse: a click paints, a drag paints a line, the wheel zooms at
// the pointer, the right button moves the board and paints nothing.
async function byMouse(browser, origin) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    const errors = [];
    const page = await openPage(context, origin + '/', errors);
    await page.click('#makeLevel');
    await mustWaitFor(page, 'the editor to open', () => window.rollawayEditor && !document.getElementById('editor').hidden);
    await page.click('#edTab-level');
    await page.click('#edNew');
    await page.click('#edTab-cells');
    await page.click('#edCell-wall');
    const at = async (c, r) => cellCentre(page, c, r);
    await page.mouse.click(...await at(0, 0));
    const [x0, y0] = await at(1, 2);
    const [x1, y1] = await at(6, 2);
    await page.mouse.move(x0, y0);
    await page.mouse.down();
    await page.mouse.move(x1, y1, { steps: 6 });
    await page.mouse.up();
    const painted = await fileText(page);
    check('a click paints a cell, a drag with the button held a line of them',
          painted.startsWith('#.......\n........\n.######.\n') && await steps(page) === 3, JSON.stringify(painted));
    const before = await page.evaluate(() => rollawayEditor.view());
    await page.mouse.move(x0, y0);
    await page.mouse.wheel(0, -300);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(x0 + 30, y0 + 20, { steps: 3 });
    await page.mouse.up({ button: 'right' });
    const after = await page.evaluate(() => rollawayEditor.view());
    check('the wheel zooms and the right button moves the board; neither paints',
          after.size > before.size && await fileText(page) === painted, `${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
    // Down to one column and one row, and no less.
    await page.click('#edTab-size');
    for (let k = 0; k < 7; ++k)
        await page.click('#edShrink-left');
    for (let k = 0; k < 4; ++k)
        await page.click('#edShrink-top');
    const least = await page.evaluate(() => ['left', 'right', 'top', 'bottom']
        .map(e => document.getElementById('edShrink-' + e).disabled));
    check('rows and columns come off down to a 1x1 board, and no further', await fileText(page) === '.\n@30@My level@\n' &&
          least.every(Boolean), `${JSON.stringify(await fileText(page))} ${least}`);
    check('no error in the console (mouse)', errors.length === 0, errors.join(' | '));
    await context.close();
}

// At least 200 steps are kept.
async function manySteps(page) {
    await page.focus('#edCanvas');
    const start = await fileText(page);
    await page.keyboard.type('#_'.repeat(105));
    const made = await steps(page);
    await page.evaluate(() => { for (let k = 0; k < 210; ++k) rollawayEditor.undo(); });
    const back = await fileText(page);
    check('210 steps are undone, back to the board before them', made >= 210 && back === start, `${made} kept`);
    await page.evaluate(() => { for (let k = 0; k < 210; ++k) rollawayEditor.redo(); });
}

// Every target in view, at least 44x44, none on another or on the board,
// the board itself with room, and nothing to scroll.
async function checkLayout(page, width, height) {
    await page.setViewportSize({ width, height });
    await mustWaitFor(page, `the editor at ${width}x${height}`, ([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
    await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
    for (const tab of ['cells', 'size', 'level']) {
        await page.click(`#edTab-${tab}`);
        const layout = await page.evaluate(() => {
            const editor = document.getElementById('editor');
            const targets = [...editor.querySelectorAll('button, label, input, select')].filter(b => b.offsetParent !== null)
                .map(b => ({ id: b.id || b.textContent.slice(0, 12), r: b.getBoundingClientRect() }));
            const board = document.getElementById('edCanvas').getBoundingClientRect();
            const inView = r => r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
            const meet = (a, b) => a.left < b.right - 0.5 && a.right > b.left + 0.5 && a.top < b.bottom - 0.5 && a.bottom > b.top + 0.5;
            const overlaps = [];
            targets.forEach((a, i) => {
                if (meet(a.r, board))
                    overlaps.push(a.id + '/board');
                targets.slice(i + 1).forEach(b => { if (meet(a.r, b.r)) overlaps.push(a.id + '/' + b.id); });
            });
            const root = document.scrollingElement;
            return { targets: targets.length, out: targets.filter(t => !inView(t.r)).map(t => t.id),
                     small: targets.filter(t => t.r.width < 44 || t.r.height < 44).map(t => t.id), overlaps,
                     board: [Math.round(board.width), Math.round(board.height)], boardIn: inView(board),
                     scrolls: root.scrollHeight > innerHeight || root.scrollWidth > innerWidth ||
                              editor.scrollHeight > editor.clientHeight || editor.scrollWidth > editor.clientWidth };
        });
        check(`${width}x${height}, ${tab}: every target in view, at least 44x44, none overlapping, the board with room, no scroll`,
              layout.targets >= 8 && layout.out.length === 0 && layout.small.length === 0 && layout.overlaps.length === 0 &&
              layout.boardIn && layout.board[0] >= 120 && layout.board[1] >= 100 && !layout.scrolls, JSON.stringify(layout));
    }
    await page.click('#edTab-cells');
    if (process.env.ROLLAWAY_EDITOR_SCREENSHOT && width === 390)
        await page.screenshot({ path: process.env.ROLLAWAY_EDITOR_SCREENSHOT });
}

// A draft kept in the browser comes back when it reads; one whose cells do
// not fill its size is left out, with a note, for a new board.
async function storedDrafts(browser, origin) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    const errors = [];
    const page = await openPage(context, origin + '/', errors);
    const NEW = '........\n'.repeat(5) + '@30@My level@\n';
    const cases = [
        { name: 'a draft of its size', draft: { w: 3, h: 2, cells: 'S_E###', title: 'Kept', time: '20' },
          want: 'S_E\n###\n@20@Kept@\n', says: /^$/ },
        { name: 'a draft of fewer cells than its size', draft: { w: 3, h: 2, cells: 'S_E##', title: 'Short', time: '20' },
          want: NEW, says: /draft .* left out/ },
        { name: 'a draft of more cells than its size', draft: { w: 3, h: 2, cells: 'S_E####', title: 'Long', time: '20' },
          want: NEW, says: /draft .* left out/ },
    ];
    const loaded = () => mustWaitFor(page, 'the game', () => window.Module && Module.calledRun &&
                                     document.getElementById('levels').hasAttribute('data-ready'), null, 20000);
    for (const c of cases) {
        // The draft stored while no editor is loaded: an open one keeps its
        // own board as the page goes.
        await page.goto(origin + '/');
        await loaded();
        await page.evaluate(d => localStorage.setItem('rollaway-editor-draft', JSON.stringify(d)), c.draft);
        await page.reload();
        await loaded();
        await page.click('#makeLevel');
        await mustWaitFor(page, 'the editor to open', () => window.rollawayEditor && !document.getElementById('editor').hidden);
        const made = await fileText(page);
        const note = await page.evaluate(() => document.querySelector('.ed-note').textContent);
        check(`${c.name}, kept in the browser, opens as ${c.want === NEW ? 'a new board, with a note' : 'it was'}`,
              made === c.want && c.says.test(note), JSON.stringify({ made, note }));
    }
    check('no error in the console (stored drafts)', errors.length === 0, errors.join(' | '));
    await context.close();
}

(async () => {
    fs.mkdirSync(outDir, { recursive: true });
    // A copy, which the test builds anew.
    const site = path.join(outDir, 'site');
    fs.rmSync(site, { recursive: true, force: true });
    fs.cpSync(webDir, site, { recursive: true });
    const server = await serve(site);
    const asked = [];
    server.on('request', request => asked.push(new URL(request.url, 'http://127.0.0.1').pathname));
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    const context = await browser.newContext(PHONE);
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    const blocked = [];
    await context.route('**/*', route => {
        const url = new URL(route.request().url());
        if (url.protocol === 'data:' || url.protocol === 'blob:' || url.origin === origin)
            return route.continue();
        blocked.push(url.href);
        return route.abort('blockedbyclient');
    });
    const errors = [];
    try {
        const page = await openPage(context, origin + '/', errors);
        const finger = new Finger(await context.newCDPSession(page));
        await mustWaitFor(page, 'the service worker', () => navigator.serviceWorker.ready.then(r => !!r.active), null, 20000);
        await mustWaitFor(page, 'the page kept', () => caches.keys().then(k => k.length === 1), null, 20000);
        const early = asked.filter(name => /editor\./.test(name));
        check('the first load, the service worker\'s too, fetches nothing of the editor', early.length === 0, early.join(' '));
        await openEditor(page, finger);
        check('"Make a level" fetches the editor and opens it over the game',
              asked.includes('/editor.js') && asked.includes('/editor.css') && await shown(page));
        await paletteIsTheTable(page);
        await cellsAsTheGameDraws(page);
        await paintLevel(page, finger);
        await messageShowsCell(page, finger);
        await playAndEdit(page, finger);
        await shareAndDownload(browser, page, finger, origin);
        await fieldsAndFiles(page, finger);
        await readsAsTheGame(page);
        const last = await undoTable(page, finger);
        await manySteps(page);
        const kept = await fileText(page);
        check('after the table and its redos the board is the one they made', kept === last, JSON.stringify(kept));

        await byMouse(browser, origin);
        await storedDrafts(browser, origin);
        await tapsAsDrawn(browser, origin);
        await tapOn(page, finger, '#edBack');
        check('Back leaves the editor and the game goes on',
              await waitFor(page, 'the game to go on', () => document.getElementById('editor').hidden &&
                            Module._rollawayPaused() === 0, null, 5000));
        await page.reload();
        await mustWaitFor(page, 'the game after the reload', () => window.Module && Module.calledRun &&
                          document.getElementById('levels').hasAttribute('data-ready'), null, 20000);
        await openEditor(page, finger);
        check('the draft comes back after a reload', await fileText(page) === kept, JSON.stringify(await fileText(page)).slice(0, 200));
        await context.setOffline(true);
        await page.reload();
        await mustWaitFor(page, 'the game after the offline reload', () => window.Module && Module.calledRun &&
                          document.getElementById('levels').hasAttribute('data-ready'), null, 20000);
        await openEditor(page, finger);
        check('with the network gone, the editor opens and the draft comes back', await fileText(page) === kept);

        // A new build, with the network back: its worker keeps the editor
        // too, as this page had it, so it opens offline on the new build.
        await context.setOffline(false);
        const index = path.join(site, 'index.html');
        fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', '<meta name="rollaway-build" content="2"><title>'));
        execFileSync('cmake', [`-DSITE=${site}`, `-DTEMPLATE=${path.join(SOURCE, 'web', 'service-worker.js.in')}`,
                               '-DLAZY=editor.js;editor.css', '-P', path.join(SOURCE, 'cmake', 'BrowserSite.cmake')]);
        await page.reload();
        let rebuilt = false;
        for (const end = Date.now() + 30000; !rebuilt && Date.now() < end;) {
            rebuilt = await page.evaluate(() => !!document.querySelector('meta[name="rollaway-build"]') &&
                                                window.Module && Module.calledRun && !!navigator.serviceWorker.controller &&
                                                caches.keys().then(k => k.length === 1)).catch(() => false);
            if (!rebuilt)
                await page.waitForTimeout(100);
        }
        const keptLazy = await page.evaluate(() => caches.keys().then(k => caches.open(k[0]))
            .then(c => Promise.all([c.match('editor.js'), c.match('editor.css')])).then(m => m.every(Boolean))).catch(() => false);
        await context.setOffline(true);
        await page.reload();
        await mustWaitFor(page, 'the new build offline', () => window.Module && Module.calledRun &&
                          document.getElementById('levels').hasAttribute('data-ready'), null, 20000);
        await openEditor(page, finger);
        check('a new build keeps the editor for a page that had it: offline it opens, the draft with it',
              rebuilt && keptLazy && await fileText(page) === kept, `rebuilt ${rebuilt}, kept ${keptLazy}`);

        // A 40x30 board: how long painting a cell takes, measured, not held to.
        const wide = ('#' + '_'.repeat(38) + '#\n').repeat(30) + '@60@Wide@\n';
        await page.setInputFiles('#edFile', { name: 'wide.txt', mimeType: 'text/plain', buffer: Buffer.from(wide) });
        await mustWaitFor(page, 'the 40x30 board', s => String.fromCharCode.apply(null, rollawayEditor.bytes()) === s, wide);
        const ms = await page.evaluate(() => {
            const canvas = document.getElementById('edCanvas');
            const box = canvas.getBoundingClientRect();
            const times = [];
            for (let k = 0; k < 50; ++k) {
                const at = { clientX: box.left + 5 + (k % 20) * 4, clientY: box.top + box.height / 2, pointerId: 7, pointerType: 'touch', bubbles: true, isPrimary: true };
                const t0 = performance.now();
                canvas.dispatchEvent(new PointerEvent('pointerdown', at));
                canvas.dispatchEvent(new PointerEvent('pointerup', at));
                times.push(performance.now() - t0);
            }
            times.sort((a, b) => a - b);
            return [times[25], times[49]];
        });
        console.log(`painting a cell of a 40x30 board: ${ms[0].toFixed(2)} ms median, ${ms[1].toFixed(2)} ms at most`);
        const checking = await page.evaluate(() => {
            const t0 = performance.now();
            for (let k = 0; k < 10; ++k)
                rollawayBridge.checkLevel(rollawayEditor.bytes());
            return (performance.now() - t0) / 10;
        });
        console.log(`levelcheck of a 40x30 board, after the frame that shows the change: ${checking.toFixed(2)} ms`);

        // A shipped level with every kind of pusher, for the picture.
        await page.click('#edTab-level');
        await page.selectOption('#edShipped', '4');
        for (const [width, height] of [[844, 390], [640, 360], [2560, 1440], [360, 640], [390, 844]])
            await checkLayout(page, width, height);
        check('no error in the console (editor)', errors.length === 0, errors.join(' | '));
        check('the page asks for nothing but its own files', blocked.length === 0, blocked.join(' '));
    } catch (error) {
        check('the editor test ran to its end', false, error.stack);
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`browser editor: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed === 0 ? 0 : 1);
})();
