// A shipped level's input script played in the page under the held clock,
// as tools/snapshot's replay plays it on the desktop: the level comes in a
// "#level=" link, and every EVERY ms of game time the page's frame is
// compared with the desktop's, byte for byte.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { readBmp, countDifferences, canvasPixels } = require('./common.cjs');

const linkOf = bytes => '#level=' + zlib.deflateRawSync(Buffer.from(bytes)).toString('base64url');

// The script's lines as [ms, keys], keys a mask of the directions held:
// 1 left, 2 right, 4 up, 8 down.
function readScript(file) {
    const bits = { L: 1, R: 2, U: 4, D: 8 };
    const moves = [];
    for (const raw of fs.readFileSync(file, 'latin1').split('\n')) {
        const line = raw.replace(/#.*/, '').trim();
        if (!line)
            continue;
        const [ms, keys] = line.split(/\s+/);
        let mask = 0;
        for (const c of keys === '-' ? '' : keys)
            mask |= bits[c];
        moves.push([Number(ms), mask]);
    }
    return moves;
}

// A page under the held clock with the level of `bytes` in play, no frame
// drawn yet.
async function openLevel(context, origin, bytes, heldClock = true) {
    const page = await context.newPage();
    const errors = [];
    page.on('console', message => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', error => errors.push(error.message));
    // No records: the results show no line under them, as the desktop's
    // frames here are drawn (the records and their line have a test of
    // their own, records.test.cjs).
    await page.addInitScript(held => { window.Module = held ? { heldClock: true, keepRecords: false } : { keepRecords: false }; },
                             heldClock);
    await page.goto(origin + '/' + linkOf(bytes));
    await page.waitForFunction(() => window.Module && Module.calledRun &&
                               document.getElementById('levels').hasAttribute('data-ready'), null, { timeout: 20000 });
    page.errors = errors;
    return page;
}

// Passes from `from` to `to` ms, 10 ms apart, with the script's keys held as
// the desktop's replay holds them: in the pass at t, the keys of play time
// ps(t - 10), ps being the time since play began as the physics counts it
// (0 in the pass that starts play). The page takes queued keys at the end of
// a pass, so the keys for the pass at t + 20 are sent after the pass at t.
function runScripted(page, from, to, moves, state) {
    return page.evaluate(([from, to, moves, state]) => {
        const { playing: PLAYING, go: GO } = Module.phases;
        // The script's bits, in its order, and the page's controls for them.
        const press = ['left', 'right', 'up', 'down'].map(name => Module.controls.press[name]);
        const keysAt = ms => {
            let mask = 0;
            for (const [at, keys] of moves)
                if (at <= ms)
                    mask = keys;
            return mask;
        };
        for (let t = from; t <= to; t += 10) {
            Module._rollawayRunPassAt(t);
            const phase = Module._rollawayPhase();
            let want = 0;
            if (phase === PLAYING) {
                if (state.playStart === null)
                    state.playStart = t;
                want = keysAt(t + 10 - state.playStart);
            } else {
                state.playStart = null;
                if (phase === GO)
                    want = keysAt(0);
            }
            for (let control = 0; control < 4; ++control)
                if (((want ^ state.held) >> control) & 1)
                    Module._rollawayPress(press[control], (want >> control) & 1);
            state.held = want;
        }
        return state;
    }, [from, to, moves, state]);
}

// Level `number` of dataDir played by its script in the page; returns the
// frames compared and those that differ (written as BMPs into outDir).
async function replayLevel(context, origin, { snapshot, dataDir, solutions, outDir, number, every = 250, writeBmp }) {
    const script = path.join(solutions, `level${number}.txt`);
    const prefix = path.join(outDir, `replay${number}-`);
    const count = Number(/(\d+) frames/.exec(execFileSync(snapshot,
        ['--data', dataDir, 'replay', String(number), script, String(every), prefix], { encoding: 'utf8' }))[1]);
    const page = await openLevel(context, origin, fs.readFileSync(path.join(dataDir, `level${number}.txt`)));
    const moves = readScript(script);
    let state = { playStart: null, held: 0 };
    const differing = [];
    for (let k = 0; k < count; ++k) {
        state = await runScripted(page, k === 0 ? 0 : (k - 1) * every + 10, k * every, moves, state);
        const name = `${prefix}${String(k).padStart(4, '0')}.bmp`;
        const pixels = await canvasPixels(page);
        const n = countDifferences(pixels, readBmp(name));
        if (n) {
            differing.push(`frame ${k}: ${n} pixels`);
            if (writeBmp)
                writeBmp(path.join(outDir, `page-replay${number}-${String(k).padStart(4, '0')}.bmp`), pixels);
        }
        fs.rmSync(name);
    }
    const errors = page.errors;
    await page.close();
    return { count, differing, errors };
}

module.exports = { linkOf, readScript, openLevel, runScripted, replayLevel };
