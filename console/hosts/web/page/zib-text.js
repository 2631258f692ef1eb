// zib-text.js - the PC's text screen as text: a mirror for screen readers and for copying,
// polite announcements of what changed, the document title and the page's address.
//
// We own the PC's text buffer, so the page can read it: 80x25 cells (character in the low
// byte, attribute in the high byte) through the code page 437 table the modules export. What
// the reader shows is told apart by its own screen layout: the menu bar and its highlighted
// item, the article frame with its title, author and 17 text lines, a picture (mode 13h).

const COLUMNS = 80;
const ROWS = 25;
const HIGHLIGHT = 0x7b;            // the reader's highlighted item: light cyan on light grey
const ARTICLE_ROWS = [6, 22];      // the article's text lines, columns 4-75
const ARTICLE_COLUMNS = [4, 75];
const TITLE_FIELD = [53, 72];      // on row 3: the article's title ...
const AUTHOR_FIELD = [15, 34];     // ... and its author
const FIELD_COLOURS = new Set([0x05, 0x0d]);  // a field's letters: magenta, light magenta
const SCROLL_BAR = new Set([176, 219]);       // column 79, rows 6-22: track and thumb

// ITEMS.TXT: name, menu, item, menu title, item text per line (tab-separated).
export function parseItems(text) {
  const items = [];
  for (const line of (text ?? '').split('\n')) {
    const [name, menu, item, title, label] = line.replace(/\r$/, '').split('\t');
    if (name && Number(menu) > 0 && Number(item) > 0)
      items.push({ name, menu: Number(menu), item: Number(item), title, text: label ?? '' });
  }
  return items;
}

// The article record of ZIB1.DAT whose title and author fields are the ones shown, as plain
// text: the fields, then the text laid out as the reader lays it (CR to column 0, LF to the
// next line, a 73rd character wraps), lines trimmed. null when no record matches.
export function articleText(data, title, author, glyph) {
  if (!data) return null;
  const END = (c) => c === 0xfa || c === 0xff;
  const field = (from) => {
    let end = from;
    while (end < data.length && !END(data[end])) end++;
    return { bytes: data.subarray(from, end), next: end + 1 };
  };
  const shown = (bytes) => Array.from(bytes.subarray(0, 20), glyph).join('').padEnd(20).trimEnd();
  for (let p = 0; p < data.length; p++) {
    if (p > 0 && !END(data[p - 1])) continue;
    const t = field(p);
    if (shown(t.bytes) !== title) continue;
    const a = field(t.next);
    if (shown(a.bytes) !== author) continue;
    const lines = [[]];
    let column = 0;
    for (let i = a.next; i < data.length && !END(data[i]) && lines.length <= 300; i++) {
      const c = data[i];
      if (c === 0x0d) {
        column = 0;
      } else if (c === 0x0a) {
        lines.push([]);
      } else {
        if (column === 72) {
          column = 0;
          lines.push([]);
        }
        const line = lines[lines.length - 1];
        while (line.length < column) line.push(' ');
        line[column++] = glyph(c);
      }
    }
    const text = lines.slice(0, 300).map((l) => l.join('').trimEnd());
    while (text.length && !text[text.length - 1]) text.pop();
    return `${title}\n${author}\n\n${text.join('\n')}\n`;
  }
  return null;
}

export class ScreenText {
  // mirror: the element that holds the screen's lines; say: a polite live region; issueTitle:
  // the document's own title (the page's one place for it); onItem(item or null): the item
  // being read changed (for the address); onMenu(): the menus are shown.
  constructor({ mirror, say, issueTitle, onItem, onMenu }) {
    this.mirror = mirror;
    this.say = say;
    this.issueTitle = issueTitle;
    this.onItem = onItem;
    this.onMenu = onMenu;
    this.items = [];
    this.glyph = (b) => (b >= 32 && b < 127 ? String.fromCharCode(b) : ' ');
    this.lines = [];
    for (let r = 0; r < ROWS; r++) {
      const line = document.createElement('div');
      mirror.append(line);
      this.lines.push(line);
    }
    this.cells = null;
    this.shown = '';        // what the screen is: 'menu', 'article', 'picture', 'other'
    this.highlighted = null;  // the item last highlighted at the menus
    this.reading = null;      // the item being read (article or picture)
    this.article = null;      // { title, author, rows } of the article shown
    this.menusSeen = false;
  }

  // The code page 437 table from a module (its zib_unicode export).
  useModule(module) {
    if (this.table || !module?._zib_unicode) return;
    this.table = Array.from({ length: 256 }, (_, b) => String.fromCodePoint(module._zib_unicode(b)));
    this.glyph = (b) => this.table[b];
  }

  setItems(items) {
    this.items = items;
  }

  // The item about to be opened from outside (an address naming it).
  expect(item) {
    this.highlighted = item;
  }

  // The screen changed: cells (2000 16-bit cells) in text mode, null for a picture.
  update(cells) {
    if (!cells) {
      if (this.shown !== 'picture') this.showPicture();
      return;
    }
    if (this.cells && this.shown !== 'picture' && sameCells(this.cells, cells)) return;
    this.cells = Uint16Array.from(cells);
    const rows = [];
    for (let r = 0; r < ROWS; r++) {
      let text = '';
      for (let c = 0; c < COLUMNS; c++) text += this.glyph(cells[r * COLUMNS + c] & 0xff);
      rows.push(text.trimEnd());
    }
    rows.forEach((text, r) => {
      if (this.lines[r].textContent !== text) this.lines[r].textContent = text;
    });
    if (this.isArticle(cells)) this.showArticle(cells, rows);
    else if (this.showMenu(cells, rows)) return;
    else this.become('other', null);
  }

  // What the screen shows, line by line.
  text() {
    return `${this.lines.map((line) => line.textContent).join('\n').trimEnd()}\n`;
  }

  // The text of the open article for copying, or null.
  articleText(data) {
    if (this.shown !== 'article' || !this.article) return null;
    return articleText(data, this.article.title, this.article.author, this.glyph) ??
      `${this.article.title}\n${this.article.author}\n\n${this.article.rows.join('\n')}\n`;
  }

  announce(text) {
    if (!text) return;
    // The same words again are still news (the same item highlighted after a round trip).
    this.say.textContent = this.say.textContent === text ? `${text}\u00a0` : text;
  }

  become(shown, item) {
    const changed = shown !== this.shown || item !== this.reading;
    this.shown = shown;
    this.reading = item;
    if (!changed) return;
    document.title = item ? `${item.text} - ${this.issueTitle}` : this.issueTitle;
    // The address names the item being read and nothing at the menus; the screens between
    // (the DOS prompt, the opening picture) leave it as it is.
    if (item || shown === 'menu') this.onItem?.(item);
  }

  showPicture() {
    // The reader shows a picture for the highlighted "VGA Art" item, or its opening and
    // closing pictures.
    const item = this.highlighted && this.highlighted.menu === 5 ? this.highlighted : null;
    const name = item ? item.text : this.menusSeen ? 'Closing picture' : 'Opening picture';
    this.lines.forEach((line, r) => { line.textContent = r === 0 ? `Picture: ${name}` : ''; });
    this.cells = null;
    this.become('picture', item);
    this.announce(`Picture: ${name}`);
  }

  field(cells, [from, to]) {
    let text = '';
    for (let c = from; c <= to; c++) text += this.glyph(cells[2 * COLUMNS + c - 1] & 0xff);
    return text.trimEnd();
  }

  isArticle(cells) {
    for (let c = TITLE_FIELD[0]; c <= TITLE_FIELD[1]; c++)
      if (!FIELD_COLOURS.has(cells[2 * COLUMNS + c - 1] >> 8)) return false;
    for (let r = ARTICLE_ROWS[0]; r <= ARTICLE_ROWS[1]; r++)
      if (!SCROLL_BAR.has(cells[(r - 1) * COLUMNS + 78] & 0xff)) return false;
    return true;
  }

  showArticle(cells, rows) {
    const title = this.field(cells, TITLE_FIELD);
    const author = this.field(cells, AUTHOR_FIELD);
    const text = [];
    for (let r = ARTICLE_ROWS[0]; r <= ARTICLE_ROWS[1]; r++)
      text.push(rows[r - 1].slice(ARTICLE_COLUMNS[0] - 1, ARTICLE_COLUMNS[1]).trimEnd());
    const before = this.article;
    this.article = { title, author, rows: text };
    const item = this.items.find((i) => i.text.toLowerCase() === title.toLowerCase()) ??
      (this.highlighted && this.highlighted.menu <= 4 ? this.highlighted : null);
    this.become('article', item);
    if (!before || before.title !== title || before.author !== author) {
      this.announce([`${title}, by ${author}`, ...text.filter(Boolean)].join('\n'));
      return;
    }
    // The lines that scrolled into view: the new window against the old one shifted.
    const fresh = scrolledIn(before.rows, text);
    if (fresh.length) this.announce(fresh.filter(Boolean).join('\n') || (fresh.length > 1 ? 'blank lines' : 'a blank line'));
  }

  // The menus: the open menu is the one whose items all stand on the screen; the highlighted
  // item is drawn in the highlight colour.
  showMenu(cells, rows) {
    const menus = new Map();
    for (const item of this.items) {
      if (!menus.has(item.menu)) menus.set(item.menu, []);
      menus.get(item.menu).push(item);
    }
    for (const [, items] of menus) {
      let highlighted = null;
      const all = items.every((item) => {
        for (let r = 3; r < ROWS; r++) {
          const c = rows[r].indexOf(item.text);
          if (c < 0 || !item.text) continue;
          if (cells[r * COLUMNS + c] >> 8 === HIGHLIGHT) highlighted = item;
          return true;
        }
        return false;
      });
      if (!all || !highlighted) continue;
      const news = highlighted !== this.highlighted || this.shown !== 'menu';
      this.menusSeen = true;
      this.highlighted = highlighted;
      this.become('menu', null);
      this.onMenu?.();
      if (news) this.announce(`${highlighted.title}, ${highlighted.text}, ${highlighted.item} of ${items.length}`);
      return true;
    }
    return false;
  }
}

function sameCells(a, b) {
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// The lines of now that were not in before, when now is before scrolled by some lines; all
// of now when nothing is shared.
function scrolledIn(before, now) {
  if (before.every((line, i) => line === now[i])) return [];
  const n = now.length;
  for (let shift = 1; shift < n; shift++) {
    // Down: now's first lines were before's lines from shift on.
    if (now.slice(0, n - shift).every((line, i) => line === before[i + shift])) return now.slice(n - shift);
    // Up: before's first lines are now's lines from shift on.
    if (before.slice(0, n - shift).every((line, i) => line === now[i + shift])) return now.slice(0, shift);
  }
  return now;
}
