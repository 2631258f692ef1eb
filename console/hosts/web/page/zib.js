// zib.js - the page: one PC screen (the canvas), its keyboard and pointer, and the programs
// of the issue, each a WebAssembly module started on that screen.
//
// A module's host (console/hosts/web/web_host.cpp) reaches the page through Module.zib, the
// `screen` object below: it draws, takes input from the one queue, sleeps until input or a
// deadline, and starts other programs. Everything is loaded from this site.

const canvas = document.getElementById('pc');
const context = canvas.getContext('2d', { alpha: false });
const statusLine = document.getElementById('status');
const againButton = document.getElementById('again');
const fullscreenButton = document.getElementById('fullscreen');

const COLUMNS = 80;
const ROWS = 25;
const FOLDER = '/ZIB';        // the folder in each module's file system
const FIRST_PROGRAM = 'ZIBMAIN';
// A chain of programs is at most this deep, as on the native hosts: a program at the bottom
// starts nothing (spawn gives -1, as a PC did when memory ran out), so a program that starts
// itself cannot run away.
const NESTING_LIMIT = 3;
// A DOS file name: what spawn may look up on this site, nothing else.
const PROGRAM_NAME = /^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$/;

// The programs of this site, loaded on first use: the module factory and the compiled wasm.
// A program the site does not have is MISSING; one that is there but will not load is an
// error the page shows.
const MISSING = new Error('no such program');
const programs = new Map();
function loadProgram(name) {
  if (!programs.has(name)) {
    const loading = fetch(`${name}.wasm`).then((response) => {
      if (response.status === 404) throw MISSING;
      if (!response.ok) throw new Error(`${name}.wasm: HTTP ${response.status}`);
      return Promise.all([
        WebAssembly.compileStreaming(response),
        import(`./${name}.mjs`).then((m) => m.default),
      ]);
    }).then(([wasm, factory]) => ({ factory, wasm }));
    loading.catch(() => {});  // a missing program is an answer (-1), not an error
    programs.set(name, loading);
  }
  return programs.get(name);
}

// ZIB1.DAT as the site serves it; null when it has none (the reader then says so itself).
let dataFile = null;
const dataFileLoad = fetch('ZIB1.DAT')
  .then((response) => (response.ok ? response.arrayBuffer() : null))
  .then((bytes) => { dataFile = bytes ? new Uint8Array(bytes) : null; })
  .catch(() => { dataFile = null; });

function showStatus(text) {
  statusLine.textContent = text;
  statusLine.hidden = !text;
}

// The hardware: what the pointer last reported (PC cell, buttons) and the input queue that
// whichever program runs in the foreground reads.
const pointer = { column: 41, row: 13, buttons: 0 };
const queue = [];
let wakeWaiting = null;  // resolves the foreground program's wait

function wake() {
  if (wakeWaiting) {
    const resolve = wakeWaiting;
    wakeWaiting = null;
    resolve();
  }
}

function pushPointer(column, row, buttons) {
  column = Math.min(COLUMNS, Math.max(1, column));
  row = Math.min(ROWS, Math.max(1, row));
  const last = queue[queue.length - 1];
  // Moves with the same buttons fold into one: the program sees where the pointer is now.
  if (last && last.kind === 2 && last.buttons === buttons && pointer.buttons === buttons) {
    last.column = column;
    last.row = row;
  } else {
    queue.push({ kind: 2, column, row, buttons });
  }
  pointer.column = column;
  pointer.row = row;
  pointer.buttons = buttons;
  wake();
}

// The stack of running programs: the last one is in the foreground.
const running = [];
// The text screen a program leaves for the next one (cells and cursor); null: a DOS prompt.
let leftScreen = null;
let bell = null;

const screen = {
  // A module's host takes the screen. Returns 1 when the module is the page's first program
  // (it starts at a DOS prompt and gets its command line), 0 when it starts on the screen
  // that is there (its cells and cursor written to it).
  attach(module, cellsPointer, cursorPointer, commandPointer, commandSize) {
    const entry = running.find((r) => r.module === module);
    if (entry) entry.cells = cellsPointer;
    // The pointer as it is: a child sees a button its parent saw go down.
    queue.unshift({ kind: 2, column: pointer.column, row: pointer.row, buttons: pointer.buttons });
    if (!leftScreen) {
      module.stringToUTF8(entry ? entry.command : FIRST_PROGRAM, commandPointer, commandSize);
      return 1;
    }
    module.HEAPU16.set(leftScreen.cells, cellsPointer >> 1);
    module.HEAP32[cursorPointer >> 2] = leftScreen.x;
    module.HEAP32[(cursorPointer >> 2) + 1] = leftScreen.y;
    return 0;
  },

  present(module, rgbaPointer, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, rgbaPointer, width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
  },

  detach(module, cellsPointer, x, y) {
    leftScreen = { cells: module.HEAPU16.slice(cellsPointer >> 1, (cellsPointer >> 1) + 2000), x, y };
    const entry = running.find((r) => r.module === module);
    if (entry) entry.cells = 0;
  },

  nextEvent(module, codePointer, codeSize, fieldsPointer, heldButtons) {
    const event = queue[0];
    if (!event) return 0;
    if (event.kind === 2 && heldButtons >= 0 && event.buttons !== heldButtons) return -1;
    queue.shift();
    const fields = fieldsPointer >> 2;
    if (event.kind === 1) {
      module.stringToUTF8(event.code, codePointer, codeSize);
      module.HEAP32[fields] = event.modifiers;
    } else {
      module.HEAP32[fields] = event.column;
      module.HEAP32[fields + 1] = event.row;
      module.HEAP32[fields + 2] = event.buttons;
    }
    return event.kind;
  },

  // Until input arrives or the deadline (performance.now) passes. polling: the program waits
  // for input there (not in a delay).
  wait(deadline, polling) {
    if (queue.length) return Promise.resolve();
    screen.polling = polling;
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        if (wakeWaiting === done) wakeWaiting = null;
        screen.polling = false;
        resolve();
      }, Math.max(0, deadline - performance.now()));
      const done = () => {
        clearTimeout(timer);
        screen.polling = false;
        resolve();
      };
      wakeWaiting = done;
    });
  },
  polling: false,

  bell() {
    try {
      bell ??= new AudioContext();
      const tone = bell.createOscillator();
      const gain = bell.createGain();
      tone.frequency.value = 800;
      gain.gain.value = 0.1;
      tone.connect(gain).connect(bell.destination);
      tone.start();
      tone.stop(bell.currentTime + 0.12);
    } catch {
      // No sound on this page: the beep is left out.
    }
  },

  // Starts program name with args (argv[0] first) on the screen given, waits for its end.
  // Resolves with the exit status, -1 when the site has no such program or it failed.
  async spawn(name, args, startScreen) {
    const upper = String(name).toUpperCase();
    if (!PROGRAM_NAME.test(upper) || running.length >= NESTING_LIMIT) return -1;
    let program;
    try {
      program = await loadProgram(upper);
    } catch (e) {
      if (e !== MISSING) showStatus(`${upper} could not be loaded: ${e?.message ?? e}`);
      return -1;
    }
    if (startScreen) leftScreen = startScreen;
    return run(upper, program, args);
  },
};

// Runs one program to its end; resolves with its exit status (-1 when it failed).
async function run(name, program, args) {
  const entry = { name, module: null, cells: 0, command: [name, ...args.slice(1)].join(' ') };
  running.push(entry);
  try {
    const module = await program.factory({
      zib: screen,
      thisProgram: args[0] ?? name,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(program.wasm, imports).then((instance) => receive(instance, program.wasm));
        return {};
      },
      preRun: [(m) => {
        m.FS.mkdir(FOLDER);
        if (name === FIRST_PROGRAM && dataFile) m.FS.writeFile(`${FOLDER}/ZIB1.DAT`, dataFile);
        m.FS.chdir(FOLDER);
      }],
      print: (line) => console.log(`${name}: ${line}`),
      printErr: (line) => console.warn(`${name}: ${line}`),
      onAbort: (what) => showStatus(`${name} stopped: ${what}`),
    });
    entry.module = module;
    // argv in the module's memory, then main, to its return or its exit().
    const argv = [args[0] ?? name, ...args.slice(1)];
    const pointers = argv.map((arg) => {
      const size = module.lengthBytesUTF8(arg) + 1;
      const p = module._malloc(size);
      module.stringToUTF8(arg, p, size);
      return p;
    });
    const table = module._malloc(4 * (pointers.length + 1));
    pointers.forEach((p, i) => { module.HEAP32[(table >> 2) + i] = p; });
    module.HEAP32[(table >> 2) + pointers.length] = 0;
    let status;
    try {
      status = await module.ccall('main', 'number', ['number', 'number'],
                                  [argv.length, table], { async: true });
    } catch (e) {
      if (e?.name !== 'ExitStatus') throw e;
      status = e.status;  // the program called exit()
    }
    module._zib_finish();  // the screen given back, as at a program's exit
    return status;
  } catch (e) {
    showStatus(`${name} stopped: ${e?.message ?? e}`);
    return -1;
  } finally {
    running.pop();
  }
}

// Keys: the key's place (KeyboardEvent.code) and the shift states go to the program (which
// ignores what a PC keyboard does not have). The browser keeps F5 (reload), F11 (full screen),
// F12 and the Meta key's combinations, and with Ctrl held it keeps its own shortcuts too.
const BROWSER_KEYS = new Set(['F5', 'F11', 'F12']);
function keyCode(event) {
  // The keypad with num lock on types digits, off moves like the grey keys.
  const code = event.code;
  if (/^Numpad[0-9]$/.test(code) && /^[0-9]$/.test(event.key)) return `Digit${code.slice(6)}`;
  return code;
}
window.addEventListener('keydown', (event) => {
  if (event.target instanceof HTMLButtonElement) return;
  if (BROWSER_KEYS.has(event.code) || event.metaKey || !event.code) return;
  if (!event.ctrlKey) event.preventDefault();  // no scrolling, no find-as-you-type
  const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
    (event.getModifierState('CapsLock') ? 8 : 0);
  queue.push({ kind: 1, code: keyCode(event), modifiers });
  wake();
});

// The pointer: mouse, pen and touch. The canvas's cell under the pointer, the buttons held;
// a touch or a pen tap is the pointer moved there, then the left button down and up.
function cellAt(event) {
  const box = canvas.getBoundingClientRect();
  return {
    column: Math.floor(((event.clientX - box.left) / box.width) * COLUMNS) + 1,
    row: Math.floor(((event.clientY - box.top) / box.height) * ROWS) + 1,
  };
}
canvas.addEventListener('pointerdown', (event) => {
  event.preventDefault();
  canvas.focus();
  canvas.setPointerCapture(event.pointerId);
  const { column, row } = cellAt(event);
  if (event.pointerType !== 'mouse') pushPointer(column, row, 0);
  pushPointer(column, row, event.pointerType === 'mouse' ? event.buttons & 7 : 1);
});
canvas.addEventListener('pointermove', (event) => {
  const { column, row } = cellAt(event);
  const buttons = event.pointerType === 'mouse' ? event.buttons & 7 : (event.buttons ? 1 : 0);
  if (column === pointer.column && row === pointer.row && buttons === pointer.buttons) return;
  pushPointer(column, row, buttons);
});
const pointerUp = (event) => {
  const { column, row } = cellAt(event);
  pushPointer(column, row, event.pointerType === 'mouse' ? event.buttons & 7 : 0);
};
canvas.addEventListener('pointerup', pointerUp);
canvas.addEventListener('pointercancel', pointerUp);
canvas.addEventListener('contextmenu', (event) => event.preventDefault());

fullscreenButton.addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.getElementById('screen').requestFullscreen?.().catch(() => {});
  canvas.focus();
});
document.addEventListener('fullscreenchange', () => canvas.focus());

// Reads the issue: the reader from the DOS prompt, and the offer to read again at its end.
async function read() {
  againButton.hidden = true;
  showStatus('');
  leftScreen = null;
  queue.length = 0;
  await dataFileLoad;
  const status = await screen.spawn(FIRST_PROGRAM, [FIRST_PROGRAM], null);
  if (status < 0 && !statusLine.textContent) showStatus(`${FIRST_PROGRAM} could not be started.`);
  againButton.hidden = false;
  againButton.focus();  // Enter or Space reads again
  document.body.dataset.done = String(status);
}
againButton.addEventListener('click', () => {
  canvas.focus();
  read();
});

// For tests and the curious: what the foreground program's text screen holds.
window.zib = {
  screen,
  text() {
    const top = running[running.length - 1];
    if (top && top.cells) return top.module.HEAPU16.slice(top.cells >> 1, (top.cells >> 1) + 2000);
    return leftScreen ? leftScreen.cells : null;
  },
  running: () => running.map((r) => r.name),
  // True while the foreground program waits for input with nothing queued for it.
  ready: () => screen.polling && queue.length === 0,
};

// Load the viewer early, while the reader starts, so the opening picture comes at once.
loadProgram('ZIB2.DAT');
canvas.focus();
read();
