// The page's start-up in headless chromium with its CPU slowed as
// Lighthouse slows a phone's (RATE times, default 4), each site served on
// 127.0.0.1 and opened afresh ROUNDS times (default 7), the sites in turn:
//
// - main: the game's start-up (images, tables, the first level), from the
//   runtime ready to main's return;
// - task: the long task that holds it (what Lighthouse counts as blocking);
// - longest: the longest task from the page's start to its first frame;
// - first frame: from the page's start to the game's first pass.
//
// Each figure is the median of the rounds, in milliseconds.
//
//   node web_startup_bench.cjs SITE_DIR[,SITE_DIR...] CHROMIUM
//
// Needs playwright-core (NODE_PATH).
'use strict';

const { chromium } = require('playwright-core');
const { serve } = require('../tests/browser/common.cjs');

const [siteList, chromiumPath] = process.argv.slice(2);
if (!chromiumPath) {
    console.error('usage: node web_startup_bench.cjs SITE_DIR[,SITE_DIR...] CHROMIUM');
    process.exit(2);
}
const sites = siteList.split(',');
const ROUNDS = Number(process.env.ROUNDS || 7);
const RATE = Number(process.env.RATE || 4);

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

async function startOnce(browser, origin) {
    const context = await browser.newContext({ serviceWorkers: 'block' });
    try {
        const page = await context.newPage();
        const cdp = await context.newCDPSession(page);
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: RATE });
        await page.addInitScript(() => {
            window.startupTasks = [];
            new PerformanceObserver(list => {
                for (const entry of list.getEntries())
                    window.startupTasks.push({ start: entry.startTime, duration: entry.duration });
            }).observe({ type: 'longtask', buffered: true });
            // The page sets its own onRuntimeInitialized after this; it is
            // wrapped once the runtime's set-up has begun.
            window.Module = {
                preRun: [() => {
                    const was = Module.onRuntimeInitialized;
                    Module.onRuntimeInitialized = () => {
                        if (was)
                            was();
                        window.mainStart = performance.now();
                    };
                }],
                postRun: [() => { window.mainEnd = performance.now(); }],
            };
        });
        await page.goto(origin + '/');
        await page.waitForFunction(() => window.mainEnd && Module._rollawayPassesRun() > 0, null, { timeout: 60000 });
        const firstFrame = await page.evaluate(() => performance.now());
        // The long task that ends the start-up is reported once it is over.
        await page.waitForTimeout(200);
        return page.evaluate(firstFrame => {
            const holding = window.startupTasks.find(t => t.start <= window.mainStart &&
                                                          t.start + t.duration >= window.mainEnd);
            return {
                main: window.mainEnd - window.mainStart,
                task: holding ? holding.duration : 0,
                longest: Math.max(0, ...window.startupTasks.filter(t => t.start < firstFrame).map(t => t.duration)),
                firstFrame,
            };
        }, firstFrame);
    } finally {
        await context.close();
    }
}

(async () => {
    const servers = await Promise.all(sites.map(site => serve(site)));
    const origins = servers.map(server => `http://127.0.0.1:${server.address().port}`);
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    const runs = sites.map(() => []);
    try {
        // One start unmeasured: the browser's own first start.
        await startOnce(browser, origins[0]);
        for (let round = 0; round < ROUNDS; ++round)
            for (let i = 0; i < sites.length; ++i)
                runs[i].push(await startOnce(browser, origins[i]));
    } finally {
        await browser.close();
        servers.forEach(server => server.close());
    }
    console.log(`start-up, CPU slowed ${RATE} times, median of ${ROUNDS} (ms)`);
    console.log('| site | main | task | longest | first frame |');
    console.log('|---|---|---|---|---|');
    sites.forEach((site, i) => {
        const m = key => median(runs[i].map(r => r[key])).toFixed(1);
        console.log(`| ${site} | ${m('main')} | ${m('task')} | ${m('longest')} | ${m('firstFrame')} |`);
    });
})().catch(error => {
    console.error(error.stack || error);
    process.exit(1);
});
