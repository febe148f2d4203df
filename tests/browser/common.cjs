// What the browser tests need: their tally, the desktop's frames read from
// BMP files, the canvas read back, the page served on 127.0.0.1 alone, waits
// for a state of the page, and real touches.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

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

// Waits, at most `timeout` ms, for fn to hold in the page; false (with a line
// saying what it waited for) when it did not.
async function waitFor(page, what, fn, arg, timeout = 10000) {
    try {
        await page.waitForFunction(fn, arg, { timeout });
        return true;
    } catch (error) {
        console.log(`waited ${timeout} ms for ${what}: ${error.message.split('\n')[0]}`);
        return false;
    }
}

// The same, for what must hold before the test can go on.
async function mustWaitFor(page, what, fn, arg, timeout = 10000) {
    if (!await waitFor(page, what, fn, arg, timeout))
        throw new Error(`gave up waiting for ${what}`);
}

// Lets the page draw n animation frames: time for the game to have moved,
// were it running. At most 20 s.
function animationFrames(page, n) {
    return page.evaluate(n => new Promise((resolve, reject) => {
        let left = n;
        const next = () => (--left <= 0 ? resolve() : requestAnimationFrame(next));
        requestAnimationFrame(next);
        setTimeout(() => reject(new Error(`waited 20 s for ${n} animation frames, ${left} still to come`)), 20000);
    }), n);
}

// Real touches, sent through the browser's input pipeline.
class Finger {
    constructor(cdp) { this.cdp = cdp; }
    async down(x, y) {
        this.x = x;
        this.y = y;
        await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    }
    // Moves in steps, as a finger does.
    async moveBy(dx, dy, steps = 4) {
        for (let k = 1; k <= steps; ++k)
            await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove',
                touchPoints: [{ x: this.x + dx * k / steps, y: this.y + dy * k / steps, id: 1 }] });
        this.x += dx;
        this.y += dy;
    }
    async up() {
        await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    }
    async tap(x, y) {
        await this.down(x, y);
        await this.up();
    }
}

// A run file (rollaway-runs(5)) of `steps` steps with the right arrow held.
function runHoldingRight(level, title, steps, points) {
    const packed = zlib.deflateRawSync(level);
    const header = Buffer.alloc(73);
    header.write('ROLLAWAY', 0, 'latin1');
    header.writeUInt16LE(1, 8);
    header[10] = 1;
    header.writeUInt32LE(steps, 12);
    header.writeUInt32LE(steps * 10, 16);
    header.writeUInt32LE(points, 20);
    crypto.createHash('sha256').update(level).digest().copy(header, 32);
    header.writeUInt32LE(level.length, 64);
    header.writeUInt32LE(packed.length, 68);
    header[72] = title.length;
    const count = [];
    for (let n = steps; ; n >>= 7) {
        count.push((n & 0x7f) | (n >= 0x80 ? 0x80 : 0));
        if (n < 0x80)
            break;
    }
    const spans = Buffer.from([1, 0, 0, 0, 2, ...count]);
    spans.writeUInt32LE(1, 0);
    return Buffer.concat([header, Buffer.from(title, 'latin1'), packed, spans]);
}

module.exports = { results, check, readBmp, countDifferences, canvasPixels, serve, waitFor, mustWaitFor,
                   animationFrames, Finger, runHoldingRight };

