#!/usr/bin/env node
// Serves a folder of static files on 127.0.0.1 (the web site of the issue) and prints the URL.
// Nothing but regular files inside the folder is served: names and symbolic links are
// resolved, and whatever leads out of it, or is not a regular file (a FIFO, a device), is not
// found. Each file is compressed once (gzip, kept while the file is unchanged) and answered
// with an ETag and Last-Modified, so a browser asks again cheaply (304). Every answer carries
// the Content-Security-Policy the README gives for publishing, so the page is tried under it.
//
//   node scripts/serve.mjs FOLDER [PORT]     PORT 0 (the default) picks a free one
import { constants } from 'node:fs';
import { createServer } from 'node:http';
import { open, realpath } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

// The real path of name under root, or an error when it leads out of root.
async function inside(root, name) {
  const file = await realpath(name);
  if (file !== root && !file.startsWith(root + sep)) throw new Error('outside');
  return file;
}

// A regular file inside root, opened and checked: its path, its stat and its handle (the
// caller closes it). A folder stands for its index.html.
async function openInside(root, name) {
  // Opened without blocking, so that a FIFO with no writer is refused rather than waited on.
  const openChecked = async (file) => {
    const handle = await open(file, constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOFOLLOW);
    try {
      return { file, info: await handle.stat(), handle };
    } catch (error) {
      await handle.close();
      throw error;
    }
  };
  let opened = await openChecked(await inside(root, name));
  if (opened.info.isDirectory()) {
    await opened.handle.close();
    opened = await openChecked(await inside(root, join(opened.file, 'index.html')));
  }
  if (!opened.info.isFile()) {
    await opened.handle.close();
    throw new Error('not a regular file');
  }
  return opened;
}

export const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.TXT': 'text/plain; charset=utf-8',
};

export const CONTENT_SECURITY_POLICY = [
  "default-src 'self'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data:",
  "object-src 'none'",
  "base-uri 'none'",
  "frame-ancestors 'none'",
].join('; ');

// Kinds worth compressing: text, the data file and WebAssembly; pictures are compressed already.
const COMPRESS = new Set(['.html', '.css', '.js', '.mjs', '.wasm', '.webmanifest', '.txt', '.TXT', '.DAT']);

// A slow link for tests and benchmarks: each answer after latencyMs, its body at
// bytesPerSecond.
async function sendSlowly(response, body, { latencyMs = 0, bytesPerSecond = 0 }) {
  await new Promise((r) => setTimeout(r, latencyMs));
  if (!bytesPerSecond || !body) return response.end(body);
  const slice = Math.max(1, Math.round(bytesPerSecond / 20));
  for (let at = 0; at < body.length && !response.destroyed; at += slice) {
    response.write(body.subarray(at, at + slice));
    await new Promise((r) => setTimeout(r, 50));
  }
  response.end();
}

// options.types: MIME types by file extension over TYPES (tests spoil them); options.slow:
// { latencyMs, bytesPerSecond } for a slow link.
export async function serve(folder, port = 0, options = {}) {
  const root = await realpath(resolve(folder));
  const types = { ...TYPES, ...(options.types ?? {}) };
  const compressed = new Map();  // file -> { tag, gzip }
  const server = createServer(async (request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      const named = resolve(join(root, path));
      if (named !== root && !named.startsWith(root + sep)) throw new Error('outside');
      const { file, info, handle } = await openInside(root, named);
      let body;
      const tag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}"`;
      const modified = new Date(Math.floor(info.mtimeMs / 1000) * 1000);
      const headers = {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-cache',
        'ETag': tag,
        'Last-Modified': modified.toUTCString(),
        'Vary': 'Accept-Encoding',
        'X-Content-Type-Options': 'nosniff',
        'Content-Security-Policy': CONTENT_SECURITY_POLICY,
      };
      const since = request.headers['if-modified-since'];
      const match = request.headers['if-none-match'];
      const fresh = match
        ? match.split(',').some((t) => t.trim().replace(/^W\//, '') === tag)
        : since && Date.parse(since) >= modified.getTime();
      try {
        if (fresh) {
          response.writeHead(304, headers);
          response.end();
          return;
        }
        const gzip = COMPRESS.has(extname(file)) && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
        const kept = compressed.get(file);
        if (gzip && kept?.tag === tag) {
          body = kept.gzip;
        } else {
          body = await handle.readFile();
          if (gzip) {
            body = gzipSync(body, { level: 9 });
            compressed.set(file, { tag, gzip: body });
          }
        }
        if (gzip) headers['Content-Encoding'] = 'gzip';
      } finally {
        await handle.close();
      }
      headers['Content-Length'] = body.length;
      response.writeHead(200, headers);
      if (options.slow) await sendSlowly(response, request.method === 'HEAD' ? undefined : body, options.slow);
      else response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      if (response.headersSent) return;
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
  });
  return new Promise((ready, refuse) => {
    server.once('error', refuse);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', refuse);
      ready(server);
    });
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  try {
    const server = await serve(folder, Number(port ?? 0));
    console.log(`Serving ${resolve(folder)} at http://127.0.0.1:${server.address().port}/`);
  } catch (error) {
    if (error.code === 'EADDRINUSE')
      console.error(`Port ${port} is taken; choose another (scripts/web PORT; 0 picks a free one).`);
    else console.error(`Cannot serve ${folder} on port ${port ?? 0}: ${error.message}`);
    process.exit(1);
  }
}
