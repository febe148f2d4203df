// The page's scripts and the game's module meet in one place: no file of the
// page but bridge.js names the module (Module), its exports (_rollaway...,
// _malloc, _free, ccall, cwrap) or views of its memory (HEAPU8, HEAP32...),
// so that a change of an export is a change of bridge.js alone. And every
// script of the page is loaded, the bridge first: a script the page does not
// load is published but never runs. Reads the sources; needs no browser.
//
//   node bridge.test.cjs WEB_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const { results, check } = require('./common.cjs');

const [web] = process.argv.slice(2);
if (!web) {
    console.error('usage: node bridge.test.cjs WEB_DIR');
    process.exit(2);
}

const BRIDGE = 'bridge.js';
const MODULE = /\bModule\b|\b_rollaway\w*|\bHEAP(?:U?8|U?16|U?32|F32|F64)\b|\b_malloc\b|\b_free\b|\bccall\b|\bcwrap\b/g;
// Fetched by levels.js when the editor is first opened, and by sound.js at
// the first tap or key.
const LAZY = ['editor.js', 'sound-worklet.js'];

const texts = fs.readdirSync(web).filter(name => /\.(html|js|css|in|webmanifest)$/.test(name)).sort();
const found = [];
for (const name of texts) {
    if (name === BRIDGE)
        continue;
    fs.readFileSync(path.join(web, name), 'utf8').split('\n').forEach((line, n) => {
        for (const match of line.matchAll(MODULE))
            found.push(`${name}:${n + 1}: ${match[0]}`);
    });
}
check(`no file of the page but ${BRIDGE} names the game's module, its exports or its memory`,
      found.length === 0, found.join(', '));
const bridge = fs.existsSync(path.join(web, BRIDGE)) ? fs.readFileSync(path.join(web, BRIDGE), 'utf8') : '';
check(`${BRIDGE} is where the page calls the game`, /_rollaway\w+/.test(bridge) && /\bHEAPU8\b/.test(bridge));

const page = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
const loaded = [...page.matchAll(/<script src="([^"]+)"/g)].map(match => match[1]);
const scripts = texts.filter(name => name.endsWith('.js') && !LAZY.includes(name));
const unloaded = scripts.filter(name => !loaded.includes(name));
check('index.html loads every script of the page, the bridge first',
      loaded[0] === BRIDGE && unloaded.length === 0, `loaded ${loaded.join(' ')}; not loaded ${unloaded.join(' ')}`);

console.log(`browser bridge: ${results.passed} passed, ${results.failed} failed`);
process.exit(results.failed === 0 ? 0 : 1);
