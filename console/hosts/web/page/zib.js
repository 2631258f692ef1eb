// zib.js - the page: one PC screen (the canvas), its keyboard and pointer, and the programs
// of the issue, each a WebAssembly module started on that screen.
//
// A module's host (console/hosts/web/web_host.cpp) reaches the page through Module.zib, the
// `screen` object below: it draws, takes input from the one queue, sleeps until input or a
// deadline, and starts other programs. Everything is loaded from this site. The screen's text
// for screen readers and copying, the title and the address: zib-text.js.
import { ScreenText, parseItems } from './zib-text.js';

const canvas = document.getElementById('pc');
const context = canvas.getContext('2d', { alpha: false });
const statusLine = document.getElementById('status');
const againButton = document.getElementById('again');
const fullscreenButton = document.getElementById('fullscreen');
const copyButton = document.getElementById('copy');
const keysPanel = document.getElementById('keys');
const helpLine = document.getElementById('help');
const loading = document.getElementById('loading');
const notice = document.getElementById('notice');

// The issue's title: the document's own, the one place it is written.
const ISSUE_TITLE = document.title;
canvas.setAttribute('aria-label', `The PC screen: ${ISSUE_TITLE}`);
const KEYBOARD_BUFFER = 15;   // the BIOS keyboard buffer's keys
const LONG_PRESS_MS = 500;    // a touch held this long is the right button

const COLUMNS = 80;
const ROWS = 25;
const FOLDER = '/ZIB';        // the issue's folder in each module's file system
const FIRST_PROGRAM = 'ZIBMAIN';
const OPENING_VIEWER = 'ZIB2.DAT';  // the viewer of the opening picture, which the reader starts first
// A chain of programs is at most this deep, as on the native hosts: a program at the bottom
// starts nothing (spawn gives -1, as a PC did when memory ran out), so a program that starts
// itself cannot run away.
const NESTING_LIMIT = 3;
// A DOS file name: what spawn may look up on this site, nothing else.
const PROGRAM_NAME = /^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$/;

// Downloads, counted for the loading indicator: a copy of each response's body is read for
// its length as it comes, while the body itself goes on untouched (a module compiles from it as
// it streams in, off the page's thread, which a body passed through a script could not).
const received = { bytes: 0, total: 0 };
function counted(response) {
  if (!response.ok || !response.body) return response;
  // A compressed body's length is not what the stream gives: no total then.
  const length = Number(response.headers.get('Content-Length'));
  if (length > 0 && !response.headers.get('Content-Encoding')) received.total += length;
  const reader = response.clone().body.getReader();
  const count = ({ done, value }) => {
    if (done) return undefined;
    received.bytes += value.byteLength;
    showProgress();
    return reader.read().then(count);
  };
  reader.read().then(count).catch(() => {});  // a failed body is the response's own error
  return response;
}
function showProgress() {
  if (!loading.isConnected) return;
  const bar = loading.querySelector('progress');
  if (received.total > 0) {
    bar.max = received.total;
    bar.value = Math.min(received.bytes, received.total);
  }
  loading.firstChild.textContent = `Loading\u2026 ${Math.round(received.bytes / 1024)} KB`;
}

// The programs of this site, loaded on first use: the module factory and the compiled wasm.
// A program the site does not have is MISSING; one that is there but will not load is an
// error the page shows, and is fetched again the next time it is needed.
const MISSING = new Error('no such program');
const programs = new Map();
let attempts = 0;
function loadProgram(name) {
  if (!programs.has(name)) {
    // After a failure the module's script is asked for under a new address: a browser may
    // keep a failed import for the page's life.
    const retry = attempts ? `?try=${attempts}` : '';
    const loading = (async () => {
      const factory = import(`./${name}.mjs${retry}`).then((m) => m.default);
      factory.catch(() => {});
      const response = counted(await fetch(`${name}.wasm`));
      if (response.status === 404) throw MISSING;
      if (!response.ok) throw new Error(`${name}.wasm: HTTP ${response.status}`);
      // Compiled while it streams in; a server that sends another type than application/wasm
      // gets it compiled from its bytes instead.
      const wasm = /^application\/wasm\b/i.test(response.headers.get('Content-Type') ?? '')
        ? WebAssembly.compileStreaming(response)
        : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
      return { factory: await factory, wasm: await wasm };
    })();
    loading.catch((e) => {
      // A missing program is an answer (-1), not an error; anything else is tried again.
      if (e !== MISSING) {
        programs.delete(name);
        attempts++;
      }
    });
    programs.set(name, loading);
  }
  return programs.get(name);
}

// ZIB1.DAT as the site serves it; null when it has none (the reader then says so itself).
// A download that failed is tried again when the issue is read again.
let dataFile = null;
let dataLoad = null;
function loadData() {
  dataLoad ??= fetch('ZIB1.DAT').then(counted).then((response) => {
    if (response.ok) return response.arrayBuffer();
    if (response.status === 404) return null;
    throw new Error(`ZIB1.DAT: HTTP ${response.status}`);
  }).then((bytes) => { dataFile = bytes ? new Uint8Array(bytes) : null; });
  dataLoad.catch(() => { dataLoad = null; });
  return dataLoad;
}

// The items' names (ITEMS.TXT), for the address and the screen's text.
let itemsText = '';
let items = [];
let itemsLoad = null;
function loadItems() {
  itemsLoad ??= fetch('ITEMS.TXT').then((r) => (r.ok ? r.text() : '')).then((text) => {
    itemsText = text;
    items = parseItems(text);
    screenText.setItems(items);
  });
  itemsLoad.catch(() => { itemsLoad = null; });
  return itemsLoad;
}

function showStatus(text) {
  statusLine.textContent = text;
  statusLine.hidden = !text;
}

// The hardware: what the pointer last reported (PC cell, buttons) and the input queue that
// whichever program runs in the foreground reads.
const pointer = { column: 41, row: 13, buttons: 0 };
const queue = [];
let wakeWaiting = null;  // resolves the foreground program's wait
let buffered = 0;        // keys in the foreground program's BIOS buffer, as its host last said

function pushKey(code, modifiers = 0) {
  // As on a PC, a full buffer takes no more: a held key stops when it is let go.
  const queued = queue.reduce((n, e) => n + (e.kind === 1 || e.kind === 3 ? 1 : 0), 0);
  if (queued + buffered >= KEYBOARD_BUFFER) {
    screen.bell();
    return;
  }
  queue.push({ kind: 1, code, modifiers });
  wake();
}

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

// Runs f in a task of its own, a message's. A program's waits follow one another, each timer
// set from the last one's callback, and browsers stretch a timer nested five deep to at least
// 4 ms: a poll that gives up a millisecond would give up four. A timer set from a message's
// task is nested in nothing.
const messages = new MessageChannel();
const afterMessageQueue = [];
messages.port1.onmessage = () => afterMessageQueue.shift()?.();
function afterMessage(f) {
  afterMessageQueue.push(f);
  messages.port2.postMessage(0);
}

// The stack of running programs: the last one is in the foreground.
const running = [];
// The text screen a program leaves for the next one (cells and cursor); null: a DOS prompt.
let leftScreen = null;
let bell = null;
let viewerPrepared = false;

const screen = {
  // A module's host takes the screen. Returns 1 when the module is the page's first program
  // (it starts at a DOS prompt and gets its command line), 0 when it starts on the screen
  // that is there (its cells and cursor written to it).
  attach(module, cellsPointer, cursorPointer, commandPointer, commandSize) {
    const entry = running.find((r) => r.module === module);
    if (entry) entry.cells = cellsPointer;
    screenText.useModule(module);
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
    if (loading.isConnected) loading.remove();
    if (!viewerPrepared && running.length === 1 && running[0].name === FIRST_PROGRAM) {
      // The reader is on the screen: its wipe gives the time to make the opening picture's
      // viewer.
      viewerPrepared = true;
      setTimeout(() => prepare(OPENING_VIEWER), 0);
    }
    // The text screen, or none while a picture (mode 13h, 640 wide) shows.
    screen.textChanged(module, width === 640);
  },

  // The program's text screen changed (picture: it shows mode 13h instead).
  textChanged(module, picture) {
    const entry = running.find((r) => r.module === module);
    const cells = entry?.cells ? module.HEAPU16.subarray(entry.cells >> 1, (entry.cells >> 1) + 2000) : null;
    screenText.update(picture ? null : cells);
  },

  detach(module, cellsPointer, x, y) {
    leftScreen = { cells: module.HEAPU16.slice(cellsPointer >> 1, (cellsPointer >> 1) + 2000), x, y };
    const entry = running.find((r) => r.module === module);
    if (entry) entry.cells = 0;
  },

  nextEvent(module, codePointer, codeSize, fieldsPointer, keysBuffered) {
    buffered = keysBuffered;
    const event = queue.shift();
    if (!event) return 0;
    const fields = fieldsPointer >> 2;
    if (event.kind === 1) {
      module.stringToUTF8(event.code, codePointer, codeSize);
      module.HEAP32[fields] = event.modifiers;
    } else if (event.kind === 3) {
      module.HEAP32[fields] = event.character;
      module.HEAP32[fields + 1] = event.scan;
    } else {
      module.HEAP32[fields] = event.column;
      module.HEAP32[fields + 1] = event.row;
      module.HEAP32[fields + 2] = event.buttons;
    }
    return event.kind;
  },

  // Until input arrives or wakeAt (performance.now) passes. polling: the program waits for
  // input there, not in a delay that ends at deadline. While the page is hidden only that
  // deadline wakes the program: no blink, no poll slice; a change of visibility wakes it too.
  wait(wakeAt, deadline, polling) {
    if (queue.length) return Promise.resolve();
    screen.polling = polling;
    return new Promise((resolve) => {
      const until = !document.hidden ? wakeAt : polling ? Infinity : deadline;
      let timer = 0;
      let finished = false;
      const done = () => {
        if (finished) return;
        finished = true;
        clearTimeout(timer);
        if (wakeWaiting === done) wakeWaiting = null;
        screen.polling = false;
        resolve();
      };
      if (until !== Infinity) {
        afterMessage(() => {
          // Whole milliseconds, rounded up: a timer's delay is a whole number of them, the
          // fraction dropped, and a wait that woke early would only wait again.
          if (!finished) timer = setTimeout(done, Math.max(0, Math.ceil(until - performance.now())));
        });
      }
      wakeWaiting = done;
    });
  },
  polling: false,

  // One keyboard buffer: the keys a program's buffer holds (character, scan code pairs), for
  // whichever program reads next, ahead of everything queued since. A parent hands them to the
  // child it starts; a program that ends leaves them to its parent.
  typeAhead(module, pairsPointer, count) {
    const keys = [];
    for (let i = 0; i < count; i++) {
      const pair = module.HEAPU8.subarray(pairsPointer + 2 * i, pairsPointer + 2 * i + 2);
      keys.push({ kind: 3, character: pair[0], scan: pair[1] });
    }
    queue.unshift(...keys);
    if (keys.length) wake();
  },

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

// A program's module instance, its runtime started, ready for main.
function instantiate(name, program) {
  return program.factory({
    zib: screen,
    thisProgram: name,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(program.wasm, imports).then((instance) => receive(instance, program.wasm));
      return {};
    },
    preRun: [(m) => {
      m.FS.mkdir(FOLDER);
      m.FS.chdir(FOLDER);
    }],
    print: (line) => console.log(`${name}: ${line}`),
    printErr: (line) => console.warn(`${name}: ${line}`),
    onAbort: (what) => showStatus(`${name} stopped: ${what}`),
  });
}

// An instance made ahead for a program's next run: the opening picture's viewer is made
// while the reader wipes the DOS prompt, so that the picture follows the wipe at once.
const prepared = new Map();
function prepare(name) {
  if (prepared.has(name)) return;
  const instance = loadProgram(name).then((program) => instantiate(name, program));
  instance.catch(() => prepared.delete(name));
  prepared.set(name, instance);
}

// Runs one program to its end; resolves with its exit status (-1 when it failed).
async function run(name, program, args) {
  const entry = { name, module: null, cells: 0, command: [name, ...args.slice(1)].join(' ') };
  running.push(entry);
  try {
    const ready = prepared.get(name);
    prepared.delete(name);
    const module = await (ready ?? Promise.reject()).catch(() => instantiate(name, program));
    entry.module = module;
    if (name === FIRST_PROGRAM) {
      // The reader's files, which came while its module was made.
      await readerFiles;
      if (dataFile) module.FS.writeFile(`${FOLDER}/ZIB1.DAT`, dataFile);
      // The item the address names: the platform types its keys after the opening picture.
      if (itemsText) module.FS.writeFile(`${FOLDER}/ITEMS.TXT`, itemsText);
    }
    // argv in the module's memory, then main, to its return or its exit().
    const argv = [args[0] ?? name, ...args.slice(1)];
    const pointers = argv.map((arg) => {
      const size = module.lengthBytesUTF8(arg) + 1;
      const p = module._malloc(size);
      module.stringToUTF8(arg, p, size);
      return p;
    });
    if (name === FIRST_PROGRAM && opening) {
      const [variable, value] = ['ZIB_OPEN', opening.name].map((text) => {
        const size = module.lengthBytesUTF8(text) + 1;
        const p = module._malloc(size);
        module.stringToUTF8(text, p, size);
        return p;
      });
      module._zib_setenv(variable, value);
    }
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
// F12 and the Meta key's combinations, and with Ctrl held it keeps its own shortcuts too; Tab
// moves the focus between the screen and the page's controls (the programs never use it).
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
  if (event.code === 'Tab' && !event.ctrlKey && !event.altKey) return;
  if (!event.ctrlKey) event.preventDefault();  // no scrolling, no find-as-you-type
  const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
    (event.getModifierState('CapsLock') ? 8 : 0);
  pushKey(keyCode(event), modifiers);
});

// The pointer: mouse, pen and touch. The canvas's cell under the pointer, the buttons held.
// A touch or a pen contact is the pointer moved there; lifted soon it is a click of the left
// button there, moved on it is the left button held (a drag), held still for LONG_PRESS_MS it
// is the right button (the article viewer's way back).
function cellAt(event) {
  const box = canvas.getBoundingClientRect();
  return {
    column: Math.floor(((event.clientX - box.left) / box.width) * COLUMNS) + 1,
    row: Math.floor(((event.clientY - box.top) / box.height) * ROWS) + 1,
  };
}
let contact = null;  // the touch or pen contact in progress: { id, cell, pressed, timer }
function endContact() {
  if (contact) clearTimeout(contact.timer);
  contact = null;
}
canvas.addEventListener('pointerdown', (event) => {
  event.preventDefault();
  canvas.classList.add('pointed');
  canvas.focus();
  try {
    canvas.setPointerCapture(event.pointerId);
  } catch {
    // A pointer the browser no longer counts as active: its events still come here.
  }
  const { column, row } = cellAt(event);
  if (event.pointerType === 'mouse') {
    pushPointer(column, row, event.buttons & 7);
    return;
  }
  useTouch();
  if (contact) {  // a second finger: a pinch, the browser's
    if (contact.pressed) pushPointer(pointer.column, pointer.row, 0);
    endContact();
    return;
  }
  pushPointer(column, row, 0);
  const id = event.pointerId;
  contact = {
    id, cell: { column, row }, pressed: 0,
    timer: setTimeout(() => {
      if (contact?.id !== id || contact.pressed) return;
      contact.pressed = 2;
      pushPointer(column, row, 2);
      navigator.vibrate?.(20);
    }, LONG_PRESS_MS),
  };
});
canvas.addEventListener('pointermove', (event) => {
  const { column, row } = cellAt(event);
  if (event.pointerType === 'mouse') {
    const buttons = event.buttons & 7;
    if (column === pointer.column && row === pointer.row && buttons === pointer.buttons) return;
    pushPointer(column, row, buttons);
    return;
  }
  if (contact?.id !== event.pointerId) return;
  if (!contact.pressed) {
    if (column === contact.cell.column && row === contact.cell.row) return;
    // Moved on: the left button went down where the contact began.
    clearTimeout(contact.timer);
    contact.pressed = 1;
    pushPointer(contact.cell.column, contact.cell.row, 1);
  }
  pushPointer(column, row, contact.pressed);
});
const pointerUp = (event) => {
  const { column, row } = cellAt(event);
  if (event.pointerType === 'mouse') {
    pushPointer(column, row, event.buttons & 7);
    return;
  }
  if (contact?.id !== event.pointerId) return;
  if (!contact.pressed) {
    // A tap: a click where the contact began (the first touch may have moved the screen, the
    // PC keys appearing beside it).
    if (event.type === 'pointerup') {
      pushPointer(contact.cell.column, contact.cell.row, 1);
      pushPointer(contact.cell.column, contact.cell.row, 0);
    }
  } else {
    pushPointer(column, row, 0);
  }
  endContact();
};
canvas.addEventListener('pointerup', pointerUp);
canvas.addEventListener('pointercancel', pointerUp);
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
canvas.addEventListener('blur', () => canvas.classList.remove('pointed'));

// On a touch device (a coarse pointer, or at the first touch) the PC keys as buttons.
const TOUCH_HELP = 'Tap a title or an item to open it \u00b7 the PC keys move, open and go back \u00b7 ' +
  'hold a finger on the screen to go back \u00b7 pinch to zoom';
function useTouch() {
  if (document.body.classList.contains('touch')) return;
  document.body.classList.add('touch');
  keysPanel.hidden = false;
  helpLine.textContent = TOUCH_HELP;
}
if (matchMedia('(pointer: coarse)').matches) useTouch();
window.addEventListener('touchstart', useTouch, { passive: true, once: true });
keysPanel.addEventListener('click', (event) => {
  const key = event.target.closest('button[data-code]');
  if (key) pushKey(key.dataset.code);
});

fullscreenButton.addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.getElementById('screen').requestFullscreen?.().catch(() => {});
  canvas.focus();
});
document.addEventListener('fullscreenchange', () => canvas.focus());

// Copy text: the open article as plain text, else what the screen shows.
let lastCopy = null;
copyButton.addEventListener('click', async () => {
  const text = screenText.articleText(dataFile) ?? screenText.text();
  lastCopy = text;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // No asynchronous clipboard (an older browser, or not allowed): the selection's way.
    const area = document.createElement('textarea');
    area.value = text;
    area.className = 'visually-hidden';
    document.body.append(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  }
  screenText.announce(screenText.shown === 'article' ? 'The article was copied.' : 'The screen was copied.');
  canvas.focus();  // the keys go on reaching the program
});

// A hidden page costs nothing: its program sleeps until a deadline it waits on (zib.wait);
// shown again, the screen is drawn again and the program looks at the time.
let hiddenFrame = null;
document.addEventListener('visibilitychange', () => {
  if (document.hidden) {
    hiddenFrame = context.getImageData(0, 0, canvas.width, canvas.height);
  } else if (hiddenFrame) {
    if (hiddenFrame.width === canvas.width && hiddenFrame.height === canvas.height)
      context.putImageData(hiddenFrame, 0, 0);
    hiddenFrame = null;
  }
  wake();
});

// The page's address names the item being read (#instructions); an address that names one
// opens it after the opening picture.
function itemNamed(hash) {
  const name = decodeURIComponent(hash.replace(/^#/, ''));
  return items.find((item) => item.name === name) ?? null;
}
let opening = null;  // the item the address named when the issue started
const screenText = new ScreenText({
  mirror: document.getElementById('text'),
  say: document.getElementById('say'),
  issueTitle: ISSUE_TITLE,
  onItem(item) {
    const hash = item ? `#${item.name}` : '';
    if (location.hash !== hash) history.replaceState(null, '', hash || `${location.pathname}${location.search}`);
  },
  onMenu: menuShown,
});
window.addEventListener('hashchange', () => {
  const item = itemNamed(location.hash);
  if (item && item !== screenText.reading) location.reload();
});

// Once the menu shows: the viewers' modules fetched for later, the site kept for offline.
let menuSeen = false;
function menuShown() {
  if (menuSeen) return;
  menuSeen = true;
  loadProgram('ZIB3.DAT').catch(() => {});
  navigator.serviceWorker?.register('sw.js').catch(() => {});
}

// Reads the issue: the reader from the DOS prompt, and the offer to read again at its end.
let readerFiles = Promise.resolve();  // ZIB1.DAT and the items' names, for the reader
async function read() {
  againButton.hidden = true;
  showStatus('');
  leftScreen = null;
  queue.length = 0;
  // The reader's module is made while its files come (run() waits for them before main).
  readerFiles = (async () => {
    try {
      await loadData();
    } catch (e) {
      dataFile = null;
      showStatus(`ZIB1.DAT could not be loaded (${e?.message ?? e}); reading again tries once more.`);
    }
    // The items' names are waited for only for an address that names one.
    if (location.hash) await loadItems().catch(() => {});
    opening = itemNamed(location.hash);
    if (opening) screenText.expect(opening);
  })();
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
  // True while the foreground program waits for input with nothing queued for it (neither in
  // the page's queue nor in its BIOS buffer).
  ready: () => screen.polling && queue.length === 0 && buffered === 0,
  lastCopy: () => lastCopy,
};

// Opened as a file the page cannot load its programs: the notice in the HTML stays and says
// how to serve the folder. Otherwise it goes, and everything the start needs is fetched at
// once, side by side: the reader, the data file and the items (the page preloads the opening
// picture's viewer too; it is compiled and instantiated once the reader shows, away from the
// reader's own start).
if (location.protocol === 'file:') {
  loading.remove();
  notice.style.animationDelay = '0s';
} else {
  notice.remove();
  loadProgram(FIRST_PROGRAM).catch(() => {});
  loadData().catch(() => {});
  loadItems().catch(() => {});
  canvas.focus();
  read();
}
