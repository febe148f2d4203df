// The page reads its images with the game's own reader, the desktop with
// SDL's. An image damaged in the page's package stops the page with the
// line the desktop prints for the same damaged file, word for word; a
// missing one with SDL's words for a file that cannot be opened.
//
//   node images.test.cjs SITE_DIR SNAPSHOT DATA_DIR OUT_DIR CHROMIUM
//
// SNAPSHOT is tools/snapshot of a desktop build, which starts as the game does.
'use strict';

const { chromium } = require('playwright-core');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { results, check, serve } = require('./common.cjs');

const [site, snapshot, dataDir, outDir, chromiumPath] = process.argv.slice(2);
if (!chromiumPath) {
    console.error('usage: node images.test.cjs SITE_DIR SNAPSHOT DATA_DIR OUT_DIR CHROMIUM');
    process.exit(2);
}

// Each keeps the file's length, so the package's table of files still holds.
const DAMAGES = [
    { name: 'not a BMP', file: 'font.bmp', damage: b => b.write('PK', 0) },
    { name: 'rows past its end', file: 'texture17.bmp', damage: b => b.writeInt32LE(b.readInt32LE(22) + 1, 22) },
    { name: 'no width', file: 'tiles2.bmp', damage: b => b.writeInt32LE(0, 18) },
];

// How long the page may take to load and give up.
const BOUND = 20000;

// What the desktop prints, starting with the damaged image beside the levels.
function desktopSays(damage) {
    const folder = path.join(outDir, damage.file + '-damaged');
    fs.rmSync(folder, { recursive: true, force: true });
    fs.mkdirSync(folder, { recursive: true });
    for (const name of ['texture17.bmp', 'tiles2.bmp', 'font.bmp', 'level0.txt'])
        fs.copyFileSync(path.join(dataDir, name), path.join(folder, name));
    const bytes = fs.readFileSync(path.join(folder, damage.file));
    damage.damage(bytes);
    fs.writeFileSync(path.join(folder, damage.file), bytes);
    const run = spawnSync(snapshot, ['--data', folder, 'title', '0'], { encoding: 'utf8' });
    return { status: run.status, line: run.stderr.trim() };
}

// The first line the page prints that says an image could not be loaded,
// with the package (rollaway.data) or the game's script changed on the way.
async function pageSays(browser, origin, change) {
    const context = await browser.newContext({ serviceWorkers: 'block' });
    try {
        await context.route('**/*', route => {
            const url = new URL(route.request().url());
            if (url.origin !== origin)
                return route.abort('blockedbyclient');
            if (url.pathname === '/' + change.file)
                return route.fulfill({ body: change.body(fs.readFileSync(path.join(site, change.file))),
                                       contentType: 'application/octet-stream' });
            return route.continue();
        });
        const page = await context.newPage();
        const said = page.waitForEvent('console', { predicate: m => m.text().startsWith('Unable to load '),
                                                    timeout: BOUND });
        await page.goto(origin + '/');
        const line = (await said).text();
        const played = await page.evaluate(() => {
            try {
                return Module._rollawayPassesRun() > 0;
            } catch (error) {
                return false;
            }
        });
        return { line, played };
    } catch (error) {
        return { line: `nothing within ${BOUND} ms (${error.message.split('\n')[0]})`, played: false };
    } finally {
        await context.close();
    }
}

(async () => {
    fs.mkdirSync(outDir, { recursive: true });
    const server = await serve(site);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
    try {
        const packed = fs.readFileSync(path.join(site, 'rollaway.data'));
        for (const damage of DAMAGES) {
            const desktop = desktopSays(damage);
            const original = fs.readFileSync(path.join(dataDir, damage.file));
            const at = packed.indexOf(original);
            check(`${damage.file} is in the page's package as in data/`, at >= 0);
            const page = await pageSays(browser, origin, {
                file: 'rollaway.data',
                body: bytes => {
                    const image = bytes.subarray(at, at + original.length);
                    damage.damage(image);
                    return bytes;
                },
            });
            check(`${damage.file} ${damage.name}: the desktop stops with a line on the image`,
                  desktop.status === 1 && desktop.line.startsWith(`Unable to load ${damage.file}: `),
                  `status ${desktop.status}: ${desktop.line}`);
            check(`${damage.file} ${damage.name}: the page says what the desktop says and plays nothing`,
                  page.line === desktop.line && !page.played, `page: ${page.line} | desktop: ${desktop.line}`);
        }
        // The font left out of the package's table of files.
        const page = await pageSays(browser, origin, {
            file: 'rollaway.js',
            body: bytes => Buffer.from(bytes.toString('latin1').replace('"/font.bmp"', '"/fant.bmp"'), 'latin1'),
        });
        check('a missing image: the page says SDL\'s words for it, as the desktop does',
              page.line === 'Unable to load font.bmp: Couldn\'t open font.bmp' && !page.played, page.line);
    } finally {
        await browser.close();
        server.close();
    }
    console.log(`browser images: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed ? 1 : 0);
})().catch(error => {
    console.log(`FAILED: ${error.stack || error}`);
    process.exit(1);
});
