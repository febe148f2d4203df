// What both browser tests need: their tally, the desktop's frames read from
// BMP files, the canvas read back, and the page served on 127.0.0.1 alone.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const results = { passed: 0, failed: 0 };
function check(name, ok, detail) {
    if (ok) {
        ++results.passed;
        console.log(`ok: ${name}`);
    } else {
        ++results.failed;
        console.log(`FAILED: ${name}${detail ? ': ' + detail : ''}`);
    }
}

// A 320x240 BMP as written by SDL (24 or 32 bits, bottom-up) as bytes R,G,B.
function readBmp(file) {
    const b = fs.readFileSync(file);
    const offset = b.readUInt32LE(10);
    const width = b.readInt32LE(18);
    const height = b.readInt32LE(22);
    const bytesPerPixel = b.readUInt16LE(28) / 8;
    const stride = Math.ceil((width * bytesPerPixel) / 4) * 4;
    const rows = Math.abs(height);
    const rgb = Buffer.alloc(width * rows * 3);
    for (let y = 0; y < rows; ++y) {
        const row = offset + (height > 0 ? rows - 1 - y : y) * stride;
        for (let x = 0; x < width; ++x) {
            const p = row + x * bytesPerPixel;
            const q = (y * width + x) * 3;
            rgb[q] = b[p + 2];
            rgb[q + 1] = b[p + 1];
            rgb[q + 2] = b[p];
        }
    }
    return { width, height: rows, rgb };
}

// Pixels that differ between the page's frame (R,G,B,A) and the desktop's,
// leaving out the rows in skipRows.
function countDifferences(rgba, desktop, skipRows = []) {
    let differing = 0;
    for (let y = 0; y < 240; ++y) {
        if (skipRows.includes(y))
            continue;
        for (let x = 0; x < 320; ++x) {
            const q = (y * 320 + x) * 4;
            const p = (y * 320 + x) * 3;
            if (rgba[q] !== desktop.rgb[p] || rgba[q + 1] !== desktop.rgb[p + 1] ||
                rgba[q + 2] !== desktop.rgb[p + 2] || rgba[q + 3] !== 255)
                ++differing;
        }
    }
    return differing;
}

async function canvasPixels(page) {
    const encoded = await page.evaluate(() => {
        const data = Module.canvas.getContext('2d').getImageData(0, 0, 320, 240).data;
        let text = '';
        for (let i = 0; i < data.length; i += 8192)
            text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
        return btoa(text);
    });
    return Buffer.from(encoded, 'base64');
}

function serve(folder) {
    const root = path.resolve(folder);
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                    '.css': 'text/css', '.data': 'application/octet-stream', '.png': 'image/png',
                    '.webmanifest': 'application/manifest+json' };
    const server = http.createServer((request, response) => {
        let name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        if (name === '/')
            name = '/index.html';
        const file = path.join(root, path.normalize(name));
        if (!file.startsWith(root + path.sep)) {
            response.writeHead(403);
            response.end();
            return;
        }
        fs.readFile(file, (error, body) => {
            if (error) {
                response.writeHead(404);
                response.end();
                return;
            }
            response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
            response.end(body);
        });
    });
    return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

module.exports = { results, check, readBmp, countDifferences, canvasPixels, serve };
