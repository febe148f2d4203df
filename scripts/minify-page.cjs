// Makes a file of the page smaller for the published folder, offline, with
// Debian's uglifyjs for scripts: a .js file whole, the scripts and styles
// inside an .html file, a .css file's comments and spaces, the service
// worker's template (its @NAME@ places kept). Anything else is copied as it
// is.
//
// The page's deferred scripts (<script src="NAME" defer></script> in
// index.html, one job each) are served as one file, page.js: each file
// gzipped on its own would cost its headers and the words it shares with the
// others. The minified page loads page.js in their place, and --bundle
// writes page.js from the scripts the page names, in its order.
//
//   node scripts/minify-page.cjs IN OUT
//   node scripts/minify-page.cjs --bundle PAGE OUT
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const BUNDLE = 'page.js';
const DEFERRED = /<script src="([^"]+)" defer><\/script>\n?/g;

const args = process.argv.slice(2);
const bundling = args[0] === '--bundle';
const [input, output] = bundling ? args.slice(1) : args;
if (!output) {
    console.error('usage: node scripts/minify-page.cjs IN OUT\n       node scripts/minify-page.cjs --bundle PAGE OUT');
    process.exit(2);
}

// Names at the top level stay: the page's scripts and the game's share them.
function script(text) {
    return execFileSync('uglifyjs', ['-c', '-m'], { input: text, maxBuffer: 64 << 20 }).toString().trim();
}

// The worker's template: its @NAME@ places, which are not JavaScript, stand
// in as names while it is made small.
function template(text) {
    if (/\b__AT_/.test(text))
        throw new Error('the template already holds __AT_ names');
    return script(text.replace(/@([A-Z_]+)@/g, '__AT_$1__')).replace(/__AT_([A-Z_]+)__/g, '@$1@');
}

function style(text) {
    return text.replace(/\/\*[\s\S]*?\*\//g, '')
        .replace(/\s+/g, ' ')
        .replace(/\s*([{};,>])\s*/g, '$1')
        .replace(/;}/g, '}')
        .trim();
}

function page(text) {
    let bundled = false;
    return text
        .replace(/<!--[\s\S]*?-->/g, '')
        .replace(/(<script>)([\s\S]*?)(<\/script>)/g, (all, open, body, close) => open + script(body) + close)
        .replace(/(<style>)([\s\S]*?)(<\/style>)/g, (all, open, body, close) => open + style(body) + close)
        // Deferred scripts run in their order once the page is read, wherever
        // their tags are: one tag for all of them.
        .replace(DEFERRED, () => bundled ? '' : (bundled = true, `<script src="${BUNDLE}" defer></script>\n`))
        // Indentation: in the page's text a run of white space shows as one.
        .replace(/\n[ \t]+/g, '\n')
        .replace(/\n{2,}/g, '\n');
}

// The deferred scripts of the page in PAGE, one after the other, made small
// together.
function bundle(pageFile) {
    const folder = path.dirname(pageFile);
    const names = [...fs.readFileSync(pageFile, 'utf8').matchAll(DEFERRED)].map(match => match[1]);
    if (names.length === 0)
        throw new Error(`${pageFile} loads no deferred script`);
    return script(names.map(name => fs.readFileSync(path.join(folder, name), 'utf8')).join('\n'));
}

const temporary = output + '.part';
if (bundling) {
    fs.writeFileSync(temporary, bundle(input));
} else {
    const text = fs.readFileSync(input, 'utf8');
    const made = input.endsWith('.js.in') ? template :
        { '.js': script, '.css': style, '.html': page }[path.extname(input)];
    if (made)
        fs.writeFileSync(temporary, made(text));
    else
        fs.copyFileSync(input, temporary);
}
fs.renameSync(temporary, output);
