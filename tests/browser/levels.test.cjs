// A player's own levels in the browser page: opened through the file picker
// or dropped, shared as a "#level=" link, and links of every damaged kind.
// Under a clock held by the test, a linked level's frames must equal those
// the desktop build draws for the same file, byte for byte, and what the page
// lists for a level must be what the desktop's levelcheck prints.
//
//   node levels.test.cjs WEB_DIR SNAPSHOT LEVELCHECK DATA_DIR OUT_DIR CHROMIUM
//
// SNAPSHOT and LEVELCHECK are tools of a desktop build. ROLLAWAY_SCREENSHOT=FILE
// also saves a picture of the page playing a linked level. Needs
// playwright-core (NODE_PATH).
'use strict';

const { chromium } = require('playwright-core');
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { results, check, readBmp, countDifferences, canvasPixels, serve } = require('./common.cjs');

const [webDir, snapshot, levelcheck, dataDir, outDir, chromiumPath] = process.argv.slice(2);
if (!chromiumPath) {
    console.error('usage: node levels.test.cjs WEB_DIR SNAPSHOT LEVELCHECK DATA_DIR OUT_DIR CHROMIUM');
    process.exit(2);
}

const PHASE = { GET_READY: 1, GO: 2, PLAYING: 3, FINISHED: 5 };
const FRAME_EVERY = 500;
// The rows of the "Score:" line, which carries over from earlier attempts.
const SCORE_ROWS = Array.from({ length: 17 }, (_, i) => 22 + i);

// Holding Right from the start of play finishes it; 'x' is no cell character.
const CORRIDOR = '############\n#__o_______#\n#S_>_x_o__E#\n#__o_______#\n############\n@9@Shared corridor@\n';
const NO_EXIT = '#######\n#S_o__#\n#######\n@20@Nowhere to go@\n';
const NO_START = '#######\n#__o_E#\n#######\n@20@No start@\n';
// An empty first line: the board has no cells, and the game cannot read it.
const NO_BOARD = '\n#S__E#\n@10@No board@\n';
// A title too wide for the status line: the page measures it in the game's own font.
const WIDE_TITLE = '#######\n#S___E#\n#######\n@20@A title far too wide for the status line of the screen@\n';

const linkOf = bytes => '#level=' + zlib.deflateRawSync(Buffer.from(bytes)).toString('base64url');
// As Python's urlsafe_b64encode writes it: with "=" padding.
const paddedLinkOf = bytes => '#level=' + zlib.deflateRawSync(Buffer.from(bytes)).toString('base64')
    .replace(/\+/g, '-').replace(/\//g, '_');
// The corridor with blanks after its closing "@", which the game never reads:
// packed, 1 and 2 bytes over a multiple of 3, so padded with "==" and "=".
const TWO_PADS = CORRIDOR + ' ';
const ONE_PAD = CORRIDOR + '  ';

// Where the game is on the page, in CSS pixels.
const canvasBox = page => page.evaluate(() => {
    const box = Module.canvas.getBoundingClientRect();
    return [box.left, box.top, box.width, box.height].join(',');
});

// A data folder holding the game's images and one level as level0.txt (or
// another name): what the desktop plays for that file.
function dataFor(name, level, file = 'level0.txt') {
    const dir = path.join(outDir, name);
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    for (const image of ['texture17.bmp', 'tiles2.bmp', 'font.bmp'])
        fs.copyFileSync(path.join(dataDir, image), path.join(dir, image));
    fs.writeFileSync(path.join(dir, file), level);
    return dir;
}

// What the page calls a level a link carries.
const LINKED = 'the linked level';

// The desktop levelcheck's lines for a level in a file of that name, the
// name the page gives it: the opened file's own, or LINKED.
function levelcheckSays(level, name) {
    const dir = dataFor('check', level, name);
    const run = spawnSync(levelcheck, ['--quiet', '--font', path.join(dataDir, 'font.bmp'), '--', name],
                          { cwd: dir, encoding: 'utf8' });
    return run.stdout.split('\n').filter(line => line !== '');
}

// Pixels of the page's canvas (R,G,B,A) that differ from a desktop frame.
async function differingPixels(page, bmpFile, skipRows = []) {
    return countDifferences(await canvasPixels(page), readBmp(bmpFile), skipRows);
}

// The desktop's Get ready frame at 0 ms of level 0 of a data folder.
function desktopGetReady(dir, name) {
    const file = path.join(outDir, name);
    execFileSync(snapshot, ['--data', dir, 'frame', '0', 'get-ready', '0', file]);
    return file;
}

// A page under the held clock, set up and with its level in place (a link's
// level is in place before the first frame), no frame drawn yet.
async function openPage(context, url, errors) {
    const page = await context.newPage();
    page.on('console', message => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', error => errors.push(error.message));
    // No records: the results show no line, as the desktop's frames here
    // are drawn (records.test.cjs tests the line).
    await page.addInitScript(() => { window.Module = { heldClock: true, keepRecords: false }; });
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.calledRun &&
                               document.getElementById('levels').hasAttribute('data-ready'), null, { timeout: 20000 });
    return page;
}

const pageState = page => page.evaluate(() => ({
    state: document.getElementById('levels').getAttribute('data-state'),
    title: document.title,
    message: document.getElementById('levelMessage').textContent,
    problems: document.getElementById('levelProblems').hidden ? []
        : document.getElementById('levelProblems').textContent.split('\n'),
    back: !document.getElementById('backToLevels').hidden,
    hash: location.hash,
    level: Module._rollawayLevelNumber(),
    phase: Module._rollawayPhase(),
}));

const runPasses = (page, from, to) => page.evaluate(([from, to]) => {
    for (let t = from; t <= to; t += 10)
        Module._rollawayRunPassAt(t);
}, [from, to]);

const waitForState = (page, state) => page.waitForFunction(
    s => document.getElementById('levels').getAttribute('data-state') === s, state, { timeout: 5000 });

// Opened through the file picker, the file plays from its Get ready, titled
// and checked; then a dropped file takes its place; Share makes the link.
async function openAndShare(context, origin, shipped) {
    const errors = [];
    const page = await openPage(context, origin + '/', errors);
    // The game stays where it is whatever appears beside it.
    const firstBox = await canvasBox(page);
    const moved = [];
    const stillThere = async what => {
        const box = await canvasBox(page);
        if (box !== firstBox)
            moved.push(`${what}: ${firstBox} -> ${box}`);
    };
    await page.setInputFiles('#levelFile', { name: 'corridor.txt', mimeType: 'text/plain', buffer: Buffer.from(CORRIDOR) });
    await waitForState(page, 'own');
    await stillThere('a message and levelcheck\'s list');
    await runPasses(page, 0, 0);
    let s = await pageState(page);
    const corridor = desktopGetReady(dataFor('corridor', CORRIDOR), 'desktop-corridor.bmp');
    const differing = await differingPixels(page, corridor);
    check('a file opened through the picker plays from Get ready, drawn as on the desktop',
          s.phase === PHASE.GET_READY && s.level === 0 && differing === 0, `${JSON.stringify(s)}, ${differing} pixels differ`);
    check('the page title shows the level\'s title, with "Back to the levels" beside the game',
          s.title.startsWith('Shared corridor') && s.back, `${s.title}, back ${s.back}`);
    const says = levelcheckSays(CORRIDOR, 'corridor.txt');
    check('levelcheck\'s warning for the file is listed under the game, as the desktop\'s levelcheck prints it',
          says.length === 1 && JSON.stringify(s.problems) === JSON.stringify(says),
          `page ${JSON.stringify(s.problems)}, desktop ${JSON.stringify(says)}`);

    await page.click('#shareLevel');
    await page.waitForFunction(() => !document.getElementById('levelLink').hidden, null, { timeout: 5000 });
    await stillThere('the link');
    const link = await page.inputValue('#levelLink');
    const clipboard = await page.evaluate(() => navigator.clipboard.readText());
    const code = /#level=([A-Za-z0-9_-]*)$/.exec(link);
    check('Share copies a link holding the file\'s bytes, raw deflate in base64url without padding',
          clipboard === link && link.startsWith(origin + '/#level=') && code &&
          zlib.inflateRawSync(Buffer.from(code[1], 'base64url')).toString() === CORRIDOR, link);

    // A dropped file plays in place of the opened one.
    await page.evaluate(text => {
        const carried = new DataTransfer();
        carried.items.add(new File([text], 'nowhere.txt', { type: 'text/plain' }));
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: carried, bubbles: true, cancelable: true }));
    }, NO_EXIT);
    await page.waitForFunction(() => document.title.startsWith('Nowhere to go'), null, { timeout: 5000 })
        .catch(() => {});
    await runPasses(page, 0, 0);
    s = await pageState(page);
    check('a file dropped on the page plays, and its problems are listed',
          s.state === 'own' && s.title.startsWith('Nowhere to go') && s.phase === PHASE.GET_READY &&
          JSON.stringify(s.problems) === JSON.stringify(levelcheckSays(NO_EXIT, 'nowhere.txt')), JSON.stringify(s));

    await page.click('#backToLevels');
    await runPasses(page, 0, 0);
    s = await pageState(page);
    const back = await differingPixels(page, shipped, SCORE_ROWS);
    check('"Back to the levels" plays shipped level 0 again', s.state === 'shipped' && s.title === 'rollaway' &&
          s.level === 0 && s.phase === PHASE.GET_READY && !s.back && back === 0, `${JSON.stringify(s)}, ${back} pixels differ`);
    // The link pasted into the address of the open page.
    await page.evaluate(hash => { location.hash = hash; }, new URL(link).hash);
    const pasted = await waitForState(page, 'own').then(() => pageState(page), () => null);
    check('a link pasted into the address of the open page plays', pasted && pasted.title.startsWith('Shared corridor') &&
          pasted.message.startsWith('Playing the linked level, \u201cShared corridor\u201d'), JSON.stringify(pasted));
    // A damaged one then leaves the player's level playing, and says so.
    await page.evaluate(() => { location.hash = '#level=Zm9v*YmFy'; });
    await page.waitForFunction(() => /damaged/.test(document.getElementById('levelMessage').textContent), null,
                               { timeout: 5000 }).catch(() => {});
    const damaged = await pageState(page);
    check('a damaged link pasted while the player\'s own level plays says that level goes on, and it does',
          damaged.state === 'own' && damaged.title.startsWith('Shared corridor') &&
          /not base64url\. The level you were playing goes on\.$/.test(damaged.message), JSON.stringify(damaged));
    await stillThere('a damaged link\'s message');
    await page.click('#backToLevels');
    await stillThere('the shipped levels again');
    check('the game does not move when a message, a link or levelcheck\'s list appears beside it, nor when they go',
          moved.length === 0, moved.join('; '));
    check('no error in the console (open and share)', errors.length === 0, errors.join(' | '));
    await page.close();
    return link;
}

// The shared link in a new page: the level's frames as the desktop draws
// them; finishing plays it again.
async function playLink(context, link) {
    const dir = dataFor('corridor', CORRIDOR);
    const script = path.join(outDir, 'hold-right.txt');
    fs.writeFileSync(script, '0 R\n');
    const count = Number(/(\d+) frames/.exec(execFileSync(snapshot,
        ['--data', dir, 'replay', '0', script, String(FRAME_EVERY), path.join(outDir, 'corridor-')],
        { encoding: 'utf8' }))[1]);

    const errors = [];
    const page = await openPage(context, link, errors);
    await page.focus('#canvas');
    let identical = 0;
    const phases = new Set();
    for (let k = 0; k < count; ++k) {
        await runPasses(page, k === 0 ? 0 : (k - 1) * FRAME_EVERY + 10, k * FRAME_EVERY);
        if (k === 0)
            await page.keyboard.down('ArrowRight');
        if (k === 4 && process.env.ROLLAWAY_SCREENSHOT)
            await page.screenshot({ path: process.env.ROLLAWAY_SCREENSHOT });
        phases.add(await page.evaluate(() => Module._rollawayPhase()));
        const name = path.join(outDir, `corridor-${String(k).padStart(4, '0')}.bmp`);
        const differing = await differingPixels(page, name);
        if (differing === 0)
            ++identical;
        else
            console.log(`frame ${k} (${k * FRAME_EVERY} ms): ${differing} pixels differ from ${name}`);
    }
    let s = await pageState(page);
    check(`a shared link plays its level: the desktop's ${count} frames of that file, byte for byte`,
          identical === count && phases.has(PHASE.PLAYING) && phases.has(PHASE.FINISHED) &&
          s.title.startsWith('Shared corridor') && s.hash === new URL(link).hash,
          `${count - identical} differ, phases ${[...phases]}, title ${s.title}`);

    await page.keyboard.up('ArrowRight');
    await page.keyboard.press('Enter');
    const last = (count - 1) * FRAME_EVERY;
    await runPasses(page, last + 10, last + 10);
    await runPasses(page, 0, 0);
    s = await pageState(page);
    const again = await differingPixels(page, path.join(outDir, 'desktop-corridor.bmp'), SCORE_ROWS);
    check('Return after finishing the linked level plays it again', s.level === 0 && s.phase === PHASE.GET_READY &&
          s.state === 'own' && again === 0, `${JSON.stringify(s)}, ${again} pixels differ`);
    check('no error in the console (linked level)', errors.length === 0, errors.join(' | '));
    await page.close();
}

// Links of every damaged kind say what is wrong and leave the shipped levels
// playing; a level levelcheck finds problems in plays with them listed.
async function linkTable(context, origin, shipped) {
    // Just 64 KB plays; a byte more is refused before it is all unpacked.
    const padded = size => CORRIDOR + '\n'.repeat(size - CORRIDOR.length);
    const valid = zlib.deflateRawSync(Buffer.from(CORRIDOR));
    const text = valid.toString('base64url');
    const cases = [
        { name: 'not base64url', hash: '#level=Zm9v*YmFy', says: 'not base64url' },
        { name: 'empty', hash: '#level=', says: 'not base64url' },
        { name: 'not deflate', hash: '#level=' + Buffer.from('plain words, not packed').toString('base64url'), says: 'not raw deflate' },
        { name: 'cut short', hash: '#level=' + valid.subarray(0, valid.length - 6).toString('base64url'), says: 'not raw deflate' },
        // No base64 text is one letter more than a multiple of four long.
        { name: '4k + 1 letters', hash: '#level=' + text.slice(0, 4 * Math.floor((text.length - 1) / 4) + 1), says: 'not base64url' },
        { name: 'more than 64 KB', hash: linkOf(padded(65537)), says: 'more than 64 KB' },
        { name: 'a bomb', hash: linkOf(Buffer.alloc(50 << 20, 0x5f)), says: 'more than 64 KB' },
        { name: 'no start cell', hash: linkOf(NO_START), says: 'cannot play', listed: NO_START },
        { name: 'no board', hash: linkOf(NO_BOARD), says: 'cannot play', listed: NO_BOARD },
        { name: 'exactly 64 KB', hash: linkOf(padded(65536)), plays: 'Shared corridor', listed: padded(65536) },
        { name: 'no exit', hash: linkOf(NO_EXIT), plays: 'Nowhere to go', listed: NO_EXIT },
        { name: 'a title too wide', hash: linkOf(WIDE_TITLE), plays: 'A title far', listed: WIDE_TITLE },
        { name: '"==" padding', hash: paddedLinkOf(TWO_PADS), plays: 'Shared corridor', listed: TWO_PADS },
        { name: '"=" padding', hash: paddedLinkOf(ONE_PAD), plays: 'Shared corridor', listed: ONE_PAD },
        { name: 'its padding escaped as %3D', hash: paddedLinkOf(TWO_PADS).replace(/=/g, '%3D').replace('#level%3D', '#level='),
          plays: 'Shared corridor', listed: TWO_PADS },
        { name: 'padding where none belongs', hash: linkOf(CORRIDOR) + '==', says: 'not base64url' },
        { name: 'too much padding', hash: paddedLinkOf(ONE_PAD) + '==', says: 'not base64url' },
    ];
    check('the padded links are padded as Python writes them', paddedLinkOf(TWO_PADS).endsWith('==') &&
          /[^=]=$/.test(paddedLinkOf(ONE_PAD)) && !paddedLinkOf(CORRIDOR).endsWith('='));
    const errors = [];
    for (const c of cases) {
        const page = await openPage(context, origin + '/' + c.hash, errors);
        await runPasses(page, 0, 0);
        const s = await pageState(page);
        const listed = c.listed ? levelcheckSays(c.listed, LINKED) : [];
        const listOk = JSON.stringify(s.problems) === JSON.stringify(listed) && (!c.listed || listed.length > 0);
        if (c.plays) {
            check(`link with ${c.name}: plays, levelcheck's problems listed`, s.state === 'own' &&
                  s.title.startsWith(c.plays) && s.phase === PHASE.GET_READY && listOk, JSON.stringify(s));
        } else {
            const differing = await differingPixels(page, shipped);
            check(`link with ${c.name}: says so, then level 0 plays`, s.message.includes(c.says) && s.state === 'shipped' &&
                  s.title === 'rollaway' && s.level === 0 && differing === 0 && listOk,
                  `${JSON.stringify(s)}, ${differing} pixels differ, levelcheck ${JSON.stringify(listed)}`);
        }
        await page.close();
    }
    check('no error in the console (damaged links)', errors.length === 0, errors.join(' | '));
}

// Opened files are named by their own names, in levelcheck's list (as the
// desktop's levelcheck names a file of that name) and in the messages; titles
// read as UTF-8 where they are that, as Latin-1 otherwise, and without the
// line ends the game's status line does not draw either. A title with
// nothing to show is announced as an untitled level, from a file or a link.
async function namesAndTitles(context, origin) {
    const board = '#######\n#S_x_E#\n#######\n';
    const UNTITLED = 'an untitled level';
    const cases = [
        { file: 'caf\u00e9 level.txt', bytes: Buffer.from(board + '@20@Caf\u00e9 \u00e0 la cr\u00e8me@\n'),
          title: 'Caf\u00e9 \u00e0 la cr\u00e8me \u2013 rollaway', quoted: '\u201cCaf\u00e9 \u00e0 la cr\u00e8me\u201d' },
        { file: '-latin.txt', bytes: Buffer.concat([Buffer.from(board + '@20@Caf'), Buffer.from([0xe9]), Buffer.from('@\n')]),
          title: 'Caf\u00e9 \u2013 rollaway', quoted: '\u201cCaf\u00e9\u201d' },
        { file: 'bare.txt', bytes: Buffer.from(board + '@20@\n'), title: 'rollaway', quoted: UNTITLED },
        { file: 'blanks.txt', bytes: Buffer.from(board + '@20@   @\n'), title: 'rollaway', quoted: UNTITLED },
        { file: 'two lines.txt', bytes: Buffer.from(board + '@20@Up\r\nDown@\n'), title: 'UpDown \u2013 rollaway',
          quoted: '\u201cUpDown\u201d' },
        { file: 'untitled.txt', bytes: Buffer.from(board), title: 'untitled.txt \u2013 rollaway',
          quoted: '\u201cuntitled.txt\u201d' },
        { link: true, bytes: Buffer.from(board + '@20@@\n'), title: 'rollaway', quoted: UNTITLED },
        { link: true, bytes: Buffer.from(board + '@20@Linked@\n'), title: 'Linked \u2013 rollaway',
          quoted: '\u201cLinked\u201d' },
    ];
    const errors = [];
    const page = await openPage(context, origin + '/', errors);
    for (const c of cases) {
        const name = c.link ? LINKED : c.file;
        await page.evaluate(() => { document.title = 'rollaway?'; });
        if (c.link)
            await page.evaluate(hash => { location.hash = hash; }, linkOf(c.bytes));
        else
            await page.setInputFiles('#levelFile', { name: c.file, mimeType: 'text/plain', buffer: c.bytes });
        await page.waitForFunction(() => document.title !== 'rollaway?', null, { timeout: 5000 }).catch(() => {});
        const s = await pageState(page);
        const says = levelcheckSays(c.bytes, name);
        check(`${c.link ? 'a link' : c.file}: levelcheck's list names the ${c.link ? 'linked level' : 'file'}, ` +
              `the title shows as ${JSON.stringify(c.title)}, the message as ${JSON.stringify(c.quoted)}`,
              s.state === 'own' && s.title === c.title && !/[\n\r]/.test(s.message) &&
              s.message.startsWith(`Playing ${c.link ? LINKED : 'the file ' + c.file}, ${c.quoted};`) &&
              says.length > 0 && says.every(line => line.startsWith(name + ':')) &&
              JSON.stringify(s.problems) === JSON.stringify(says),
              `${JSON.stringify(s)}, desktop ${JSON.stringify(says)}`);
    }
    check('no error in the console (names and titles)', errors.length === 0, errors.join(' | '));
    await page.close();
}

// A level with 60 problems in a desktop window: the game stays where it was,
// whole, and the list scrolls in its own box.
async function manyProblems(browser, origin) {
    const rows = ['####', '#S_#', ...Array(60).fill('#x_#'), '#E_#', '####'];
    const level = rows.join('\n') + '\n@30@Sixty problems@\n';
    const context = await browser.newContext({ viewport: { width: 1366, height: 700 } });
    const errors = [];
    const page = await openPage(context, origin + '/', errors);
    const before = await canvasBox(page);
    await page.setInputFiles('#levelFile', { name: 'sixty.txt', mimeType: 'text/plain', buffer: Buffer.from(level) });
    await waitForState(page, 'own');
    const s = await pageState(page);
    const layout = await page.evaluate(() => {
        const inView = r => r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
        const report = document.getElementById('levelReport');
        const root = document.scrollingElement;
        return { inView: inView(Module.canvas.getBoundingClientRect()) && inView(report.getBoundingClientRect()) &&
                         [...document.querySelectorAll('button, label')].filter(b => b.offsetParent !== null)
                             .every(b => inView(b.getBoundingClientRect())),
                 listScrolls: report.scrollHeight > report.clientHeight + 100 &&
                              ['auto', 'scroll'].includes(getComputedStyle(report).overflowY),
                 pageScrolls: root.scrollHeight > innerHeight || root.scrollWidth > innerWidth };
    });
    const after = await canvasBox(page);
    check('1366x700, a level with 60 problems: the game stays where it was, whole in view with every button, ' +
          'and the list scrolls in its own box', s.problems.length === 60 && before === after &&
          layout.inView && layout.listScrolls && !layout.pageScrolls,
          `${s.problems.length} problems, ${before} -> ${after}, ${JSON.stringify(layout)}`);
    check('no error in the console (60 problems)', errors.length === 0, errors.join(' | '));
    await context.close();
}

// Where the page may not write to the clipboard, the link is shown selected
// to copy by hand; a shipped level is shared as its file.
async function shareByHand(browser, origin) {
    const context = await browser.newContext();
    await context.addInitScript(() => {
        navigator.clipboard.writeText = () => Promise.reject(new DOMException('not allowed', 'NotAllowedError'));
    });
    const errors = [];
    const page = await openPage(context, origin + '/', errors);
    await runPasses(page, 0, 0);
    await page.click('#shareLevel');
    await page.waitForFunction(() => document.activeElement === document.getElementById('levelLink'), null, { timeout: 5000 });
    const shown = await page.evaluate(() => {
        const field = document.getElementById('levelLink');
        return { link: field.value, selected: field.selectionStart === 0 && field.selectionEnd === field.value.length,
                 message: document.getElementById('levelMessage').textContent };
    });
    const code = /#level=([A-Za-z0-9_-]*)$/.exec(shown.link);
    check('without the clipboard the link is shown selected, to copy by hand; it holds shipped level 0',
          shown.selected && /by hand/.test(shown.message) && code &&
          zlib.inflateRawSync(Buffer.from(code[1], 'base64url')).equals(fs.readFileSync(path.join(dataDir, 'level0.txt'))),
          JSON.stringify(shown));
    check('no error in the console (share by hand)', errors.length === 0, errors.join(' | '));
    await context.close();
}

// In real time, as a player: the button's file chooser, then the level plays
// without another click (the page gives the game its focus back), and
// finishing it plays it again.
async function openInRealTime(context, origin) {
    const errors = [];
    const page = await context.newPage();
    page.on('console', message => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(origin + '/');
    await page.waitForFunction(() => window.Module && Module.calledRun && document.activeElement === Module.canvas,
                               null, { timeout: 20000 });
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('text=Open a level')]);
    await chooser.setFiles({ name: 'corridor.txt', mimeType: 'text/plain', buffer: Buffer.from(CORRIDOR) });
    const playing = await page.waitForFunction(() => document.title.startsWith('Shared corridor') &&
                                               Module._rollawayPhase() === 3, null, { timeout: 5000 })
        .then(() => true, () => false);
    check('in real time, the file chosen with "Open a level" plays without another click', playing);
    await page.keyboard.down('ArrowRight');
    const finished = await page.waitForFunction(() => Module._rollawayPhase() === 5, null, { timeout: 10000 })
        .then(() => true, () => false);
    await page.keyboard.up('ArrowRight');
    await page.keyboard.press('Enter');
    // Level 0 again, of the folder that holds the file.
    const again = await page.waitForFunction(size => Module._rollawayPhase() === 1 && Module._rollawayLevelNumber() === 0 &&
                                             Module._rollawayReadLevelFile() === size, CORRIDOR.length, { timeout: 5000 })
        .then(() => true, () => false);
    check('holding Right finishes it, and Return plays it again', finished && again, `finished ${finished}`);
    check('no error in the console (real time)', errors.length === 0, errors.join(' | '));
    await page.close();
}

(async () => {
    fs.mkdirSync(outDir, { recursive: true });
    const server = await serve(webDir);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const shipped = desktopGetReady(dataDir, 'desktop-level0.bmp');
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    const blocked = [];
    await context.route('**/*', route => {
        const url = new URL(route.request().url());
        if (url.protocol === 'data:' || url.origin === origin)
            return route.continue();
        blocked.push(url.href);
        return route.abort('blockedbyclient');
    });
    try {
        const link = await openAndShare(context, origin, shipped);
        await playLink(context, link);
        await linkTable(context, origin, shipped);
        await shareByHand(browser, origin);
        await namesAndTitles(context, origin);
        await manyProblems(browser, origin);
        await openInRealTime(context, origin);
        check('the page asks for nothing but its own files', blocked.length === 0, blocked.join(' '));
    } catch (error) {
        check('the levels test ran to its end', false, error.stack);
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`browser levels: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed === 0 ? 0 : 1);
})();
