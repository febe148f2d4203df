// The browser test's phone layout step alone, over and over, to show that it
// passes every time (on a loaded machine too): each run opens the page in a
// fresh 390x844 phone context, as the browser test's phone run does, waits
// for its service worker and "Go!", and checks the layout at 844x390,
// 640x360, 2560x1440, 360x640 and 390x844 with page.test.cjs's own check.
//
//   node layout-loop.cjs SITE_DIR CHROMIUM [RUNS]      (RUNS: 100)
//
// Not part of the test suite. Needs playwright-core (NODE_PATH).
'use strict';

const { chromium } = require('playwright-core');
const { results, serve, mustWaitFor, waitFor } = require('./common.cjs');
const { checkPhoneLayout, openGame, phoneStubs, PHASE } = require(process.env.ROLLAWAY_LAYOUT_MODULE || './page.test.cjs');

const [site, chromiumPath, runsText] = process.argv.slice(2);
if (!chromiumPath) {
    console.error('usage: node layout-loop.cjs SITE_DIR CHROMIUM [RUNS]');
    process.exit(2);
}
const runs = Number(runsText || 100);

(async () => {
    const server = await serve(site);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    const failedRuns = [];
    const started = Date.now();
    for (let run = 1; run <= runs; ++run) {
        const failedBefore = results.failed;
        const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                                   isMobile: true, hasTouch: true });
        try {
            const page = await openGame(context, origin, false, phoneStubs);
            await mustWaitFor(page, 'the service worker', () => navigator.serviceWorker.ready.then(() => true), null, 20000);
            await waitFor(page, 'Go', phase => Module._rollawayPhase() === phase, PHASE.GO, 5000);
            for (const [width, height] of [[844, 390], [640, 360], [2560, 1440], [360, 640], [390, 844]])
                await checkPhoneLayout(page, width, height);
        } catch (error) {
            ++results.failed;
            console.log(`FAILED: run ${run} did not finish: ${error.message}`);
        }
        await context.close();
        if (results.failed > failedBefore)
            failedRuns.push(run);
        console.log(`run ${run}: ${results.failed > failedBefore ? 'FAILED' : 'passed'}`);
    }
    await browser.close();
    server.close();
    console.log(`layout loop: ${runs - failedRuns.length} of ${runs} runs passed` +
                `${failedRuns.length ? ' (failed: ' + failedRuns.join(' ') + ')' : ''}, ` +
                `${results.failed} failed checks, ${Math.round((Date.now() - started) / 1000)} s`);
    process.exit(failedRuns.length === 0 ? 0 : 1);
})();
