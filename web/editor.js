// The level editor: open a level file as the game reads it, paint a board
// with its cells as the game draws them, check it with levelcheck after each
// change, play it, share it, keep it. Fetched by levels.js when "Make a
// level" is first chosen. The file it makes is the one level makers write by
// hand: board lines, then @time@title@.
(function () {
  'use strict';
  var bridge = window.rollawayBridge;
  var levels = window.RollawayLevels;

  // Every cell the game knows, in the palette's order, with the tile it is
  // drawn with (-1: a hole shows no tile), as the game's cell table tells
  // them (tellPageCell, browser_platform.cpp).
  var CELLS = bridge.cells();
  var KIND = {};
  CELLS.forEach(function (c) { KIND[c.ch.charCodeAt(0)] = c; });
  // The cells the editor itself puts down: plain floor (what other bytes
  // play as), the hole a new board is made of, the one start.
  function cellWhere(what) {
    return CELLS.filter(function (c) { return c[what]; })[0].ch.charCodeAt(0);
  }
  var FLOOR = cellWhere('plain'), HOLE = cellWhere('hole'), START = cellWhere('start');
  // The game reads boards of at most this many cells, fields of 79 bytes
  // and time limits within +-99999 s.
  var MAX_CELLS = 4194304;
  var FIELD_MAX = 79;
  var UNDO_STEPS = 500;
  var STORE = 'rollaway-editor-draft';
  var PLAYED = 'the level you made';
  var CELL = 32;

  var level = null;      // { w, h, cells (char codes), title, time }
  var startAt = -1;      // the start cell's index, or -1
  var undone = [];
  var done = [];
  var view = { size: 32, x: 0, y: 0 };
  var cursor = { c: 0, r: 0, shown: false };
  var brush = FLOOR;
  var ui = null;
  var pausedByEditor = false;
  var isOpen = false;
  var problems = [];
  var checkedFile = null;

  // ---- the level and its file ----

  function blank(w, h) {
    var cells = new Uint8Array(w * h);
    cells.fill(HOLE);
    return { w: w, h: h, cells: cells, title: 'My level', time: '30' };
  }

  function findStart() {
    startAt = level.cells.lastIndexOf(START);
  }

  // The file the game plays: every row and its line end, then @time@title@.
  function fileBytes() {
    var w = level.w, h = level.h;
    var tail = '@' + level.time + '@' + level.title + '@\n';
    var bytes = new Uint8Array(h * (w + 1) + tail.length);
    for (var r = 0; r < h; ++r) {
      bytes.set(level.cells.subarray(r * w, r * w + w), r * (w + 1));
      bytes[r * (w + 1) + w] = 10;
    }
    for (var i = 0; i < tail.length; ++i)
      bytes[h * (w + 1) + i] = tail.charCodeAt(i);
    return bytes;
  }

  // A level file read by the game's own reader (rollawayReadEditorLevel,
  // browser_editor.cpp), name titling a file without sections: the board,
  // time limit and title the game plays, or { error: the game's reason }.
  // The editor keeps one start and the fields as it can show them; notes
  // gets what that and the reader changed.
  function readLevel(bytes, name, notes) {
    var read = bridge.readEditorLevel(bytes, name);
    if (!read.width)
      return { error: read.error };
    var out = { w: read.width, h: read.height, cells: read.cells, time: String(read.timeLimit), title: read.title };
    if (read.otherBytes)
      notes.push(read.otherBytes + ' cell' + (read.otherBytes === 1 ? '' : 's') +
                 ' of other characters, which play as floor, are floor now');
    var title = cleanTitle(out.title);
    if (read.fieldsChanged || title !== out.title)
      notes.push('the time limit or title held what the fields here cannot, and reads ' +
                 JSON.stringify(out.time) + ', ' + JSON.stringify(title));
    out.title = title;
    for (var i = 0; read.starts > 1 && i < out.cells.length; ++i)
      if (out.cells[i] === START && i !== read.startCell)
        out.cells[i] = FLOOR;
    if (read.starts > 1)
      notes.push('the ball starts on the last of its ' + read.starts + ' start cells; the others are floor now');
    return out;
  }

  // What the title may hold: printable bytes but '@', which would close it.
  function cleanTitle(text) {
    return text.replace(/[^\x20-\x3f\x41-\x7e]/g, '').slice(0, FIELD_MAX);
  }

  // A plain whole number of seconds within what the game keeps (the game
  // reads anything, but only this is what it shows).
  function cleanTime(text) {
    var t = text.trim();
    if (/^-?\d{1,5}$/.test(t))
      return t;
    var found = /-?\d+/.exec(t);
    if (!found)
      return '0';
    var v = Math.max(-99999, Math.min(99999, parseInt(found[0], 10)));
    return String(v);
  }

  // ---- the draft, kept in the browser ----

  function save() {
    var text = '';
    for (var i = 0; i < level.cells.length; i += 8192)
      text += String.fromCharCode.apply(null, level.cells.subarray(i, i + 8192));
    try {
      localStorage.setItem(STORE, JSON.stringify({ w: level.w, h: level.h, cells: text,
                                                   title: level.title, time: level.time }));
      return true;
    } catch (error) {
      note('The draft is too big for the browser\u2019s storage: download it to keep it.');
      return false;
    }
  }

  // A draft that is there but cannot be used is left out, and open() says so.
  var draftLeftOut = false;
  function restore() {
    try {
      var kept = JSON.parse(localStorage.getItem(STORE) || 'null');
      if (!kept)
        return null;
      if (!(kept.w >= 1) || !(kept.h >= 1) || kept.cells.length !== kept.w * kept.h) {
        draftLeftOut = true;
        return null;
      }
      var cells = new Uint8Array(kept.w * kept.h);
      for (var i = 0; i < cells.length; ++i) {
        var b = kept.cells.charCodeAt(i);
        cells[i] = KIND[b] ? b : FLOOR;
      }
      return { w: kept.w, h: kept.h, cells: cells, title: cleanTitle(String(kept.title)),
               time: cleanTime(String(kept.time)) };
    } catch (error) {
      return null;
    }
  }

  // ---- changes, each undone and done again exactly ----

  // Paints one cell; a second start moves the start there. changes gets
  // [index, before, after] for each cell that changed.
  function setCell(index, ch, changes) {
    var before = level.cells[index];
    if (before === ch)
      return;
    if (ch === START && startAt >= 0 && startAt !== index) {
      changes.push([startAt, START, FLOOR]);
      level.cells[startAt] = FLOOR;
      drawCell(startAt);
    }
    level.cells[index] = ch;
    changes.push([index, before, ch]);
    if (ch === START)
      startAt = index;
    else if (index === startAt)
      startAt = -1;
    drawCell(index);
  }

  function applyCells(changes, forward) {
    var list = forward ? changes : changes.slice().reverse();
    list.forEach(function (c) {
      level.cells[c[0]] = forward ? c[2] : c[1];
      drawCell(c[0]);
    });
    findStart();
  }

  // Adds (delta 1) or removes (delta -1) a row or column at an edge; the
  // cells removed come back when it is undone. New cells are holes.
  function resize(edge, delta, strip) {
    var w = level.w, h = level.h;
    var across = edge === 'left' || edge === 'right';
    var nw = across ? w + delta : w, nh = across ? h : h + delta;
    var cells = new Uint8Array(nw * nh);
    cells.fill(HOLE);
    var dc = edge === 'left' ? delta : 0, dr = edge === 'top' ? delta : 0;
    var removed = delta < 0 ? new Uint8Array(across ? h : w) : null;
    var k = 0;
    for (var r = 0; r < h; ++r)
      for (var c = 0; c < w; ++c) {
        var nc = c + dc, nr = r + dr;
        if (nc >= 0 && nc < nw && nr >= 0 && nr < nh)
          cells[nr * nw + nc] = level.cells[r * w + c];
        else if (removed)
          removed[k++] = level.cells[r * w + c];
      }
    if (strip) {
      k = 0;
      for (var r2 = 0; r2 < nh; ++r2)
        for (var c2 = 0; c2 < nw; ++c2)
          if ((across && c2 === (edge === 'left' ? 0 : nw - 1)) || (!across && r2 === (edge === 'top' ? 0 : nh - 1)))
            cells[r2 * nw + c2] = strip[k++];
    }
    level.w = nw;
    level.h = nh;
    level.cells = cells;
    findStart();
    // The board stays where it was on the screen.
    view.x -= dc * view.size;
    view.y -= dr * view.size;
    cursor.c = Math.max(0, Math.min(nw - 1, cursor.c + dc));
    cursor.r = Math.max(0, Math.min(nh - 1, cursor.r + dr));
    return removed;
  }

  function canResize(edge, delta) {
    var across = edge === 'left' || edge === 'right';
    if (delta < 0)
      return across ? level.w > 1 : level.h > 1;
    return (across ? (level.w + 1) * level.h : level.w * (level.h + 1)) <= MAX_CELLS;
  }

  function record(step) {
    done.push(step);
    if (done.length > UNDO_STEPS)
      done.shift();
    undone = [];
    changed();
  }

  function run(step, forward) {
    switch (step.type) {
    case 'cells':
      applyCells(step.changes, forward);
      break;
    case 'resize':
      if (forward)
        resize(step.edge, step.delta, step.strip);
      else
        resize(step.edge, -step.delta, step.removed);
      redraw();
      break;
    case 'field':
      level[step.name] = forward ? step.after : step.before;
      break;
    case 'replace':
      level = copyLevel(forward ? step.after : step.before);
      findStart();
      fitView();
      break;
    }
  }

  function undo() {
    var step = done.pop();
    if (!step)
      return;
    run(step, false);
    undone.push(step);
    changed();
  }

  function redo() {
    var step = undone.pop();
    if (!step)
      return;
    run(step, true);
    done.push(step);
    changed();
  }

  function copyLevel(l) {
    return { w: l.w, h: l.h, cells: l.cells.slice(), title: l.title, time: l.time };
  }

  function replaceLevel(next) {
    var step = { type: 'replace', before: copyLevel(level), after: copyLevel(next) };
    run(step, true);
    record(step);
  }

  function changeSize(edge, delta) {
    if (!canResize(edge, delta))
      return;
    var step = { type: 'resize', edge: edge, delta: delta, strip: null };
    step.removed = resize(edge, delta, null);
    redraw();
    record(step);
  }

  // After every change: the fields, the buttons, the check, the draft.
  var checkTimer = 0;
  function changed() {
    ui.title.value = level.title;
    ui.time.value = level.time;
    ui.undo.disabled = done.length === 0;
    ui.redo.disabled = undone.length === 0;
    ui.size.textContent = level.w + ' \u00d7 ' + level.h + ' cells';
    ['top', 'bottom', 'left', 'right'].forEach(function (edge) {
      ui.grow[edge].disabled = !canResize(edge, 1);
      ui.shrink[edge].disabled = !canResize(edge, -1);
    });
    ui.link.hidden = true;
    // The check and the draft after the frame that shows the change, so a
    // big board's check never holds the painted cell back.
    if (checkTimer)
      return;
    checkTimer = requestAnimationFrame(function () {
      setTimeout(function () {
        checkTimer = 0;
        check();
        save();
      }, 0);
    });
  }

  // ---- levelcheck's messages ----

  function placeOf(line, column) {
    if (line <= level.h)
      return { c: column - 1, r: line - 1, text: 'Row ' + line + ', column ' + column };
    if (line === level.h + 1)
      return { field: column <= level.time.length + 1 ? 'time' : 'title',
               text: column <= level.time.length + 1 ? 'Time limit' : 'Title' };
    return { text: 'Line ' + line + ', column ' + column };
  }

  function check() {
    var bytes = fileBytes();
    var lines = bridge.checkLevel(bytes);
    checkedFile = String.fromCharCode.apply(null, bytes.length < 65536 ? bytes : bytes.subarray(0, 65536));
    problems = lines;
    ui.problems.textContent = '';
    lines.forEach(function (line) {
      var placed = /^level0\.txt:(\d+):(\d+): (.*)$/.exec(line);
      var plain = /^level0\.txt: (.*)$/.exec(line);
      var item = document.createElement('li');
      var button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('data-line', line);
      if (placed) {
        var place = placeOf(Number(placed[1]), Number(placed[2]));
        button.textContent = place.text + ': ' + placed[3];
        button.addEventListener('click', function () { showPlace(place); });
      } else {
        button.textContent = plain ? plain[1] : line;
        button.disabled = true;
      }
      button.className = /error:/.test(line) ? 'ed-error' : 'ed-warning';
      item.appendChild(button);
      ui.problems.appendChild(item);
    });
    ui.problems.setAttribute('data-checked', String(Date.now()));
    ui.verdict.textContent = lines.length ? '' : 'levelcheck finds nothing wrong.';
  }

  function showPlace(place) {
    if (place.field) {
      showTab('level');
      ui[place.field].focus();
      return;
    }
    cursor.c = Math.max(0, Math.min(level.w - 1, place.c));
    cursor.r = Math.max(0, Math.min(level.h - 1, place.r));
    cursor.shown = true;
    var area = boardArea();
    view.fitted = false;
    view.size = Math.max(view.size, Math.min(48, Math.min(area.w, area.h) / 3));
    view.x = area.w / 2 - (cursor.c + 0.5) * view.size;
    view.y = area.h / 2 - (cursor.r + 0.5) * view.size;
    redraw();
  }

  // ---- drawing ----

  var images = {};   // cell character code -> 32x32 canvas
  var dpr = 1;

  // Each cell as the game draws it on the board, coins and all, by the
  // game's own painting (the bridge's drawCells: ten cells to a row of its
  // frame). A hole, where the game shows what lies under the board, shows
  // the dark and a faint edge.
  function tileImages() {
    var heap = bridge.drawCells();
    CELLS.forEach(function (kind, k) {
      var canvas = document.createElement('canvas');
      canvas.width = canvas.height = CELL;
      var g = canvas.getContext('2d');
      if (kind.tile < 0) {
        g.fillStyle = '#06060a';
        g.fillRect(0, 0, CELL, CELL);
        g.strokeStyle = '#262632';
        g.strokeRect(0.5, 0.5, CELL - 1, CELL - 1);
      }
      var image = g.getImageData(0, 0, CELL, CELL);
      for (var y = 0; y < CELL; ++y)
        for (var x = 0; x < CELL; ++x) {
          var from = (((k / 10 | 0) * CELL + y) * 320 + k % 10 * CELL + x) * 4;
          var to = (y * CELL + x) * 4;
          // Words 0x00RRGGBB, little-endian: B, G, R, 0; a top byte set
          // is a pixel not drawn on.
          if (!heap[from + 3]) {
            image.data[to] = heap[from + 2];
            image.data[to + 1] = heap[from + 1];
            image.data[to + 2] = heap[from];
            image.data[to + 3] = 255;
          }
        }
      g.putImageData(image, 0, 0);
      images[kind.ch.charCodeAt(0)] = canvas;
    });
  }

  // The canvas as laid out, in CSS pixels, fractions and all.
  function boardArea() {
    var box = ui.canvas.getBoundingClientRect();
    return { w: box.width, h: box.height };
  }

  function sizeCanvas() {
    var area = boardArea();
    dpr = window.devicePixelRatio || 1;
    var w = Math.max(1, Math.round(area.w * dpr)), h = Math.max(1, Math.round(area.h * dpr));
    if (ui.canvas.width !== w || ui.canvas.height !== h) {
      ui.canvas.width = w;
      ui.canvas.height = h;
    }
  }

  // Cell edges on whole device pixels, so that cells meet without seams.
  function edge(v) {
    return Math.round(v * dpr);
  }

  function drawCell(index) {
    if (!ui || !isOpen)
      return;
    var c = index % level.w, r = (index - c) / level.w;
    var x0 = edge(view.x + c * view.size), x1 = edge(view.x + (c + 1) * view.size);
    var y0 = edge(view.y + r * view.size), y1 = edge(view.y + (r + 1) * view.size);
    if (x1 <= 0 || y1 <= 0 || x0 >= ui.canvas.width || y0 >= ui.canvas.height)
      return;
    var g = ui.context;
    g.drawImage(images[level.cells[index]] || images[FLOOR], x0, y0, x1 - x0, y1 - y0);
    if (cursor.shown && c === cursor.c && r === cursor.r) {
      g.strokeStyle = '#ffe040';
      g.lineWidth = Math.max(2, Math.round(dpr * 2));
      g.strokeRect(x0 + g.lineWidth / 2, y0 + g.lineWidth / 2, x1 - x0 - g.lineWidth, y1 - y0 - g.lineWidth);
    }
  }

  var redrawQueued = false;
  function redraw() {
    if (redrawQueued)
      return;
    redrawQueued = true;
    requestAnimationFrame(drawAll);
  }

  function drawAll() {
    redrawQueued = false;
    if (!isOpen)
      return;
    sizeCanvas();
    var g = ui.context;
    g.imageSmoothingEnabled = false;
    g.fillStyle = '#101014';
    g.fillRect(0, 0, ui.canvas.width, ui.canvas.height);
    var area = boardArea();
    var c0 = Math.max(0, Math.floor(-view.x / view.size)), c1 = Math.min(level.w, Math.ceil((area.w - view.x) / view.size));
    var r0 = Math.max(0, Math.floor(-view.y / view.size)), r1 = Math.min(level.h, Math.ceil((area.h - view.y) / view.size));
    for (var r = r0; r < r1; ++r)
      for (var c = c0; c < c1; ++c)
        drawCell(r * level.w + c);
  }

  // The whole board in view, cells of at most 64 pixels, at least 4.
  function fitView() {
    var area = boardArea();
    view.size = Math.max(4, Math.min(64, Math.floor(Math.min(area.w / level.w, area.h / level.h))));
    view.x = Math.round((area.w - level.w * view.size) / 2);
    view.y = Math.round((area.h - level.h * view.size) / 2);
    view.fitted = true;
    redraw();
  }

  function zoomAt(px, py, size) {
    view.fitted = false;
    size = Math.max(4, Math.min(160, size));
    view.x = px - (px - view.x) * size / view.size;
    view.y = py - (py - view.y) * size / view.size;
    view.size = size;
    redraw();
  }

  // ---- touch, mouse, keys ----

  var pointers = {};   // id -> { x, y }
  var stroke = null;   // { id, changes, last }
  var gesture = null;  // two fingers: { a, b, distance, size, mx, my, vx, vy }
  var panning = null;  // a mouse's middle or right button

  function local(event) {
    var box = ui.canvas.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  }

  function cellAt(p) {
    var c = Math.floor((p.x - view.x) / view.size), r = Math.floor((p.y - view.y) / view.size);
    return c >= 0 && r >= 0 && c < level.w && r < level.h ? { c: c, r: r } : null;
  }

  // Every cell on the way from a to b, so that a fast stroke leaves no gap.
  function paintLine(a, b) {
    var steps = Math.max(Math.abs(b.x - a.x), Math.abs(b.y - a.y)) / Math.max(1, view.size / 4);
    for (var k = 1; k <= Math.ceil(steps) || k === 1; ++k) {
      var t = steps ? Math.min(1, k / Math.ceil(steps)) : 1;
      var cell = cellAt({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
      if (cell)
        setCell(cell.r * level.w + cell.c, brush, stroke.changes);
      if (!steps)
        break;
    }
  }

  function endStroke(keep) {
    if (!stroke)
      return;
    var changes = stroke.changes;
    stroke = null;
    if (!changes.length)
      return;
    if (keep) {
      record({ type: 'cells', changes: changes });
    } else {
      applyCells(changes, false);
    }
  }

  function twoFingers() {
    var ids = Object.keys(pointers);
    var a = pointers[ids[0]], b = pointers[ids[1]];
    return { mx: (a.x + b.x) / 2, my: (a.y + b.y) / 2, distance: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)) };
  }

  // A finger already lifted cannot be captured; it paints what it painted.
  function capture(id) {
    try {
      ui.canvas.setPointerCapture(id);
    } catch (error) {
      // nothing to hold on to
    }
  }

  function pointerDown(event) {
    event.preventDefault();
    var p = local(event);
    if (event.pointerType === 'mouse' && event.button !== 0) {
      panning = { id: event.pointerId, x: p.x, y: p.y, vx: view.x, vy: view.y };
      capture(event.pointerId);
      return;
    }
    pointers[event.pointerId] = p;
    capture(event.pointerId);
    var count = Object.keys(pointers).length;
    if (count === 1) {
      stroke = { id: event.pointerId, changes: [], last: p };
      paintLine(p, p);
    } else if (count === 2) {
      // A second finger: pan and zoom, and the first one's painting is taken back.
      endStroke(false);
      var two = twoFingers();
      gesture = { distance: two.distance, size: view.size, mx: two.mx, my: two.my, vx: view.x, vy: view.y };
    }
  }

  function pointerMove(event) {
    var p = local(event);
    if (panning && event.pointerId === panning.id) {
      view.fitted = false;
      view.x = panning.vx + p.x - panning.x;
      view.y = panning.vy + p.y - panning.y;
      redraw();
      return;
    }
    if (!pointers[event.pointerId])
      return;
    pointers[event.pointerId] = p;
    if (gesture && Object.keys(pointers).length >= 2) {
      var two = twoFingers();
      var size = Math.max(4, Math.min(160, gesture.size * two.distance / gesture.distance));
      view.x = two.mx - (gesture.mx - gesture.vx) * size / gesture.size;
      view.y = two.my - (gesture.my - gesture.vy) * size / gesture.size;
      view.size = size;
      view.fitted = false;
      redraw();
    } else if (stroke && stroke.id === event.pointerId) {
      paintLine(stroke.last, p);
      stroke.last = p;
    }
  }

  function pointerUp(event) {
    if (panning && event.pointerId === panning.id) {
      panning = null;
      return;
    }
    if (!pointers[event.pointerId])
      return;
    delete pointers[event.pointerId];
    if (stroke && stroke.id === event.pointerId)
      endStroke(event.type === 'pointerup');
    if (Object.keys(pointers).length < 2)
      gesture = null;
    // The finger left after a pinch paints nothing until it is lifted.
  }

  function wheel(event) {
    event.preventDefault();
    var p = local(event);
    zoomAt(p.x, p.y, view.size * Math.pow(1.0015, -event.deltaY));
  }

  function moveCursor(dc, dr) {
    var old = cursor.r * level.w + cursor.c;
    cursor.c = Math.max(0, Math.min(level.w - 1, cursor.c + dc));
    cursor.r = Math.max(0, Math.min(level.h - 1, cursor.r + dr));
    cursor.shown = true;
    // Kept in view.
    var area = boardArea();
    var x = view.x + cursor.c * view.size, y = view.y + cursor.r * view.size;
    if (x < 0 || y < 0 || x + view.size > area.w || y + view.size > area.h) {
      view.fitted = false;
      if (x < 0) view.x = -cursor.c * view.size;
      if (y < 0) view.y = -cursor.r * view.size;
      if (x + view.size > area.w) view.x = area.w - (cursor.c + 1) * view.size;
      if (y + view.size > area.h) view.y = area.h - (cursor.r + 1) * view.size;
      redraw();
    } else {
      drawCell(old);
      drawCell(cursor.r * level.w + cursor.c);
    }
  }

  // While the editor is open the keys are its own: none reaches the game.
  function key(event) {
    if (!isOpen)
      return;
    event.stopPropagation();
    if (event.type !== 'keydown')
      return;
    var target = event.target instanceof Element ? event.target : null;
    if (target && target.closest('input, textarea, select'))
      return;
    var k = event.key;
    var ctrl = event.ctrlKey || event.metaKey;
    if (ctrl && !event.altKey && (k === 'z' || k === 'Z')) {
      event.preventDefault();
      if (event.shiftKey)
        redo();
      else
        undo();
      return;
    }
    if (ctrl && !event.altKey && (k === 'y' || k === 'Y')) {
      event.preventDefault();
      redo();
      return;
    }
    if (ctrl || event.altKey)
      return;
    var moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (moves[k]) {
      event.preventDefault();
      moveCursor(moves[k][0], moves[k][1]);
      return;
    }
    if (k.length === 1 && KIND[k.charCodeAt(0)]) {
      event.preventDefault();
      choose(k.charCodeAt(0));
      var changes = [];
      cursor.shown = true;
      setCell(cursor.r * level.w + cursor.c, brush, changes);
      if (changes.length)
        record({ type: 'cells', changes: changes });
    }
  }

  // ---- the fields ----

  // Keeps only what the game reads as it is shown; says why otherwise.
  function fieldInput(name, clean, why) {
    return function () {
      var input = ui[name];
      var value = input.value;
      if (clean(value) !== value && !(name === 'time' && /^-?$/.test(value))) {
        input.value = level[name];
        note(why);
        return;
      }
      var last = done[done.length - 1];
      if (last && last.type === 'field' && last.name === name && last.open) {
        last.after = value;
        level[name] = value;
        undone = [];
        changed();
      } else {
        var step = { type: 'field', name: name, before: level[name], after: value, open: true };
        level[name] = value;
        record(step);
      }
    };
  }

  function closeField() {
    var last = done[done.length - 1];
    if (last && last.type === 'field')
      last.open = false;
  }

  // ---- the panel ----

  function note(text) {
    ui.note.textContent = text;
  }

  function choose(ch) {
    brush = ch;
    ui.palette.querySelectorAll('button').forEach(function (b) {
      b.setAttribute('aria-pressed', String(Number(b.getAttribute('data-ch')) === ch));
    });
  }

  function showTab(name) {
    ui.tabs.querySelectorAll('button').forEach(function (b) {
      b.setAttribute('aria-selected', String(b.getAttribute('data-tab') === name));
    });
    ui.root.querySelectorAll('.ed-panel').forEach(function (p) {
      p.hidden = p.getAttribute('data-tab') !== name;
    });
  }

  function element(tag, props, parent) {
    var e = document.createElement(tag);
    Object.keys(props || {}).forEach(function (k) {
      if (k === 'text')
        e.textContent = props[k];
      else if (k === 'className' || k === 'type' || k === 'hidden' || k === 'disabled' || k === 'value')
        e[k] = props[k];
      else
        e.setAttribute(k, props[k]);
    });
    if (parent)
      parent.appendChild(e);
    return e;
  }

  function button(parent, text, id, action) {
    var b = element('button', { type: 'button', text: text, id: id }, parent);
    b.addEventListener('click', action);
    return b;
  }

  function build() {
    var root = element('div', { id: 'editor', role: 'dialog', 'aria-label': 'Level editor', hidden: true }, document.body);
    ui = { root: root, grow: {}, shrink: {} };
    ui.board = element('div', { className: 'ed-board' }, root);
    var side = element('div', { className: 'ed-side' }, root);
    var bar = element('div', { className: 'ed-bar' }, side);
    button(bar, 'Back', 'edBack', leave).title = 'Back to the game';
    ui.undo = button(bar, 'Undo', 'edUndo', undo);
    ui.undo.title = 'Undo (Ctrl+Z)';
    ui.redo = button(bar, 'Redo', 'edRedo', redo);
    ui.redo.title = 'Redo (Ctrl+Y)';
    button(bar, 'Play', 'edPlay', playIt);
    button(bar, 'Share', 'edShare', share);

    ui.canvas = element('canvas', { id: 'edCanvas', tabindex: '0', 'aria-label': 'The board: tap or drag to paint, two fingers to move and zoom' }, ui.board);
    ui.context = ui.canvas.getContext('2d');
    ui.canvas.addEventListener('pointerdown', pointerDown);
    ui.canvas.addEventListener('pointermove', pointerMove);
    ui.canvas.addEventListener('pointerup', pointerUp);
    ui.canvas.addEventListener('pointercancel', pointerUp);
    ui.canvas.addEventListener('wheel', wheel, { passive: false });
    ui.canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });

    ui.problems = element('ul', { className: 'ed-problems', 'aria-label': 'What levelcheck says' }, side);
    ui.verdict = element('p', { className: 'ed-verdict', role: 'status' }, side);
    ui.tabs = element('div', { className: 'ed-tabs', role: 'tablist' }, side);
    [['cells', 'Cells'], ['size', 'Size'], ['level', 'Level']].forEach(function (t) {
      var b = button(ui.tabs, t[1], 'edTab-' + t[0], function () { showTab(t[0]); });
      b.setAttribute('role', 'tab');
      b.setAttribute('data-tab', t[0]);
    });

    ui.palette = element('div', { className: 'ed-panel ed-palette', 'data-tab': 'cells' }, side);
    CELLS.forEach(function (kind) {
      var b = button(ui.palette, '', 'edCell-' + kind.name.replace(/ /g, '-'), function () { choose(kind.ch.charCodeAt(0)); });
      b.setAttribute('data-ch', String(kind.ch.charCodeAt(0)));
      b.setAttribute('aria-label', kind.name + ' (' + kind.ch + ')');
      b.title = kind.name + ' (key ' + kind.ch + ')';
      var picture = images[kind.ch.charCodeAt(0)];
      var shown = element('canvas', { width: CELL, height: CELL }, b);
      shown.getContext('2d').drawImage(picture, 0, 0);
      element('span', { text: kind.label }, b);
    });

    var sizes = element('div', { className: 'ed-panel ed-sizes', 'data-tab': 'size', hidden: true }, side);
    ['top', 'bottom', 'left', 'right'].forEach(function (edge) {
      var group = element('div', { className: 'ed-edge' }, sizes);
      element('span', { text: edge[0].toUpperCase() + edge.slice(1) }, group);
      ui.shrink[edge] = button(group, '\u2212', 'edShrink-' + edge, function () { changeSize(edge, -1); });
      ui.shrink[edge].setAttribute('aria-label', 'Remove a ' + (edge === 'top' || edge === 'bottom' ? 'row' : 'column') + ' at the ' + edge);
      ui.grow[edge] = button(group, '+', 'edGrow-' + edge, function () { changeSize(edge, 1); });
      ui.grow[edge].setAttribute('aria-label', 'Add a ' + (edge === 'top' || edge === 'bottom' ? 'row' : 'column') + ' at the ' + edge);
    });
    ui.size = element('p', { className: 'ed-size' }, sizes);

    var fields = element('div', { className: 'ed-panel ed-fields', 'data-tab': 'level', hidden: true }, side);
    var row = element('div', { className: 'ed-row' }, fields);
    ui.title = element('input', { id: 'edTitle', type: 'text', maxlength: FIELD_MAX, 'aria-label': 'Title', placeholder: 'Title', spellcheck: 'false' }, row);
    ui.time = element('input', { id: 'edTime', type: 'text', inputmode: 'numeric', maxlength: 6, 'aria-label': 'Time limit in seconds', placeholder: 's' }, row);
    ui.title.addEventListener('input', fieldInput('title', cleanTitle,
      'The title holds at most 79 letters, digits, blanks and signs; not \u201c@\u201d, which would end it.'));
    ui.time.addEventListener('input', fieldInput('time', cleanTime,
      'The time limit is a whole number of seconds, from \u221299999 to 99999.'));
    ui.title.addEventListener('blur', closeField);
    ui.time.addEventListener('blur', closeField);
    var files = element('div', { className: 'ed-row' }, fields);
    var open = element('label', { className: 'ed-open', text: 'Open' }, files);
    var picker = element('input', { type: 'file', accept: '.txt,text/plain', id: 'edFile' }, open);
    picker.addEventListener('change', function () {
      var file = picker.files[0];
      picker.value = '';
      openFile(file);
    });
    ui.shipped = element('select', { id: 'edShipped', 'aria-label': 'Start from a shipped level' }, files);
    element('option', { text: 'Level\u2026', value: '' }, ui.shipped);
    for (var n = 0; bridge.shippedLevel(n); ++n)
      element('option', { text: 'Level ' + n, value: String(n) }, ui.shipped);
    ui.shipped.addEventListener('change', function () {
      var n = Number(ui.shipped.value);
      ui.shipped.value = '';
      var bytes = bridge.shippedLevel(n);
      if (bytes)
        openBytes(bytes, 'level' + n + '.txt');
    });
    button(files, 'Download', 'edDownload', download);
    button(files, 'New', 'edNew', function () {
      replaceLevel(blank(8, 5));
      note('A new board of holes; Undo brings back the one before.');
    });
    ui.link = element('input', { id: 'edLink', type: 'text', readonly: 'readonly', hidden: true, 'aria-label': 'Link to this level' }, side);
    ui.note = element('p', { className: 'ed-note', role: 'status' }, side);

    // The keys in the capture phase, before the page hands them to the game.
    window.addEventListener('keydown', key, true);
    window.addEventListener('keyup', key, true);
    window.addEventListener('keypress', key, true);
    // A level file dropped on the open editor opens in it, not in the game.
    window.addEventListener('drop', function (event) {
      if (!isOpen)
        return;
      event.stopPropagation();
      event.preventDefault();
      openFile(event.dataTransfer && event.dataTransfer.files[0]);
    }, true);
    // A draft painted just before the page goes is kept all the same.
    window.addEventListener('pagehide', save);
    // The board follows its box, which changes with no resize of the window
    // too (the problem lines come and go, a tab shows another panel): sized
    // and drawn again before that frame is painted, so the bitmap is never
    // stretched and a tap lands on the cell shown. A board shown whole stays
    // whole.
    new ResizeObserver(function () {
      if (!isOpen)
        return;
      if (view.fitted)
        fitView();
      drawAll();
    }).observe(ui.board);
    // For a device pixel ratio that changes while the box stays.
    window.addEventListener('resize', function () {
      if (isOpen)
        redraw();
    });
    choose(FLOOR);
    showTab('cells');
  }

  function openFile(file) {
    if (file)
      file.arrayBuffer().then(function (buffer) { openBytes(new Uint8Array(buffer), file.name); },
                              function () { note('The file ' + file.name + ' cannot be read.'); });
  }

  function openBytes(bytes, name) {
    var notes = [];
    var read = readLevel(bytes, name, notes);
    if (read.error) {
      note(name + ' has no board the game can read: ' + read.error + '.');
      return;
    }
    replaceLevel(read);
    note('Opened ' + name + (notes.length ? ': ' + notes.join('; ') + '.' : '.'));
  }

  function fileName() {
    var name = level.title.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
    return (name || 'level') + '.txt';
  }

  function download() {
    var url = URL.createObjectURL(new Blob([fileBytes()], { type: 'text/plain' }));
    var a = element('a', { href: url, download: fileName() }, document.body);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    note('Downloaded ' + fileName() + ': it plays with rollaway ' + fileName() + ' as it is.');
  }

  function share() {
    var bytes = fileBytes();
    if (typeof CompressionStream === 'undefined') {
      note('This browser cannot pack a level into a link (no CompressionStream).');
      return;
    }
    if (bytes.length > levels.LINK_LIMIT) {
      note('This level is more than 64 KB, too big for a link: download it instead.');
      return;
    }
    levels.link(bytes).then(function (link) {
      ui.link.value = link;
      ui.link.hidden = false;
      var copied = navigator.clipboard && navigator.clipboard.writeText ?
        navigator.clipboard.writeText(link) : Promise.reject(new Error('no clipboard'));
      copied.then(function () {
        note('The link is copied; whoever opens it plays this level. Nothing was uploaded.');
      }, function () {
        ui.link.focus();
        ui.link.select();
        note('Copy the link above by hand; whoever opens it plays this level.');
      });
    });
  }

  // ---- open, leave, play ----

  function pause(on) {
    bridge.press('pause', true);
    bridge.press('pause', false);
    pausedByEditor = on;
  }

  function open() {
    if (!ui) {
      tileImages();
      level = restore() || blank(8, 5);
      findStart();
      build();
      if (draftLeftOut)
        note('The draft kept in this browser does not fit its own size and is left out: this is a new board.');
    }
    isOpen = true;
    ui.root.hidden = false;
    document.body.classList.add('ed-editing');
    if (!pausedByEditor && !bridge.paused())
      pause(true);
    changed();
    if (!ui.fitted) {
      ui.fitted = true;
      fitView();
    }
    redraw();
    ui.canvas.focus({ preventScroll: true });
  }

  function hide() {
    endStroke(true);
    pointers = {};
    gesture = null;
    isOpen = false;
    ui.root.hidden = true;
    document.body.classList.remove('ed-editing');
  }

  // Back to the game as it was.
  function leave() {
    hide();
    if (pausedByEditor)
      pause(false);
    bridge.canvas.focus({ preventScroll: true });
  }

  // Plays the board as an opened file plays; "Edit" comes back.
  function playIt() {
    if (!levels.play(fileBytes(), PLAYED, PLAYED)) {
      note('The game cannot play this level yet: levelcheck says why above.');
      return;
    }
    hide();
    if (pausedByEditor || bridge.paused())
      pause(false);
    bridge.canvas.focus({ preventScroll: true });
  }

  var makeButton = document.getElementById('makeLevel');
  levels.onplay = function (what) {
    if (makeButton)
      makeButton.textContent = what === PLAYED ? 'Edit' : 'Make a level';
  };

  window.rollawayEditor = {
    open: open,
    // For the tests: the file as it stands, and what levelcheck said.
    bytes: function () { return fileBytes(); },
    checkedFile: function () { return checkedFile; },
    moveTo: function (c, r) { moveCursor(c - cursor.c, r - cursor.r); },
    undo: undo,
    redo: redo,
    problems: function () { return problems.slice(); },
    view: function () { return { size: view.size, x: view.x, y: view.y, c: cursor.c, r: cursor.r }; },
    steps: function () { return [done.length, undone.length]; }
  };
})();
