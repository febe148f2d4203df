// Makes a file of the page smaller for the published folder, offline, with
// Debian's uglifyjs for scripts: a .js file whole, the scripts and styles
// inside an .html file, a .css file's comments and spaces. Anything else is
// copied as it is.
//
//   node scripts/minify-page.cjs IN OUT
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [input, output] = process.argv.slice(2);
if (!output) {
    console.error('usage: node scripts/minify-page.cjs IN OUT');
    process.exit(2);
}

// Names at the top level stay: the page's scripts and the game's share them.
function script(text) {
    return execFileSync('uglifyjs', ['-c', '-m'], { input: text, maxBuffer: 64 << 20 }).toString().trim();
}

function style(text) {
    return text.replace(/\/\*[\s\S]*?\*\//g, '')
        .replace(/\s+/g, ' ')
        .replace(/\s*([{};,>])\s*/g, '$1')
        .replace(/;}/g, '}')
        .trim();
}

function page(text) {
    return text
        .replace(/<!--[\s\S]*?-->/g, '')
        .replace(/(<script>)([\s\S]*?)(<\/script>)/g, (all, open, body, close) => open + script(body) + close)
        .replace(/(<style>)([\s\S]*?)(<\/style>)/g, (all, open, body, close) => open + style(body) + close)
        // Indentation: in the page's text a run of white space shows as one.
        .replace(/\n[ \t]+/g, '\n')
        .replace(/\n{2,}/g, '\n');
}

const text = fs.readFileSync(input, 'utf8');
const made = { '.js': script, '.css': style, '.html': page }[path.extname(input)];
const temporary = output + '.part';
if (made)
    fs.writeFileSync(temporary, made(text));
else
    fs.copyFileSync(input, temporary);
fs.renameSync(temporary, output);
