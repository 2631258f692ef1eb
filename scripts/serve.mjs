#!/usr/bin/env node
// Serves a folder of static files on 127.0.0.1 (the web site of the issue), gzip-compressed
// where the browser accepts it, and prints the URL. Nothing but regular files inside the
// folder is served: names and symbolic links are resolved, and whatever leads out of it, or is
// not a regular file (a FIFO, a device), is not found.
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

// The bytes of a regular file inside root, read from the descriptor that was checked.
async function readInside(root, name) {
  let file = await inside(root, name);
  // Opened without blocking, so that a FIFO with no writer is refused rather than waited on.
  let handle = await open(file, constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOFOLLOW);
  try {
    if ((await handle.stat()).isDirectory()) {
      await handle.close();
      file = await inside(root, join(file, 'index.html'));
      handle = await open(file, constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOFOLLOW);
    }
    if (!(await handle.stat()).isFile()) throw new Error('not a regular file');
    return { file, body: await handle.readFile() };
  } finally {
    await handle.close();
  }
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

export async function serve(folder, port = 0) {
  const root = await realpath(resolve(folder));
  const server = createServer(async (request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      const named = resolve(join(root, path));
      if (named !== root && !named.startsWith(root + sep)) throw new Error('outside');
      let { file, body } = await readInside(root, named);
      const headers = {
        'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-cache',
        'X-Content-Type-Options': 'nosniff',
      };
      if (/\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
        body = gzipSync(body, { level: 9 });
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = body.length;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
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
