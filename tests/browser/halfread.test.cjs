// A busy phone on a slow network may paint the page before it has read all
// of it. The page is served with its HTML in two parts, the second after a
// pause, and opened as a phone: from its first paint to the game set up,
// nothing that shows may move (no layout shift).
//
//   node halfread.test.cjs SITE_DIR CHROMIUM
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const { chromium } = require('playwright-core');
const { results, check, mustWaitFor } = require('./common.cjs');

const [site, chromiumPath] = process.argv.slice(2);
if (!chromiumPath) {
    console.error('usage: node halfread.test.cjs SITE_DIR CHROMIUM');
    process.exit(2);
}

(async () => {
    // The page in two parts: up to its first script after the game's
    // markup, then the rest; its other files as they are.
    const types = { '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
    const html = fs.readFileSync(path.join(site, 'index.html'));
    const cut = html.indexOf('<script>', html.indexOf('</main>'));
    const server = http.createServer((request, response) => {
        const name = new URL(request.url, 'http://127.0.0.1').pathname;
        if (name !== '/' && name !== '/index.html') {
            const file = path.join(site, path.basename(name));
            fs.readFile(file, (error, body) => {
                response.writeHead(error ? 404 : 200,
                                   { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
                response.end(error ? undefined : body);
            });
            return;
        }
        response.writeHead(200, { 'Content-Type': 'text/html' });
        response.write(html.subarray(0, cut));
        setTimeout(() => response.end(html.subarray(cut)), 600);
    });
    await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
    const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox'] });
    try {
        check('the page is cut after its game and panel, before its script', cut > 0);
        const context = await browser.newContext({ viewport: { width: 412, height: 823 }, deviceScaleFactor: 1.75,
                                                   isMobile: true, hasTouch: true, serviceWorkers: 'block' });
        const page = await context.newPage();
        await page.addInitScript(() => {
            window.shifted = 0;
            new PerformanceObserver(list => {
                for (const entry of list.getEntries())
                    if (!entry.hadRecentInput)
                        window.shifted += entry.value;
            }).observe({ type: 'layout-shift', buffered: true });
        });
        await page.goto(`http://127.0.0.1:${server.address().port}/`);
        await mustWaitFor(page, 'the levels ready', () => !!document.querySelector('#levels[data-ready]'), null, 60000);
        const shifted = await page.evaluate(() => window.shifted);
        check('read in two parts, nothing on the page moves', shifted === 0, `layout shift ${shifted}`);
        await context.close();
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`browser half read: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed ? 1 : 0);
})().catch(error => {
    console.log(`FAILED: ${error.stack || error}`);
    process.exit(1);
});
