// The page's pass in headless chromium, per shipped level, beside the native
// frame of the portable path (no SSE2, as the page's C++ is the same code).
// Each level comes into play through a "#level=" link, and the ball rests
// on its start cell with no key held, as in the native frame/playing bench:
//
// - 60 Hz: the page's own main loop under the real clock, one pass per
//   animation frame, FRAMES frames (default 180);
// - tight: the held clock, PASSES passes (default 600) 10 ms apart run back
//   to back, one physics step each, as the native frame runs, after as many
//   to warm up.
//
// A first page plays a while before anything is timed, so that every page
// timed runs the browser's optimised code of the game (kept between pages)
// rather than its first quick compile. Each figure is the median of ROUNDS
// rounds (default 3).
//
// Each pass is split into update+paint (from the controls read to the frame
// drawn), show (the frame into the canvas) and the rest (controls, events,
// the call itself), in microseconds. With REPLAY=1 every level's input
// script is also played in the page and every 250 ms frame compared with
// the desktop's, byte for byte.
//
//   node web_bench.cjs SITE_DIR[,SITE_DIR...] SNAPSHOT DATA_DIR SOLUTIONS NATIVE_JSON OUT_DIR CHROMIUM
//
// Several sites (builds of the page) are timed in the same run, a round of
// each in turn, and each gets its own table.
// NATIVE_JSON is Google Benchmark's JSON of rollaway_bench built without
// SSE2 (frame/playing/levelN). Needs playwright-core (NODE_PATH).
'use strict';

const { chromium } = require('playwright-core');
const fs = require('fs');
const path = require('path');
const { serve } = require('../tests/browser/common.cjs');
const { openLevel, replayLevel } = require('../tests/browser/replay.cjs');

const [siteList, snapshot, dataDir, solutions, nativeJson, outDir, chromiumPath] = process.argv.slice(2);
const sites = siteList.split(',');
if (!chromiumPath) {
    console.error('usage: node web_bench.cjs SITE_DIR SNAPSHOT DATA_DIR SOLUTIONS NATIVE_JSON OUT_DIR CHROMIUM');
    process.exit(2);
}
const FRAMES = Number(process.env.FRAMES || 180);
const PASSES = Number(process.env.PASSES || 600);
// Each figure is the median of ROUNDS rounds over all levels.
const ROUNDS = Number(process.env.ROUNDS || 3);
const PLAYING = 3;

// Native microseconds per frame/playing/levelN: the fastest repetition's mean.
function nativeFrames(file) {
    const best = {};
    for (const b of JSON.parse(fs.readFileSync(file, 'utf8')).benchmarks) {
        const m = /^frame\/playing\/level(\d+)/.exec(b.run_name || b.name);
        if (!m || (b.run_type && b.run_type !== 'iteration'))
            continue;
        const us = b.real_time * ({ ns: 1e-3, us: 1, ms: 1e3 }[b.time_unit] || 1);
        best[m[1]] = Math.min(best[m[1]] ?? Infinity, us);
    }
    return best;
}

const counters = page => page.evaluate(() => ({
    passes: Module._rollawayPassesRun(), pass: Module._rollawayPassMilliseconds(),
    paint: Module._rollawayPaintMilliseconds(), show: Module._rollawayShowMilliseconds() }));

// Microseconds per pass of each part between two readings.
function parts(a, b, passes, total) {
    const paint = (b.paint - a.paint) * 1000 / passes;
    const show = (b.show - a.show) * 1000 / passes;
    const pass = total * 1000 / passes;
    return { pass, paint, show, rest: pass - paint - show };
}

async function realTime(context, origin, bytes) {
    const page = await openLevel(context, origin, bytes, false);
    await page.waitForFunction(p => Module._rollawayPhase() === p, PLAYING, { timeout: 10000 });
    const a = await counters(page);
    await page.evaluate(n => new Promise(resolve => {
        let left = n;
        const next = () => (--left <= 0 ? resolve() : requestAnimationFrame(next));
        requestAnimationFrame(next);
    }), FRAMES);
    const b = await counters(page);
    await page.close();
    const passes = b.passes - a.passes;
    return { ...parts(a, b, passes, b.pass - a.pass), passes };
}

async function tight(context, origin, bytes) {
    const page = await openLevel(context, origin, bytes, true);
    // Get ready and Go, then a few passes of play to warm up.
    const start = await page.evaluate(p => {
        let t = 0;
        while (Module._rollawayPhase() !== p || t < 2000) {
            Module._rollawayRunPassAt(t);
            t += 10;
        }
        return t;
    }, PLAYING);
    const run = (from, n) => page.evaluate(([from, n]) => {
        const begun = performance.now();
        for (let i = 0, t = from; i < n; ++i, t += 10)
            Module._rollawayRunPassAt(t);
        return performance.now() - begun;
    }, [from, n]);
    await run(start, PASSES);
    const a = await counters(page);
    const total = await run(start + 10 * PASSES, PASSES);
    const b = await counters(page);
    const phase = await page.evaluate(() => Module._rollawayPhase());
    await page.close();
    if (phase !== PLAYING)
        throw new Error(`the level left play during the tight passes (phase ${phase})`);
    return parts(a, b, PASSES, total);
}

(async () => {
    fs.mkdirSync(outDir, { recursive: true });
    const native = nativeFrames(nativeJson);
    const levels = fs.readdirSync(dataDir).map(n => /^level(\d+)\.txt$/.exec(n)).filter(Boolean)
        .map(m => Number(m[1])).sort((a, b) => a - b);
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    // Each site in a context of its own, its own server; the rounds take
    // the sites in turn, so that the machine's load falls on all alike.
    const servers = [];
    const runs = [];
    for (const site of sites) {
        const server = await serve(site);
        servers.push(server);
        const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
        await context.route('**/*', route => {
            const url = new URL(route.request().url());
            return url.hostname === '127.0.0.1' || url.protocol === 'data:' ? route.continue() : route.abort();
        });
        runs.push({ site, context, origin: `http://127.0.0.1:${server.address().port}`, rounds: [] });
    }
    let failed = false;
    const f = v => v.toFixed(1).padStart(7);
    try {
        // Warm up: the optimised code is made while this plays.
        for (const run of runs) {
            const page = await openLevel(run.context, run.origin, fs.readFileSync(path.join(dataDir, 'level0.txt')), true);
            await page.evaluate(() => { for (let t = 0; t < 40000; t += 10) Module._rollawayRunPassAt(t); });
            await page.waitForTimeout(2000);
            await page.close();
        }
        for (let r = 0; r < ROUNDS; ++r) {
            for (const run of runs) {
                const round = {};
                for (const n of levels) {
                    const bytes = fs.readFileSync(path.join(dataDir, `level${n}.txt`));
                    round[n] = { hz: await realTime(run.context, run.origin, bytes),
                                 tt: await tight(run.context, run.origin, bytes) };
                }
                run.rounds.push(round);
            }
        }
        const median = values => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
        for (const run of runs) {
            const mid = (n, which) => {
                const out = {};
                for (const key of Object.keys(run.rounds[0][n][which]))
                    out[key] = median(run.rounds.map(round => round[n][which][key]));
                return out;
            };
            console.log(`${run.site}: microseconds per pass, median of ${ROUNDS} round${ROUNDS === 1 ? "" : "s"}; ` +
                        'native = frame/playing of the portable path, same run');
            console.log('level |   60 Hz: pass   paint    show    rest | tight: pass   paint    show    rest | native | 60Hz/n tight/n');
            const sums = { hz: 0, tight: 0, n: 0 };
            for (const n of levels) {
                const hz = mid(n, 'hz');
                const tt = mid(n, 'tt');
                const nat = native[n];
                console.log(`${String(n).padStart(5)} | ${f(hz.pass)} ${f(hz.paint)} ${f(hz.show)} ${f(hz.rest)} | ` +
                            `${f(tt.pass)} ${f(tt.paint)} ${f(tt.show)} ${f(tt.rest)} | ${nat ? f(nat) : '      -'} | ` +
                            `${nat ? (hz.pass / nat).toFixed(2).padStart(6) : '     -'} ${nat ? (tt.pass / nat).toFixed(2).padStart(6) : '     -'}` +
                            (hz.passes < FRAMES * 0.9 ? `  (${hz.passes} passes in ${FRAMES} frames)` : ''));
                sums.hz += hz.pass;
                sums.tight += tt.pass;
                ++sums.n;
            }
            console.log(`mean  | ${f(sums.hz / sums.n)}                         | ${f(sums.tight / sums.n)}`);
        }
        if (process.env.REPLAY === '1') {
            for (const run of runs) {
                let frames = 0;
                let differ = false;
                for (const n of levels) {
                    if (!fs.existsSync(path.join(solutions, `level${n}.txt`)))
                        continue;
                    const r = await replayLevel(run.context, run.origin, { snapshot, dataDir, solutions, outDir, number: n });
                    frames += r.count;
                    if (r.differing.length || r.errors.length) {
                        differ = true;
                        console.log(`${run.site} level ${n}: ${r.differing.length} of ${r.count} frames differ ` +
                                    `${r.differing.slice(0, 5).join(', ')} ${r.errors.join(' | ')}`);
                    }
                }
                failed = failed || differ;
                console.log(`${run.site}: replays: ${frames} frames of ${levels.length} levels compared with the desktop's, ` +
                            (differ ? 'SOME DIFFER' : 'all byte for byte'));
            }
        }
    } finally {
        await browser.close();
        for (const server of servers)
            server.close();
    }
    process.exit(failed ? 1 : 0);
})().catch(error => {
    console.error(error.stack);
    process.exit(1);
});
