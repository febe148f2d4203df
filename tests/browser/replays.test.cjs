// Every shipped level played in the page by its input script under the held
// clock, each frame every 250 ms of game time compared with the desktop
// build's replay of the same script, byte for byte: the page's drawing
// paths (WebAssembly SIMD among them) give the desktop's pixels on every
// board, in every phase of an attempt.
//
//   node replays.test.cjs SITE_DIR SNAPSHOT DATA_DIR SOLUTIONS OUT_DIR CHROMIUM
//
// Needs playwright-core (NODE_PATH).
'use strict';

const { chromium } = require('playwright-core');
const fs = require('fs');
const path = require('path');
const { results, check, serve } = require('./common.cjs');
const { replayLevel } = require('./replay.cjs');

const [site, snapshot, dataDir, solutions, outDir, chromiumPath] = process.argv.slice(2);
if (!chromiumPath) {
    console.error('usage: node replays.test.cjs SITE_DIR SNAPSHOT DATA_DIR SOLUTIONS OUT_DIR CHROMIUM');
    process.exit(2);
}

(async () => {
    fs.mkdirSync(outDir, { recursive: true });
    const server = await serve(site);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    const context = await browser.newContext({ viewport: { width: 1000, height: 680 } });
    const blocked = [];
    await context.route('**/*', route => {
        const url = new URL(route.request().url());
        if (url.protocol === 'data:' || (url.hostname === '127.0.0.1' && url.port === String(server.address().port)))
            return route.continue();
        blocked.push(url.href);
        return route.abort('blockedbyclient');
    });
    const levels = fs.readdirSync(solutions).map(n => /^level(\d+)\.txt$/.exec(n)).filter(Boolean)
        .map(m => Number(m[1])).sort((a, b) => a - b);
    try {
        check('there are level scripts to replay', levels.length > 0, solutions);
        for (const number of levels) {
            const r = await replayLevel(context, origin, { snapshot, dataDir, solutions, outDir, number });
            check(`level ${number} replayed by its script: the desktop's ${r.count} frames byte for byte`,
                  r.count > 0 && r.differing.length === 0, r.differing.slice(0, 5).join(', '));
            check(`no error in the console (replay of level ${number})`, r.errors.length === 0, r.errors.join(' | '));
        }
        check('the replays ask for nothing but the page\'s own files', blocked.length === 0, blocked.join(' '));
    } catch (error) {
        check('the replays ran to their end', false, error.stack);
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`browser replays: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed === 0 ? 0 : 1);
})();
