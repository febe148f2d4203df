// Lighthouse's audit of the published page, as a phone on a slow network sees
// it, run in the machine's chromium against the page served on 127.0.0.1
// alone. Accessibility, best practices and SEO must be whole; of performance,
// which depends on how busy the machine is, only what the page itself
// decides is held: nothing blocks the first paint, the largest paint is
// text the page shows at once, nothing shifts, and no unload listener keeps
// it from the back/forward cache. The scores are printed.
//
//   node audit.cjs SITE_DIR OUT_DIR CHROMIUM
//
// Needs lighthouse (NODE_PATH).
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { results, check, serve } = require('./common.cjs');

const [site, outDir, chromiumPath] = process.argv.slice(2);
if (!chromiumPath) {
    console.error('usage: node audit.cjs SITE_DIR OUT_DIR CHROMIUM');
    process.exit(2);
}

(async () => {
    fs.mkdirSync(outDir, { recursive: true });
    const server = await serve(site);
    const url = `http://127.0.0.1:${server.address().port}/`;
    const report = path.join(outDir, 'lighthouse.json');
    // chromium refuses to run as root with its sandbox.
    const flags = ['--headless'].concat(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []);
    const cli = path.join(path.dirname(require.resolve('lighthouse/package.json')), 'cli', 'index.js');
    // The server runs in this process: the audit runs beside it, not blocking it.
    const run = await new Promise(resolve => {
        const child = spawn(process.execPath, [cli, url, `--chrome-flags=${flags.join(' ')}`, '--output=json',
                                               `--output-path=${report}`, '--quiet'],
                            { env: { ...process.env, CHROME_PATH: chromiumPath }, stdio: ['ignore', 'inherit', 'inherit'] });
        const timer = setTimeout(() => child.kill('SIGKILL'), 240000);
        child.on('exit', (code, signal) => { clearTimeout(timer); resolve({ code, signal }); });
    });
    server.close();
    if (run.code !== 0 || !fs.existsSync(report)) {
        check('lighthouse ran to its end (at most 240 s)', false, JSON.stringify(run));
    } else {
        const lighthouse = JSON.parse(fs.readFileSync(report, 'utf8'));
        const score = id => lighthouse.categories[id].score;
        const audit = id => lighthouse.audits[id] || {};
        console.log('lighthouse ' + lighthouse.lighthouseVersion + ': ' + Object.keys(lighthouse.categories)
            .map(id => `${id} ${Math.round(score(id) * 100)}`).join(', '));
        for (const id of ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'speed-index'])
            console.log(`  ${id}: ${audit(id).displayValue}`);
        const missed = id => lighthouse.categories[id].auditRefs.map(ref => lighthouse.audits[ref.id])
            .filter(a => a.score !== null && a.score < 1 && !['notApplicable', 'informative', 'manual'].includes(a.scoreDisplayMode))
            .map(a => a.id).join(' ');
        for (const id of ['accessibility', 'best-practices', 'seo'])
            check(`lighthouse: ${id} 100`, score(id) === 1, `${Math.round(score(id) * 100)}: ${missed(id)}`);
        const blocking = (audit('render-blocking-resources').details || {}).items || [];
        const metrics = ((audit('metrics').details || {}).items || [])[0] || {};
        check('lighthouse: nothing blocks the first paint, the largest paint comes with it, nothing shifts',
              blocking.length === 0 && metrics.observedLargestContentfulPaint === metrics.observedFirstContentfulPaint &&
              audit('cumulative-layout-shift').numericValue === 0,
              `blocking ${blocking.map(i => i.url).join(' ')}, first paint ${metrics.observedFirstContentfulPaint} ms, ` +
              `largest ${metrics.observedLargestContentfulPaint} ms, shift ${audit('cumulative-layout-shift').numericValue}`);
        const bfcache = ((audit('bf-cache').details || {}).items || []).map(i => i.reason);
        check('lighthouse: the page may be kept for back and forward (no unload listener)',
              audit('bf-cache').score === 1 || !bfcache.some(reason => /unload/i.test(reason)), bfcache.join(' | '));
    }
    console.log(`browser audit: ${results.passed} passed, ${results.failed} failed`);
    process.exit(results.failed === 0 ? 0 : 1);
})();
